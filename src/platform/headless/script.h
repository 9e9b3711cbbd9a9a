#pragma once
// The headless script language: one command a line; blank lines and lines starting with '#'
// are skipped. Scripts are UTF-8: typed text and key characters become their CP437 bytes.
//   key NAME | type TEXT | click X Y [left|right|middle] | doubleclick X Y | move X Y
//   wheel NOTCHES | wait MS
//   screenshot FILE | state FILE

#include <stdexcept>
#include <string>
#include <vector>

namespace platform {

struct ScriptCommand {
  enum class Kind { kKey, kType, kClick, kMove, kWheel, kWait, kScreenshot, kState };
  Kind kind;
  std::string text;  // key string (kKey), text (kType), file name (kScreenshot, kState)
  int x = 0, y = 0;  // kClick, kMove
  int buttons = 1;   // kClick: the mouse button mask
  int clicks = 1;    // kClick: 2 for the second press of a double click
  int notches = 0;   // kWheel: away from the user when positive, towards when negative
  int64_t ms = 0;    // kWait
  int line = 0;      // line number in the script, for messages
};

struct ScriptError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Parses a whole script; the first line that does not parse throws ScriptError with
// "FILE:LINE: what is wrong". `name` is the file name used in messages.
std::vector<ScriptCommand> ParseScript(const std::string& text, const std::string& name);
std::vector<ScriptCommand> LoadScript(const std::string& path);

}  // namespace platform
