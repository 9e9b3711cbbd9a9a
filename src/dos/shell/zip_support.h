#pragma once
// What PKZIP and PKUNZIP share: the archive's DOS name and host file, libzip handles, entry
// names and the listing.

#include <sys/stat.h>
#include <zip.h>

#include <memory>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "dos/shell/io.h"

namespace shell {

// Exit statuses of the archive companions.
constexpr int kZipOk = 0;
constexpr int kZipWarning = 1;     // some files were skipped (PKUNZIP: existing files)
constexpr int kZipDamaged = 2;     // an entry could not be read back (bad data, bad CRC)
constexpr int kZipNoArchive = 3;   // the archive is missing, unreadable or not a ZIP archive
constexpr int kZipUsage = 4;       // bad options or a bad path
constexpr int kZipWriteError = 5;  // the archive could not be written (nothing was changed)
constexpr int kZipNothing = 12;    // no file matched: nothing to do

struct ZipCloser {
  void operator()(zip_t* z) const {
    if (z) zip_discard(z);
  }
};
using ZipHandle = std::unique_ptr<zip_t, ZipCloser>;

// The archive named on a command line: ".ZIP" added when the name has no extension.
struct ArchiveName {
  int error = 0;         // as dos::Resolved::error: 0 exists, 2 new, others fail
  std::string dosPath;   // canonical DOS path (for a new archive: directory + upper-case name)
  std::string hostPath;  // host file
};
ArchiveName ResolveArchive(dos::Dos& dos, const std::string& name);

// Whether the host path names the file `other` was read from (whatever links or ".." lead to
// it): the archive is never packed into itself nor replaced by one of its entries.
bool SameHostFile(const std::string& path, const struct stat& other);

// Opens an existing archive for reading; prints the reason and returns null on failure.
ZipHandle OpenForReading(const ArchiveName& archive, Io& io, const char* tool);

// An entry's name as DOS text (code page 437), as stored.
std::string EntryName(zip_t* zip, zip_uint64_t index);

// The listing of an archive (-v): one line per entry with sizes, method, ratio, DOS date and
// time, CRC and name, and a total line.
void ListArchive(zip_t* zip, const std::string& dosPath, Io& io);

// How many threads extract or pack entries at once: the cores, but no more than four (past
// that, they mostly wait for one another in the host's folder and disk code).
unsigned ZipWorkerCount();

// "45%" for what the packing saved.
std::string Ratio(zip_uint64_t size, zip_uint64_t packed);

}  // namespace shell
