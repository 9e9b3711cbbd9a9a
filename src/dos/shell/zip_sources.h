#pragma once
// The zip library's data, read and written through descriptors the program opened itself: a
// file to pack is opened by the DOS layer's guarded open (never waiting on a FIFO or a device
// swapped in after the listing) only while the library packs it; an archive is read from a
// checked descriptor, and a changed archive is written under a temporary name of the
// program's own beside it (".pkzip-" and six characters), flushed to disk, and renamed over
// the archive only when whole. A temporary that a killed run left behind is removed the next
// time an archive is written in that folder.

#include <zip.h>

#include <ctime>

#include <mutex>
#include <string>
#include <string_view>

#include "dos/dos.h"

namespace shell {

// The prefix of the program's own temporary archives and extracted files.
inline constexpr std::string_view kPkzipTemporary = ".pkzip-";
inline constexpr std::string_view kPkunzipTemporary = ".pkunzip-";

// A source that opens the DOS file `dosPath` when the library reads it and closes it when the
// library is done; null (with `error` set) when the file can not be opened now. `mtime` gets
// the time of the file it will read. The DOS layer is used under `dosLock` when one is given
// (other threads use it too).
zip_source_t* GuardedFileSource(dos::Dos& dos, const std::string& dosPath, zip_error_t* error,
                                time_t* mtime = nullptr, std::mutex* dosLock = nullptr);

// Opens the archive at `hostPath`: for reading only, or (writable) for adding to it, a missing
// archive being created. Null with `error` set on failure (ZIP_ER_NOENT: no archive;
// ZIP_ER_OPEN with EINVAL: not a regular file).
zip_t* OpenArchiveFile(const std::string& hostPath, bool writable, zip_error_t* error);

// Removes the temporaries named `prefix` + six characters in the host folder `hostDir` that no
// running program holds and that are older than this run.
void RemoveStaleTemporaries(const std::string& hostDir, std::string_view prefix);

// Makes a temporary `prefix` + six characters in `hostDir`, held (locked) by this run until
// its descriptor is closed. Returns the descriptor and its path, or -1 with errno set.
int MakeHeldTemporary(const std::string& hostDir, std::string_view prefix, std::string& path);

// The errno a libzip error carries for a DOS error of the file layer.
int ErrnoOfDos(int dosError);

}  // namespace shell
