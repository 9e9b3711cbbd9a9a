/*
 * Moves console text through raw read and write calls, carrying on after partial writes and
 * interrupted calls, or serves lines from a stored string.
 */
#include "dos/shell/console.h"

#include <unistd.h>

#include <cerrno>

namespace shell {

void StdioConsole::Write(std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(1, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<size_t>(n));
  }
}

bool ReadLineFromFd(int fd, std::string& line) {
  line.clear();
  char c = 0;
  for (;;) {
    ssize_t n = ::read(fd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return !line.empty();
    if (c == '\n') break;
    line += c;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

bool StdioConsole::ReadLine(std::string& line) {
  return ReadLineFromFd(0, line);
}

bool StringConsole::ReadLine(std::string& line) {
  if (input_.empty()) return false;
  size_t end = input_.find('\n');
  // With no '\n' left, end is npos and substr takes the whole rest as the last line.
  line = input_.substr(0, end);
  // The '\n' goes too, or the next call would return an empty line.
  input_.erase(0, end == std::string::npos ? input_.size() : end + 1);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

}  // namespace shell
