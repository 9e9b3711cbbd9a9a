// PKZIP: adds files to a ZIP archive (-a, the default), leaving out names given with -x, or
// lists an archive (-v, -V). Entries carry the files' DOS names and DOS dates and times. The
// archive is written to a temporary file of the program's own and renamed at the end, so a
// failed or killed run leaves the old archive (or none) as it was. Small files are deflated
// on several threads ahead of the writing.

#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <set>

#include "dos/names.h"
#include "dos/shell/commands.h"
#include "dos/shell/zip_packer.h"
#include "dos/shell/zip_sources.h"
#include "dos/shell/zip_support.h"
#include "platform/host_files.h"

namespace shell {
namespace {

constexpr int kDeflateLevel = 6;

struct ZipOptions {
  bool list = false;
  std::vector<std::string> excluded;  // DOS name patterns
  std::string archive;
  std::vector<std::string> patterns;
  std::string error;
};

ZipOptions ParseOptions(const std::vector<std::string>& args) {
  ZipOptions o;
  for (const std::string& a : args) {
    if (a.size() >= 2 && (a[0] == '-' || a[0] == '/')) {
      char option = static_cast<char>(std::tolower(static_cast<unsigned char>(a[1])));
      if (option == 'a' && a.size() == 2) {
        o.list = false;
      } else if (option == 'v') {
        o.list = true;  // -v and -V, with any sort letters after them
      } else if (option == 'x' && a.size() > 2) {
        o.excluded.push_back(a.substr(2));
      } else {
        o.error = "unknown option " + a;
      }
    } else if (o.archive.empty()) {
      o.archive = a;
    } else {
      o.patterns.push_back(a);
    }
  }
  if (o.error.empty() && o.archive.empty()) o.error = "no archive named";
  if (o.patterns.empty()) o.patterns.push_back("*.*");
  return o;
}

bool Excluded(const ZipOptions& o, const std::string& dosName) {
  for (const std::string& pattern : o.excluded)
    if (dos::MatchDos(NamePart(pattern), dosName)) return true;
  return false;
}

// The files the patterns name, each once, without the archive itself.
std::vector<Match> Collect(dos::Dos& dos, const ZipOptions& o, const ArchiveName& archive) {
  std::vector<Match> out;
  std::set<std::string> names;
  struct stat self {};
  bool haveSelf = ::stat(archive.hostPath.c_str(), &self) == 0;
  for (const std::string& pattern : o.patterns) {
    std::vector<Match> matches;
    MatchFiles(dos, pattern, matches);
    for (Match& m : matches) {
      if (Excluded(o, m.entry.dosName) || names.count(m.entry.dosName)) continue;
      std::string host = dos.Resolve(m.dosPath).hostPath;
      if (host == archive.hostPath || (haveSelf && SameHostFile(host, self))) continue;
      names.insert(m.entry.dosName);
      out.push_back(std::move(m));
    }
  }
  return out;
}

bool AddEntry(zip_t* zip, dos::Dos& dos, Packer& packer, const Match& m, Io& io) {
  zip_error_t error;
  zip_error_init(&error);
  time_t mtime = 0;
  // A small file is deflated ahead by the packer's workers; a large one by the library as it
  // writes (at the same level).
  Packer::Entry* packed = nullptr;
  zip_source_t* source = packer.Source(m.dosPath, &error, &mtime, &packed);
  if (!source && zip_error_code_zip(&error) == ZIP_ER_OK)
    source = GuardedFileSource(dos, m.dosPath, &error, &mtime, &packer.DosLock());
  zip_int64_t index = source ? zip_file_add(zip, m.entry.dosName.c_str(), source,
                                            ZIP_FL_OVERWRITE | ZIP_FL_ENC_CP437)
                             : -1;
  if (index < 0) {
    io.Line("PKZIP: " + m.entry.dosName +
            " can not be added: " + (source ? zip_strerror(zip) : zip_error_strerror(&error)));
    if (source) zip_source_free(source);
    zip_error_fini(&error);
    return false;
  }
  zip_error_fini(&error);
  auto i = static_cast<zip_uint64_t>(index);
  if (packed) {
    packer.Place(packed, i);
  } else {
    // zip's own level: nearly as small as the library's default 9, in far less time.
    zip_set_file_compression(zip, i, ZIP_CM_DEFLATE, kDeflateLevel);
  }
  // The time of the file that is read, not of the listing (which may be older).
  uint16_t date = 0, time = 0;
  dos::DosStampFromTime(mtime, date, time);
  zip_file_set_dostime(zip, i, time, date, 0);
  zip_file_set_external_attributes(zip, i, 0, ZIP_OPSYS_DOS,
                                   m.entry.attr & (dos::kAttrReadOnly | dos::kAttrHidden |
                                                   dos::kAttrSystem | dos::kAttrArchive));
  return true;
}

// After the archive is written: what each file was packed to.
void ReportAdded(const ArchiveName& archive, const std::vector<Match>& files, Io& io) {
  zip_error_t error;
  zip_error_init(&error);
  ZipHandle zip(OpenArchiveFile(archive.hostPath, false, &error));
  zip_error_fini(&error);
  char line[128];
  for (const Match& m : files) {
    zip_stat_t st;
    std::string how = "added";
    if (zip && zip_stat(zip.get(), m.entry.dosName.c_str(), ZIP_FL_ENC_RAW, &st) == 0)
      how = st.comp_method == ZIP_CM_STORE ? "stored" : "deflated " + Ratio(st.size, st.comp_size);
    std::snprintf(line, sizeof line, "  Adding: %-12s  %s", m.entry.dosName.c_str(), how.c_str());
    io.Line(line);
  }
  io.Line(std::to_string(files.size()) + " file(s) packed into " + archive.dosPath);
}

int Add(dos::Dos& dos, const ZipOptions& o, const ArchiveName& archive, Io& io) {
  // The library writes a new archive beside the old one and renames it over: the rule of
  // every writer holds first (no read-only archive, nothing but a regular file replaced).
  if (archive.error == 0) {
    platform::TargetKind kind = platform::ClassifyTarget(archive.hostPath);
    if (kind != platform::TargetKind::kRegular) {
      io.Line(
          "PKZIP: " + archive.dosPath +
          (kind == platform::TargetKind::kReadOnly ? " is read-only" : " is not an archive file") +
          " - nothing done");
      return kZipWriteError;
    }
  } else if (dos.CheckWriteTarget(dos.Resolve(archive.dosPath)) != 0) {
    io.Line("PKZIP: " + archive.dosPath + " can not be created - nothing done");
    return kZipWriteError;
  }
  std::vector<Match> files = Collect(dos, o, archive);
  if (files.empty()) {
    io.Line("PKZIP: no files found to pack - nothing done");
    return kZipNothing;
  }
  zip_error_t error;
  zip_error_init(&error);
  Packer packer(dos, kDeflateLevel);  // outlives the archive handle and its sources
  ZipHandle zip(OpenArchiveFile(archive.hostPath, true, &error));
  if (!zip) {
    io.Line("PKZIP: " + archive.dosPath + " can not be opened: " + zip_error_strerror(&error));
    const int code = zip_error_code_zip(&error);
    zip_error_fini(&error);
    return code == ZIP_ER_NOZIP ? kZipNoArchive : kZipWriteError;
  }
  zip_error_fini(&error);
  io.Line((archive.error == 0 ? "Updating archive: " : "Creating archive: ") + archive.dosPath);
  for (const Match& m : files) {
    if (!AddEntry(zip.get(), dos, packer, m, io)) return kZipWriteError;
  }
  packer.Start();
  if (zip_close(zip.get()) != 0) {
    io.Line("PKZIP: " + archive.dosPath + " could not be written: " + zip_strerror(zip.get()));
    return kZipWriteError;  // zip_discard (by the handle) leaves the old archive in place
  }
  zip.release();
  packer.Stop();
  dos.NoteHostChange(archive.hostPath);
  ReportAdded(archive, files, io);
  return kZipOk;
}

}  // namespace

int Pkzip(dos::Dos& dos, const std::vector<std::string>& args, Io& io) {
  ZipOptions o = ParseOptions(args);
  if (!o.error.empty()) {
    io.Line("PKZIP: " + o.error);
    io.Line("Usage: PKZIP [-a] [-xNAME ...] archive[.ZIP] [files...]   (-v lists an archive)");
    return kZipUsage;
  }
  ArchiveName archive = ResolveArchive(dos, o.archive);
  if (o.list) {
    ZipHandle zip = OpenForReading(archive, io, "PKZIP");
    if (!zip) return kZipNoArchive;
    ListArchive(zip.get(), archive.dosPath, io);
    return kZipOk;
  }
  if (archive.error != 0 && archive.error != dos::kFileNotFound) {
    io.Line("PKZIP: " + ErrorText(archive.error) + " - " + o.archive);
    return kZipUsage;
  }
  return Add(dos, o, archive, io);
}

}  // namespace shell
