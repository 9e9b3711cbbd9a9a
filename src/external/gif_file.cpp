/*
 * Feeds the GIF decoder from a file descriptor opened through the DOS services, turning each
 * failure into the decoder's error codes.
 */
#include "external/gif_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "dos/errors.h"

namespace external {

int GifErrorOfDos(int dosError) {
  // Both ends count: kCriticalBase itself gives 0.
  if (dosError >= dos::kCriticalBase && dosError <= dos::kGeneralFailure)
    return dosError - dos::kCriticalBase;
  return kGifDosErrorBase + dosError;
}

GifDosFile::~GifDosFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool GifDosFile::Open(int& error) {
  int fd = -1;
  if (const int e = dos_.OpenFile(name_, O_RDONLY, fd)) {
    error = GifErrorOfDos(e);
    return false;
  }
  fd_ = fd;
  return true;
}

bool GifDosFile::Read(uint8_t* buffer, size_t size, size_t& got, int& error) {
  for (;;) {
    const ssize_t n = ::read(fd_, buffer, size);
    if (n >= 0) {
      // Zero bytes is success here; the decoder's Refill turns it into kGifFileEnded.
      got = static_cast<size_t>(n);
      return true;
    }
    if (errno == EINTR) continue;
    error = GifErrorOfDos(dos::ErrorFromErrno(errno));
    return false;
  }
}

bool GifDosFile::Close(int& error) {
  if (fd_ < 0) return true;
  const int fd = fd_;
  // Cleared before closing, so that after a failed close the destructor does not close the same
  // number again, which may by then belong to another file.
  fd_ = -1;
  if (::close(fd) == 0) return true;
  error = GifErrorOfDos(dos::ErrorFromErrno(errno));
  return false;
}

int ShowGifFile(GifWork& work, dos::Dos& dos, std::string_view name, const GifScreen& screen,
                const GifParams& params) {
  GifDosFile file(dos, name);
  return ShowGif(work, file, screen, params);
}

}  // namespace external
