#pragma once
// The picture viewer's GIF decoder: reads one GIF file and draws its first image into a
// window of the screen at an offset, loading the palette of the adapter on the way. It keeps
// no state between calls; every call decodes the file again from its start, in a work area
// that the caller keeps for as long as it shows pictures.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/display.h"

namespace external {

// Paragraphs (16 bytes each) of the work area a caller sets aside for ShowGif.
int GifWorkSize();

// Error codes of a failed ShowGif (see GifError). Besides these: 0 to 12 are the critical-error
// codes of a disk failure, and 100 plus the DOS error number of a failed open, read or close.
enum GifErrorCode : int {
  kGifFileEnded = -1,       // the file ended inside the picture
  kGifBadCode = -2,         // an image data code larger than the next free code
  kGifNotGif = -3,          // the file does not begin with "GIF"
  kGifTooManyColours = -4,  // more colours than the pixel layout holds
  kGifBadImage = -5,        // an unknown block, a local colour table, or wider than 1536 pixels
  kGifBadLayout = -6,       // pixel layout above 2
  kGifBadPaletteKind = -7,  // palette kind above 1, or EGA registers with 256 colours
  kGifDosErrorBase = 100,
};

// How pixels lie in video memory.
enum GifLayout : int {
  kGifPlanes16 = 0,   // four bit planes, 8 pixels a byte (16 colours)
  kGifBytes256 = 1,   // one byte a pixel (256 colours)
  kGifPlanes256 = 2,  // 256 colours spread over four planes, four pixels an address
};
enum GifPaletteKind : int { kGifEgaPalette = 0, kGifVgaColours = 1 };

// The widest picture the decoder takes (its left edge plus its width).
constexpr int kGifMaxWidth = 1536;

// The decoder's variables and tables; cleared by every call.
struct GifWork {
  // Per code: prefix code (bits 0-11), last byte (bits 12-19), string length (bits 20-31).
  std::array<uint32_t, 4096> codes;
  std::array<uint8_t, 4096> stack;  // a code's string when it runs past the end of a row
  std::array<uint8_t, kGifMaxWidth> line;
  std::array<uint8_t, 768> colours;  // the global colour table
  std::array<uint8_t, 8192> readBuffer;
  size_t readPos, readLength;
  bool readEnded;
  int error;  // the code of the last failure (GifError)
};

// The file a picture is read from. Each call returns false on failure with `error` set to a
// GIF error code (a critical-error code, or 100 plus the DOS error number).
class GifInput {
 public:
  virtual ~GifInput() = default;
  virtual bool Open(int& error) = 0;
  // Up to `size` bytes; got is 0 at the end of the file.
  virtual bool Read(uint8_t* buffer, size_t size, size_t& got, int& error) = 0;
  virtual bool Close(int& error) = 0;
};

// A file already in memory.
class GifMemoryInput : public GifInput {
 public:
  explicit GifMemoryInput(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  bool Open(int&) override {
    pos_ = 0;
    return true;
  }
  bool Read(uint8_t* buffer, size_t size, size_t& got, int& error) override;
  bool Close(int&) override { return true; }

 private:
  std::span<const uint8_t> bytes_;
  size_t pos_ = 0;
};

// Video memory and the palette registers the decoder writes. Memory is modelled as one colour
// index per pixel; a pixel's place is its address in video memory times the pixels per
// address of the layout (8, 1 or 4) plus its bit or plane. Up to two pages: page k holds the
// places from k x pageStride to k x pageStride + pageSize - 1; writes elsewhere go nowhere.
struct GifScreen {
  std::array<uint8_t*, 2> pages{};
  size_t pageSize = 0;
  size_t pageStride = 0;
  std::array<uint8_t, 16>* palette = nullptr;                          // EGA palette registers
  std::array<std::array<uint8_t, 3>, 256>* colourRegisters = nullptr;  // VGA, 6 bits each
};

// The display adapter's memory and registers in its current mode (both pages of the 640 x
// 350 mode, 32768 bytes apart).
inline GifScreen GifScreenOf(platform::Display& d) {
  GifScreen s;
  s.pages = {d.Page(0), d.Page(1)};
  s.pageSize = static_cast<size_t>(d.Width()) * d.Height();
  s.pageStride = d.PageCount() > 1 ? 32768 * 8 : 0;
  if (d.PageCount() == 1) s.pages[1] = nullptr;
  s.palette = &d.Palette();
  s.colourRegisters = &d.ColourRegisters();
  return s;
}

struct GifParams {
  int layout = kGifBytes256;
  int screenOffset = 0;  // address of the screen in video memory
  int lineBytes = 320;   // bytes of video memory a screen line
  int maxX = 319, maxY = 199;
  int x1 = 0, y1 = 0, x2 = 319, y2 = 199;  // the window, put into order and clamped
  int xOffset = 0, yOffset = 0;            // added to the image's position
  int paletteKind = kGifVgaColours;
  bool keepPalette = false;
  // Receives the global colour table, 3 bytes a colour (as much as fits), when not empty.
  std::span<uint8_t> colourTable;
  // Receives the number of global colours, negated when the file has none; may be null.
  int* colourCount = nullptr;
};

// Draws the first image of the file. Returns 0, or -1 with the reason in GifError. What was
// drawn before a failure stays drawn.
int ShowGif(GifWork& work, GifInput& input, const GifScreen& screen, const GifParams& params);
// The code of the last failed ShowGif with this work area.
int GifError(const GifWork& work);

}  // namespace external
