#pragma once
// File-to-file compression on host paths, for the command-line tool. The target is written
// under a temporary name in its own folder and renamed over the target at the end, so that a
// failure never leaves a half-written file where a good one was; the source is never touched.

#include <cstdint>
#include <string>

namespace compress {

// Results of the host operations besides errno values and the codec's own (lzw_codec.h).
enum LzwHostError : int {
  kLzwHostSameFile = -100,    // the target is the source file itself
  kLzwHostNotRegular = -101,  // the source is not a regular file
};

struct LzwHostOutcome {
  int error = 0;       // 0, an errno value, or a negative number of the codec or the above
  std::string file;    // the file the error concerns
  int16_t figure = 0;  // compression: the figure shown after "Compressed by"
  uint64_t sourceBytes = 0, targetBytes = 0;
};

LzwHostOutcome LzwCompressHostFile(const std::string& source, const std::string& target);
LzwHostOutcome LzwExpandHostFile(const std::string& source, const std::string& target);

// "FILE: reason" for a failed outcome.
std::string LzwHostMessage(const LzwHostOutcome& outcome);

}  // namespace compress
