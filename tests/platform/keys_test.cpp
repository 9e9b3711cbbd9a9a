/*
 * Checks how a key becomes the string the keyboard buffer holds: from a name, from an SDL key
 * press with its modifiers, or from the text SDL reports. A press and its text are separate
 * inputs, so the SDL tests also settle which of the two supplies a key.
 */
#include "platform/keys.h"

#include <gtest/gtest.h>

#include "platform/sdl/sdl_keys.h"

namespace platform {
namespace {

const std::string kNone;

// The string is a zero byte and then the code, F1 being 00 3B, so it has to stay a std::string: a
// C string would end at the zero.
std::string Ext(unsigned char code) {
  return ExtendedKey(code);
}

// Names match whatever their case, but a single character stands for itself, so c and C differ.
// Ctrl with a letter gives its place in the alphabet: Ctrl+Z is 26, or 1Ah. Ctrl+Break is built
// with a length because a literal would end at its first zero.
TEST(KeyFromName, NamesGiveTheKeyboardServiceStrings) {
  const struct {
    const char* name;
    std::string key;
  } cases[] = {
      {"Enter", "\r"},
      {"esc", "\x1b"},
      {"BACKSPACE", "\b"},
      {"Tab", "\t"},
      {"Space", " "},
      {"c", "c"},
      {"C", "C"},
      {"#", "#"},
      {"Up", Ext(0x48)},
      {"Down", Ext(0x50)},
      {"Left", Ext(0x4B)},
      {"Right", Ext(0x4D)},
      {"Home", Ext(0x47)},
      {"End", Ext(0x4F)},
      {"PgUp", Ext(0x49)},
      {"PgDn", Ext(0x51)},
      {"Ins", Ext(0x52)},
      {"Del", Ext(0x53)},
      {"F1", Ext(0x3B)},
      {"f10", Ext(0x44)},
      {"Alt+C", Ext(0x2E)},
      {"alt+u", Ext(0x16)},
      {"Alt+R", Ext(0x13)},
      {"Alt+Z", Ext(0x2C)},
      {"Ctrl+A", "\x01"},
      {"ctrl+z", "\x1a"},
      {"Ctrl+Left", Ext(0x73)},
      {"Ctrl+Right", Ext(0x74)},
      {"Ctrl+Home", Ext(0x77)},
      {"Ctrl+End", Ext(0x75)},
      {"Ctrl+PgUp", Ext(0x84)},
      {"Ctrl+PgDn", Ext(0x76)},
      {"Ctrl+Break", std::string(2, '\0')},
      {"\xC3\xA9", "\x82"},      // é in UTF-8
      {"\xE2\x96\x91", "\xB0"},  // light shade
  };
  for (const auto& c : cases) {
    const auto key = KeyFromName(c.name);
    // ASSERT, since the next line must not dereference an empty optional.
    ASSERT_TRUE(key.has_value()) << c.name;
    EXPECT_EQ(*key, c.key) << c.name;
  }
}

// The whole name must match, so F1x and Enterr fail. The long F numbers test for overflow:
// 4294967306 is 2^32 + 10 and would pass as F10 if cut to 32 bits.
TEST(KeyFromName, RejectsUnknownNames) {
  for (const char* name :
       {"", "F0", "F11", "F1x", "Alt+1", "Alt+", "Ctrl+1", "Enterr", "Shift+A", "F4294967306",
        "F99999999999999999999", "\xE2\x82\xAC" /* euro sign: not in the code page */})
    EXPECT_FALSE(KeyFromName(name).has_value()) << name;
}

// A control byte is named by its letter, 03h being Ctrl+C, unless it has a name of its own: 0Dh is
// Enter, not Ctrl+M.
TEST(KeyName, NamesKeysForMessages) {
  EXPECT_EQ(KeyName(""), "(none)");
  EXPECT_EQ(KeyName("\r"), "Enter");
  EXPECT_EQ(KeyName("\x03"), "Ctrl+C");
  EXPECT_EQ(KeyName(Ext(0x3B)), "scan 3Bh");
  EXPECT_EQ(KeyName("x"), "x");
}

// An empty result means the press itself gives no key. Plain characters need this because SDL
// sends them again as text, and using both would type them twice. Shift undoes Num Lock on the
// keypad, so 8 with both is cursor up again.
TEST(SdlKeys, KeyPressesGiveKeyStrings) {
  const uint16_t ctrl = KMOD_LCTRL, alt = KMOD_LALT, shift = KMOD_LSHIFT, num = KMOD_NUM;
  const struct {
    SDL_Keycode key;
    uint16_t mod;
    std::string expected;
  } cases[] = {
      {SDLK_RETURN, 0, "\r"},
      {SDLK_KP_ENTER, 0, "\r"},
      {SDLK_RETURN, ctrl, "\n"},
      {SDLK_ESCAPE, 0, "\x1b"},
      {SDLK_BACKSPACE, 0, "\b"},
      {SDLK_BACKSPACE, ctrl, "\x7f"},
      {SDLK_TAB, 0, "\t"},
      {SDLK_TAB, shift, Ext(0x0F)},
      {SDLK_UP, 0, Ext(0x48)},
      {SDLK_DOWN, shift, Ext(0x50)},
      {SDLK_LEFT, 0, Ext(0x4B)},
      {SDLK_RIGHT, 0, Ext(0x4D)},
      {SDLK_HOME, 0, Ext(0x47)},
      {SDLK_END, 0, Ext(0x4F)},
      {SDLK_PAGEUP, 0, Ext(0x49)},
      {SDLK_PAGEDOWN, 0, Ext(0x51)},
      {SDLK_INSERT, 0, Ext(0x52)},
      {SDLK_DELETE, 0, Ext(0x53)},
      {SDLK_LEFT, ctrl, Ext(0x73)},
      {SDLK_RIGHT, KMOD_RCTRL, Ext(0x74)},
      {SDLK_HOME, ctrl, Ext(0x77)},
      {SDLK_END, ctrl, Ext(0x75)},
      {SDLK_PAGEUP, ctrl, Ext(0x84)},
      {SDLK_PAGEDOWN, ctrl, Ext(0x76)},
      {SDLK_UP, ctrl, Ext(0x48)},  // no Ctrl form: the key alone
      // The keypad: cursor keys without Num Lock, digits (as text) with it.
      {SDLK_KP_8, 0, Ext(0x48)},
      {SDLK_KP_1, 0, Ext(0x4F)},
      {SDLK_KP_0, 0, Ext(0x52)},
      {SDLK_KP_PERIOD, 0, Ext(0x53)},
      {SDLK_KP_4, ctrl, Ext(0x73)},
      {SDLK_KP_8, num, kNone},
      {SDLK_KP_8, num | shift, Ext(0x48)},
      {SDLK_F1, 0, Ext(0x3B)},
      {SDLK_F10, 0, Ext(0x44)},
      {SDLK_F1, shift, Ext(0x54)},
      {SDLK_F1, ctrl, Ext(0x5E)},
      {SDLK_F10, alt, Ext(0x71)},
      {SDLK_F11, 0, kNone},  // the classic keyboard service has no F11
      // Letters: text alone, scan codes with Alt, control characters with Ctrl.
      {SDLK_a, 0, kNone},
      {SDLK_a, shift, kNone},
      {SDLK_r, alt, Ext(0x13)},
      {SDLK_c, KMOD_RALT, Ext(0x2E)},
      {SDLK_u, alt | shift, Ext(0x16)},
      {SDLK_a, ctrl, "\x01"},
      {SDLK_z, ctrl | shift, "\x1a"},
      {SDLK_LEFTBRACKET, ctrl, "\x1b"},
      {SDLK_1, alt, Ext(0x78)},
      {SDLK_0, alt, Ext(0x81)},
      {SDLK_1, ctrl, kNone},
      {SDLK_q, ctrl | alt, kNone},             // AltGr on some systems: the character comes as text
      {SDLK_q, KMOD_RALT | KMOD_MODE, kNone},  // AltGr
      {SDLK_SPACE, 0, kNone},
      {SDLK_PAUSE, ctrl, std::string(2, '\0')},  // Ctrl+Break
      {SDLK_PAUSE, 0, kNone},
      {SDLK_LSHIFT, shift, kNone},
  };
  for (const auto& c : cases)
    EXPECT_EQ(KeyStringFor(c.key, c.mod), c.expected)
        << "key " << c.key << " mod " << std::hex << c.mod;
}

// True means the text that comes with the press is to be dropped: Ctrl+A already gives 01h, and
// its letter must not be typed as well. Cursor up brings no text, so there is nothing to drop.
TEST(SdlKeys, CtrlAndAltTakeOverThePressText) {
  EXPECT_TRUE(TakesOverText(SDLK_a, KMOD_LCTRL));
  EXPECT_TRUE(TakesOverText(SDLK_PERIOD, KMOD_LALT));  // no PC key string, but no text either
  EXPECT_FALSE(TakesOverText(SDLK_a, KMOD_LSHIFT));
  EXPECT_FALSE(TakesOverText(SDLK_q, KMOD_RALT | KMOD_MODE));
  EXPECT_FALSE(TakesOverText(SDLK_UP, KMOD_LCTRL));
}

TEST(SdlKeys, TextBecomesCp437Characters) {
  using Keys = std::vector<std::string>;
  EXPECT_EQ(KeyStringsForText("a"), Keys{"a"});
  // The extra parentheses keep the macro from splitting the braced list at its commas.
  EXPECT_EQ(KeyStringsForText("A b"), (Keys{"A", " ", "b"}));
  EXPECT_EQ(KeyStringsForText("\xC3\xBC\xC3\x9F"), (Keys{"\x81", "\xE1"}));  // ü ß
  EXPECT_EQ(KeyStringsForText("\xE2\x82\xAC"), Keys{});  // euro sign: not in the code page
  EXPECT_EQ(KeyStringsForText("\xE2\x98\xBA"), Keys{});  // smiley: its byte is Ctrl+A
  EXPECT_EQ(KeyStringsForText("\xFF"), Keys{});          // not UTF-8
}

// Either Enter key will do, but AltGr does not count as Alt.
TEST(SdlKeys, AltEnterSwitchesFullScreen) {
  EXPECT_TRUE(IsFullScreenToggle(SDLK_RETURN, KMOD_LALT));
  EXPECT_TRUE(IsFullScreenToggle(SDLK_KP_ENTER, KMOD_RALT));
  EXPECT_FALSE(IsFullScreenToggle(SDLK_RETURN, 0));
  EXPECT_FALSE(IsFullScreenToggle(SDLK_RETURN, KMOD_RALT | KMOD_MODE));
}

}  // namespace
}  // namespace platform
