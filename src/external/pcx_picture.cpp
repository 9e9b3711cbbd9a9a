#include "external/pcx_picture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

#include "ui/graphics.h"

namespace external {
namespace {

constexpr int kHeaderSize = 128;
constexpr int kBytesPerRow = 80;

// Reads up to n bytes; fewer only at the end of the file.
size_t ReadFully(int fd, uint8_t* buffer, size_t n) {
  size_t got = 0;
  while (got < n) {
    const ssize_t r = ::read(fd, buffer + got, n - got);
    if (r <= 0) break;
    got += static_cast<size_t>(r);
  }
  return got;
}

// Writes one decoded byte at `offset` shifted right by `shift`, over two screen bytes.
void PutByte(platform::Display& d, int page, int offset, int shift, uint8_t mapMask, uint8_t b) {
  d.WritePlanes(page, offset, mapMask, static_cast<uint8_t>(0xFF >> shift),
                static_cast<uint8_t>(b >> shift));
  if (shift) {
    d.WritePlanes(page, offset + 1, mapMask, static_cast<uint8_t>(0xFF << (8 - shift)),
                  static_cast<uint8_t>(b << (8 - shift)));
  }
}

}  // namespace

int ShowPcx(ui::Ui& ui, dos::Dos& dos, std::string_view fileName, int x, int y) {
  int fd = -1;
  if (const int err = dos.OpenFile(fileName, O_RDONLY, fd); err != 0) return err;
  uint8_t header[kHeaderSize] = {};
  if (ReadFully(fd, header, kHeaderSize) < kHeaderSize || header[0] != 10) {
    ::close(fd);
    return kNotPcx;
  }
  const int bytesPerLine = header[66] | (header[67] << 8);
  const int planes = header[65];
  if (bytesPerLine == 0) {
    ::close(fd);
    return kNotPcx;
  }
  platform::Display& d = ui.machine.display;
  const int page = ui::DrawPageIndex(ui);
  const int start = y * kBytesPerRow + x / 8, shift = x % 8;
  // Rows below the page are dropped; once the decoding reaches them, the rest of the file
  // is not read (it could be long enough for the row offset to overflow).
  const int rowsLeft = d.Height() - y;
  int row = 0, plane = 0, column = 0;
  auto put = [&](uint8_t b) {
    if (row >= rowsLeft) return;
    // A picture of other than four planes shows its one plane in all four: set pixels in
    // colour 15.
    const uint8_t mapMask = planes == 4 ? static_cast<uint8_t>(1 << plane) : 0x0F;
    PutByte(d, page, start + row * kBytesPerRow + column, shift, mapMask, b);
    if (++column < bytesPerLine) return;
    column = 0;
    if (planes == 4 && ++plane < 4) return;
    plane = 0;
    ++row;
  };
  std::vector<uint8_t> buffer(8192);
  size_t have = 0, at = 0;
  auto next = [&](uint8_t& b) {
    if (at == have) {
      have = ReadFully(fd, buffer.data(), buffer.size());
      at = 0;
      if (have == 0) return false;
    }
    b = buffer[at++];
    return true;
  };
  for (uint8_t b; row < rowsLeft && next(b);) {
    if ((b & 0xC0) == 0xC0) {
      uint8_t value;
      if (!next(value)) break;
      for (int count = b & 0x3F; count > 0; --count) put(value);
    } else {
      put(b);
    }
  }
  ::close(fd);
  return 0;
}

}  // namespace external
