// PKUNZIP: extracts a ZIP archive into the current directory (or a directory named after the
// archive), lists it (-v) or tests it (-t). Stored folder names are dropped, so nothing is
// ever written outside the target directory. An existing file is kept unless -o is given.
// Each file is written to a temporary name and renamed when it was read back whole, so a
// damaged entry never leaves half a file or destroys the file it would replace.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "dos/names.h"
#include "dos/shell/commands.h"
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

// Reads an entry to its end into `fd` (-1: only check it). "" on success, else the reason.
std::string CopyOut(zip_t* zip, zip_uint64_t index, int fd) {
  zip_file_t* file = zip_fopen_index(zip, index, 0);
  if (!file) return zip_strerror(zip);
  char buffer[16384];
  std::string error;
  for (;;) {
    zip_int64_t n = zip_fread(file, buffer, sizeof buffer);
    if (n < 0) {
      error = zip_file_strerror(file);
      break;
    }
    if (n == 0) break;
    if (fd >= 0) {
      if (int e = WriteAll(fd, buffer, static_cast<size_t>(n)); e != 0) {
        error = std::string("write error: ") + std::strerror(e);
        break;
      }
    }
  }
  zip_fclose(file);
  return error;
}

// Fills a new file with the entry: its data, time and mode. "" or the reason it failed.
std::string Fill(zip_t* zip, zip_uint64_t index, const EntryInfo& info, int fd) {
  std::string error = CopyOut(zip, index, fd);
  if (error.empty()) {
    // A file system that keeps no modes or times (EPERM, ENOTSUP) still gets the data.
    struct timespec times[2] = {{info.st.mtime, 0}, {info.st.mtime, 0}};
    const auto failed = [](int result) {
      return result != 0 && errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP;
    };
    if (failed(::futimens(fd, times)) || failed(::fchmod(fd, info.mode)))
      error = std::string("write error: ") + std::strerror(errno);
  }
  return error;
}

// A new file is written nameless in its folder and given its name when complete (one step
// in the folder, and nothing is left by a failure or a crash); where the file system cannot
// do that, and to replace a file, it is written under a temporary name and renamed.
std::string Extract(zip_t* zip, zip_uint64_t index, const EntryInfo& info,
                    const std::string& hostPath, const std::string& hostDir, bool replacing) {
  if (!replacing) {
    int fd = ::open(hostDir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
      std::string error = Fill(zip, index, info, fd);
      std::string self = "/proc/self/fd/" + std::to_string(fd);
      if (error.empty() &&
          ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, hostPath.c_str(), AT_SYMLINK_FOLLOW) != 0)
        error = std::strerror(errno);
      if (::close(fd) != 0 && error.empty())
        error = std::string("write error: ") + std::strerror(errno);
      return error;
    }
  }
  std::string temp;
  int fd = MakeHeldTemporary(hostDir, kPkunzipTemporary, temp);
  if (fd < 0) return std::string("can not create a file: ") + std::strerror(errno);
  std::string error = Fill(zip, index, info, fd);
  if (::close(fd) != 0 && error.empty())
    error = std::string("write error: ") + std::strerror(errno);
  if (error.empty() && ::rename(temp.c_str(), hostPath.c_str()) != 0) error = std::strerror(errno);
  if (!error.empty()) ::unlink(temp.c_str());
  return error;
}

// Where an entry goes: the existing file of that name (found case-insensitively, through its
// DOS name) or a new host file of the stored name.
struct Destination {
  std::string hostPath, dosName;
  bool exists = false, replaceable = false, directory = false;
};

