/*
 * Turns key names into key strings and key strings into readable names. KeyFromName tries a single
 * byte, then a single UTF-8 character, the table of fixed names, and last the F, Alt and Ctrl
 * patterns; a name that fits none gives no value. The two directions are not inverses: F1 comes
 * back from KeyName as "scan 3Bh".
 */
#include "platform/keys.h"

#include <cctype>
#include <cstdio>

#include "platform/cp437.h"

namespace platform {
namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

struct NamedKey {
  const char* name;
  // A std::string, since an extended key begins with a zero byte, which would end a C string.
  std::string key;
};

const NamedKey* FindNamed(const std::string& lower) {
  // Built on the first call and kept for the run, so the pointers handed out stay valid.
  static const NamedKey kKeys[] = {
      {"enter", "\r"},
      {"esc", "\x1b"},
      {"backspace", "\b"},
      {"tab", "\t"},
      {"space", " "},
      {"up", ExtendedKey(scan::kUp)},
      {"down", ExtendedKey(scan::kDown)},
      {"left", ExtendedKey(scan::kLeft)},
      {"right", ExtendedKey(scan::kRight)},
      {"home", ExtendedKey(scan::kHome)},
      {"end", ExtendedKey(scan::kEnd)},
      {"pgup", ExtendedKey(scan::kPgUp)},
      {"pgdn", ExtendedKey(scan::kPgDn)},
      {"ins", ExtendedKey(scan::kIns)},
      {"del", ExtendedKey(scan::kDel)},
      {"ctrl+left", ExtendedKey(scan::kCtrlLeft)},
      {"ctrl+right", ExtendedKey(scan::kCtrlRight)},
      {"ctrl+home", ExtendedKey(scan::kCtrlHome)},
      {"ctrl+end", ExtendedKey(scan::kCtrlEnd)},
      {"ctrl+pgup", ExtendedKey(scan::kCtrlPgUp)},
      {"ctrl+pgdn", ExtendedKey(scan::kCtrlPgDn)},
      // Ctrl+Break puts an empty extended key into the BIOS buffer.
      {"ctrl+break", ExtendedKey(0)},
  };
  for (const auto& k : kKeys)
    if (lower == k.name) return &k;
  return nullptr;
}

}  // namespace

unsigned char LetterScanCode(char letter) {
  // Scan codes of the letter keys, by row of the IBM PC keyboard.
  static const unsigned char kCodes[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                           0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                           0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  const int c = std::tolower(static_cast<unsigned char>(letter));
  return (c >= 'a' && c <= 'z') ? kCodes[c - 'a'] : 0;
}

std::optional<std::string> KeyFromName(std::string_view name) {
  if (name.size() == 1) return std::string(name);
  // One character written in UTF-8 stands for its CP437 byte.
  if (const auto codes = DecodeUtf8(name); codes && codes->size() == 1) {
    // Single bytes have already returned, so this character took several: é (C3 A9) becomes the
    // one byte 82h. A character outside CP437 gives no key.
    const auto b = UnicodeToCp437((*codes)[0]);
    if (!b) return std::nullopt;
    return std::string(1, static_cast<char>(*b));
  }
  const std::string lower = Lower(name);
  if (const NamedKey* k = FindNamed(lower)) return k->key;
  if (lower.size() >= 2 && lower[0] == 'f') {
    int n = 0;
    for (size_t i = 1; i < lower.size(); ++i) {
      if (!std::isdigit(static_cast<unsigned char>(lower[i]))) return std::nullopt;
      n = n * 10 + (lower[i] - '0');
      if (n > 10) return std::nullopt;  // before it can grow past the range of an int
    }
    // F10 gives n = 10 and so 3Bh + 9 = 44h; F0 is refused.
    if (n >= 1 && n <= 10) return ExtendedKey(static_cast<unsigned char>(scan::kF1 + n - 1));
    return std::nullopt;
  }
  if (lower.size() == 5 && lower.starts_with("alt+")) {
    if (const unsigned char code = LetterScanCode(lower[4])) return ExtendedKey(code);
    return std::nullopt;
  }
  // Ctrl+C gives 3 and Ctrl+M gives 13, the same key string as Enter. Ctrl+Left and the like were
  // already found in the table.
  if (lower.size() == 6 && lower.starts_with("ctrl+") &&
      std::isalpha(static_cast<unsigned char>(lower[5])))
    return std::string(1, static_cast<char>(lower[5] - 'a' + 1));
  return std::nullopt;
}

std::string KeyName(std::string_view key) {
  if (key.empty()) return "(none)";
  // Tested before the first byte is looked at: that byte is 0 here and would read as a Ctrl key.
  if (IsExtendedKey(key)) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "scan %02Xh", static_cast<unsigned char>(key[1]));
    return buf;
  }
  const unsigned char c = static_cast<unsigned char>(key[0]);
  if (c == 13) return "Enter";
  if (c == 27) return "Esc";
  if (c == 8) return "Backspace";
  // 3 gives Ctrl+C. Tab has no case of its own, so 9 reads as Ctrl+I.
  if (c < 32) return "Ctrl+" + std::string(1, static_cast<char>('A' + c - 1));
  return std::string(key);
}

}  // namespace platform
