// Writing a picture as a PNG file.
#pragma once

#include <cstdio>

namespace platform {

// Writes `w` x `h` pixels of 8-bit channels, rows one after another, to `f`: red, green, blue
// and, when `alpha`, opacity for each pixel. False when the library reports an error.
bool WritePng(std::FILE* f, const unsigned char* pixels, int w, int h, bool alpha);

}  // namespace platform
