// PKUNZIP: extracts a ZIP archive into the current directory (or a directory named after the
// archive), lists it (-v) or tests it (-t). Stored folder names are dropped, so nothing is
// ever written outside the target directory. An existing file is kept unless -o is given.
// Each file is written nameless (or under a temporary name) and named when it was read back
// whole, so a damaged entry never leaves half a file or destroys the file it would replace.
// Several entries are extracted at once; the messages and the DOS names come in archive
// order, as if one entry were extracted after the other.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_set>

#include "dos/names.h"
#include "dos/shell/commands.h"
#include "dos/shell/zip_entry_reader.h"
#include "dos/shell/zip_sources.h"
#include "dos/shell/zip_support.h"
#include "platform/host_files.h"

namespace shell {
namespace {

struct UnzipOptions {
  bool overwrite = false, list = false, test = false;
  std::string archive;
  std::string targetDir;  // DOS directory; "" = the current one
  std::vector<std::string> patterns;
  std::string error;
};

bool NamesDirectory(dos::Dos& dos, const std::string& path) {
  if (!path.empty() && (path.back() == '\\' || path.back() == ':')) return true;
  dos::Resolved r = dos.Resolve(path);
  return r.error == 0 && r.isDirectory;
}

UnzipOptions ParseOptions(dos::Dos& dos, const std::vector<std::string>& args) {
  UnzipOptions o;
  for (const std::string& a : args) {
    if (a.size() >= 2 && (a[0] == '-' || a[0] == '/')) {
      for (size_t i = 1; i < a.size(); ++i) {
        char c = static_cast<char>(std::tolower(static_cast<unsigned char>(a[i])));
        if (c == 'o')
          o.overwrite = true;
        else if (c == 'v')
          o.list = true;
        else if (c == 't')
          o.test = true;
        else
          o.error = "unknown option " + a;
      }
    } else if (o.archive.empty()) {
      o.archive = a;
    } else if (o.targetDir.empty() && o.patterns.empty() && NamesDirectory(dos, a)) {
      o.targetDir = a;
    } else {
      o.patterns.push_back(a);
    }
  }
  if (o.error.empty() && o.archive.empty()) o.error = "no archive named";
  return o;
}

// The host name of an entry's last path component, so that DOS can name the file it makes:
// the characters DOS forbids in a name (wildcards, ":", control characters ...) become "_" and
// trailing dots and blanks are dropped; a name that is still not 8.3 gets an alias in the
// listing like any other. "" for folders and for names that can not be a file name.
std::string FlatName(zip_t* zip, zip_uint64_t index) {
  const char* raw = zip_get_name(zip, index, ZIP_FL_ENC_GUESS);
  if (!raw) return "";
  std::string name = raw;
  size_t cut = name.find_last_of("/\\");
  if (cut != std::string::npos) name.erase(0, cut + 1);
  for (char& ch : name) {
    auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F || std::string_view("*?\"<>|:").find(ch) != std::string_view::npos)
      ch = '_';
  }
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
  return name;
}

bool Selected(const UnzipOptions& o, const std::string& dosName) {
  if (o.patterns.empty()) return true;
  for (const std::string& pattern : o.patterns)
    if (dos::MatchDos(NamePart(pattern), dosName)) return true;
  return false;
}

struct Target {
  std::string dosDir, hostDir;
  int dirFd = -1;  // the host folder, held while the entries are extracted
};

struct EntryInfo {
  zip_stat_t st;
  mode_t mode = 0644;
  int dosAttr = 0;  // hidden and system bits of an archive made on DOS
  bool link = false;
};

EntryInfo Describe(zip_t* zip, zip_uint64_t index, mode_t umaskBits) {
  EntryInfo info;
  zip_stat_index(zip, index, 0, &info.st);
  zip_uint8_t opsys = 0;
  zip_uint32_t attr = 0;
  zip_file_get_external_attributes(zip, index, 0, &opsys, &attr);
  if (opsys == ZIP_OPSYS_UNIX) {
    mode_t mode = static_cast<mode_t>(attr >> 16);
    info.link = S_ISLNK(mode);
    // Permission bits only (never set-id or sticky bits from an archive).
    if (mode & 0777) info.mode = (mode & 0777) | S_IRUSR;
  } else if (opsys == ZIP_OPSYS_DOS) {
    if (attr & dos::kAttrReadOnly) info.mode = 0444;
    info.dosAttr = static_cast<int>(attr & (dos::kAttrHidden | dos::kAttrSystem));
  }
  info.mode &= ~umaskBits;  // as any new file: through the user's umask
  return info;
}

// Writes all of `data`; returns 0 or the errno of the failure (ENOSPC for a write that took
// nothing).
int WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t w = ::write(fd, data, size);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) return errno;
    if (w == 0) return ENOSPC;
    data += w;
    size -= static_cast<size_t>(w);
  }
  return 0;
}

