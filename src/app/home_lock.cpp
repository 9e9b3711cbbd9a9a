/*
 * Locks a folder with flock through a descriptor kept open until destruction.
 */
#include "app/home_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace app {

HomeLock::HomeLock(const std::string& hostDir) {
  fd_ = ::open(hostDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) return;
  int r;
  do {
    r = ::flock(fd_, LOCK_EX | LOCK_NB);
  } while (r != 0 && errno == EINTR);
  // Only EWOULDBLOCK clears held_; a failed open leaves it true.
  held_ = r == 0 || errno != EWOULDBLOCK;
}

HomeLock::~HomeLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace app
