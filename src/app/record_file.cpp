/*
 * Stores fixed-length records either in a disk file or in a string held in memory, and supplies
 * the text helpers that pad, trim and parse their fields. The constructor settles the storage
 * once; RecordCount, Read and Write then branch on `private_`. Both forms share one layout, with
 * record k starting at byte (k - 1) * length, so k must be at least 1.
 */
#include "app/record_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "filelist/file_table.h"

namespace app {

namespace {

// The whole file behind `fd`.
std::string ReadAll(int fd, const std::string& path) {
  std::string bytes;
  char buf[4096];
  for (;;) {
    const ssize_t got = ::read(fd, buf, sizeof buf);
    // A read interrupted by a signal is repeated; only other failures throw, and the caller closes
    // the descriptor.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw filelist::RunTimeError("cannot read " + path, dos::ErrorFromErrno(errno));
    if (got == 0) return bytes;
    bytes.append(buf, static_cast<size_t>(got));
  }
}

}  // namespace

RecordFile::RecordFile(dos::Dos& dos, const std::string& path, int recordLength,
                       RecordAccess access)
    : path_(path), length_(recordLength) {
  if (access == RecordAccess::kPrivateCopy) {
    int fd = -1;
    if (dos.OpenFile(path, O_RDONLY, fd) == dos::kOk) {
      // The descriptor is still a local variable here, and a throwing constructor runs no
      // destructor, so it is closed by hand.
      try {
        copy_ = ReadAll(fd, path);
      } catch (...) {
        ::close(fd);
        throw;
      }
      ::close(fd);
    }
    private_ = true;
    return;
  }
  const int err = dos.OpenFile(path, O_RDWR | O_CREAT, fd_);
  if (err != dos::kOk) {
    fd_ = -1;
    throw filelist::RunTimeError("cannot open " + path, err);
  }
}

RecordFile::~RecordFile() {
  Close();
}

RecordFile::RecordFile(RecordFile&& other) noexcept
    : path_(std::move(other.path_)),
      fd_(std::exchange(other.fd_, -1)),
      length_(other.length_),
      private_(std::exchange(other.private_, false)),
      copy_(std::move(other.copy_)) {}

RecordFile& RecordFile::operator=(RecordFile&& other) noexcept {
  // Without this test a self-move would close the file and lose its records. For other objects,
  // Close releases the old descriptor before it is overwritten.
  if (this != &other) {
    Close();
    path_ = std::move(other.path_);
    fd_ = std::exchange(other.fd_, -1);
    length_ = other.length_;
    private_ = std::exchange(other.private_, false);
    copy_ = std::move(other.copy_);
  }
  return *this;
}

int RecordFile::RecordCount() const {
  // The division drops an incomplete last record: 60 bytes at length 25 count as 2.
  if (private_) return static_cast<int>(copy_.size() / length_);
  struct stat st {};
  if (fstat(fd_, &st) != 0) throw filelist::RunTimeError("cannot read " + path_);
  return static_cast<int>(st.st_size / length_);
}

std::string RecordFile::Read(int k) const {
  std::string record(length_, ' ');
  const off_t at = static_cast<off_t>(k - 1) * length_;
  if (private_) {
    // The test keeps copy() from throwing on a start past the end. Near the end it copies what is
    // there, and the rest of the record stays blank.
    if (static_cast<size_t>(at) < copy_.size()) copy_.copy(record.data(), record.size(), at);
    return record;
  }
  // pread may return fewer bytes than asked, so the loop goes on until the record is full or the
  // file ends.
  size_t done = 0;
  while (done < record.size()) {
    const ssize_t got = pread(fd_, record.data() + done, record.size() - done, at + done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw filelist::RunTimeError("cannot read " + path_, dos::ErrorFromErrno(errno));
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  return record;
}

void RecordFile::Write(int k, std::string_view record) {
  const std::string bytes = Field(record, static_cast<size_t>(length_));
  const off_t at = static_cast<off_t>(k - 1) * length_;
  if (private_) {
    // Grows the copy with blanks, also across skipped records: record 3 of length 2 in an empty
    // copy starts at 4, makes the size 6 and leaves bytes 0 to 3 blank.
    if (copy_.size() < static_cast<size_t>(at) + bytes.size()) copy_.resize(at + bytes.size(), ' ');
    copy_.replace(at, bytes.size(), bytes);
    return;
  }
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = pwrite(fd_, bytes.data() + done, bytes.size() - done, at + done);
    if (put < 0 && errno == EINTR) continue;
    // Zero bytes written counts as a failure too, otherwise the loop could repeat forever.
    if (put <= 0) throw filelist::RunTimeError("cannot write " + path_, dos::ErrorFromErrno(errno));
    done += static_cast<size_t>(put);
  }
}

// May be called repeatedly, as the destructor does after an explicit Close. For a private copy it
// discards the records.
void RecordFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  private_ = false;
  copy_.clear();
}

std::string Field(std::string_view text, size_t width) {
  std::string out(text.substr(0, width));
  out.resize(width, ' ');
  return out;
}

std::string TrimRight(std::string_view text) {
  const size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string() : std::string(text.substr(0, end + 1));
}

int ValueOf(std::string_view text) {
  size_t i = text.find_first_not_of(' ');
  if (i == std::string_view::npos) return 0;
  int sign = 1;
  if (text[i] == '+' || text[i] == '-') sign = text[i++] == '-' ? -1 : 1;
  long value = 0;
  // The limit stops after nine significant digits, so the result fits an int: "1234567890" gives
  // 123456789.
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && value < 100000000; ++i)
    value = value * 10 + (text[i] - '0');
  return sign * static_cast<int>(value);
}

}  // namespace app
