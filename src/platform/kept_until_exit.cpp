#include "platform/kept_until_exit.h"

#include <mutex>
#include <vector>

namespace platform {

void KeepUntilExit(std::shared_ptr<void> value) {
  // Reached from a static pointer, never destroyed: no destructor runs at exit, and a leak
  // check still counts the memory as reachable.
  static std::mutex lock;
  static auto* kept = new std::vector<std::shared_ptr<void>>;
  std::lock_guard<std::mutex> guard(lock);
  kept->push_back(std::move(value));
}

}  // namespace platform
