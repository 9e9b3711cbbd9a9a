#pragma once
// Code page 437, the character set of the display adapter's fonts and of every string the
// program keeps, and its relation to Unicode (host file names, typed text, logs).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The character a CP437 byte shows on screen. Bytes 01h-1Fh and 7Fh give the glyphs the
// fonts draw for them (smileys, arrows, the house); 00h gives U+0000.
char32_t Cp437ToUnicode(uint8_t c);
// The CP437 byte of a Unicode character, if the code page has it. Both the control code
// points and the glyph forms of 01h-1Fh map to those bytes; a few look-alikes (Greek beta,
// Greek mu, the ohm sign) map to the code page's own letters.
std::optional<uint8_t> UnicodeToCp437(char32_t c);

// CP437 bytes as UTF-8 text.
std::string Cp437ToUtf8(std::string_view bytes);
// UTF-8 text as code points; nullopt when the text is not valid UTF-8.
std::optional<std::u32string> DecodeUtf8(std::string_view text);
// UTF-8 text as CP437 bytes; nullopt when it is not valid UTF-8 or holds a character the code
// page lacks.
std::optional<std::string> Utf8ToCp437(std::string_view text);
// UTF-8 text from outside (host file names, configuration values) as CP437 text that is never
// refused: each character the code page lacks, each control character (U+0001-U+001F, U+007F:
// they would show as glyphs) and each byte that is not part of valid UTF-8 becomes
// `replacement`. U+0000 stays a NUL byte. `exact` (when given) tells whether nothing was
// replaced.
std::string Utf8ToCp437Replacing(std::string_view text, char replacement, bool* exact = nullptr);

}  // namespace platform
