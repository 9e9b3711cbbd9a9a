/*
 * Turns an archive name typed by the user into a DOS path and a host path, opens that archive
 * read-only through libzip and prints its table of entries. The result of ResolveArchive, error
 * included, goes to OpenForReading, whose handle closes itself; ListArchive and EntryName only
 * borrow the raw pointer. Nothing here keeps state between calls.
 */
#include "dos/shell/zip_support.h"

#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <thread>

#include "dos/names.h"
#include "dos/shell/commands.h"
#include "dos/shell/zip_sources.h"

namespace shell {

ArchiveName ResolveArchive(dos::Dos& dos, const std::string& name) {
  ArchiveName out;
  std::string path = name;
  if (ExtensionOf(NamePart(path)).empty()) path += ".ZIP";
  dos::Resolved r = dos.Resolve(path);
  out.error = r.error;
  // A directory resolves without an error, so it is refused here; r.error stays 0, and the paths
  // are still filled in below.
  if (r.error == 0 && r.isDirectory) out.error = dos::kAccessDenied;
  if (r.error == 0) {
    out.dosPath = r.dosPath;
    out.hostPath = r.hostPath;
  } else if (r.error == dos::kFileNotFound) {
    // A new archive gets its name in capitals, as DOS would store it.
    std::string upper = dos::UpperDos(NamePart(path));
    out.dosPath = JoinDos(DirPart(r.dosPath), upper);
    // Keeps the host folder with its slash and swaps the last part: "/c/work/new.zip" becomes
    // "/c/work/NEW.ZIP". With no slash, npos + 1 wraps to 0 and the name stands alone.
    out.hostPath = r.hostPath.substr(0, r.hostPath.rfind('/') + 1) + upper;
  }
  return out;
}

ZipHandle OpenForReading(const ArchiveName& archive, Io& io, const char* tool) {
  // A name that could be a new archive fails here too, since reading needs an existing file.
  if (archive.error != 0) {
    io.Line(std::string(tool) + ": archive " + archive.dosPath + " not found");
    return nullptr;
  }
  zip_error_t error;
  zip_error_init(&error);
  ZipHandle zip(OpenArchiveFile(archive.hostPath, false, &error));
  if (!zip)
    io.Line(std::string(tool) + ": " + archive.dosPath +
            " can not be read: " + zip_error_strerror(&error));
  // Only after the message is built, because the text from zip_error_strerror belongs to this
  // error.
  zip_error_fini(&error);
  return zip;
}

std::string EntryName(zip_t* zip, zip_uint64_t index) {
  const char* name = zip_get_name(zip, index, ZIP_FL_ENC_GUESS);
  return name ? dos::Utf8ToCp437(name) : std::string();
}

unsigned ZipWorkerCount() {
  // The cores this process may run on (a container or taskset may give it fewer than there
  // are).
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  const int usable = ::sched_getaffinity(0, sizeof cpus, &cpus) == 0
                         ? CPU_COUNT(&cpus)
                         : static_cast<int>(std::thread::hardware_concurrency());
  // hardware_concurrency may return 0 when the count is unknown; the lower bound still gives one
  // worker.
  return static_cast<unsigned>(std::clamp(usable, 1, 4));
}

std::string Ratio(zip_uint64_t size, zip_uint64_t packed) {
  int percent = 0;
  // The test keeps the unsigned subtraction from wrapping when packing made an entry larger; that
  // entry, like an empty one, shows 0%. 1000 bytes packed to 554 give 44600 / 1000, cut down to
  // 44%.
  if (size > 0 && packed < size) percent = static_cast<int>((size - packed) * 100 / size);
  return std::to_string(percent) + "%";
}

bool SameHostFile(const std::string& path, const struct stat& other) {
  struct stat st {};
  // A path that can not be looked up counts as a different file.
  return ::stat(path.c_str(), &st) == 0 && st.st_dev == other.st_dev && st.st_ino == other.st_ino;
}

namespace {

// Names have at most seven characters, the width of the Method column in ListArchive.
std::string MethodName(zip_int32_t method) {
  switch (method) {
    case ZIP_CM_STORE:
      return "Stored";
    case ZIP_CM_DEFLATE:
      return "DeflatN";
    case ZIP_CM_DEFLATE64:
      return "Deflt64";
    case ZIP_CM_BZIP2:
      return "BZip2";
    case ZIP_CM_SHRINK:
      return "Shrunk";
    case ZIP_CM_IMPLODE:
      return "Implode";
    default:
      return "Unknown";
  }
}

}  // namespace

void ListArchive(zip_t* zip, const std::string& dosPath, Io& io) {
  io.Line(" Archive: " + dosPath);
  io.Line("");
  io.Line("  Length  Method     Size  Ratio    Date    Time    CRC-32   Name");
  io.Line(" -------- ------- -------- -----  -------- -----  --------  ------------");
  zip_int64_t count = zip_get_num_entries(zip, 0);
  zip_uint64_t totalSize = 0, totalPacked = 0;
  int files = 0;
  char line[256];
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t st;
    // An entry without readable details is left out of the totals and the file count as well.
    if (zip_stat_index(zip, static_cast<zip_uint64_t>(i), 0, &st) != 0) continue;
    uint16_t date = 0, time = 0;
    dos::DosStampFromTime(st.mtime, date, time);
    dos::DosDateTime t = dos::UnpackDosStamp(date, time);
    std::snprintf(line, sizeof line, " %8llu %-7s %8llu %5s  %02d-%02d-%02d %02d:%02d  %08x  %s",
                  static_cast<unsigned long long>(st.size), MethodName(st.comp_method).c_str(),
                  static_cast<unsigned long long>(st.comp_size),
                  Ratio(st.size, st.comp_size).c_str(), t.month, t.day, t.year % 100, t.hour,
                  t.minute, st.crc, EntryName(zip, static_cast<zip_uint64_t>(i)).c_str());
    io.Line(line);
    totalSize += st.size;
    totalPacked += st.comp_size;
    ++files;
  }
  io.Line(" -------- ------- -------- -----                            ------------");
  // The ratio comes from the summed sizes, not from averaging the entries: 100 to 50 and 900 to
  // 900 give 5%, not 25%.
  std::snprintf(line, sizeof line, " %8llu         %8llu %5s                            %d file(s)",
                static_cast<unsigned long long>(totalSize),
                static_cast<unsigned long long>(totalPacked), Ratio(totalSize, totalPacked).c_str(),
                files);
  io.Line(line);
}

}  // namespace shell
