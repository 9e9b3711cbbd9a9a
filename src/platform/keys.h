#pragma once
// Key strings as the keyboard service returns them: empty for no key, one character for an
// ordinary key (Enter 13, Esc 27, Backspace 8, Tab 9), or a zero byte followed by the IBM PC
// scan code for an extended key.

#include <optional>
#include <string>
#include <string_view>

namespace platform {

namespace scan {
constexpr unsigned char kF1 = 0x3B, kF10 = 0x44;
constexpr unsigned char kHome = 0x47, kUp = 0x48, kPgUp = 0x49, kLeft = 0x4B, kRight = 0x4D;
constexpr unsigned char kEnd = 0x4F, kDown = 0x50, kPgDn = 0x51, kIns = 0x52, kDel = 0x53;
constexpr unsigned char kCtrlLeft = 0x73, kCtrlRight = 0x74, kCtrlEnd = 0x75, kCtrlPgDn = 0x76;
constexpr unsigned char kCtrlHome = 0x77, kCtrlPgUp = 0x84;
}  // namespace scan

inline std::string ExtendedKey(unsigned char scanCode) {
  return std::string(1, '\0') + static_cast<char>(scanCode);
}
inline bool IsExtendedKey(std::string_view key) {
  return key.size() == 2 && key[0] == '\0';
}

// The scan code of the letter key (Alt+letter gives it as an extended key), 0 if not a letter.
unsigned char LetterScanCode(char letter);

// The key string for a key name of the headless scripts: a printable character, or Enter,
// Esc, Backspace, Tab, Space, Up, Down, Left, Right, Home, End, PgUp, PgDn, Ins, Del, F1..F10,
// Alt+X, Ctrl+X, Ctrl+Left, Ctrl+Right, Ctrl+Home, Ctrl+End, Ctrl+PgUp, Ctrl+PgDn, Ctrl+Break
// (names are case-insensitive, a single character is taken as it is; one non-ASCII character
// in UTF-8 gives its CP437 byte).
std::optional<std::string> KeyFromName(std::string_view name);

// A readable name of a key string, for logs and test messages.
std::string KeyName(std::string_view key);

}  // namespace platform
