/*
 * Classifies host paths, opens them and replaces whole files in one step. WriteFileBeside resolves
 * a link, classifies what it names, lets the caller fill a temporary in the same folder,
 * classifies again and renames; character devices and FIFOs go through WriteInPlace instead. The
 * writers return a reason as text, empty for success, whereas OpenRegularForReading and
 * LinkNameless report through errno.
 */
#include "platform/host_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

namespace platform {
namespace {

// "a" gives ".", "/a" gives "/" and "/x/a" gives "/x". The temporary goes into this folder because
// rename cannot cross file systems.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a write to `path` lands in: through a link, the file it names.
bool WritePath(const std::string& path, std::string& out) {
  struct stat st {};
  out = path;
  // A path that lstat cannot reach passes unchanged; ClassifyTarget then tells a missing file from
  // other errors.
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
  char buf[PATH_MAX];
  if (!::realpath(path.c_str(), buf)) return false;
  out = buf;
  return true;
}

// A device or FIFO takes the bytes where it stands; nothing is created or removed.
std::string WriteInPlace(const std::string& path, const std::function<std::string(int fd)>& fill) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::strerror(errno);
  struct stat st {};
  std::string why;
  // Checked again on the open descriptor, since the name may have come to mean another file after
  // it was classified.
  if (::fstat(fd, &st) != 0 || !(S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)))
    why = "not a regular file";
  if (why.empty()) why = fill(fd);
  if (::close(fd) != 0 && why.empty()) why = std::strerror(errno);
  return why;
}

}  // namespace

TargetKind ClassifyTarget(const std::string& path, mode_t* mode) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    // Only a missing entry may count as absent. Other errors, such as a folder that may not be
    // searched, give kSpecial, which writers refuse.
    if (errno != ENOENT) return TargetKind::kSpecial;
    struct stat link {};
    // stat follows links and lstat does not, so an entry that only lstat finds is a link to
    // nothing.
    return ::lstat(path.c_str(), &link) == 0 ? TargetKind::kDanglingLink : TargetKind::kAbsent;
  }
  if (S_ISDIR(st.st_mode)) return TargetKind::kDirectory;
  if (S_ISCHR(st.st_mode)) return TargetKind::kCharDevice;
  if (S_ISFIFO(st.st_mode)) return TargetKind::kFifo;
  if (!S_ISREG(st.st_mode)) return TargetKind::kSpecial;
  // Keeps the permission bits and drops the file type: 0100644 becomes 0644. A read-only file
  // fills `mode` too.
  if (mode) *mode = st.st_mode & 07777;
  return IsReadOnlyMode(st.st_mode) ? TargetKind::kReadOnly : TargetKind::kRegular;
}

int OpenRegularForReading(const std::string& path) {
  // O_NONBLOCK lets the open of a FIFO without a writer return at once, so that fstat can turn it
  // down; the flag is cleared again for a regular file.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    // Set after close, which may change errno itself.
    errno = EINVAL;
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

std::string WriteFileBeside(const std::string& path, const std::function<std::string(int fd)>& fill,
                            StreamTargets streams) {
  std::string dest;
  if (!WritePath(path, dest)) return "a link that names nothing";
  // 0 means that there are no old permissions to restore; a kRegular file has at least the owner
  // write bit, so its mode is never 0.
  mode_t mode = 0;
  switch (ClassifyTarget(dest, &mode)) {
    case TargetKind::kAbsent:
      mode = 0;
      break;
    case TargetKind::kRegular:
      break;
    case TargetKind::kReadOnly:
      // Needs its own test, because rename asks for write permission on the folder and not on the
      // file it replaces.
      return "the file is read-only";
    case TargetKind::kDirectory:
      return "a folder stands there";
    case TargetKind::kCharDevice:
    case TargetKind::kFifo:
      if (streams == StreamTargets::kWriteInPlace) return WriteInPlace(dest, fill);
      return "not a regular file";
    case TargetKind::kSpecial:
      return "not a regular file";
    case TargetKind::kDanglingLink:
      return "a link that names nothing";
  }
  // For "/x/a" in process 42 the first temporary is "/x/.a.tmp-42-0".
  const std::string base =
      FolderOf(dest) + "/." + NameOf(dest) + ".tmp-" + std::to_string(::getpid()) + "-";
  std::string temp;
  int fd = -1;
  for (int i = 0; i < 100 && fd < 0; ++i) {
    temp = base + std::to_string(i);
    // O_EXCL refuses a name already in use, and the loop tries the next number, up to 99.
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return std::strerror(errno);
  }
  if (fd < 0) return std::strerror(EEXIST);
  std::string why = fill(fd);
  // The umask may have taken bits from the new file, so the old file's mode is set explicitly.
  if (why.empty() && mode != 0 && ::fchmod(fd, mode) != 0) why = std::strerror(errno);
  if (::close(fd) != 0 && why.empty()) why = std::strerror(errno);
  // The target may have changed meanwhile: still only a regular file or nothing is replaced.
  if (why.empty()) {
    TargetKind now = ClassifyTarget(dest);
    if (now != TargetKind::kAbsent && now != TargetKind::kRegular) why = "not a regular file";
  }
  if (why.empty() && ::rename(temp.c_str(), dest.c_str()) != 0) why = std::strerror(errno);
  if (!why.empty()) ::unlink(temp.c_str());
  return why;
}

int LinkNameless(int fd, int dirFd, const char* name) {
  // Cleared (by any thread) once the kernel has refused the descriptor itself.
  static std::atomic<bool> byDescriptor{true};
  if (byDescriptor.load(std::memory_order_relaxed)) {
    if (linkat(fd, "", dirFd, name, AT_EMPTY_PATH) == 0) return 0;
    // ENOENT is also the kernel's answer to a caller without the right to link by descriptor;
    // other errors, such as EEXIST, are final.
    if (errno != ENOENT) return -1;
    byDescriptor.store(false, std::memory_order_relaxed);
  }
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  // The /proc entry is itself a link; without AT_SYMLINK_FOLLOW the call would try to link that
  // entry and not the open file.
  return linkat(AT_FDCWD, self.c_str(), dirFd, name, AT_SYMLINK_FOLLOW);
}

}  // namespace platform
