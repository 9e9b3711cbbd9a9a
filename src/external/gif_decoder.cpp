#include "external/gif_decoder.h"

#include <algorithm>
#include <cstring>

namespace external {
namespace {

constexpr int kWorkParagraphs = 1972;
static_assert(sizeof(GifWork) <= kWorkParagraphs * 16, "the work area is fixed in size");

constexpr uint8_t kExtensionIntroducer = 0x21;  // "!"
constexpr uint8_t kImageSeparator = 0x2C;       // ","
constexpr int kMaxCodes = 4096;
constexpr int kMaxCodeWidth = 12;

// A code table entry: prefix code, last byte, string length.
constexpr uint32_t Entry(uint32_t prefix, uint32_t last, uint32_t length) {
  return prefix | last << 12 | length << 20;
}
constexpr uint32_t LengthOf(uint32_t entry) {
  return entry >> 20;
}

struct Window {
  int x1, y1, x2, y2;
};

struct Image {
  int left, top, width, height;
  bool interlaced;
};

// Image rows in the order the file holds them: straight down, or the four passes of an
// interlaced picture (every 8th row from 0, every 8th from 4, every 4th from 2, every 2nd
// from 1).
class RowOrder {
 public:
  RowOrder(int height, bool interlaced) : height_(height), interlaced_(interlaced) {}
  int Row() const { return row_; }
  // Moves to the next row; false once every row has come.
  bool Advance() {
    if (!interlaced_) return ++row_ < height_;
    static constexpr int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
    row_ += kStep[pass_];
    while (row_ >= height_) {
      if (++pass_ == 4) return false;
      row_ = kStart[pass_];
    }
    return true;
  }

 private:
  int height_;
  bool interlaced_;
  int row_ = 0, pass_ = 0;
};

class Decoder {
 public:
  Decoder(GifWork& work, GifInput& input, const GifScreen& screen, const GifParams& params)
      : w_(work), in_(input), screen_(screen), p_(params) {}

  // Steps 4 to 11 of a call, on a window already put in order: false with w_.error set on a
  // failure.
  bool Run(const Window& window, int colourLimit);

 private:
  bool Fail(int code) {
    w_.error = code;
    return false;
  }
  bool Refill();
  bool Byte(uint8_t& b) {
    if (w_.readPos < w_.readLength) {
      b = w_.readBuffer[w_.readPos++];
      return true;
    }
    if (!Refill()) return false;
    b = w_.readBuffer[w_.readPos++];
    return true;
  }
  bool Bytes(uint8_t* out, size_t n);
  bool Word(int& v);
  bool SkipSubBlocks();
  bool ReadScreenDescriptor(int colourLimit, bool& hasTable, int& count);
  bool ReadImageDescriptor(Image& image);
  void LoadPalette(int count);
  bool DecodeImage(const Image& image);
  void DrawRow(const Image& image, int row);

