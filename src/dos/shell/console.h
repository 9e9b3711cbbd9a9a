#pragma once
// The console the interpreter talks to: text out, lines in, and the file descriptors a host
// program is given as its terminal. tscommand uses its standard input and output; the file
// manager gives a pseudo-terminal; tests capture the text.

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace shell {

class Console {
 public:
  virtual ~Console() = default;
  virtual void Write(std::string_view text) = 0;
  // One line typed by the user, without its line end; false at the end of input.
  virtual bool ReadLine(std::string& line) = 0;
  // Descriptors handed to a host program as its standard input and output (and error). -1
  // means the console has none: the program then reads nothing and its output is passed
  // through Write.
  virtual int InputFd() const { return -1; }
  virtual int OutputFd() const { return -1; }
};

// One line from a descriptor, read byte by byte so that nothing a host program should read
// later is swallowed by a buffer of ours; the line end (LF or CR LF) is dropped. False at the
// end of input with nothing read.
bool ReadLineFromFd(int fd, std::string& line);

// The process's own standard input and output.
class StdioConsole : public Console {
 public:
  void Write(std::string_view text) override;
  bool ReadLine(std::string& line) override;
  int InputFd() const override { return 0; }
  int OutputFd() const override { return 1; }
};

// Collects what is written, up to kMaxOutput bytes; answers ReadLine from a fixed text. For
// tests and for the program's quiet runs of commands, whose output nobody reads whole: beyond
// the limit it is dropped, so that a program that writes without end cannot fill the memory.
class StringConsole : public Console {
 public:
  static constexpr size_t kMaxOutput = size_t{1} << 20;
  explicit StringConsole(std::string input = "") : input_(std::move(input)) {}
  void Write(std::string_view text) override {
    output.append(text.substr(0, kMaxOutput - std::min(kMaxOutput, output.size())));
  }
  bool ReadLine(std::string& line) override;
  std::string output;

 private:
  std::string input_;
};

}  // namespace shell
