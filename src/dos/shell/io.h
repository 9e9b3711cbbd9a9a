#pragma once
// Where one command reads and writes: the console, or the files of its redirections.
// Output is gathered and written in large pieces; redirected input is read in large pieces
// too, and the unread rest is given back to the file before a host program reads it.

#include <functional>
#include <string>
#include <string_view>

#include "dos/shell/console.h"

namespace dos {
class Printer;
}

namespace shell {

// DOS line end: output of the interpreter and its companions is DOS text.
inline constexpr std::string_view kEol = "\r\n";

class Io {
 public:
  explicit Io(Console& console) : console_(console) {}
  ~Io();
  Io(const Io&) = delete;
  Io& operator=(const Io&) = delete;

  void Print(std::string_view text);
  void Line(std::string_view text) {
    Print(text);
    Print(kEol);
  }
  // Writes out what was gathered.
  void Flush();
  // One line from the input redirection or the console; false at the end.
  bool ReadLine(std::string& line);

  // Takes ownership of redirection descriptors (-1 keeps the console).
  void SetOutput(int fd);
  // Output to a file that takes its place when the command is over: `done` learns whether
  // every write went through and the file was closed whole, and returns "" or what the user
  // is to be told.
  void SetOutput(int fd, std::function<std::string(bool whole)> done);
  void SetInput(int fd);
  // Output to the printer: gathered while the command runs and printed as one job at its end.
  // False when no buffer for it can be made.
  bool SetPrinterOutput(dos::Printer& printer);
  // The descriptors for a host program: output written so far goes out first, and input read
  // ahead is given back.
  int outFd();
  int inFd();
  Console& console() { return console_; }

 private:
  static void SetFd(int& slot, int fd);
  void FinishOutput();
  void TellWriteFailure();  // once for a redirected output
  void WriteOut(std::string_view text);
  void PrintJob();
  Console& console_;
  int outFd_ = -1;
  bool outputFailed_ = false;  // a write to the redirected output failed (and was told)
  std::function<std::string(bool)> outputDone_;
  int inFd_ = -1;
  std::string pending_;  // output not yet written
  std::string ahead_;    // redirected input read but not yet used
  size_t aheadPos_ = 0;
  bool inputEnded_ = false;
  dos::Printer* printer_ = nullptr;
};

}  // namespace shell
