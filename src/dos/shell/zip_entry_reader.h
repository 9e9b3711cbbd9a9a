#pragma once
// Reading the entries of one archive on several threads at once. The library's archive handle
// keeps one read position, so a reader holds it only while it fetches the stored bytes of a
// piece of an entry; it inflates them and checks their CRC and size on its own thread.

#include <zip.h>
#include <zlib.h>

#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace shell {

// An archive open for reading and the lock its readers take turns on.
struct SharedArchive {
  zip_t* zip = nullptr;
  std::mutex lock;
};

class EntryReader {
 public:
  // Takes each piece of an entry's data; returns 0 or the errno of a failed write.
  using Sink = std::function<int(const char* data, size_t size)>;

  explicit EntryReader(SharedArchive& archive);
  ~EntryReader();
  EntryReader(const EntryReader&) = delete;
  EntryReader& operator=(const EntryReader&) = delete;

  // Reads entry `index` (whose stat is `st`) to its end into `sink`. "" when the data is
  // whole, else the reason: a damaged entry (its compressed data, CRC or size) or the sink's
  // write error.
  std::string Read(zip_uint64_t index, const zip_stat_t& st, const Sink& sink);

 private:
  // Fetches the next stored piece into in_; its size, 0 at the end, -1 with error_ set.
  zip_int64_t Fetch(zip_file_t* file);
  std::string Inflated(zip_file_t* file, const zip_stat_t& st, const Sink& sink);
  std::string Stored(zip_file_t* file, const zip_stat_t& st, const Sink& sink);
  std::string Decoded(zip_file_t* file, const Sink& sink);

  SharedArchive& archive_;
  z_stream z_{};
  bool inflating_ = false;
  std::vector<char> in_, out_;
  std::string error_;
};

}  // namespace shell
