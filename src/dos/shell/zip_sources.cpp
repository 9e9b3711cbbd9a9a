#include "dos/shell/zip_sources.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <vector>

#include "platform/host_files.h"

namespace shell {
namespace {

// When this run began: a temporary last written before it belongs to no run still going.
const struct timespec kRunStart = [] {
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return now;
}();

bool OlderThanRun(const struct stat& st) {
  return st.st_mtim.tv_sec < kRunStart.tv_sec ||
         (st.st_mtim.tv_sec == kRunStart.tv_sec && st.st_mtim.tv_nsec < kRunStart.tv_nsec);
}

// Reads from `fd` at `offset` until `len` bytes or the end; -1 with errno on failure.
zip_int64_t ReadAt(int fd, void* data, zip_uint64_t len, zip_uint64_t offset) {
  auto* out = static_cast<char*>(data);
  zip_uint64_t done = 0;
  while (done < len) {
    const ssize_t n = ::pread(fd, out + done, len - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += static_cast<zip_uint64_t>(n);
  }
  return static_cast<zip_int64_t>(done);
}

// A source's next read: up to `len` bytes from `offset`, never past `size`, the offset moved
// on by what was read; -1 with the error set on failure.
zip_int64_t ReadOn(int fd, void* data, zip_uint64_t len, zip_uint64_t size, zip_uint64_t& offset,
                   zip_error_t& error) {
  const zip_int64_t n = ReadAt(fd, data, std::min(len, size - offset), offset);
  if (n < 0) {
    zip_error_set(&error, ZIP_ER_READ, errno);
    return -1;
  }
  offset += static_cast<zip_uint64_t>(n);
  return n;
}

bool WriteAll(int fd, const void* data, zip_uint64_t len) {
  const auto* in = static_cast<const char*>(data);
  while (len > 0) {
    const ssize_t n = ::write(fd, in, len);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    in += n;
    len -= static_cast<zip_uint64_t>(n);
  }
  return true;
}

zip_int64_t StatInto(void* data, zip_uint64_t len, zip_uint64_t size, time_t mtime,
                     zip_error_t& error) {
  if (len < sizeof(zip_stat_t)) {
    zip_error_set(&error, ZIP_ER_INVAL, 0);
    return -1;
  }
  auto* st = static_cast<zip_stat_t*>(data);
  zip_stat_init(st);
  st->size = size;
  st->mtime = mtime;
  st->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
  return sizeof(zip_stat_t);
}

// A file to pack, opened while the library reads it. The file read is the one looked at
// when it was added (same device and inode), and no more of it than its size then, so the
// entry's header and data agree.
struct FileSource {
  dos::Dos* dos = nullptr;
  std::mutex* dosLock = nullptr;
  std::string dosPath;
  int fd = -1;
  zip_uint64_t size = 0, offset = 0;
  time_t mtime = 0;
  dev_t dev = 0;
  ino_t ino = 0;
  zip_error_t error;
};

// Opens the file by the guarded open; 0, or the errno of the failure.
int OpenFileSource(FileSource& s, bool first) {
  int fd = -1;
  int dosError = 0;
  if (s.dosLock) {
    std::lock_guard<std::mutex> hold(*s.dosLock);
    dosError = s.dos->OpenFile(s.dosPath, O_RDONLY, fd);
  } else {
    dosError = s.dos->OpenFile(s.dosPath, O_RDONLY, fd);
  }
  if (dosError != 0) return ErrnoOfDos(dosError);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int e = errno;
    ::close(fd);
    return e;
  }
  if (first) {
    s.size = static_cast<zip_uint64_t>(st.st_size);
    s.mtime = st.st_mtime;
    s.dev = st.st_dev;
    s.ino = st.st_ino;
  } else if (st.st_dev != s.dev || st.st_ino != s.ino) {
    ::close(fd);
    return ESTALE;  // another file now stands under the name
  }
  s.fd = fd;
  return 0;
}

zip_int64_t FileCallback(void* state, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
  auto& s = *static_cast<FileSource*>(state);
  switch (cmd) {
    case ZIP_SOURCE_OPEN:
      if (const int e = OpenFileSource(s, false); e != 0) {
        zip_error_set(&s.error, e == ESTALE ? ZIP_ER_CHANGED : ZIP_ER_OPEN, e);
        return -1;
      }
      s.offset = 0;
      return 0;
    case ZIP_SOURCE_READ:
      return ReadOn(s.fd, data, len, s.size, s.offset, s.error);
    case ZIP_SOURCE_CLOSE:
      if (s.fd >= 0) ::close(s.fd);
      s.fd = -1;
      return 0;
    case ZIP_SOURCE_STAT:
      return StatInto(data, len, s.size, s.mtime, s.error);
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&s.error, data, len);
    case ZIP_SOURCE_FREE:
      if (s.fd >= 0) ::close(s.fd);
      zip_error_fini(&s.error);
      delete &s;
      return 0;
    case ZIP_SOURCE_SUPPORTS:
      return ZIP_SOURCE_SUPPORTS_READABLE;
    default:
      zip_error_set(&s.error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

// An archive: read from a descriptor opened once and checked to be a regular file; when
// written, the new archive goes to a held temporary beside it, which is flushed and renamed
// over the archive when whole.
struct ArchiveSource {
  int in = -1;  // -1: a new archive
  zip_uint64_t size = 0, offset = 0;
  // The library reads the directory and each entry's header in pieces of a few dozen bytes:
  // they come from one block read at a time.
  std::vector<char> block;
  zip_uint64_t blockStart = 0, blockLength = 0;
  time_t mtime = 0;
  mode_t mode = 0;
  bool writable = false;
  std::string hostPath, hostDir, temp;
  int out = -1;
  zip_error_t error;
};

void DropTemporary(ArchiveSource& s) {
  if (s.out >= 0) ::close(s.out);
  s.out = -1;
  if (!s.temp.empty()) ::unlink(s.temp.c_str());
  s.temp.clear();
}

// Flushes the new archive, puts it in place of the old one and flushes the folder, so that a
// file removed once it is packed (a ZIP run's Zap) is on disk in the archive first.
zip_int64_t Commit(ArchiveSource& s) {
  auto fail = [&s](int code) {
    zip_error_set(&s.error, code, errno);
    DropTemporary(s);
    return -1;
  };
  if (::fchmod(s.out, s.mode) != 0 || ::fdatasync(s.out) != 0) return fail(ZIP_ER_WRITE);
  const int out = s.out;
  s.out = -1;
  if (::close(out) != 0) return fail(ZIP_ER_WRITE);
  if (::rename(s.temp.c_str(), s.hostPath.c_str()) != 0) return fail(ZIP_ER_RENAME);
  s.temp.clear();
  const int dir = ::open(s.hostDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const bool synced = dir >= 0 && ::fsync(dir) == 0;
  if (dir >= 0) ::close(dir);
  if (!synced) return fail(ZIP_ER_WRITE);
  return 0;
}

zip_int64_t ArchiveWriteCallback(ArchiveSource& s, void* data, zip_uint64_t len,
                                 zip_source_cmd_t cmd) {
  switch (cmd) {
    case ZIP_SOURCE_BEGIN_WRITE:
      RemoveStaleTemporaries(s.hostDir, kPkzipTemporary);
      s.out = MakeHeldTemporary(s.hostDir, kPkzipTemporary, s.temp);
      if (s.out < 0) {
        zip_error_set(&s.error, ZIP_ER_TMPOPEN, errno);
        return -1;
      }
      return 0;
    case ZIP_SOURCE_WRITE:
      if (!WriteAll(s.out, data, len)) {
        zip_error_set(&s.error, ZIP_ER_WRITE, errno);
        return -1;
      }
      return static_cast<zip_int64_t>(len);
    case ZIP_SOURCE_SEEK_WRITE: {
      auto* args = ZIP_SOURCE_GET_ARGS(zip_source_args_seek_t, data, len, &s.error);
      if (!args) return -1;
      if (::lseek(s.out, static_cast<off_t>(args->offset), args->whence) < 0) {
        zip_error_set(&s.error, ZIP_ER_SEEK, errno);
        return -1;
      }
      return 0;
    }
    case ZIP_SOURCE_TELL_WRITE: {
      const off_t at = ::lseek(s.out, 0, SEEK_CUR);
      if (at < 0) zip_error_set(&s.error, ZIP_ER_TELL, errno);
      return at;
    }
    case ZIP_SOURCE_COMMIT_WRITE:
      return Commit(s);
    case ZIP_SOURCE_ROLLBACK_WRITE:
      DropTemporary(s);
      return 0;
    case ZIP_SOURCE_REMOVE:
      return 0;  // archives are only added to: an emptied one is left as it was
    default:
      zip_error_set(&s.error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

constexpr zip_uint64_t kArchiveBlock = 64 * 1024;

// A read of the archive: a large one straight from the file, a small one through the block.
zip_int64_t ReadArchive(ArchiveSource& s, void* data, zip_uint64_t len) {
  if (len >= kArchiveBlock / 2) return ReadOn(s.in, data, len, s.size, s.offset, s.error);
  auto* out = static_cast<char*>(data);
  zip_uint64_t done = 0;
  while (done < len && s.offset < s.size) {
    if (s.offset < s.blockStart || s.offset >= s.blockStart + s.blockLength) {
      s.block.resize(kArchiveBlock);
      const zip_int64_t n =
          ReadAt(s.in, s.block.data(), std::min(kArchiveBlock, s.size - s.offset), s.offset);
      if (n < 0) {
        zip_error_set(&s.error, ZIP_ER_READ, errno);
        return -1;
      }
      if (n == 0) break;
      s.blockStart = s.offset;
      s.blockLength = static_cast<zip_uint64_t>(n);
    }
    const zip_uint64_t from = s.offset - s.blockStart;
    const zip_uint64_t take = std::min(len - done, s.blockLength - from);
    std::memcpy(out + done, s.block.data() + from, take);
    done += take;
    s.offset += take;
  }
  return static_cast<zip_int64_t>(done);
}

zip_int64_t ArchiveCallback(void* state, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
  auto& s = *static_cast<ArchiveSource*>(state);
  switch (cmd) {
    case ZIP_SOURCE_OPEN:
      s.offset = 0;
      return 0;
    case ZIP_SOURCE_READ:
      return ReadArchive(s, data, len);
    case ZIP_SOURCE_CLOSE:
      return 0;
    case ZIP_SOURCE_SEEK: {
      const zip_int64_t at = zip_source_seek_compute_offset(s.offset, s.size, data, len, &s.error);
      if (at < 0) return -1;
      s.offset = static_cast<zip_uint64_t>(at);
      return 0;
    }
    case ZIP_SOURCE_TELL:
      return static_cast<zip_int64_t>(s.offset);
    case ZIP_SOURCE_STAT:
      if (s.in < 0) {
        // How the library learns that the archive is still to be made.
        zip_error_set(&s.error, ZIP_ER_READ, ENOENT);
        return -1;
      }
      return StatInto(data, len, s.size, s.mtime, s.error);
    case ZIP_SOURCE_ACCEPT_EMPTY:
      return 0;  // an empty file is not an archive
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&s.error, data, len);
    case ZIP_SOURCE_FREE:
      DropTemporary(s);
      if (s.in >= 0) ::close(s.in);
      zip_error_fini(&s.error);
      delete &s;
      return 0;
    case ZIP_SOURCE_SUPPORTS:
      return (s.writable ? ZIP_SOURCE_SUPPORTS_WRITABLE : ZIP_SOURCE_SUPPORTS_SEEKABLE) |
             ZIP_SOURCE_MAKE_COMMAND_BITMASK(ZIP_SOURCE_ACCEPT_EMPTY);
    default:
      return ArchiveWriteCallback(s, data, len, cmd);
  }
}

std::string FolderOf(const std::string& hostPath) {
  const size_t slash = hostPath.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : hostPath.substr(0, slash);
}

}  // namespace

zip_source_t* GuardedFileSource(dos::Dos& dos, const std::string& dosPath, zip_error_t* error,
                                time_t* mtime, std::mutex* dosLock) {
  auto* s = new FileSource;
  s->dos = &dos;
  s->dosLock = dosLock;
  s->dosPath = dosPath;
  zip_error_init(&s->error);
  if (const int e = OpenFileSource(*s, true); e != 0) {
    zip_error_set(error, ZIP_ER_OPEN, e);
    zip_error_fini(&s->error);
    delete s;
    return nullptr;
  }
  ::close(s->fd);  // opened again when the library reads it
  s->fd = -1;
  if (mtime) *mtime = s->mtime;
  zip_source_t* source = zip_source_function_create(FileCallback, s, error);
  if (!source) {
    zip_error_fini(&s->error);
    delete s;
  }
  return source;
}

zip_t* OpenArchiveFile(const std::string& hostPath, bool writable, zip_error_t* error) {
  auto* s = new ArchiveSource;
  s->writable = writable;
  s->hostPath = hostPath;
  s->hostDir = FolderOf(hostPath);
  zip_error_init(&s->error);
  s->in = platform::OpenRegularForReading(hostPath);
  struct stat st {};
  if (s->in >= 0 && ::fstat(s->in, &st) == 0) {
    s->size = static_cast<zip_uint64_t>(st.st_size);
    s->mtime = st.st_mtime;
    s->mode = st.st_mode & 07777;
  } else if (s->in >= 0 || errno != ENOENT || !writable) {
    const int e = errno;
    zip_error_set(error, e == ENOENT ? ZIP_ER_NOENT : ZIP_ER_OPEN, e);
    if (s->in >= 0) ::close(s->in);
    zip_error_fini(&s->error);
    delete s;
    return nullptr;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    s->mode = 0666 & ~mask;
  }
  zip_source_t* source = zip_source_function_create(ArchiveCallback, s, error);
  if (!source) {
    if (s->in >= 0) ::close(s->in);
    zip_error_fini(&s->error);
    delete s;
    return nullptr;
  }
  zip_t* zip = zip_open_from_source(source, writable ? ZIP_CREATE : ZIP_RDONLY, error);
  if (!zip) zip_source_free(source);
  return zip;
}

int MakeHeldTemporary(const std::string& hostDir, std::string_view prefix, std::string& path) {
  path = hostDir + "/" + std::string(prefix) + "XXXXXX";
  const int fd = ::mkostemp(path.data(), O_CLOEXEC);
  if (fd < 0) {
    path.clear();
    return -1;
  }
  ::flock(fd, LOCK_EX | LOCK_NB);  // a clean-up in another run leaves it alone
  return fd;
}

void RemoveStaleTemporaries(const std::string& hostDir, std::string_view prefix) {
  const int dir = ::open(hostDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return;
  DIR* listing = ::fdopendir(::dup(dir));
  if (!listing) {
    ::close(dir);
    return;
  }
  while (const dirent* d = ::readdir(listing)) {
    const std::string_view name = d->d_name;
    if (name.size() != prefix.size() + 6 || name.substr(0, prefix.size()) != prefix) continue;
    const int fd = ::openat(dir, d->d_name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat held {
    }, named{};
    // Only a regular file of an earlier run that nobody holds, and still the one of that name.
    if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && OlderThanRun(held) &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::fstatat(dir, d->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        named.st_dev == held.st_dev && named.st_ino == held.st_ino)
      ::unlinkat(dir, d->d_name, 0);
    ::close(fd);
  }
  ::closedir(listing);
  ::close(dir);
}

int ErrnoOfDos(int dosError) {
  switch (dosError) {
    case dos::kFileNotFound:
    case dos::kPathNotFound:
      return ENOENT;
    case dos::kAccessDenied:
      return EACCES;
    default:
      return EIO;
  }
}

}  // namespace shell
