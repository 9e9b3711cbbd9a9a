#include "dos/shell/io.h"

#include <unistd.h>

#include <cerrno>

namespace shell {

Io::~Io() {
  SetFd(outFd_, -1);
  SetFd(inFd_, -1);
}

void Io::SetFd(int& slot, int fd) {
  if (slot >= 0) ::close(slot);
  slot = fd;
}

void Io::Print(std::string_view text) {
  if (outFd_ < 0) {
    console_.Write(text);
    return;
  }
  while (!text.empty()) {
    ssize_t n = ::write(outFd_, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<size_t>(n));
  }
}

bool Io::ReadLine(std::string& line) {
  return inFd_ < 0 ? console_.ReadLine(line) : ReadLineFromFd(inFd_, line);
}

}  // namespace shell