// Fills a new file with the entry: its data, time and (unless it was made with it) its mode.
// "" or the reason it failed.
std::string Fill(EntryReader& reader, zip_uint64_t index, const EntryInfo& info, int fd,
                 bool setMode) {
  std::string error = reader.Read(
      index, info.st, [fd](const char* data, size_t size) { return WriteAll(fd, data, size); });
  if (error.empty()) {
    // A file system that keeps no modes or times (EPERM, ENOTSUP) still gets the data.
    struct timespec times[2] = {{info.st.mtime, 0}, {info.st.mtime, 0}};
    const auto failed = [](int result) {
      return result != 0 && errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP;
    };
    if (failed(::futimens(fd, times)) || (setMode && failed(::fchmod(fd, info.mode))))
      error = std::string("write error: ") + std::strerror(errno);
  }
  return error;
}

// Where an entry goes: the existing file of that name (found case-insensitively, through its
// DOS name) or a new host file of the stored name.
struct Destination {
  std::string hostPath, dosName;
  bool exists = false, replaceable = false, directory = false;
};

// One entry to extract, as planned before the workers start, and how it went.
struct Job {
  zip_uint64_t index = 0;
  EntryInfo info;
  Destination d;
  std::string shown;   // the name the messages give
  std::string skip;    // why it is skipped ("" when it is extracted)
  std::string error;   // why it could not be extracted
  bool taken = false;  // its new name was taken by another program after the listing
};

// A new file is written nameless in its folder and given its name when complete, which
// fails rather than replace anything that took the name meanwhile (nothing is left by a
// failure or a crash); where the file system cannot do that, and to replace a file, it is
// written under a temporary name and renamed.
void Extract(EntryReader& reader, const Target& t, Job& job) {
  const Destination& d = job.d;
  if (!d.exists) {
    // Made with the entry's mode (already through the umask): no one can open it before it
    // has a name.
    int fd = ::openat(t.dirFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, job.info.mode);
    if (fd >= 0) {
      job.error = Fill(reader, job.index, job.info, fd, false);
      const std::string name = d.hostPath.substr(d.hostPath.rfind('/') + 1);
      if (job.error.empty() && platform::LinkNameless(fd, t.dirFd, name.c_str()) != 0) {
        job.taken = errno == EEXIST;
        job.error = std::strerror(errno);
      }
      if (::close(fd) != 0 && job.error.empty())
        job.error = std::string("write error: ") + std::strerror(errno);
      return;
    }
  }
  std::string temp;
  int fd = MakeHeldTemporary(t.hostDir, kPkunzipTemporary, temp);
  if (fd < 0) {
    job.error = std::string("can not create a file: ") + std::strerror(errno);
    return;
  }
  job.error = Fill(reader, job.index, job.info, fd, true);
  if (::close(fd) != 0 && job.error.empty())
    job.error = std::string("write error: ") + std::strerror(errno);
  if (job.error.empty()) {
    // A new name goes only where nothing stands; a replaced file is one that was checked.
    const int moved = d.exists ? ::rename(temp.c_str(), d.hostPath.c_str())
                               : ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, d.hostPath.c_str(),
                                             RENAME_NOREPLACE);
    if (moved != 0) {
      job.taken = !d.exists && errno == EEXIST;
      job.error = std::strerror(errno);
    }
  }
  if (!job.error.empty()) ::unlink(temp.c_str());
}

