#pragma once
// Host file rules that every writer of the program and its companions keeps: the DOS
// read-only attribute is the owner write bit and holds also for the super-user; nothing but a
// regular file is ever opened for writing, replaced or removed; a whole file is written under
// a temporary name beside its target and renamed over it when complete.

#include <sys/stat.h>

#include <functional>
#include <string>

namespace platform {

// The DOS read-only attribute of a host entry: its owner may not write it.
inline bool IsReadOnlyMode(mode_t mode) {
  return (mode & S_IWUSR) == 0;
}

// What stands at a path that is about to be replaced.
enum class TargetKind {
  kAbsent,
  kRegular,
  kReadOnly,
  kDirectory,
  kCharDevice,
  kFifo,
  kSpecial,
  kDanglingLink
};

// Classifies `path` (a link is followed to what it names). `mode` gets the permissions of an
// existing regular file.
TargetKind ClassifyTarget(const std::string& path, mode_t* mode = nullptr);

// Opens an existing file for reading without blocking on a FIFO or a device: returns the
// descriptor of a regular file, or -1 with errno set (EINVAL for anything that is not a
// regular file).
int OpenRegularForReading(const std::string& path);

// Writes a whole file: `fill` writes the contents to the descriptor of a temporary beside the
// target (returning "" or the reason it failed); when it succeeds the temporary is renamed
// over the target. Through a link, the file the link names is replaced and the link kept. Only
// a missing target or a writable regular file is replaced: a read-only file, a folder, a block
// device or a dangling link is refused and left as it is. A character device (such as
// /dev/null) or a FIFO is refused, or with `streams` = kWriteInPlace written where it stands
// (a FIFO then waits for its reader); it is never removed or replaced. Returns "" on success,
// else the reason; on failure the target is untouched and no temporary is left.
enum class StreamTargets { kRefuse, kWriteInPlace };
std::string WriteFileBeside(const std::string& path, const std::function<std::string(int fd)>& fill,
                            StreamTargets streams = StreamTargets::kRefuse);

// Gives the nameless file `fd` (opened with O_TMPFILE) the name `name` in the folder `dirFd`:
// by its descriptor where the kernel lets this caller (the cheaper way), else through its /proc
// path. Never replaces what stands at the name. 0, or -1 with errno set.
int LinkNameless(int fd, int dirFd, const char* name);

}  // namespace platform
