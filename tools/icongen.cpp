// Writes the program's icon as PNG files of the usual sizes: the list's folder icon, the same
// picture the window shows as its icon (see app/window_icon.h).
//
//   ts_icongen FOLDER SIZE...   writes FOLDER/SIZExSIZE.png for each SIZE
#include <png.h>

#include <cstdio>
#include <string>

#include "app/window_icon.h"

namespace {

// libpng reports errors by longjmp, so this function keeps no objects with destructors.
bool WriteRgba(std::FILE* f, const platform::WindowOptions::Icon& icon, unsigned char* row) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, icon.w, icon.h, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < icon.h; ++y) {
    for (int x = 0; x < icon.w; ++x) {
      const uint32_t p = icon.argb[static_cast<size_t>(y) * icon.w + x];
      row[4 * x] = (p >> 16) & 0xFF, row[4 * x + 1] = (p >> 8) & 0xFF;
      row[4 * x + 2] = p & 0xFF, row[4 * x + 3] = p >> 24;
    }
    png_write_row(png, row);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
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
    std::string row(static_cast<size_t>(size) * 4, '\0');
    const bool ok =
        f && icon.w == size && WriteRgba(f, icon, reinterpret_cast<unsigned char*>(row.data()));
    if ((f && std::fclose(f) != 0) || !ok) {
      std::fprintf(stderr, "ts_icongen: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
