// The file copy: the whole file written under a temporary name beside the target and renamed
// over it only once it is complete and closed, so a full disk or a read error never leaves
// a partial file or damages the file it was to replace.

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <string>

#include "dos/dos.h"
#include "dos/internal.h"
#include "platform/host_files.h"

namespace dos {
namespace {

// Kernel copies are asked for in pieces of this size so that progress can be shown between
// them; the fallback reads and writes through a buffer of the second size.
constexpr size_t kKernelChunk = 64u << 20;
constexpr size_t kFallbackBuffer = 1u << 20;

bool IsDiskFull(int err) {
  return err == ENOSPC || err == EDQUOT || err == EFBIG;
}

// A temporary file beside the target that is removed unless it was renamed into place.
struct TempFile {
  std::string path;
  Fd file;
  bool kept = false;
  ~TempFile() {
    file.Close();
    if (!path.empty() && !kept) unlink(path.c_str());
  }
};

// Whether a failed mode or time change says only that the file system keeps no such thing (a
// FAT stick, say): the copy is whole all the same. Any other failure fails the copy.
bool CannotHoldMetadata(int err) {
  return err == EPERM || err == ENOTSUP || err == EOPNOTSUPP;
}

// Creates the temporary file in `dir`: a dot name, so listings pass over it while it grows,
// with the mode a newly created file would get.
int CreateTemp(const std::string& dir, TempFile& temp) {
  std::string path = dir + "/.tscopy-XXXXXX";
  int fd = mkostemp(path.data(), O_CLOEXEC);
  if (fd < 0) return errno;
  temp.path = std::move(path);
  temp.file.fd = fd;
  const mode_t mask = umask(0);
  umask(mask);
  if (fchmod(fd, 0666 & ~mask) != 0 && !CannotHoldMetadata(errno)) return errno;
  return 0;
}

// Copies everything from `in` to `out`: the kernel's copy where the two file systems allow
// it, else a large buffer. Returns 0 or the errno of the failure.
int CopyData(int in, int out, uint64_t size, const std::function<void(uint64_t)>& progress) {
  uint64_t done = 0;
  bool kernel = true;
  std::unique_ptr<char[]> buffer;
  for (;;) {
    if (kernel) {
      ssize_t n = copy_file_range(in, nullptr, out, nullptr, kKernelChunk, 0);
      if (n < 0) {
        if (errno == EINTR) continue;
        // Refused for this pair of files (across file systems on older kernels, a file
        // system without it): plain reads and writes go on from where the kernel stopped.
        if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
          return errno;
        kernel = false;
        continue;
      }
      if (n == 0) {
        // A file that the kernel reports at its end before its size (some pseudo file
        // systems) is read the plain way to be sure.
        if (done < size) {
          kernel = false;
          continue;
        }
        return 0;
      }
      done += static_cast<uint64_t>(n);
    } else {
      if (!buffer) buffer = std::make_unique<char[]>(kFallbackBuffer);
      ssize_t n = read(in, buffer.get(), kFallbackBuffer);
      if (n < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      if (n == 0) return 0;
      for (ssize_t written = 0; written < n;) {
        ssize_t w = write(out, buffer.get() + written, static_cast<size_t>(n - written));
        if (w < 0) {
          if (errno == EINTR) continue;
          return errno;
        }
        if (w == 0) return ENOSPC;
        written += w;
      }
      done += static_cast<uint64_t>(n);
    }
    if (progress) progress(done);
  }
}

}  // namespace

int Dos::CopyFile(std::string_view source, std::string_view target) {
  if (source.empty()) return -2;
  if (target.empty()) return -3;
  CriticalScope scope(*this);
  Resolved from = ResolveInternal(source);
  if (from.error) return Finish(from.error);
  if (from.isDirectory) return Finish(kAccessDenied);
  Fd in;
  // Opened without waiting: a FIFO put in the file's place since it was listed must not block
  // the copy; it is refused below.
  in.fd = open(from.hostPath.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (in.fd < 0) return Finish(HostError(errno));
  struct stat sst {};
  if (fstat(in.fd, &sst) != 0) return Finish(HostError(errno));
  if (!S_ISREG(sst.st_mode)) return Finish(kAccessDenied);
  fcntl(in.fd, F_SETFL, fcntl(in.fd, F_GETFL) & ~O_NONBLOCK);

  Resolved to = ResolveInternal(target);
  if (to.error && to.error != kFileNotFound) return Finish(to.error);
  if (to.isDirectory) return Finish(kAccessDenied);
  if (CheckWriteTarget(to) != kOk) return Finish(kAccessDenied);
  std::string finalPath = to.hostPath;
  if (to.error == kOk) {
    struct stat tst {};
    if (stat(to.hostPath.c_str(), &tst) != 0) return Finish(HostError(errno));
    if (!S_ISREG(tst.st_mode) || platform::IsReadOnlyMode(tst.st_mode))
      return Finish(kAccessDenied);
    // Copying a file onto itself would replace it with itself at best.
    if (tst.st_dev == sst.st_dev && tst.st_ino == sst.st_ino) return Finish(kAccessDenied);
    // A link stays a link: the file it stands for is the one replaced.
    char real[PATH_MAX];
    if (realpath(to.hostPath.c_str(), real) != nullptr) finalPath = real;
  }

  TempFile temp;
  if (int err = CreateTemp(ParentHost(finalPath), temp); err != 0)
    return Finish(IsDiskFull(err) ? -1 : HostError(err));
  const uint64_t size = static_cast<uint64_t>(sst.st_size);
  if (copyProgress) copyProgress(0);
  if (int err = CopyData(in.fd, temp.file.fd, size, copyProgress); err != 0)
    return Finish(IsDiskFull(err) ? -1 : HostError(err));
  in.Close();
  timespec times[2] = {{0, UTIME_OMIT}, sst.st_mtim};
  if (futimens(temp.file.fd, times) != 0 && !CannotHoldMetadata(errno))
    return Finish(IsDiskFull(errno) ? -1 : HostError(errno));
  if (temp.file.Close() != 0) return Finish(IsDiskFull(errno) ? -1 : HostError(errno));
  // What stands there may have changed meanwhile: still only a regular file or nothing is
  // replaced.
  const platform::TargetKind now = platform::ClassifyTarget(finalPath);
  if (now != platform::TargetKind::kAbsent && now != platform::TargetKind::kRegular)
    return Finish(kAccessDenied);
  if (rename(temp.path.c_str(), finalPath.c_str()) != 0)
    return Finish(IsDiskFull(errno) ? -1 : HostError(errno));
  temp.kept = true;
  Forget(to.hostPath);
  return Finish(kOk);
}

}  // namespace dos
