#include "dos/names.h"

#include <algorithm>
#include <array>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace dos {
namespace {

// Code points of the CP437 bytes 0x00..0x1F, 0x7F and 0x80..0xFF.
constexpr std::array<char32_t, 32> kLow = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};
constexpr std::array<char32_t, 128> kHigh = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

// Unicode -> CP437 for the characters above 0x7F of the table, plus a few look-alikes.
const std::unordered_map<char32_t, uint8_t>& ReverseTable() {
  static const auto* table = [] {
    auto* t = new std::unordered_map<char32_t, uint8_t>;
    for (int i = 1; i < 32; ++i) (*t)[kLow[i]] = static_cast<uint8_t>(i);
    (*t)[0x2302] = 0x7F;
    for (int i = 0; i < 128; ++i) (*t)[kHigh[i]] = static_cast<uint8_t>(0x80 + i);
    (*t)[0x03B2] = 0xE1;  // Greek beta looks like sharp s
    (*t)[0x03BC] = 0xE6;  // Greek mu
    (*t)[0x2126] = 0xEA;  // ohm sign
    return t;
  }();
  return *table;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Decodes one UTF-8 character at s[i]; returns its length, 0 for a malformed sequence.
size_t DecodeUtf8(std::string_view s, size_t i, char32_t& cp) {
  auto b = static_cast<uint8_t>(s[i]);
  size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
  if (len == 0 || i + len > s.size()) return 0;
  cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
  for (size_t k = 1; k < len; ++k) {
    auto c = static_cast<uint8_t>(s[i + k]);
    if ((c & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (c & 0x3F);
  }
  static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

bool IsAllowedPunct(uint8_t c) {
  static constexpr std::string_view kPunct = "!#$%&'()-@^_`{}~";
  return kPunct.find(static_cast<char>(c)) != std::string_view::npos;
}

// Characters of a host name part usable in an alias: valid name characters, upper-cased.
std::string AliasChars(std::string_view part, size_t limit) {
  std::string out;
  for (char ch : part) {
    if (out.size() >= limit) break;
    auto c = static_cast<uint8_t>(ch);
    if (IsDosNameChar(c)) out += static_cast<char>(UpperCp437(c));
  }
  return out;
}

struct Basis {
  std::string base;  // up to six characters
  std::string ext;   // up to three characters
};

Basis AliasBasis(std::string_view cp437) {
  size_t start = cp437.find_first_not_of('.');
  if (start == std::string_view::npos) start = cp437.size();
  std::string_view rest = cp437.substr(start);
  size_t dot = rest.rfind('.');
  Basis b;
  if (dot == std::string_view::npos) {
    b.base = AliasChars(rest, 6);
  } else {
    b.base = AliasChars(rest.substr(0, dot), 6);
    b.ext = AliasChars(rest.substr(dot + 1), 3);
  }
  if (b.base.empty()) b.base = "_";
  return b;
}

std::string AliasName(const Basis& b, int n) {
  std::string tail = "~" + std::to_string(n);
  std::string name = b.base.substr(0, std::min(b.base.size(), 8 - tail.size())) + tail;
  if (!b.ext.empty()) name += "." + b.ext;
  return name;
}

}  // namespace

char32_t Cp437ToUnicode(uint8_t c) {
  if (c < 0x20) return kLow[c];
  if (c < 0x7F) return c;
  if (c == 0x7F) return 0x2302;
  return kHigh[c - 0x80];
}

std::string Cp437ToUtf8(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  for (char ch : cp437) {
    auto c = static_cast<uint8_t>(ch);
    if (c >= 0x20 && c < 0x7F)
      out += ch;
    else
      AppendUtf8(out, Cp437ToUnicode(c));
  }
  return out;
}

std::string Utf8ToCp437(std::string_view utf8, char replacement, bool* exact) {
  std::string out;
  out.reserve(utf8.size());
  bool all = true;
  for (size_t i = 0; i < utf8.size();) {
    auto b = static_cast<uint8_t>(utf8[i]);
    if (b >= 0x20 && b < 0x7F) {
      out += utf8[i++];
      continue;
    }
    char32_t cp = 0;
    size_t len = DecodeUtf8(utf8, i, cp);
    if (len == 0) {
      out += replacement;
      all = false;
      ++i;
      continue;
    }
    i += len;
    // Control characters have no place in DOS text: they would show as glyphs.
    auto it = cp >= 0x80 || cp == 0x7F ? ReverseTable().find(cp) : ReverseTable().end();
    if (cp >= 0x80 && it != ReverseTable().end()) {
      out += static_cast<char>(it->second);
    } else if (cp == 0) {
      out += '\0';
    } else {
      out += replacement;
      all = false;
    }
  }
  if (exact) *exact = all;
  return out;
}

uint8_t UpperCp437(uint8_t c) {
  if (c >= 'a' && c <= 'z') return static_cast<uint8_t>(c - 32);
  switch (c) {
    case 0x81:
      return 0x9A;  // u umlaut
    case 0x82:
      return 0x90;  // e acute
    case 0x84:
      return 0x8E;  // a umlaut
    case 0x86:
      return 0x8F;  // a ring
    case 0x87:
      return 0x80;  // c cedilla
    case 0x91:
      return 0x92;  // ae
    case 0x94:
      return 0x99;  // o umlaut
    case 0xA4:
      return 0xA5;  // n tilde
    default:
      return c;
  }
}

std::string UpperDos(std::string_view cp437) {
  std::string out(cp437);
  for (char& ch : out) ch = static_cast<char>(UpperCp437(static_cast<uint8_t>(ch)));
  return out;
}

bool IsDosNameChar(uint8_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c >= 0x80 ||
         IsAllowedPunct(c);
}

bool IsValid83(std::string_view name) {
  size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
  if (dot != std::string_view::npos && ext.empty()) return false;
  for (char c : base)
    if (!IsDosNameChar(static_cast<uint8_t>(c))) return false;
  for (char c : ext)
    if (!IsDosNameChar(static_cast<uint8_t>(c))) return false;
  return true;
}

namespace {

// Fills the 11 characters of `out` (blank-padded beforehand) from a name or pattern.
void FillFcb(std::string_view s, char* out) {
  if (s == "." || s == "..") {
    std::copy(s.begin(), s.end(), out);
    return;
  }
  size_t i = 0;
  auto fill = [&](size_t from, size_t to) {
    for (size_t k = from; k < to && i < s.size() && s[i] != '.'; ++i) {
      if (s[i] == '*') {
        for (; k < to; ++k) out[k] = '?';
        break;
      }
      out[k++] = static_cast<char>(UpperCp437(static_cast<uint8_t>(s[i])));
    }
    while (i < s.size() && s[i] != '.') ++i;  // characters past the field (or a "*") count not
  };
  fill(0, 8);
  if (i < s.size() && s[i] == '.') {
    ++i;
    fill(8, 11);
  }
}

}  // namespace

std::string FcbForm(std::string_view s) {
  std::string out(11, ' ');
  FillFcb(s, out.data());
  return out;
}

bool MatchFcb(std::string_view p, std::string_view dosName) {
  char n[11];
  std::fill(n, n + 11, ' ');
  FillFcb(dosName, n);
  for (size_t i = 0; i < 11; ++i)
    if (p[i] != '?' && p[i] != n[i]) return false;
  return true;
}

bool MatchDos(std::string_view pattern, std::string_view dosName) {
  return MatchFcb(FcbForm(pattern), dosName);
}

bool HasWildcards(std::string_view s) {
  return s.find_first_of("*?") != std::string_view::npos;
}

std::vector<std::string> MakeDosNames(const std::vector<std::string>& hostNames) {
  std::vector<std::string> names(hostNames.size());
  std::vector<std::string> cp(hostNames.size());
  std::unordered_set<std::string> used;
  used.reserve(hostNames.size() * 2);
  // Valid 8.3 names first, so that no alias can take a name a real file already has.
  for (size_t i = 0; i < hostNames.size(); ++i) {
    bool exact = false;
    cp[i] = Utf8ToCp437(hostNames[i], '_', &exact);
    if (!exact || !IsValid83(cp[i])) continue;
    std::string upper = UpperDos(cp[i]);
    if (used.insert(upper).second) names[i] = std::move(upper);
  }
  std::unordered_map<std::string, int> nextNumber;
  for (size_t i = 0; i < hostNames.size(); ++i) {
    if (!names[i].empty()) continue;
    Basis b = AliasBasis(cp[i]);
    int& n = nextNumber[b.base + "." + b.ext];
    std::string alias;
    do {
      alias = AliasName(b, ++n);
    } while (!used.insert(alias).second);
    names[i] = std::move(alias);
  }
  return names;
}

}  // namespace dos
