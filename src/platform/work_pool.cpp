#include "platform/work_pool.h"

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

namespace platform {

size_t WorkerCount() {
  constexpr size_t kMost = 8;
  const size_t cores = std::thread::hardware_concurrency();
  return std::clamp<size_t>(cores, 1, kMost);
}

void ForRanges(size_t count, size_t minPart, const std::function<void(size_t, size_t)>& work) {
  const size_t parts = std::min(WorkerCount(), count / std::max<size_t>(minPart, 1));
  if (parts < 2) {
    if (count > 0) work(0, count);
    return;
  }
  const size_t step = (count + parts - 1) / parts;
  std::vector<std::thread> threads;
  size_t next = step;  // the first part is this thread's own
  try {
    for (; next < count; next += step)
      threads.emplace_back(work, next, std::min(next + step, count));
  } catch (const std::system_error&) {
    // No more threads to be had: the parts not handed out are done here.
  }
  work(0, std::min(step, count));
  if (next < count) work(next, count);
  for (std::thread& t : threads) t.join();
}

}  // namespace platform
