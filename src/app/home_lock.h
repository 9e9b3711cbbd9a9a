#pragma once
// One running copy of the program per home directory keeps the home's state files (TSMP.FHW,
// Delcheck.fhw, Viewedit.fhw, T6.BAT): it holds a lock on the home folder for as long as it
// runs. A second copy on the same home finds the lock taken and leaves those files alone.

#include <string>

namespace app {

class HomeLock {
 public:
  // Takes the lock on the host folder `hostDir` without waiting. The lock goes with the
  // process: it is let go when the process ends, however it ends.
  explicit HomeLock(const std::string& hostDir);
  ~HomeLock();
  HomeLock(const HomeLock&) = delete;
  HomeLock& operator=(const HomeLock&) = delete;

  // False when another running copy holds the lock. A folder that cannot be locked (a file
  // system without locks) counts as held: nothing tells of another copy there.
  bool Held() const { return held_; }

 private:
  int fd_ = -1;
  bool held_ = true;
};

// What the second copy says at its start.
constexpr const char* kAlreadyRunning = "Tessaron is already running on this home directory";

}  // namespace app
