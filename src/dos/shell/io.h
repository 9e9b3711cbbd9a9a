#pragma once
// Where one command reads and writes: the console, or the files of its redirections.

#include <string>
#include <string_view>

#include "dos/shell/console.h"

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
  // One line from the input redirection or the console; false at the end.
  bool ReadLine(std::string& line);

  // Takes ownership of redirection descriptors (-1 keeps the console).
  void SetOutput(int fd) { SetFd(outFd_, fd); }
  void SetInput(int fd) { SetFd(inFd_, fd); }
  int outFd() const { return outFd_; }
  int inFd() const { return inFd_; }
  Console& console() { return console_; }

 private:
  static void SetFd(int& slot, int fd);
  Console& console_;
  int outFd_ = -1;
  int inFd_ = -1;
};

}  // namespace shell