Destination Locate(dos::Dos& dos, const Target& t, const std::string& name) {
  Destination d;
  dos::Resolved r = dos.Resolve(JoinDos(t.dosDir, dos::Utf8ToCp437(name)));
  struct stat st {};
  if (r.error == 0) {
    d.hostPath = r.hostPath;
    d.dosName = NamePart(r.dosPath);
    d.exists = true;
    d.directory = r.isDirectory;
  } else {
    d.hostPath = t.hostDir + "/" + name;
    d.dosName = dos::Utf8ToCp437(name);
    d.exists = ::lstat(d.hostPath.c_str(), &st) == 0;
    d.directory = d.exists && S_ISDIR(st.st_mode);
  }
  // The one rule of every writer: only a regular file that is not read-only (whoever runs
  // this) is replaced; a link to nothing, a FIFO or a device is left alone.
  d.replaceable = d.exists && !d.directory &&
                  platform::ClassifyTarget(d.hostPath) == platform::TargetKind::kRegular;
  return d;
}

int ExtractAll(dos::Dos& dos, zip_t* zip, const UnzipOptions& o, const Target& t,
               const struct stat& archive, Io& io) {
  int status = kZipOk, extracted = 0;
  const mode_t umaskBits = ::umask(0);
  ::umask(umaskBits);
  RemoveStaleTemporaries(t.hostDir, kPkunzipTemporary);  // left by a run that was killed
  zip_int64_t count = zip_get_num_entries(zip, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    auto index = static_cast<zip_uint64_t>(i);
    std::string name = FlatName(zip, index);
    if (name.empty() || !Selected(o, dos::Utf8ToCp437(name))) continue;
    EntryInfo info = Describe(zip, index, umaskBits);
    Destination d = Locate(dos, t, name);
    std::string shown = d.dosName;
    if (info.link ||
        (info.st.valid & ZIP_STAT_ENCRYPTION_METHOD && info.st.encryption_method != ZIP_EM_NONE)) {
      io.Line("  Skipping: " + shown + (info.link ? " (a symbolic link)" : " (encrypted)"));
      status = std::max(status, kZipWarning);
      continue;
    }
    // The archive itself is never replaced, whatever path (a link, "..") leads to it.
    bool isArchive = d.exists && SameHostFile(d.hostPath, archive);
    if (d.exists && (!o.overwrite || !d.replaceable || isArchive)) {
      io.Line("  Skipping: " + shown +
              (o.overwrite ? " can not be replaced" : " already exists (-o replaces it)"));
      status = std::max(status, kZipWarning);
      continue;
    }
    std::string error = Extract(zip, index, info, d.hostPath, t.hostDir, d.exists);
    if (!error.empty()) {
      io.Line("  " + shown + ": " + error + ", not extracted");
      status = std::max(status, kZipDamaged);
      continue;
    }
    dos.NoteHostChange(d.hostPath);
    std::string dosName = dos.DosNameOf(t.dosDir, d.hostPath.substr(d.hostPath.rfind('/') + 1));
    if (!dosName.empty()) {
      if (info.dosAttr) dos.SetAttributes(JoinDos(t.dosDir, dosName), info.dosAttr);
      shown = dosName;
    }
    io.Line((d.exists ? "  Replacing: " : "  Extracting: ") + shown);
    ++extracted;
  }
  io.Line(std::to_string(extracted) + " file(s) extracted");
  return status;
}

int TestAll(zip_t* zip, Io& io) {
  int status = kZipOk;
  zip_int64_t count = zip_get_num_entries(zip, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    auto index = static_cast<zip_uint64_t>(i);
    std::string name = EntryName(zip, index);
    if (!name.empty() && name.back() == '/') continue;
    std::string error = CopyOut(zip, index, -1);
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
  if (o.test) return TestAll(zip.get(), io);
  dos::Resolved dir = dos.Resolve(o.targetDir.empty() ? CurrentPath(dos) : o.targetDir);
  if (dir.error != 0 || !dir.isDirectory) {
    io.Line("PKUNZIP: " + ErrorText(dir.error == 0 ? dos::kPathNotFound : dir.error) + " - " +
            o.targetDir);
    return kZipUsage;
  }
  Target target{dir.dosPath, dir.hostPath};
  struct stat st {};
  ::stat(archive.hostPath.c_str(), &st);
  return ExtractAll(dos, zip.get(), o, target, st, io);
}

}  // namespace shell
