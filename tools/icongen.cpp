// Writes the program's icon as PNG files of the usual sizes: the list's folder icon, the same
// picture the window shows as its icon (see app/window_icon.h).
//
//   ts_icongen FOLDER SIZE...   writes FOLDER/SIZExSIZE.png for each SIZE
#include <cstdio>
#include <string>
#include <vector>

#include "app/window_icon.h"
#include "platform/png_file.h"

namespace {

// The icon's pixels as the bytes of a PNG row: red, green, blue, opacity.
std::vector<unsigned char> RgbaBytes(const platform::WindowOptions::Icon& icon) {
  std::vector<unsigned char> out;
  out.reserve(icon.argb.size() * 4);
  for (const uint32_t p : icon.argb)
    out.insert(out.end(), {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
                           static_cast<unsigned char>(p), static_cast<unsigned char>(p >> 24)});
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: ts_icongen FOLDER SIZE...\n");
    return 2;
  }
  for (int i = 2; i < argc; ++i) {
    const int size = std::stoi(argv[i]);
    const platform::WindowOptions::Icon icon = app::WindowIcon(size);
    const std::string path = std::string(argv[1]) + "/" + argv[i] + "x" + argv[i] + ".png";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    const bool ok =
        f && icon.w == size && platform::WritePng(f, RgbaBytes(icon).data(), icon.w, icon.h, true);
    if ((f && std::fclose(f) != 0) || !ok) {
      std::fprintf(stderr, "ts_icongen: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