Destination Locate(dos::Dos& dos, const Target& t, const std::string& name) {
  Destination d;
  dos::Resolved r = dos.Resolve(JoinDos(t.dosDir, dos::Utf8ToCp437(name)));
  if (r.error == 0) {
    d.hostPath = r.hostPath;
    d.dosName = NamePart(r.dosPath);
    d.exists = true;
    d.directory = r.isDirectory;
  } else {
    // A host file the listing leaves out (a link, a FIFO, a device) is found when the new
    // file is given its name, which never replaces anything.
    d.hostPath = t.hostDir + "/" + name;
    d.dosName = dos::Utf8ToCp437(name);
  }
  // The one rule of every writer: only a regular file that is not read-only (whoever runs
  // this) is replaced; a link to nothing, a FIFO or a device is left alone.
  d.replaceable = d.exists && !d.directory &&
                  platform::ClassifyTarget(d.hostPath) == platform::TargetKind::kRegular;
  return d;
}

// Decides what becomes of an entry: skipped (with the reason) or extracted to d.
Job Plan(dos::Dos& dos, zip_t* zip, zip_uint64_t index, const std::string& name,
         const UnzipOptions& o, const Target& t, const struct stat& archive, mode_t umaskBits) {
  Job job;
  job.index = index;
  job.info = Describe(zip, index, umaskBits);
  job.d = Locate(dos, t, name);
  job.shown = job.d.dosName;
  const EntryInfo& info = job.info;
  if (info.link ||
      (info.st.valid & ZIP_STAT_ENCRYPTION_METHOD && info.st.encryption_method != ZIP_EM_NONE)) {
    job.skip = info.link ? " (a symbolic link)" : " (encrypted)";
    return job;
  }
  // The archive itself is never replaced, whatever path (a link, "..") leads to it.
  const Destination& d = job.d;
  const bool isArchive = d.exists && SameHostFile(d.hostPath, archive);
  if (d.exists && (!o.overwrite || !d.replaceable || isArchive))
    job.skip = o.overwrite ? " can not be replaced" : " already exists (-o replaces it)";
  return job;
}

// Extracts the planned entries, several at a time: the calling thread and up to three more,
// each taking the next entry to do.
void RunJobs(SharedArchive& archive, const Target& t, std::vector<Job>& jobs) {
  std::atomic<size_t> next{0};
  auto work = [&] {
    EntryReader reader(archive);
    for (size_t i; (i = next++) < jobs.size();)
      if (jobs[i].skip.empty()) Extract(reader, t, jobs[i]);
  };
  constexpr size_t kJobsPerWorker = 16;  // fewer are not worth a thread
  const size_t helpers = std::min<size_t>(ZipWorkerCount() - 1, jobs.size() / kJobsPerWorker);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < helpers; ++i) {
    try {
      threads.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // no more threads now: the ones there are do the rest
    }
  }
  work();
  for (std::thread& thread : threads) thread.join();
}

// Reports the jobs in archive order and brings the DOS layer's listing up to date, once the
// folder has stopped changing.
void Report(dos::Dos& dos, const UnzipOptions& o, const Target& t, std::vector<Job>& jobs,
            int& status, int& extracted, Io& io) {
  for (Job& job : jobs) {
    if (job.taken)
      job.skip = o.overwrite ? " can not be replaced" : " already exists (-o replaces it)";
    if (!job.skip.empty()) {
      io.Line("  Skipping: " + job.shown + job.skip);
      status = std::max(status, kZipWarning);
      continue;
    }
    if (!job.error.empty()) {
      io.Line("  " + job.shown + ": " + job.error + ", not extracted");
      status = std::max(status, kZipDamaged);
      continue;
    }
    dos.NoteHostFileWritten(job.d.hostPath);
    std::string dosName =
        dos.DosNameOf(t.dosDir, job.d.hostPath.substr(job.d.hostPath.rfind('/') + 1));
    if (!dosName.empty()) {
      if (job.info.dosAttr) dos.SetAttributes(JoinDos(t.dosDir, dosName), job.info.dosAttr);
      job.shown = dosName;
    }
    io.Line((job.d.exists ? "  Replacing: " : "  Extracting: ") + job.shown);
    ++extracted;
  }
  jobs.clear();
}

