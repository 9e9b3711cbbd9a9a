#pragma once
// Reading the main screen back from a screenshot of the real program: text cell by cell and
// pixel counts, and a run whose script names files outside every drive.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/harness.h"
#include "platform/fonts.h"

namespace e2e {

// Runs a script in which "@" stands for the harness's root folder (outside every drive, so
// that no screenshot or state file shows up in a listing).
inline RunResult RunOk(Harness& h, std::string script,
                       const std::vector<std::string>& extraArgs = {}) {
  for (size_t at = script.find('@'); at != std::string::npos; at = script.find('@', at))
    script.replace(at, 1, h.root() + "/");
  RunResult r = h.Run(script, extraArgs);
  EXPECT_EQ(r.status, 0) << r.err;
  return r;
}

// The text drawn in `ink` with a font (8x14 unless said) from (x, y), read back cell by cell
// ('?' for a cell that matches no printable character).
inline std::string ReadText(const Image& shot, int x, int y, int cells, int ink,
                            platform::Font font = platform::Font::k8x14) {
  const int height = font == platform::Font::k8x8 ? 8 : 14;
  std::string text;
  for (int k = 0; k < cells; ++k) {
    char found = '?';
    for (int ch = 32; ch < 127 && found == '?'; ++ch) {
      const uint8_t* rows = platform::Glyph(font, static_cast<uint8_t>(ch));
      bool same = true;
      for (int r = 0; r < height && same; ++r)
        for (int b = 0; b < 8 && same; ++b)
          same = ((rows[r] & (0x80 >> b)) != 0) == (shot.At(x + 8 * k + b, y + r) == Ega(ink));
      if (same) found = static_cast<char>(ch);
    }
    text += found;
  }
  return text;
}

inline int CountColour(const Image& shot, int x1, int y1, int x2, int y2, int colour) {
  int n = 0;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) n += shot.At(x, y) == Ega(colour);
  return n;
}

}  // namespace e2e
