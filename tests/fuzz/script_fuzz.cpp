// Fuzz target of the headless script parser. Any text either parses or is refused with
// ScriptError; what parses holds only points on the screen, known mouse buttons, key strings,
// texts and file names that are not empty, and waits that are not negative.

#include <cstdint>
#include <cstdlib>

#include "fuzz_support.h"
#include "platform/headless/script.h"

namespace {

std::vector<fuzz::Seed> Seeds() {
  return {
      {"all",
       "# every command\nkey Enter\nkey F10\nkey alt+x\nkey ctrl+c\nkey \xc3\xa9\n"
       "type  two blanks\ntype \xe2\x94\x80\nclick 10 20\nclick 639 479 right\n"
       "move 0 0\nwait 250\nscreenshot a.png\nstate s.json\n"},
      {"crlf", "key Esc\r\n\r\n   # indented\r\nclick 5 5 middle\r\n"},
      {"bad", "click -1 5\nwait x\nkey nokey\n"},
  };
}

bool Valid(const platform::ScriptCommand& c) {
  using Kind = platform::ScriptCommand::Kind;
  switch (c.kind) {
    case Kind::kClick:
      if (c.buttons != 1 && c.buttons != 2 && c.buttons != 4) return false;
      [[fallthrough]];
    case Kind::kMove:
      return c.x >= 0 && c.x <= 639 && c.y >= 0 && c.y <= 479;
    case Kind::kWait:
      return c.ms >= 0;
    case Kind::kKey:
    case Kind::kType:
    case Kind::kScreenshot:
    case Kind::kState:
      return !c.text.empty();
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::WriteSeedsIfAsked(Seeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    for (const platform::ScriptCommand& c : platform::ParseScript(text, "fuzz"))
      if (!Valid(c) || c.line < 1) std::abort();
  } catch (const platform::ScriptError&) {
  }
  return 0;
}
