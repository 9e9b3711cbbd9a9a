/*
 * Checks that ForRanges splits a count into ranges that cover each index exactly once, and has
 * finished them when it returns. The counts lie around 200, twice the minimum part of 100, where
 * splitting may begin.
 */
#include "platform/work_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace platform {
namespace {

TEST(WorkPool, EveryIndexIsDoneOnceWhateverTheCount) {
  for (size_t count : {0u, 1u, 99u, 100u, 199u, 200u, 201u, 1000u, 12345u}) {
    std::vector<std::atomic<int>> done(count);
    std::mutex m;
    std::set<std::thread::id> threads;
    ForRanges(count, 100, [&](size_t b, size_t e) {
      EXPECT_LE(b, e);
      EXPECT_LE(e, count);
      for (size_t i = b; i < e; ++i) ++done[i];
      std::lock_guard<std::mutex> lock(m);
      threads.insert(std::this_thread::get_id());
    });
    for (size_t i = 0; i < count; ++i) ASSERT_EQ(done[i], 1) << "index " << i << " of " << count;
    // A job smaller than two parts runs here alone.
    if (count < 200) {
      // At most one, not exactly one, so that a count of 0 may skip the call altogether.
      EXPECT_LE(threads.size(), 1u) << count;
    } else if (count >= 1000 && WorkerCount() > 1) {
      EXPECT_GT(threads.size(), 1u) << count;
    }
  }
}

}  // namespace
}  // namespace platform
