/*
 * Buffers one command's output and input between the console and redirected descriptors. Printed
 * text gathers in pending_ and leaves through WriteOut, which uses the console while outFd_ is -1.
 * Printer output takes the same path into a memory file, which the destructor replays to the
 * printer. SetOutput flushes and finishes the old target before installing the new one, so
 * gathered text lands where it was meant to go.
 */
#include "dos/shell/io.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "dos/printer.h"

namespace shell {
namespace {

constexpr size_t kOutputPiece = 64 * 1024;
constexpr size_t kInputPiece = 64 * 1024;

}  // namespace

// The order matters: Flush needs outFd_ still open, and PrintJob reads the memory file back
// through it before FinishOutput closes it.
Io::~Io() {
  Flush();
  if (printer_) PrintJob();
  FinishOutput();
  SetFd(inFd_, -1);
}

void Io::TellWriteFailure() {
  console_.Write("Write failure on the output file");
  console_.Write(kEol);
  outputFailed_ = true;
}

void Io::FinishOutput() {
  if (!outputDone_) {
    SetFd(outFd_, -1);
    return;
  }
  // Closing can report a write error that the writes themselves did not, so its result counts
  // towards `whole`.
  const bool closed = ::close(outFd_) == 0;
  outFd_ = -1;
  if (!closed && !outputFailed_) TellWriteFailure();
  const bool whole = closed && !outputFailed_;
  // The callback is cleared before it runs, so a later FinishOutput cannot call it again.
  const std::string message = std::exchange(outputDone_, nullptr)(whole);
  if (!message.empty()) {
    console_.Write(message);
    console_.Write(kEol);
  }
}

void Io::SetFd(int& slot, int fd) {
  if (slot >= 0) ::close(slot);
  slot = fd;
}

void Io::SetOutput(int fd) {
  Flush();
  FinishOutput();
  outFd_ = fd;
  outputFailed_ = false;
}

void Io::SetOutput(int fd, std::function<std::string(bool whole)> done) {
  SetOutput(fd);
  outputDone_ = std::move(done);
}

void Io::SetInput(int fd) {
  SetFd(inFd_, fd);
  ahead_.clear();
  aheadPos_ = 0;
  inputEnded_ = false;
}

bool Io::SetPrinterOutput(dos::Printer& printer) {
  int fd = ::memfd_create("prn", MFD_CLOEXEC);
  if (fd < 0) return false;
  SetOutput(fd);
  printer_ = &printer;
  return true;
}

void Io::WriteOut(std::string_view text) {
  if (outFd_ < 0) {
    console_.Write(text);
    return;
  }
  // A write may take only part of the text, so the loop carries on with the rest; after a failure
  // the remainder is dropped.
  while (!text.empty()) {
    ssize_t n = ::write(outFd_, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // The output file is short (a full or failing disk): the user hears of it once.
      if (!outputFailed_) TellWriteFailure();
      return;
    }
    text.remove_prefix(static_cast<size_t>(n));
  }
}

void Io::Print(std::string_view text) {
  pending_ += text;
  if (pending_.size() >= kOutputPiece) Flush();
}

void Io::Flush() {
  if (pending_.empty()) return;
  WriteOut(pending_);
  pending_.clear();
}

// Everything the command wrote, as one job of the printer setting.
void Io::PrintJob() {
  dos::Printer& prn = *printer_;
  printer_ = nullptr;
  if (prn.Status() & dos::kPrnErrorBits || prn.PortStatus() != dos::kPrnPortReady) {
    console_.Write("Printer not ready");
    console_.Write(kEol);
    return;
  }
  prn.Begin("PRN");
  char buffer[16384];
  // Reads at its own offset because the writes left the descriptor's position at the end of the
  // data.
  for (off_t at = 0;;) {
    ssize_t n = ::pread(outFd_, buffer, sizeof buffer, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) prn.Put(static_cast<uint8_t>(buffer[i]));
    at += n;
  }
  if (prn.End(true) != 0) {
    console_.Write("Printer error");
    console_.Write(kEol);
  }
}

bool Io::ReadLine(std::string& line) {
  if (inFd_ < 0) {
    Flush();  // a prompt shows before the answer is read
    return console_.ReadLine(line);
  }
  line.clear();
  for (;;) {
    if (aheadPos_ >= ahead_.size()) {
      ahead_.clear();
      aheadPos_ = 0;
      if (inputEnded_) break;
      ahead_.resize(kInputPiece);
      ssize_t n = ::read(inFd_, ahead_.data(), ahead_.size());
      if (n < 0 && errno == EINTR) {
        ahead_.clear();
        continue;
      }
      if (n <= 0) {
        ahead_.clear();
        inputEnded_ = true;
        break;
      }
      ahead_.resize(static_cast<size_t>(n));
    }
    // A line may span pieces: with "ab\r" then "\ncd", the first pass stores "ab\r", the second
    // finds the line feed at 0, and the carriage return is dropped only once the line is joined.
    size_t end = ahead_.find('\n', aheadPos_);
    if (end == std::string::npos) {
      line.append(ahead_, aheadPos_, std::string::npos);
      aheadPos_ = ahead_.size();
      continue;
    }
    line.append(ahead_, aheadPos_, end - aheadPos_);
    aheadPos_ = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  // A last line without a line feed still counts as a line; the next call finds inputEnded_ set
  // and returns false.
  return !line.empty();
}

int Io::outFd() {
  Flush();
  return outFd_;
}

int Io::inFd() {
  // With 100 bytes read and aheadPos_ at 12, the file position moves back 88, so a host program
  // starts at byte 12.
  if (inFd_ >= 0 && aheadPos_ < ahead_.size())
    ::lseek(inFd_, -static_cast<off_t>(ahead_.size() - aheadPos_), SEEK_CUR);
  ahead_.clear();
  aheadPos_ = 0;
  return inFd_;
}

}  // namespace shell
