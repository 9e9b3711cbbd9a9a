#pragma once
// Memory kept until the process ends rather than freed piece by piece. What a long run
// gathers (a listing and the DOS names of every folder of a drive, tens of thousands of
// search results) takes longer to free entry by entry than the run took to build it; the
// system takes it back whole when the process ends. Only for what is left at the end of a run.

#include <memory>
#include <type_traits>
#include <utility>

namespace platform {

void KeepUntilExit(std::shared_ptr<void> value);

// Moves `value` out of the caller (leaving it empty) into memory that is never freed.
template <typename T>
void KeepUntilExit(T&& value) {
  KeepUntilExit(std::shared_ptr<void>(std::make_shared<std::decay_t<T>>(std::forward<T>(value))));
}

}  // namespace platform
