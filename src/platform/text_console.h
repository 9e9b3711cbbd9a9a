#pragma once
// The text console: the 80 x 25 text mode as the terminal of outside programs. A program runs
// on a pseudo-terminal of 80 x 25 cells; what it writes goes through a terminal emulation
// (libvterm) into the display's character and attribute cells (Unicode shown as its CP437
// glyph, colours as the 16 text colours, a blinking cursor), and the keys typed go to it as a
// terminal sends them. The window's close button, or the end of a headless script, hangs the
// terminal up: the program is ended and the run returns.

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/display.h"
#include "platform/machine.h"

namespace platform {

// How a console run ended.
struct ConsoleRun {
  int status = 0;            // the body's exit status; 128 + N when signal N ended it
  bool hungUp = false;       // the window was closed (or the script ended): the run was ended
  bool keysTyped = false;    // at least one key reached the program
  bool startFailed = false;  // no terminal or no process could be made (status is -1)
};

// The terminal type the emulation answers to, and the environment a program run in the
// console needs: TERM, no inherited COLUMNS or LINES, and a UTF-8 character type.
inline constexpr const char* kConsoleTerm = "xterm";
std::vector<std::string> ConsoleEnvironment(std::vector<std::string> env);

// The CP437 glyph shown for a Unicode character: the code page's own, else a look-alike
// (heavy and rounded box lines as the light ones, typographic quotes and dashes as the plain
// ones), else '?'.
uint8_t ConsoleGlyph(char32_t c);

// The text attribute of the nearest of the 16 text colours to a 24-bit colour.
uint8_t NearestTextColour(uint8_t r, uint8_t g, uint8_t b);

class TextConsole {
 public:
  // The display must be in the text mode. `defaultAttribute` gives the colours of text that
  // asks for none (0x07 grey on black; 0x1F white on blue).
  TextConsole(Machine& machine, uint8_t defaultAttribute = 0x07);
  ~TextConsole();
  TextConsole(const TextConsole&) = delete;
  TextConsole& operator=(const TextConsole&) = delete;

  // Shows text as if a program had written it (UTF-8 with the terminal's control sequences).
  void Show(std::string_view text);

  // Runs `body` in a child process whose standard input, output and error, and controlling
  // terminal, are the console's terminal; it leads a session of its own, so that everything
  // it starts can be ended together. The console shows and types until the body has ended.
  ConsoleRun Run(const std::function<int()>& body);

  // Whether the cursor stands in the first column.
  bool AtLineStart() const;

  // Waits for one key (any key, or a mouse button) and drops it; false when the window was
  // closed instead.
  bool WaitKey();

  // The bytes a terminal sends for a key string of the keyboard service (one character in
  // CP437, or a zero byte and a scan code), in the emulation's current modes (application
  // cursor keys, say). "" for a key the terminal has no sequence for.
  std::string KeyBytes(std::string_view key);

  // The emulation's state, shared with its callbacks.
  struct Emulation;

 private:
  bool Pump(int master);  // true when the program wrote something
  void Sync();
  void Blink();
  void SendKeys(int master, std::string& pending, bool& typed);

  Machine& machine_;
  uint8_t defaultAttribute_;
  std::unique_ptr<Emulation> emu_;
};

}  // namespace platform
