#include "platform/cp437.h"

#include <algorithm>
#include <array>
#include <utility>

namespace platform {
namespace {

// What the fonts draw for the control bytes 01h-1Fh.
constexpr char16_t kLow[32] = {0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
                               0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
                               0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
                               0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};

constexpr char16_t kHigh[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Unicode -> CP437 for everything above 7Fh (the glyph forms of 01h-1Fh and 7Fh, the upper
// half, the look-alikes), sorted by code point for a binary search.
using ReverseEntry = std::pair<char32_t, uint8_t>;
constexpr size_t kReverseSize = 31 + 1 + 128 + 3;

std::array<ReverseEntry, kReverseSize> MakeReverseTable() {
  std::array<ReverseEntry, kReverseSize> t{};
  size_t n = 0;
  for (int i = 1; i < 32; ++i) t[n++] = {kLow[i], static_cast<uint8_t>(i)};
  t[n++] = {0x2302, 0x7F};
  for (int i = 0; i < 128; ++i) t[n++] = {kHigh[i], static_cast<uint8_t>(0x80 + i)};
  // Letters that look the same and are often typed for the code page's own.
  t[n++] = {0x03B2, 0xE1};  // beta for sharp s
  t[n++] = {0x03BC, 0xE6};  // mu for the micro sign
  t[n++] = {0x2126, 0xEA};  // the ohm sign for omega
  std::sort(t.begin(), t.end());
  return t;
}

// Decodes the UTF-8 character at text[i] into `c`; returns its length, 0 when the bytes there
// are not valid UTF-8 (a bad lead byte, a sequence cut short, an overlong form, a surrogate or a
// value beyond Unicode).
size_t DecodeOne(std::string_view text, size_t i, char32_t& c) {
  const auto lead = static_cast<uint8_t>(text[i]);
  size_t extra;
  if (lead < 0x80)
    extra = 0, c = lead;
  else if ((lead & 0xE0) == 0xC0)
    extra = 1, c = lead & 0x1F;
  else if ((lead & 0xF0) == 0xE0)
    extra = 2, c = lead & 0x0F;
  else if ((lead & 0xF8) == 0xF0)
    extra = 3, c = lead & 0x07;
  else
    return 0;
  if (i + extra >= text.size()) return 0;
  for (size_t k = 1; k <= extra; ++k) {
    const auto b = static_cast<uint8_t>(text[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    c = (c << 6) | (b & 0x3F);
  }
  static constexpr std::array<char32_t, 4> kMin = {0, 0x80, 0x800, 0x10000};
  if (c < kMin[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  return 1 + extra;
}

}  // namespace

char32_t Cp437ToUnicode(uint8_t c) {
  if (c < 0x20) return kLow[c];
  if (c == 0x7F) return 0x2302;
  if (c < 0x80) return c;
  return kHigh[c - 0x80];
}

std::optional<uint8_t> UnicodeToCp437(char32_t c) {
  if (c < 0x80) return static_cast<uint8_t>(c);
  static const auto kReverse = MakeReverseTable();
  const auto it = std::lower_bound(kReverse.begin(), kReverse.end(), ReverseEntry{c, 0});
  if (it == kReverse.end() || it->first != c) return std::nullopt;
  return it->second;
}

std::string Cp437ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char b : bytes) AppendUtf8(out, Cp437ToUnicode(static_cast<uint8_t>(b)));
  return out;
}

std::optional<std::u32string> DecodeUtf8(std::string_view text) {
  std::u32string out;
  for (size_t i = 0; i < text.size();) {
    char32_t c = 0;
    const size_t len = DecodeOne(text, i, c);
    if (len == 0) return std::nullopt;
    out += c;
    i += len;
  }
  return out;
}

std::optional<std::string> Utf8ToCp437(std::string_view text) {
  const auto codes = DecodeUtf8(text);
  if (!codes) return std::nullopt;
  std::string out;
  for (char32_t c : *codes) {
    const auto b = UnicodeToCp437(c);
    if (!b) return std::nullopt;
    out += static_cast<char>(*b);
  }
  return out;
}

std::string Utf8ToCp437Replacing(std::string_view text, char replacement, bool* exact) {
  std::string out;
  out.reserve(text.size());
  bool all = true;
  for (size_t i = 0; i < text.size();) {
    const auto b = static_cast<uint8_t>(text[i]);
    if (b >= 0x20 && b < 0x7F) {  // most names are plain ASCII
      out += text[i++];
      continue;
    }
    char32_t c = 0;
    const size_t len = DecodeOne(text, i, c);
    i += len == 0 ? 1 : len;
    const bool control = (c >= 0x01 && c < 0x20) || c == 0x7F;
    const auto byte = len == 0 || control ? std::nullopt : UnicodeToCp437(c);
    if (byte) {
      out += static_cast<char>(*byte);
    } else {
      out += replacement;
      all = false;
    }
  }
  if (exact) *exact = all;
  return out;
}

}  // namespace platform
