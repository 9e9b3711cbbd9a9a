#pragma once
// SDL keyboard events as the key strings of the keyboard service (see platform/keys.h).
// A printable key gives its character through the text input event, which knows the layout,
// dead keys and compose sequences; the key press itself gives only what has no text: Enter,
// Esc, Backspace, Tab, the cursor and function keys, and Ctrl or Alt with a key.

#include <SDL_keycode.h>

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The key string of a key press, or "" when the press gives none (a printable key, which
// arrives as text; a modifier alone; a key the PC keyboard does not have).
std::string KeyStringFor(SDL_Keycode key, uint16_t mod);

// Whether the press's text input event must be dropped: Ctrl or Alt with a printable key
// makes the key string (or nothing, as on the PC), never the key's character.
bool TakesOverText(SDL_Keycode key, uint16_t mod);

// The key strings of a text input event: one CP437 character each; characters the code
// page does not have, and control characters, give none.
std::vector<std::string> KeyStringsForText(std::string_view utf8);

// Alt+Enter, which switches between window and full screen instead of reaching the program.
bool IsFullScreenToggle(SDL_Keycode key, uint16_t mod);

}  // namespace platform
