#include "platform/sdl/sdl_keys.h"

#include "platform/cp437.h"
#include "platform/keys.h"

namespace platform {
namespace {

struct Modifiers {
  bool shift, ctrl, alt;
};

Modifiers Decode(uint16_t mod) {
  // AltGr (reported as the mode key) composes characters; it is not the PC's Alt.
  const bool altGr = (mod & KMOD_MODE) != 0;
  return {(mod & KMOD_SHIFT) != 0, (mod & KMOD_CTRL) != 0, (mod & KMOD_ALT) != 0 && !altGr};
}

// The cursor block and its Ctrl forms (0 where the keyboard has none).
struct NavKey {
  SDL_Keycode key, keypad;
  unsigned char plain, ctrl;
};
constexpr NavKey kNavKeys[] = {
    {SDLK_HOME, SDLK_KP_7, scan::kHome, scan::kCtrlHome},
    {SDLK_UP, SDLK_KP_8, scan::kUp, 0},
    {SDLK_PAGEUP, SDLK_KP_9, scan::kPgUp, scan::kCtrlPgUp},
    {SDLK_LEFT, SDLK_KP_4, scan::kLeft, scan::kCtrlLeft},
    {SDLK_RIGHT, SDLK_KP_6, scan::kRight, scan::kCtrlRight},
    {SDLK_END, SDLK_KP_1, scan::kEnd, scan::kCtrlEnd},
    {SDLK_DOWN, SDLK_KP_2, scan::kDown, 0},
    {SDLK_PAGEDOWN, SDLK_KP_3, scan::kPgDn, scan::kCtrlPgDn},
    {SDLK_INSERT, SDLK_KP_0, scan::kIns, 0},
    {SDLK_DELETE, SDLK_KP_PERIOD, scan::kDel, 0},
};

std::string NavKeyString(SDL_Keycode key, uint16_t mod, Modifiers m) {
  for (const NavKey& k : kNavKeys) {
    const bool keypad = key == k.keypad;
    if (key != k.key && !keypad) continue;
    // With Num Lock on (and no Shift) the keypad types digits, which arrive as text.
    if (keypad && (mod & KMOD_NUM) && !m.shift) return {};
    // Where the PC keyboard has no Ctrl form the key acts as it does alone.
    return ExtendedKey(m.ctrl && k.ctrl ? k.ctrl : k.plain);
  }
  return {};
}

// F1..F10 alone and with Shift, Ctrl and Alt: four runs of ten scan codes.
std::string FunctionKeyString(SDL_Keycode key, Modifiers m) {
  if (key < SDLK_F1 || key > SDLK_F10) return {};
  const int n = key - SDLK_F1;
  const unsigned char base = m.alt ? 0x68 : m.ctrl ? 0x5E : m.shift ? 0x54 : scan::kF1;
  return ExtendedKey(static_cast<unsigned char>(base + n));
}

// Ctrl with a printable key: the control characters of the letters and of [ \ ] 6 -.
std::string CtrlCharacter(SDL_Keycode key) {
  if (key >= SDLK_a && key <= SDLK_z) return std::string(1, static_cast<char>(key - SDLK_a + 1));
  switch (key) {
    case SDLK_LEFTBRACKET:
      return "\x1b";
    case SDLK_BACKSLASH:
      return "\x1c";
    case SDLK_RIGHTBRACKET:
      return "\x1d";
    case SDLK_6:
      return "\x1e";
    case SDLK_MINUS:
      return "\x1f";
    default:
      return {};
  }
}

// Alt with a printable key: letters give their scan codes, the top row its own.
std::string AltCharacter(SDL_Keycode key) {
  if (key >= SDLK_a && key <= SDLK_z) return ExtendedKey(LetterScanCode(static_cast<char>(key)));
  if (key >= SDLK_1 && key <= SDLK_9)
    return ExtendedKey(static_cast<unsigned char>(0x78 + key - SDLK_1));
  switch (key) {
    case SDLK_0:
      return ExtendedKey(0x81);
    case SDLK_MINUS:
      return ExtendedKey(0x82);
    case SDLK_EQUALS:
      return ExtendedKey(0x83);
    default:
      return {};
  }
}

bool IsPrintable(SDL_Keycode key) {
  return key >= 0x20 && key < 0x7F;
}

}  // namespace

std::string KeyStringFor(SDL_Keycode key, uint16_t mod) {
  const Modifiers m = Decode(mod);
  switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return m.ctrl ? "\n" : "\r";
    case SDLK_ESCAPE:
      return "\x1b";
    case SDLK_BACKSPACE:
      return m.ctrl ? "\x7f" : "\b";
    case SDLK_TAB:
      return m.shift ? ExtendedKey(0x0F) : "\t";
    case SDLK_PAUSE:
    case SDLK_CANCEL:
      return m.ctrl ? ExtendedKey(0) : std::string();  // Ctrl+Break
    default:
      break;
  }
  if (std::string nav = NavKeyString(key, mod, m); !nav.empty()) return nav;
  if (std::string fn = FunctionKeyString(key, m); !fn.empty()) return fn;
  if (!IsPrintable(key) || m.ctrl == m.alt) return {};  // plain text, or Ctrl+Alt (AltGr)
  return m.alt ? AltCharacter(key) : CtrlCharacter(key);
}

bool TakesOverText(SDL_Keycode key, uint16_t mod) {
  const Modifiers m = Decode(mod);
  return IsPrintable(key) && m.ctrl != m.alt;
}

std::vector<std::string> KeyStringsForText(std::string_view utf8) {
  std::vector<std::string> keys;
  const auto codes = DecodeUtf8(utf8);
  if (!codes) return keys;
  for (char32_t c : *codes) {
    // Control characters (and the glyphs that share their bytes) come from key presses.
    const auto b = UnicodeToCp437(c);
    if (b && *b >= 0x20 && *b != 0x7F) keys.emplace_back(1, static_cast<char>(*b));
  }
  return keys;
}

bool IsFullScreenToggle(SDL_Keycode key, uint16_t mod) {
  return (key == SDLK_RETURN || key == SDLK_KP_ENTER) && Decode(mod).alt;
}

}  // namespace platform
