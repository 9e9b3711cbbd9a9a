// Decoding speed of the picture viewer's GIF decoder against giflib's DGifSlurp on the same
// files, both reading from memory, in one process: the two take turns, and the best of many
// rounds of each counts. The viewer's decoder draws onto video memory as large as the
// picture (one byte a pixel, the 256-colour layout), or onto the adapter's 640 x 480
// 16-colour screen when the picture is that size and has at most 16 colours; giflib decodes
// into its own image buffers.
//
//   bench_gif_vs_giflib FILE.gif...
//
// Prints a line per file: size, pixels, both decoders' megapixels a second and the ratio
// (above 1: the viewer's decoder is faster). Exit status 1 when a file fails to decode or the
// two decoders disagree on a pixel.

#include <gif_lib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "external/gif_decoder.h"
#include "platform/display.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRounds = 15;

struct MemoryReader {
  const std::vector<uint8_t>* bytes;
  size_t pos;
};

int ReadFromMemory(GifFileType* gif, GifByteType* out, int n) {
  auto* r = static_cast<MemoryReader*>(gif->UserData);
  const size_t take = std::min(static_cast<size_t>(n), r->bytes->size() - r->pos);
  std::memcpy(out, r->bytes->data() + r->pos, take);
  r->pos += take;
  return static_cast<int>(take);
}

// giflib: the whole file into its image buffers. Returns the first image's pixels.
bool Giflib(const std::vector<uint8_t>& file, std::vector<uint8_t>* pixels, int* w, int* h) {
  MemoryReader reader{&file, 0};
  int error = 0;
  GifFileType* gif = DGifOpen(&reader, ReadFromMemory, &error);
  if (!gif) return false;
  const bool ok = DGifSlurp(gif) == GIF_OK && gif->ImageCount > 0;
  if (ok && pixels) {
    const SavedImage& im = gif->SavedImages[0];
    *w = im.ImageDesc.Width, *h = im.ImageDesc.Height;
    pixels->assign(im.RasterBits, im.RasterBits + static_cast<size_t>(*w) * *h);
  }
  DGifCloseFile(gif, &error);
  return ok;
}

struct Target {
  external::GifScreen screen;
  external::GifParams params;
  std::vector<uint8_t> memory;
  platform::Display display;
};

// Where the viewer's decoder draws: the 640 x 480 16-colour screen for a picture of that
// size with at most 16 colours, else one byte a pixel over the picture's whole size.
void SetUp(Target& t, const std::vector<uint8_t>& file) {
  const int w = file[6] | file[7] << 8, h = file[8] | file[9] << 8;
  const int colours = 2 << (file[10] & 7);
  external::GifParams& p = t.params;
  if (w == 640 && h == 480 && colours <= 16) {
    t.display.SetMode(platform::kMode12);
    t.screen = external::GifScreenOf(t.display);
    p.layout = external::kGifPlanes16;
    p.lineBytes = 80;
  } else {
    t.memory.assign(static_cast<size_t>(w) * h, 0);
    t.screen.pages = {t.memory.data(), nullptr};
    t.screen.pageSize = t.memory.size();
    t.screen.colourRegisters = &t.display.ColourRegisters();
    t.screen.palette = &t.display.Palette();
    p.layout = external::kGifBytes256;
    p.lineBytes = w;
  }
  p.paletteKind = external::kGifVgaColours;
  p.maxX = w - 1, p.maxY = h - 1;
  p.x1 = 0, p.y1 = 0, p.x2 = w - 1, p.y2 = h - 1;
}

const uint8_t* Drawn(const Target& t) {
  return t.memory.empty() ? t.display.Page(0) : t.memory.data();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE.gif...\n", argv[0]);
    return 2;
  }
  std::printf("%-28s %10s %10s %10s %10s %7s\n", "file", "bytes", "pixels", "tessaron", "giflib",
              "ratio");
  std::printf("%-28s %10s %10s %10s %10s %7s\n", "", "", "", "Mpx/s", "Mpx/s", "");
  int status = 0;
  auto work = std::make_unique<external::GifWork>();
  for (int i = 1; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    std::vector<uint8_t> reference;
    int w = 0, h = 0;
    if (file.size() < 13 || !Giflib(file, &reference, &w, &h)) {
      std::fprintf(stderr, "%s: giflib cannot decode it\n", argv[i]);
      status = 1;
      continue;
    }
    auto target = std::make_unique<Target>();
    SetUp(*target, file);
    external::GifMemoryInput input(file);
    if (external::ShowGif(*work, input, target->screen, target->params) != 0) {
      std::fprintf(stderr, "%s: error %d\n", argv[i], external::GifError(*work));
      status = 1;
      continue;
    }
    const int lineWidth = target->memory.empty() ? 640 : w;
    for (int y = 0; y < h; ++y)
      if (std::memcmp(Drawn(*target) + static_cast<size_t>(y) * lineWidth,
                      reference.data() + static_cast<size_t>(y) * w, w) != 0) {
        std::fprintf(stderr, "%s: row %d differs from giflib's\n", argv[i], y);
        status = 1;
        break;
      }
    double ours = 1e300, theirs = 1e300;
    for (int r = 0; r < kRounds; ++r) {
      auto t0 = Clock::now();
      external::GifMemoryInput again(file);
      external::ShowGif(*work, again, target->screen, target->params);
      auto t1 = Clock::now();
      Giflib(file, nullptr, nullptr, nullptr);
      auto t2 = Clock::now();
      ours = std::min(ours, std::chrono::duration<double>(t1 - t0).count());
      theirs = std::min(theirs, std::chrono::duration<double>(t2 - t1).count());
    }
    const double mpx = static_cast<double>(w) * h / 1e6;
    std::string name = argv[i];
    name = name.substr(name.find_last_of('/') + 1);
    std::printf("%-28s %10zu %10d %10.1f %10.1f %7.2f\n", name.c_str(), file.size(), w * h,
                mpx / ours, mpx / theirs, theirs / ours);
  }
  return status;
}