  GifWork& w_;
  GifInput& in_;
  const GifScreen& screen_;
  const GifParams& p_;
  Window window_{};
};

bool Decoder::Refill() {
  if (w_.readEnded) return Fail(kGifFileEnded);
  size_t got = 0;
  int error = 0;
  if (!in_.Read(w_.readBuffer.data(), w_.readBuffer.size(), got, error)) return Fail(error);
  if (got == 0) {
    w_.readEnded = true;
    return Fail(kGifFileEnded);
  }
  w_.readPos = 0;
  w_.readLength = std::min(got, w_.readBuffer.size());
  return true;
}

bool Decoder::Bytes(uint8_t* out, size_t n) {
  while (n > 0) {
    if (w_.readPos == w_.readLength && !Refill()) return false;
    const size_t take = std::min(n, w_.readLength - w_.readPos);
    if (out) {
      std::memcpy(out, w_.readBuffer.data() + w_.readPos, take);
      out += take;
    }
    w_.readPos += take;
    n -= take;
  }
  return true;
}

bool Decoder::Word(int& v) {
  uint8_t lo = 0, hi = 0;
  if (!Byte(lo) || !Byte(hi)) return false;
  v = lo | hi << 8;
  return true;
}

bool Decoder::SkipSubBlocks() {
  for (;;) {
    uint8_t length = 0;
    if (!Byte(length)) return false;
    if (length == 0) return true;
    if (!Bytes(nullptr, length)) return false;
  }
}

bool Decoder::ReadScreenDescriptor(int colourLimit, bool& hasTable, int& count) {
  uint8_t header[6];
  if (!Bytes(header, sizeof header)) return false;
  if (std::memcmp(header, "GIF", 3) != 0) return Fail(kGifNotGif);
  // The version ("87a", "89a") is not looked at.
  uint8_t descriptor[7];  // width, height, flags, background, aspect
  if (!Bytes(descriptor, sizeof descriptor)) return false;
  const uint8_t flags = descriptor[4];
  hasTable = (flags & 0x80) != 0;
  count = 2 << (flags & 7);
  if (count > colourLimit) return Fail(kGifTooManyColours);
  if (p_.colourCount) *p_.colourCount = hasTable ? count : -count;
  if (!hasTable) return true;
  if (!Bytes(w_.colours.data(), static_cast<size_t>(3 * count))) return false;
  const size_t n = std::min(p_.colourTable.size(), static_cast<size_t>(3 * count));
  std::copy_n(w_.colours.begin(), n, p_.colourTable.begin());
  return true;
}

bool Decoder::ReadImageDescriptor(Image& image) {
  uint8_t flags = 0;
  if (!Word(image.left) || !Word(image.top) || !Word(image.width) || !Word(image.height) ||
      !Byte(flags))
    return false;
  if (image.left + image.width > kGifMaxWidth) return Fail(kGifBadImage);
  if (flags & 0x80) return Fail(kGifBadImage);  // a local colour table
  image.interlaced = (flags & 0x40) != 0;
  return true;
}

// EGA palette registers take the top two bits of each component as the adapter's 6-bit colour
// (rgbRGB: the high bits at 2/3 intensity, the next at 1/3). VGA colour registers take the
// components divided by 4; in a 16-colour mode the palette registers are then set to point at
// colour registers 0 to 15, so that pixel value i shows colour i of the file.
void Decoder::LoadPalette(int count) {
  const uint8_t* c = w_.colours.data();
  if (p_.paletteKind == kGifEgaPalette) {
    if (!screen_.palette) return;
    for (int i = 0; i < count && i < 16; ++i) {
      const uint8_t r = c[3 * i], g = c[3 * i + 1], b = c[3 * i + 2];
      (*screen_.palette)[i] =
          static_cast<uint8_t>((r >= 128 ? 4 : 0) | (r & 64 ? 32 : 0) | (g >= 128 ? 2 : 0) |
                               (g & 64 ? 16 : 0) | (b >= 128 ? 1 : 0) | (b & 64 ? 8 : 0));
    }
    return;
  }
  if (!screen_.colourRegisters) return;
  for (int i = 0; i < count; ++i)
    (*screen_.colourRegisters)[i] = {static_cast<uint8_t>(c[3 * i] >> 2),
                                     static_cast<uint8_t>(c[3 * i + 1] >> 2),
                                     static_cast<uint8_t>(c[3 * i + 2] >> 2)};
  if (p_.layout == kGifPlanes16 && screen_.palette)
    for (int i = 0; i < 16; ++i) (*screen_.palette)[i] = static_cast<uint8_t>(i);
}

void Decoder::DrawRow(const Image& image, int row) {
  const int y = image.top + p_.yOffset + row;
  if (y < window_.y1 || y > window_.y2) return;
  const int x = image.left + p_.xOffset;
  const int xa = std::max(window_.x1, x), xb = std::min(window_.x2, x + image.width - 1);
  if (xa > xb) return;
  const int perAddress = p_.layout == kGifPlanes16 ? 8 : p_.layout == kGifPlanes256 ? 4 : 1;
  // The places of the run in video memory, and where the pages hold them.
  const int64_t first = perAddress * (static_cast<int64_t>(p_.screenOffset) +
                                      static_cast<int64_t>(y) * p_.lineBytes) +
                        xa;
  const int64_t last = first + (xb - xa);
  const uint8_t* src = w_.line.data() + (xa - x);
  for (size_t k = 0; k < screen_.pages.size(); ++k) {
    if (!screen_.pages[k]) continue;
    const int64_t begin = static_cast<int64_t>(k * screen_.pageStride);
    const int64_t end = begin + static_cast<int64_t>(screen_.pageSize) - 1;
    const int64_t a = std::max(first, begin), b = std::min(last, end);
    if (a > b) continue;
    uint8_t* dst = screen_.pages[k] + (a - begin);
    const uint8_t* from = src + (a - first);
    const size_t n = static_cast<size_t>(b - a + 1);
    if (p_.layout == kGifPlanes16) {
      for (size_t i = 0; i < n; ++i) dst[i] = from[i] & 0x0F;
    } else {
      std::memcpy(dst, from, n);
    }
  }
}

// The LZW decoder of the GIF standard: codes packed least significant bit first into
// sub-blocks, a clear code and an end code, the code width growing up to 12 bits. Every code's
// string is written backwards straight into the row from its length, and carried over into
// the rows after it through the stack when it runs past the row's end.
bool Decoder::DecodeImage(const Image& image) {
  uint8_t minSize = 0;
  if (!Byte(minSize)) return false;
  // Pixel values must fit a byte.
  if (minSize < 1 || minSize > 8) return Fail(kGifBadImage);
  if (image.width == 0 || image.height == 0) return true;

  const bool stopBelow = !image.interlaced;
  RowOrder rows(image.height, image.interlaced);
  if (stopBelow && image.top + p_.yOffset > window_.y2) return true;

  uint32_t* codes = w_.codes.data();
  const int clear = 1 << minSize, end = clear + 1;
  for (int i = 0; i < clear; ++i) codes[i] = Entry(0, static_cast<uint32_t>(i), 1);
  int width = minSize + 1, next = end + 1, prev = -1;
  uint32_t mask = (1u << width) - 1;
  uint8_t prevFirst = 0;
  uint64_t bits = 0;
  int nbits = 0, blockLeft = 0;
  uint8_t* line = w_.line.data();
  const int lineWidth = image.width;
  int x = 0;

  // A full row goes to the screen; false when the picture is done (every row drawn, or the
  // next row lies below the window).
  auto rowDone = [&]() {
    DrawRow(image, rows.Row());
    x = 0;
    if (!rows.Advance()) return false;
    return !(stopBelow && image.top + p_.yOffset + rows.Row() > window_.y2);
  };

  for (;;) {
    while (nbits < width) {
      if (blockLeft == 0) {
        uint8_t length = 0;
        if (!Byte(length)) return false;
        // The data ended before the picture was complete.
        if (length == 0) return Fail(kGifFileEnded);
        blockLeft = length;
      }
      // Eight bytes at once while the block and the buffer hold them. The bits of the byte
      // after the whole ones taken are ORed in again, unchanged, by the next refill.
      if (blockLeft >= 8 && w_.readLength - w_.readPos >= 8) {
        uint64_t v;
        std::memcpy(&v, w_.readBuffer.data() + w_.readPos, 8);
        const int take = (63 - nbits) >> 3;
        bits |= v << nbits;
        nbits += 8 * take;
        w_.readPos += static_cast<size_t>(take);
        blockLeft -= take;
        continue;
      }
      // Whole bytes while the block and the buffer have them.
      size_t avail = std::min<size_t>(static_cast<size_t>(blockLeft), w_.readLength - w_.readPos);
      if (avail == 0) {
        uint8_t b = 0;
        if (!Byte(b)) return false;
        bits |= static_cast<uint64_t>(b) << nbits;
        nbits += 8;
        --blockLeft;
        continue;
      }
      avail = std::min<size_t>(avail, static_cast<size_t>((63 - nbits) / 8));
      const uint8_t* src = w_.readBuffer.data() + w_.readPos;
      for (size_t k = 0; k < avail; ++k, nbits += 8) bits |= static_cast<uint64_t>(src[k]) << nbits;
      w_.readPos += avail;
      blockLeft -= static_cast<int>(avail);
    }
    const int code = static_cast<int>(bits & mask);
    bits >>= width;
    nbits -= width;

    if (code == clear) {
      width = minSize + 1;
      mask = (1u << width) - 1;
      next = end + 1;
      prev = -1;
      continue;
    }
    if (code == end) return true;

    // A code may name the entry it is about to define: the previous string and its own
    // first byte.
    const bool defining = code == next;
    if (code > next || (defining && prev < 0)) return Fail(kGifBadCode);
    if (defining)
      codes[next] = Entry(static_cast<uint32_t>(prev), prevFirst, LengthOf(codes[prev]) + 1);
    const uint32_t length = code < clear ? 1 : LengthOf(codes[code]);
    // Where the string goes: into the row, or through the stack when it runs past its end.
    const bool fits = static_cast<int>(length) <= lineWidth - x;
    uint8_t* dst = fits ? line + x : w_.stack.data();
    if (code < clear) {
      dst[0] = static_cast<uint8_t>(code);
    } else {
      uint8_t* q = dst + length;
      uint32_t c = static_cast<uint32_t>(code);
      do {
        const uint32_t e = codes[c];
        *--q = static_cast<uint8_t>(e >> 12);
        c = e & 0xFFF;
      } while (q != dst);
    }
    const uint8_t first = dst[0];
    if (prev >= 0 && next < kMaxCodes) {
      if (!defining)
        codes[next] = Entry(static_cast<uint32_t>(prev), first, LengthOf(codes[prev]) + 1);
      if (++next == (1 << width) && width < kMaxCodeWidth) mask = (1u << ++width) - 1;
    }
    prev = code;
    prevFirst = first;
    if (fits) {
      x += static_cast<int>(length);
      if (x == lineWidth && !rowDone()) return true;
      continue;
    }
    for (uint32_t done = 0; done < length;) {
      const uint32_t n = std::min<uint32_t>(length - done, static_cast<uint32_t>(lineWidth - x));
      std::memcpy(line + x, dst + done, n);
      x += static_cast<int>(n);
      done += n;
      if (x == lineWidth && !rowDone()) return true;
    }
  }
}

bool Decoder::Run(const Window& window, int colourLimit) {
  window_ = window;
  bool hasTable = false;
  int count = 0;
  if (!ReadScreenDescriptor(colourLimit, hasTable, count)) return false;
  for (;;) {
    uint8_t block = 0;
    if (!Byte(block)) return false;
    if (block == kExtensionIntroducer) {
      uint8_t label = 0;
      if (!Byte(label) || !SkipSubBlocks()) return false;
      continue;
    }
    if (block != kImageSeparator) return Fail(kGifBadImage);
    Image image{};
    if (!ReadImageDescriptor(image)) return false;
    if (!p_.keepPalette && hasTable) LoadPalette(count);
    return DecodeImage(image);  // only the first image
  }
}

}  // namespace

int GifWorkSize() {
  return kWorkParagraphs;
}

bool GifMemoryInput::Read(uint8_t* buffer, size_t size, size_t& got, int&) {
  got = std::min(size, bytes_.size() - pos_);
  if (got) std::memcpy(buffer, bytes_.data() + pos_, got);
  pos_ += got;
  return true;
}

int ShowGif(GifWork& work, GifInput& input, const GifScreen& screen, const GifParams& params) {
  std::memset(&work, 0, sizeof work);
  auto fail = [&work](int code) {
    work.error = code;
    return -1;
  };
  if (params.layout < 0 || params.layout > 2) return fail(kGifBadLayout);
  const int colourLimit = params.layout == kGifPlanes16 ? 16 : 256;
  if (params.paletteKind < 0 || params.paletteKind > 1 ||
      (params.paletteKind == kGifEgaPalette && params.layout != kGifPlanes16))
    return fail(kGifBadPaletteKind);

  Window win{std::min(params.x1, params.x2), std::min(params.y1, params.y2),
             std::max(params.x1, params.x2), std::max(params.y1, params.y2)};
  if (win.x2 < 0 || win.x1 > params.maxX || win.y2 < 0 || win.y1 > params.maxY) return 0;
  win.x1 = std::max(win.x1, 0), win.y1 = std::max(win.y1, 0);
  win.x2 = std::min(win.x2, params.maxX), win.y2 = std::min(win.y2, params.maxY);

  int error = 0;
  if (!input.Open(error)) return fail(error);
  Decoder decoder(work, input, screen, params);
  const bool ok = decoder.Run(win, colourLimit);
  const int decodeError = work.error;
  const bool closed = input.Close(error);
  if (!ok) return fail(decodeError);
  if (!closed) return fail(error);
  return 0;
}

int GifError(const GifWork& work) {
  return work.error;
}

}  // namespace external
