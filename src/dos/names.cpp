#include "dos/names.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstring>
#include <string>
#include <unordered_map>

namespace dos {
namespace {

// The upper-case letter of each CP437 byte: a..z and the accented small letters that have a
// capital in the code page.
constexpr std::array<uint8_t, 256> MakeUpperTable() {
  std::array<uint8_t, 256> t{};
  for (int c = 0; c < 256; ++c) t[c] = static_cast<uint8_t>(c >= 'a' && c <= 'z' ? c - 32 : c);
  t[0x81] = 0x9A;  // u umlaut
  t[0x82] = 0x90;  // e acute
  t[0x84] = 0x8E;  // a umlaut
  t[0x86] = 0x8F;  // a ring
  t[0x87] = 0x80;  // c cedilla
  t[0x91] = 0x92;  // ae
  t[0x94] = 0x99;  // o umlaut
  t[0xA4] = 0xA5;  // n tilde
  return t;
}
constexpr std::array<uint8_t, 256> kUpper = MakeUpperTable();

// Which bytes may stand in a DOS file name.
constexpr std::array<bool, 256> MakeNameCharTable() {
  std::array<bool, 256> t{};
  for (int c = 0; c < 256; ++c)
    t[c] = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c >= 0x80;
  for (char c : std::string_view("!#$%&'()-@^_`{}~")) t[static_cast<uint8_t>(c)] = true;
  return t;
}
constexpr std::array<bool, 256> kNameChar = MakeNameCharTable();

// A short name's hash for the tables below, eight bytes at a time (names are a few bytes
// long).
size_t HashName(std::string_view s) {
  auto mix = [](uint64_t h) {
    h *= 0xFF51AFD7ED558CCDULL;
    return h ^ (h >> 32);
  };
  uint64_t h = s.size() * 0x9E3779B97F4A7C15ULL;
  const char* p = s.data();
  size_t n = s.size();
  for (; n >= 8; p += 8, n -= 8) {
    uint64_t word = 0;
    std::memcpy(&word, p, 8);
    h = mix(h ^ word);
  }
  uint64_t rest = 0;
  for (size_t k = 0; k < n; ++k)
    rest |= static_cast<uint64_t>(static_cast<uint8_t>(p[k])) << (8 * k);
  return static_cast<size_t>(mix(h ^ rest));
}

struct NameHash {
  size_t operator()(const std::string& s) const { return HashName(s); }
};

// Characters of a host name part usable in an alias, upper-cased, at most `limit`: appended
// to `out`.
void AppendAliasChars(std::string_view part, size_t limit, std::string& out) {
  size_t start = out.size();
  for (char ch : part) {
    if (out.size() - start >= limit) break;
    auto c = static_cast<uint8_t>(ch);
    if (kNameChar[c]) out += static_cast<char>(kUpper[c]);
  }
}

// What an alias is made of: "BASE.EXT" (the base up to six characters, "_" when none; no dot
// when there is no extension), and where the base ends.
struct Basis {
  std::string text;
  size_t baseLength = 0;
};

// An alias never starts with "`", the list's mark of a deleted entry.
Basis AliasBasis(std::string_view cp437) {
  size_t start = cp437.find_first_not_of(".`");
  if (start == std::string_view::npos) start = cp437.size();
  std::string_view rest = cp437.substr(start);
  size_t dot = rest.rfind('.');
  Basis b;
  AppendAliasChars(rest.substr(0, dot), 6, b.text);
  if (b.text.empty()) b.text += '_';
  b.baseLength = b.text.size();
  if (dot != std::string_view::npos) {
    b.text += '.';
    AppendAliasChars(rest.substr(dot + 1), 3, b.text);
    if (b.text.size() == b.baseLength + 1) b.text.pop_back();  // an empty extension
  }
  return b;
}

// The base shortened so that it and "~N" make at most eight characters, then the extension.
std::string AliasName(const Basis& b, int n) {
  char tail[16] = "~";
  char* end = std::to_chars(tail + 1, tail + sizeof tail, n).ptr;
  auto tailLength = static_cast<size_t>(end - tail);
  std::string name(b.text, 0, std::min(b.baseLength, 8 - std::min<size_t>(tailLength, 8)));
  name.append(tail, tailLength);
  name.append(b.text, b.baseLength);
  return name;
}

}  // namespace

uint8_t UpperCp437(uint8_t c) {
  return kUpper[c];
}

std::string UpperDos(std::string_view cp437) {
  std::string out(cp437);
  for (char& ch : out) ch = static_cast<char>(kUpper[static_cast<uint8_t>(ch)]);
  return out;
}

bool IsDosNameChar(uint8_t c) {
  return kNameChar[c];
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

namespace {

// The names given out in one directory, without an allocation per name: open addressing over
// views of strings that stay where they are while the set is in use.
class NameSet {
 public:
  explicit NameSet(size_t expected) : slots_(std::bit_ceil(expected * 2 + 4)) {}
  // Adds a name (never empty); false when it was there already.
  bool Insert(std::string_view name) {
    std::string_view& slot = slots_[Slot(name)];
    if (!slot.empty()) return false;
    slot = name;
    return true;
  }

 private:
  // The slot holding `name`, or the free slot where it would go.
  size_t Slot(std::string_view name) const {
    size_t mask = slots_.size() - 1;
    size_t i = HashName(name) & mask;
    while (!slots_[i].empty() && slots_[i] != name) i = (i + 1) & mask;
    return i;
  }
  std::vector<std::string_view> slots_;
};

// A host name as CP437 text: the name itself when it is plain ASCII (most are), else its
// conversion, kept in `buffer`. `exact` tells whether every character had a CP437 form.
std::string_view DosText(std::string_view host, std::string& buffer, bool& exact) {
  exact = true;
  bool ascii = std::all_of(host.begin(), host.end(), [](char ch) {
    auto c = static_cast<uint8_t>(ch);
    return c >= 0x20 && c < 0x7F;
  });
  if (ascii) return host;
  buffer = Utf8ToCp437(host, '_', &exact);
  return buffer;
}

// A host name that is its own DOS name: valid 8.3 in the code page, and not starting with the
// list's deleted mark.
bool KeepsItsName(std::string_view cp, bool exact) {
  return exact && IsValid83(cp) && cp[0] != '`';
}

}  // namespace

size_t NameKeyHash::operator()(std::string_view s) const {
  return HashName(s);
}

std::vector<std::string> MakeDosNames(const std::vector<std::string_view>& hostNames) {
  return MakeDosNames(hostNames, GivenNames{});
}

std::vector<std::string> MakeDosNames(const std::vector<std::string_view>& hostNames,
                                      const GivenNames& given) {
  return MakeDosNames(hostNames, given, {});
}

std::vector<std::string> MakeDosNames(const std::vector<std::string_view>& hostNames,
                                      const GivenNames& given,
                                      const std::vector<const GivenNames*>& held) {
  std::vector<const GivenNames*> before{&given};
  before.insert(before.end(), held.begin(), held.end());
  size_t expected = hostNames.size();
  for (const GivenNames* names : before) expected += names->size();
  // The set points at the strings of `names` and of the maps, which stay in place: the vector
  // is never resized and a string is given its name once.
  std::vector<std::string> names(hostNames.size());
  NameSet used(expected);
  std::string buffer;
  // Names given before stay with their host names; then those held come back to theirs.
  for (const GivenNames* earlier : before) {
    if (earlier->empty()) continue;
    for (size_t i = 0; i < hostNames.size(); ++i) {
      if (!names[i].empty()) continue;
      auto it = earlier->find(hostNames[i]);
      if (it == earlier->end()) continue;
      names[i] = it->second;
      if (!used.Insert(names[i])) names[i].clear();
    }
  }
  // Valid 8.3 names next, so that no alias can take a name a real file already has.
  for (size_t i = 0; i < hostNames.size(); ++i) {
    if (!names[i].empty()) continue;
    bool exact = false;
    std::string_view cp = DosText(hostNames[i], buffer, exact);
    if (!KeepsItsName(cp, exact)) continue;
    names[i] = UpperDos(cp);
    if (!used.Insert(names[i])) names[i].clear();
  }
  // The names of host names that have gone are no alias's.
  for (const GivenNames* earlier : before)
    for (const auto& [host, dos] : *earlier) used.Insert(dos);
  std::unordered_map<std::string, int, NameHash> nextNumber;
  for (size_t i = 0; i < hostNames.size(); ++i) {
    if (!names[i].empty()) continue;
    bool exact = false;
    Basis b = AliasBasis(DosText(hostNames[i], buffer, exact));
    int& n = nextNumber[b.text];
    do {
      names[i] = AliasName(b, ++n);
    } while (!used.Insert(names[i]));
  }
  return names;
}

std::string NewDosName(std::string_view hostName,
                       const std::function<bool(const std::string&)>& inUse,
                       std::unordered_map<std::string, int>& next) {
  std::string buffer;
  bool exact = false;
  std::string_view cp = DosText(hostName, buffer, exact);
  if (KeepsItsName(cp, exact)) {
    std::string upper = UpperDos(cp);
    if (!inUse(upper)) return upper;
  }
  Basis b = AliasBasis(cp);
  int& n = next[b.text];
  std::string name;
  do {
    name = AliasName(b, ++n);
  } while (inUse(name));
  return name;
}

std::vector<std::string> MakeDosNames(const std::vector<std::string>& hostNames) {
  return MakeDosNames(std::vector<std::string_view>(hostNames.begin(), hostNames.end()));
}

}  // namespace dos
