#pragma once
// Work spread over the processor's cores for jobs made of many small independent pieces (the
// stats of a large folder's entries, the folders of a drive-wide search).

#include <cstddef>
#include <functional>

namespace platform {

// How many threads such a job uses at most: the cores there are, up to a few (the host's file
// system calls stop gaining beyond that).
size_t WorkerCount();

// Runs `work(begin, end)` over [0, count) in contiguous parts, on up to WorkerCount() threads
// (this one among them), each part at least `minPart` long; returns when all are done. With
// fewer than two parts' worth, or when no thread can be started, all of it runs here. `work`
// must only touch what its own range owns.
void ForRanges(size_t count, size_t minPart, const std::function<void(size_t, size_t)>& work);

}  // namespace platform
