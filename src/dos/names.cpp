#include "dos/names.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace dos {
namespace {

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
