/*
 * Writes the pixels through libpng to a stream that stays open for the caller.
 */
#include "platform/png_file.h"

#include <png.h>

#include <cstddef>

namespace platform {

// libpng reports errors by longjmp, so this function keeps no objects with destructors.
bool WritePng(std::FILE* f, const unsigned char* pixels, int w, int h, bool alpha) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // The null tests come first, as setjmp needs a valid png. A later libpng error returns here with
  // a nonzero value, and both structures are freed.
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, w, h, 8, alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // Rows are packed without padding: 640 RGB pixels take 1920 bytes.
  const size_t stride = static_cast<size_t>(w) * (alpha ? 4 : 3);
  for (int y = 0; y < h; ++y) png_write_row(png, pixels + static_cast<size_t>(y) * stride);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace platform
