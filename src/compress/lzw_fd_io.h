#pragma once
// The codec's source and sink over open POSIX file descriptors. Errors are errno values,
// passed through a mapping chosen by the caller (the DOS error numbers for the program's own
// entry points, errno itself for the command-line tool).
//
// Without a buffer every block of the codec is one read or write call. With one (the host
// tool), calls move `bufferSize` bytes at a time; the sink then needs Flush() at the end.

#include <cstddef>
#include <vector>

#include "compress/lzw_codec.h"

namespace compress {

using ErrnoMapper = int (*)(int err);

// The identity mapping: the result is the errno value.
int KeepErrno(int err);

// Reads until the request is met or the file ends (short reads of pipes, EINTR).
class LzwFdSource : public LzwSource {
 public:
  LzwFdSource(int fd, ErrnoMapper map, size_t bufferSize = 0)
      : fd_(fd), map_(map), buffer_(bufferSize) {}
  int Read(uint8_t* buf, size_t want, size_t& got) override;
  bool failed() const { return failed_; }

 private:
  int ReadFd(uint8_t* buf, size_t want, size_t& got);
  int fd_;
  ErrnoMapper map_;
  bool failed_ = false;
  std::vector<uint8_t> buffer_;
  size_t pos_ = 0, len_ = 0;
  bool ended_ = false;
};

// Writes everything or reports why not; a write that stores nothing is a full disk.
class LzwFdSink : public LzwSink {
 public:
  LzwFdSink(int fd, ErrnoMapper map, size_t bufferSize = 0)
      : fd_(fd), map_(map), capacity_(bufferSize) {
    buffer_.reserve(bufferSize);
  }
  int Write(const uint8_t* buf, size_t n) override;
  // Writes what the buffer holds; returns 0 or the mapped error.
  int Flush();
  bool failed() const { return failed_; }
  // Bytes stored in the file so far.
  uint64_t bytes() const { return bytes_; }

 private:
  int WriteFd(const uint8_t* buf, size_t n);
  int fd_;
  ErrnoMapper map_;
  size_t capacity_;
  std::vector<uint8_t> buffer_;
  bool failed_ = false;
  uint64_t bytes_ = 0;
};

// The size of an open file, measured by seeking to its end and back to its start. Returns the
// mapped error, 0 on success.
int LzwMeasure(int fd, ErrnoMapper map, uint64_t& size);

}  // namespace compress
