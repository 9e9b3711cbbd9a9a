// The file copy: the whole file written without a name (a new file) or under a temporary name
// beside the target (a replacement) and put at its name only once it is complete, so a full
// disk or a read error never leaves a partial file or damages the file it was to replace.

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "dos/host_walk.h"
#include "dos/internal.h"
#include "platform/host_files.h"

namespace dos {
namespace {

// Kernel copies are asked for in pieces of this size so that progress can be shown between
// them; the fallback reads and writes through a buffer of the second size.
constexpr size_t kKernelChunk = 64u << 20;
constexpr size_t kFallbackBuffer = 1u << 20;
// The copy's temporary names (IsProgramTemporary): a dot name and a random tail.
constexpr std::string_view kTempPrefix = ".tscopy-";
constexpr size_t kTempTail = 6;
constexpr const char* kAttrXattr = "user.DOSATTRIB";

}  // namespace

bool IsDiskFull(int err) {
  return err == ENOSPC || err == EDQUOT || err == EFBIG;
}

namespace {

// A temporary file beside the target that is removed unless it was renamed into place. It is
// locked while it exists, so that a second running copy of the program can tell it from one
// a killed run left behind.
struct TempFile {
  int dirFd = -1;
  std::string name;
  Fd file;
  bool kept = false;
  ~TempFile() {
    file.Close();
    if (!name.empty() && !kept) unlinkat(dirFd, name.c_str(), 0);
  }
};

}  // namespace

// Whether a failed mode or time change says only that the file system keeps no such thing (a
// FAT stick, say): the copy is whole all the same. Any other failure fails the copy.
bool CannotHoldMetadata(int err) {
  return err == EPERM || err == ENOTSUP || err == EOPNOTSUPP;
}

namespace {

// The tail of the next temporary name: a sequence of the program's own, seeded once per run
// from the kernel's random numbers, so that a name costs no call and two running copies of the
// program (or a name someone else took) rarely meet; O_EXCL settles the rest.
uint64_t NextTempBits() {
  static uint64_t state = [] {
    uint64_t seed = 0;
    if (getrandom(&seed, sizeof seed, 0) != sizeof seed)
      seed = static_cast<uint64_t>(getpid()) << 32 ^ static_cast<uint64_t>(time(nullptr));
    return seed;
  }();
  // splitmix64: every step gives well-mixed bits of a new counter value.
  uint64_t z = (state += 0x9E3779B97F4A7C15u);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
  return z ^ (z >> 31);
}

int CreateTemp(int dirFd, mode_t mode, TempFile& temp) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = NewTemporaryName();
    int fd = openat(dirFd, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return errno;
    flock(fd, LOCK_EX | LOCK_NB);
    temp.dirFd = dirFd;
    temp.name = std::move(name);
    temp.file.fd = fd;
    return 0;
  }
  return EEXIST;
}

// The replaced file's owner, mode and extended attributes go to the copy that replaces it
// (the DOS attributes excepted: a copy gets the default ones); an owner or an attribute the
// host refuses is left. Returns 0, or the errno of a mode that could not be kept.
int TakeOver(int oldFd, const struct stat& old, int newFd) {
  if (fchown(newFd, old.st_uid, old.st_gid) != 0 &&
      fchown(newFd, static_cast<uid_t>(-1), old.st_gid) != 0) {
    // Neither is ours to give: the copy keeps its own.
  }
  if (fchmod(newFd, old.st_mode & 07777) != 0 && !CannotHoldMetadata(errno)) return errno;
  if (oldFd < 0) return 0;
  ssize_t n = flistxattr(oldFd, nullptr, 0);
  if (n <= 0) return 0;
  std::string names(static_cast<size_t>(n), '\0');
  n = flistxattr(oldFd, names.data(), names.size());
  std::string value;
  for (size_t b = 0; n > 0 && b < static_cast<size_t>(n);) {
    const char* name = names.c_str() + b;
    b += std::strlen(name) + 1;
    if (std::strcmp(name, kAttrXattr) == 0) continue;
    ssize_t len = fgetxattr(oldFd, name, nullptr, 0);
    if (len < 0) continue;
    value.resize(static_cast<size_t>(len));
    len = fgetxattr(oldFd, name, value.data(), value.size());
    if (len >= 0) fsetxattr(newFd, name, value.data(), static_cast<size_t>(len), 0);
  }
  return 0;
}

// Where the copy of one file stands: the kernel's copy is used while the two file systems
// allow it, else a large buffer.
struct CopyState {
  uint64_t size = 0;  // the size the file had when opened
  uint64_t done = 0;
  bool kernel = true;
  std::unique_ptr<char[]> buffer;
  const std::function<void(uint64_t)>* progress = nullptr;
};

// Copies from `offset` to `end` (or to the end of the file) of `in` to the same place of
// `out`. Returns 0 or the errno of the failure.
int CopyRange(int in, int out, uint64_t offset, uint64_t end, CopyState& c) {
  auto pos = static_cast<off_t>(offset);
  while (static_cast<uint64_t>(pos) < end) {
    const uint64_t left = end - static_cast<uint64_t>(pos);
    ssize_t n = 0;
    if (c.kernel) {
      off_t inPos = pos, outPos = pos;
      n = copy_file_range(in, &inPos, out, &outPos, std::min<uint64_t>(left, kKernelChunk), 0);
      if (n < 0) {
        if (errno == EINTR) continue;
        // Refused for this pair of files (across file systems on older kernels, a file
        // system without it): plain reads and writes go on from where the kernel stopped.
        if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
          return errno;
        c.kernel = false;
        continue;
      }
      if (n == 0) {
        if (static_cast<uint64_t>(pos) >= c.size) return 0;
        // A file that the kernel reports at its end before its size (some pseudo file
        // systems) is read the plain way to be sure.
        c.kernel = false;
        continue;
      }
    } else {
      if (!c.buffer) c.buffer = std::make_unique<char[]>(kFallbackBuffer);
      n = pread(in, c.buffer.get(), std::min<uint64_t>(left, kFallbackBuffer), pos);
      if (n < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      if (n == 0) return 0;
      for (ssize_t written = 0; written < n;) {
        ssize_t w =
            pwrite(out, c.buffer.get() + written, static_cast<size_t>(n - written), pos + written);
        if (w < 0) {
          if (errno == EINTR) continue;
          return errno;
        }
        if (w == 0) return ENOSPC;
        written += w;
      }
    }
    pos += n;
    c.done += static_cast<uint64_t>(n);
    if (*c.progress) (*c.progress)(c.done);
    // The file is copied as long as it was when opened: a small file takes one call, not a
    // second one to find its end. An empty size (a pseudo file) is read to its end.
    if (end == UINT64_MAX && c.size > 0 && static_cast<uint64_t>(pos) >= c.size) return 0;
  }
  return 0;
}

}  // namespace

// Copies the file `in` to `out`. A file with holes (fewer blocks than its size needs) is
// copied one stretch of data at a time, so that its holes stay holes in the copy.
int CopyData(int in, int out, const struct stat& st,
             const std::function<void(uint64_t)>& progress) {
  CopyState c;
  c.size = static_cast<uint64_t>(st.st_size);
  c.progress = &progress;
  if (static_cast<uint64_t>(st.st_blocks) * 512 >= c.size)
    return CopyRange(in, out, 0, UINT64_MAX, c);
  off_t data = 0;
  for (;;) {
    data = lseek(in, data, SEEK_DATA);
    if (data < 0) break;  // ENXIO: no data past here
    off_t hole = lseek(in, data, SEEK_HOLE);
    if (hole < 0) return errno;
    if (int err = CopyRange(in, out, static_cast<uint64_t>(data), static_cast<uint64_t>(hole), c))
      return err;
    data = hole;
  }
  if (errno != ENXIO) return errno;
  // A hole at the end: the copy is as long as the file.
  if (ftruncate(out, st.st_size) != 0) return errno;
  if (progress) progress(c.size);
  return 0;
}

int MakeNamelessCopy(int in, const struct stat& st, int dirFd,
                     const std::function<void(uint64_t)>& progress, Fd& out, bool& unsupported) {
  // A new copy gets the source's permission bits through the umask, as a new file would.
  out.fd = openat(dirFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, st.st_mode & 0777);
  if (out.fd < 0) {
    unsupported = errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL;
    return errno;
  }
  if (progress) progress(0);
  if (int err = CopyData(in, out.fd, st, progress); err != 0) return err;
  const timespec times[2] = {{0, UTIME_OMIT}, st.st_mtim};
  if (futimens(out.fd, times) != 0 && !CannotHoldMetadata(errno)) return errno;
  return 0;
}

namespace {

// Puts the finished copy at `name`. A new file never replaces one that appeared there
// meanwhile (another program's file stays whole; the copy is refused).
int PutInPlace(int dirFd, const char* temp, const char* name, bool replacing) {
  if (replacing) return renameat(dirFd, temp, dirFd, name);
  if (renameat2(dirFd, temp, dirFd, name, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  // Without the flag: a link of the copy at the name fails when anything stands there.
  if (linkat(dirFd, temp, dirFd, name, 0) != 0) return -1;
  unlinkat(dirFd, temp, 0);
  return 0;
}

}  // namespace

std::string NewTemporaryName() {
  static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string name(kTempPrefix);
  uint64_t bits = NextTempBits();
  for (size_t i = 0; i < kTempTail; ++i, bits /= 62) name += kChars[bits % 62];
  return name;
}

bool IsProgramTemporary(std::string_view hostName) {
  for (std::string_view prefix : {kTempPrefix, std::string_view(".pkzip-"),
                                  std::string_view(".pkunzip-"), std::string_view(".tsout-")})
    if (hostName.size() == prefix.size() + kTempTail && hostName.substr(0, prefix.size()) == prefix)
      return true;
  return false;
}

int Dos::CopyFile(std::string_view source, std::string_view target) {
  if (source.empty()) return -2;
  if (target.empty()) return -3;
  CriticalScope scope(*this);
  return CopyInto(source, ResolveInternal(target));
}

int Dos::CopyFileAs(std::string_view source, std::string_view dir, std::string_view hostName) {
  if (source.empty()) return -2;
  CriticalScope scope(*this);
  Resolved to;
  if (int err = ResolveHostTarget(dir, hostName, to); err != kOk) return Finish(err);
  return CopyInto(source, to);
}

int Dos::CopyHostFileAs(std::string_view source, const HostFile& file, std::string_view dir,
                        std::string_view hostName, uint64_t* copied) {
  if (source.empty()) return -2;
  CriticalScope scope(*this);
  Resolved to;
  if (int err = ResolveHostTarget(dir, hostName, to); err != kOk) return Finish(err);
  return CopyInto(source, to, &file, copied);
}

int Dos::CopyInto(std::string_view source, const Resolved& to, const HostFile* expected,
                  uint64_t* copied) {
  // A listed file gone from its name is no longer the one the entry showed.
  auto missing = [expected](int err) {
    return expected && err == kFileNotFound ? kSourceChanged : err;
  };
  const Resolved from = ResolveInternal(source);
  if (from.error) return Finish(missing(from.error));
  if (from.isDirectory) return Finish(kAccessDenied);
  Fd in;
  struct stat sst {};
  int64_t born = 0;
  if (int err = OpenSource(from, in.fd, sst, expected ? &born : nullptr); err != kOk)
    return Finish(missing(err));
  // An inode number freed by a removal is soon given to the next new file: the birth tells.
  if (expected && (static_cast<uint64_t>(sst.st_dev) != expected->dev ||
                   static_cast<uint64_t>(sst.st_ino) != expected->ino ||
                   (born != 0 && expected->born != 0 && born != expected->born)))
    return Finish(kSourceChanged);
  if (to.error && to.error != kFileNotFound) return Finish(to.error);
  if (to.isDirectory) return Finish(kAccessDenied);
  int err = 0;
  bool retry = to.error != kFileNotFound;
  if (!retry) err = CopyToNew(in.fd, sst, to, retry);
  if (retry) err = CopyReplacing(in.fd, sst, to);
  if (err == kOk && copied) *copied = static_cast<uint64_t>(sst.st_size);
  return Finish(err);
}

int Dos::OpenSource(const Resolved& from, int& in, struct stat& st, int64_t* born) {
  // Opened without waiting: a FIFO put in the file's place since it was listed must not block
  // the copy; it is refused. Not through a link at first: a link is followed only by the walk
  // that keeps it beneath the drive.
  HostAt owned;
  int dirFd = -1;
  bool fresh = false;
  if (int err = FolderOf(from, owned, dirFd, fresh); err != kOk) return err;
  in = OpenRegularAt(dirFd, owned.name.c_str(), O_RDONLY, &st, born);
  if (in >= 0) return kOk;
  if (errno != ELOOP) return errno == EINVAL ? kAccessDenied : HostError(errno);
  HostAt at;
  if (int err = At(from, true, at); err != kOk) return err;
  in = OpenRegularAt(at.dir.fd, at.name.c_str(), O_RDONLY, &st, born);
  if (in >= 0) return kOk;
  return errno == EINVAL || errno == ELOOP ? kAccessDenied : HostError(errno);
}

int Dos::CopyToNew(int in, const struct stat& sst, const Resolved& to, bool& retry) {
  // Cleared by the first kernel that links a descriptor only for a privileged caller.
  static bool linksDescriptors = true;
  retry = !linksDescriptors;
  if (retry) return kOk;
  auto fail = [this](int err) { return IsDiskFull(err) ? -1 : HostError(err); };
  HostAt owned;
  int dirFd = -1;
  bool fresh = false;
  if (int err = FolderOf(to, owned, dirFd, fresh); err != kOk) return err;
  if (fresh) CleanStaleTemporaries(dirFd);
  // The copy is made without a name and given one only when whole: nothing half-written ever
  // stands under a name, a killed run leaves nothing behind, and the link fails rather than
  // replace a file that appeared meanwhile.
  Fd out;
  bool unsupported = false;
  if (int err = MakeNamelessCopy(in, sst, dirFd, copyProgress, out, unsupported); err != 0) {
    // A file system without unnamed files (FAT, some network ones) takes a named temporary.
    retry = unsupported;
    return retry ? kOk : fail(err);
  }
  if (linkat(out.fd, "", dirFd, owned.name.c_str(), AT_EMPTY_PATH) != 0) {
    // Something stands at the name now (a file another program made, a link): whether it is
    // replaced is decided as for a listed one.
    if (errno == ENOENT) linksDescriptors = false;
    retry = errno == EEXIST || errno == ENOENT;
    return retry ? kOk : fail(errno);
  }
  if (out.Close() != 0) {
    // The data may not all have reached the file: the name goes again.
    const int err = errno;
    unlinkat(dirFd, owned.name.c_str(), 0);
    return fail(err);
  }
  const EntryType made = EntryType::kFile;
  NoteChange(to.hostPath, &made);
  return kOk;
}

int Dos::CopyReplacing(int in, const struct stat& sst, const Resolved& to) {
  auto fail = [this](int err) { return IsDiskFull(err) ? -1 : HostError(err); };
  // A link at the target stays a link: the file it names (inside the drive) is the one
  // replaced, in its own folder.
  HostAt toAt;
  if (int err = At(to, true, toAt); err != kOk) return err;
  const char* name = toAt.name.c_str();
  struct stat tst {};
  Fd old;
  const bool replacing = fstatat(toAt.dir.fd, name, &tst, AT_SYMLINK_NOFOLLOW) == 0;
  if (!replacing && errno != ENOENT) return HostError(errno);
  if (replacing) {
    if (!S_ISREG(tst.st_mode) || platform::IsReadOnlyMode(tst.st_mode)) return kAccessDenied;
    // Copying a file onto itself would replace it with itself at best.
    if (tst.st_dev == sst.st_dev && tst.st_ino == sst.st_ino) return kAccessDenied;
    old.fd = OpenRegularAt(toAt.dir.fd, name, O_RDONLY);
  } else if (to.error == kOk) {
    return kAccessDenied;  // listed, yet nothing stands there now
  }

  CleanStaleTemporaries(toAt.dir.fd);
  TempFile temp;
  // A new copy gets the source's permission bits through the umask, as a new file would.
  if (int err = CreateTemp(toAt.dir.fd, sst.st_mode & 0777, temp); err != 0) return fail(err);
  if (int err = replacing ? TakeOver(old.fd, tst, temp.file.fd) : 0; err != 0)
    return HostError(err);
  old.Close();
  if (copyProgress) copyProgress(0);
  if (int err = CopyData(in, temp.file.fd, sst, copyProgress); err != 0) return fail(err);
  timespec times[2] = {{0, UTIME_OMIT}, sst.st_mtim};
  if (futimens(temp.file.fd, times) != 0 && !CannotHoldMetadata(errno)) return fail(errno);
  if (temp.file.Close() != 0) return fail(errno);
  // What stands there may have changed meanwhile: still only a regular file or nothing is
  // replaced.
  struct stat now {};
  if (fstatat(toAt.dir.fd, name, &now, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(now.st_mode))
    return kAccessDenied;
  if (PutInPlace(toAt.dir.fd, temp.name.c_str(), name, replacing) != 0) return fail(errno);
  temp.kept = true;
  Forget(to.hostPath);
  return kOk;
}

void Dos::CleanStaleTemporaries(int dirFd) {
  struct stat st {};
  if (fstat(dirFd, &st) != 0) return;
  std::vector<uint64_t>& seen = cleanedFolders_[static_cast<uint64_t>(st.st_dev)];
  if (std::find(seen.begin(), seen.end(), static_cast<uint64_t>(st.st_ino)) != seen.end()) return;
  seen.push_back(static_cast<uint64_t>(st.st_ino));
  Fd dir{openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (dir.fd < 0) return;
  std::vector<std::string> stale;
  alignas(dirent64) char buf[32768];
  for (ssize_t n; (n = getdents64(dir.fd, buf, sizeof buf)) > 0;) {
    for (ssize_t off = 0; off < n;) {
      const auto* e = reinterpret_cast<const dirent64*>(buf + off);
      off += e->d_reclen;
      if (IsProgramTemporary(e->d_name) &&
          std::string_view(e->d_name).substr(0, kTempPrefix.size()) == kTempPrefix)
        stale.emplace_back(e->d_name);
    }
  }
  for (const std::string& name : stale) {
    // Only a regular file older than this run, locked by no running copy of the program.
    Fd f{OpenRegularAt(dir.fd, name.c_str(), O_RDONLY)};
    struct stat fs {};
    if (f.fd < 0 || fstat(f.fd, &fs) != 0) continue;
    const bool older =
        fs.st_mtim.tv_sec < startedAt_.tv_sec ||
        (fs.st_mtim.tv_sec == startedAt_.tv_sec && fs.st_mtim.tv_nsec < startedAt_.tv_nsec);
    if (older && flock(f.fd, LOCK_EX | LOCK_NB) == 0) unlinkat(dir.fd, name.c_str(), 0);
  }
}

}  // namespace dos
