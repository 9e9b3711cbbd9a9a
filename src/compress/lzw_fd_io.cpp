/*
 * Moves bytes between the codec and raw descriptors, repeating interrupted or partial calls until
 * the request is met. Buffered and unbuffered calls share the same two descriptor loops, which map
 * errno and set the failed flags.
 */
#include "compress/lzw_fd_io.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace compress {

int KeepErrno(int err) {
  return err;
}

int LzwFdSource::ReadFd(uint8_t* buf, size_t want, size_t& got) {
  got = 0;
  while (got < want) {
    const ssize_t n = ::read(fd_, buf + got, want - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      failed_ = true;
      return map_(errno);
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return 0;
}

int LzwFdSource::Read(uint8_t* buf, size_t want, size_t& got) {
  if (buffer_.empty()) return ReadFd(buf, want, got);
  got = 0;
  while (got < want) {
    if (pos_ == len_) {
      if (ended_) break;
      if (int e = ReadFd(buffer_.data(), buffer_.size(), len_)) return e;
      pos_ = 0;
      // ReadFd falls short without an error only at end of file, so a partly filled buffer marks
      // the end.
      ended_ = len_ < buffer_.size();
      if (len_ == 0) break;
    }
    const size_t k = std::min(want - got, len_ - pos_);
    std::memcpy(buf + got, buffer_.data() + pos_, k);
    pos_ += k;
    got += k;
  }
  return 0;
}

int LzwFdSink::WriteFd(const uint8_t* buf, size_t n) {
  size_t done = 0;
  while (done < n) {
    const ssize_t k = ::write(fd_, buf + done, n - done);
    if (k < 0) {
      if (errno == EINTR) continue;
      failed_ = true;
      return map_(errno);
    }
    if (k == 0) {
      failed_ = true;
      return map_(ENOSPC);
    }
    done += static_cast<size_t>(k);
    bytes_ += static_cast<uint64_t>(k);
  }
  return 0;
}

int LzwFdSink::Write(const uint8_t* buf, size_t n) {
  if (capacity_ == 0) return WriteFd(buf, n);
  // Held bytes must leave before a large block bypasses the buffer, or their order would change.
  // With capacity 10 and 8 held, 4 more bytes flush the 8, then wait.
  if (buffer_.size() + n > capacity_) {
    if (int e = Flush()) return e;
  }
  if (n >= capacity_) return WriteFd(buf, n);
  buffer_.insert(buffer_.end(), buf, buf + n);
  return 0;
}

int LzwFdSink::Flush() {
  const int e = WriteFd(buffer_.data(), buffer_.size());
  buffer_.clear();
  return e;
}

// The rewind makes the next read start at byte 0. A pipe cannot seek, so it gives the mapped error
// and leaves size unset.
int LzwMeasure(int fd, ErrnoMapper map, uint64_t& size) {
  const off_t end = ::lseek(fd, 0, SEEK_END);
  if (end < 0 || ::lseek(fd, 0, SEEK_SET) < 0) return map(errno);
  size = static_cast<uint64_t>(end);
  return 0;
}

}  // namespace compress