int ExtractAll(dos::Dos& dos, SharedArchive& archive, const UnzipOptions& o, const Target& t,
               const struct stat& archiveStat, Io& io) {
  int status = kZipOk, extracted = 0;
  // The drive and the target's listing are checked once for the whole archive; every entry
  // is still made by the guarded open and link, which never replace what appeared meanwhile.
  dos::Dos::Batch batch(dos);
  const mode_t umaskBits = ::umask(0);
  ::umask(umaskBits);
  RemoveStaleTemporaries(t.hostDir, kPkunzipTemporary);  // left by a run that was killed
  zip_t* zip = archive.zip;
  // Entries are planned against the listing in archive order and extracted in batches. A
  // batch ends before an entry whose name an entry of the batch may hold once it is made (the
  // same name in any case, or an alias while long names are being made): that entry is
  // planned against the listing with the batch in it, as if one were extracted after the
  // other.
  constexpr size_t kBatch = 2048;
  std::vector<Job> jobs;
  std::unordered_set<std::string> names;
  bool longNames = false;
  const zip_int64_t count = zip_get_num_entries(zip, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    auto index = static_cast<zip_uint64_t>(i);
    std::string name = FlatName(zip, index);
    if (name.empty() || !Selected(o, dos::Utf8ToCp437(name))) continue;
    std::string key = dos::UpperDos(dos::Utf8ToCp437(name));
    const bool alias = key.find('~') != std::string::npos;
    if (jobs.size() >= kBatch || names.count(key) || (alias && longNames)) {
      RunJobs(archive, t, jobs);
      Report(dos, o, t, jobs, status, extracted, io);
      names.clear();
      longNames = false;
    }
    jobs.push_back(Plan(dos, zip, index, name, o, t, archiveStat, umaskBits));
    longNames = longNames || !dos::IsValid83(key);
    names.insert(std::move(key));
  }
  RunJobs(archive, t, jobs);
  Report(dos, o, t, jobs, status, extracted, io);
  io.Line(std::to_string(extracted) + " file(s) extracted");
  return status;
}

int TestAll(SharedArchive& archive, Io& io) {
  int status = kZipOk;
  EntryReader reader(archive);
  zip_int64_t count = zip_get_num_entries(archive.zip, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    auto index = static_cast<zip_uint64_t>(i);
    std::string name = EntryName(archive.zip, index);
    if (!name.empty() && name.back() == '/') continue;
    zip_stat_t st;
    std::string error = zip_stat_index(archive.zip, index, 0, &st) != 0
                            ? zip_strerror(archive.zip)
                            : reader.Read(index, st, [](const char*, size_t) { return 0; });
    io.Line("  Testing: " + name + (error.empty() ? "  OK" : "  " + error));
    if (!error.empty()) status = kZipDamaged;
  }
  io.Line(status == kZipOk ? "No errors found" : "The archive is damaged");
  return status;
}

}  // namespace

int Pkunzip(dos::Dos& dos, const std::vector<std::string>& args, Io& io) {
  UnzipOptions o = ParseOptions(dos, args);
  if (!o.error.empty()) {
    io.Line("PKUNZIP: " + o.error);
    io.Line("Usage: PKUNZIP [-o] [-v] [-t] archive[.ZIP] [directory\\] [files...]");
    return kZipUsage;
  }
  ArchiveName archive = ResolveArchive(dos, o.archive);
  ZipHandle zip = OpenForReading(archive, io, "PKUNZIP");
  if (!zip) return kZipNoArchive;
  if (o.list) {
    ListArchive(zip.get(), archive.dosPath, io);
    return kZipOk;
  }
  io.Line("Archive: " + archive.dosPath);
  SharedArchive shared;
  shared.zip = zip.get();
  if (o.test) return TestAll(shared, io);
  dos::Resolved dir = dos.Resolve(o.targetDir.empty() ? CurrentPath(dos) : o.targetDir);
  if (dir.error != 0 || !dir.isDirectory) {
    io.Line("PKUNZIP: " + ErrorText(dir.error == 0 ? dos::kPathNotFound : dir.error) + " - " +
            o.targetDir);
    return kZipUsage;
  }
  Target target{dir.dosPath, dir.hostPath};
  target.dirFd = ::open(dir.hostPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (target.dirFd < 0) {
    io.Line("PKUNZIP: " + std::string(std::strerror(errno)) + " - " + dir.dosPath);
    return kZipUsage;
  }
  struct stat st {};
  ::stat(archive.hostPath.c_str(), &st);
  const int status = ExtractAll(dos, shared, o, target, st, io);
  ::close(target.dirFd);
  return status;
}

}  // namespace shell
