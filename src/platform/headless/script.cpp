/*
 * Turns script text into a list of commands. LoadScript reads a file and passes its text to
 * ParseScript, which skips blank and comment lines and hands the others to ParseLine, where the
 * verb picks the fields to fill and the checks to make. Errors thrown there hold just the reason;
 * ParseScript puts the file name and line number in front. The list is returned only when the
 * whole text has parsed, so a bad line yields no commands at all.
 */
#include "platform/headless/script.h"

#include <charconv>
#include <fstream>
#include <sstream>

#include "platform/cp437.h"
#include "platform/keys.h"

namespace platform {
namespace {

constexpr int64_t kMaxWaitMs = 24LL * 60 * 60 * 1000;

std::vector<std::string> Words(const std::string& s) {
  std::vector<std::string> words;
  std::istringstream in(s);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// The number must fill the whole string: "12x", "+5", an empty string and a value beyond 64 bits
// all fail. `out` may have been changed even on failure, as "12x" stores 12.
bool ToInt(const std::string& s, int64_t& out) {
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, out);
  return ec == std::errc() && p == end;
}

// The line must hold something other than blanks, which ParseScript makes sure of; otherwise
// `start` would be npos and substr would throw.
ScriptCommand ParseLine(const std::string& line, int number) {
  const size_t start = line.find_first_not_of(" \t");
  const size_t verbEnd = line.find_first_of(" \t", start);
  // With no blank after the verb, verbEnd is npos and the count is still larger than the line, so
  // substr takes everything to the end.
  const std::string verb = line.substr(start, verbEnd - start);
  // The rest of the line after one blank: `type` keeps its blanks.
  const std::string rest = verbEnd == std::string::npos ? "" : line.substr(verbEnd + 1);
  // Splitting loses the blanks, so `type` works from rest: with two blanks before "a" it types a
  // blank and then "a".
  const std::vector<std::string> args = Words(rest);
  ScriptCommand cmd{};
  cmd.line = number;

  // Each caller passes a min of 2, and the count is tested first, so args[0] and args[1] exist
  // when they are read.
  auto point = [&](size_t min, size_t max) {
    int64_t x, y;
    if (args.size() < min || args.size() > max || !ToInt(args[0], x) || !ToInt(args[1], y))
      throw ScriptError("`" + verb + "` needs X Y" + (max > 2 ? " [left|right|middle]" : ""));
    // The bounds are those of 640 x 480, the largest display mode, since the mode at the time of
    // the click is not known while parsing.
    if (x < 0 || x > 639 || y < 0 || y > 479)
      throw ScriptError("point (" + args[0] + ", " + args[1] + ") is outside the screen");
    cmd.x = static_cast<int>(x), cmd.y = static_cast<int>(y);
  };
  auto oneArg = [&]() {
    if (args.size() != 1) throw ScriptError("`" + verb + "` needs one argument");
    return args[0];
  };

  if (verb == "key") {
    cmd.kind = ScriptCommand::Kind::kKey;
    const auto key = KeyFromName(oneArg());
    // args[0] exists here, because oneArg has thrown for any other count than one.
    if (!key) throw ScriptError("unknown key name `" + args[0] + "`");
    cmd.text = *key;
  } else if (verb == "type") {
    cmd.kind = ScriptCommand::Kind::kType;
    if (rest.empty()) throw ScriptError("`type` needs a text");
    // Scripts are UTF-8; the keyboard types CP437. Text that is not UTF-8 is taken as bytes.
    if (!DecodeUtf8(rest)) {
      cmd.text = rest;
    } else if (const auto text = Utf8ToCp437(rest)) {
      cmd.text = *text;
    } else {
      throw ScriptError("`type` text has a character that code page 437 lacks");
    }
  } else if (verb == "click") {
    cmd.kind = ScriptCommand::Kind::kClick;
    point(2, 3);
    // Without a third word the default mask 1, the left button, stands. Each button has a bit of
    // its own.
    if (args.size() == 3) {
      if (args[2] == "left")
        cmd.buttons = 1;
      else if (args[2] == "right")
        cmd.buttons = 2;
      else if (args[2] == "middle")
        cmd.buttons = 4;
      else
        throw ScriptError("unknown mouse button `" + args[2] + "`");
    }
  } else if (verb == "doubleclick") {
    cmd.kind = ScriptCommand::Kind::kClick;
    point(2, 2);
    cmd.clicks = 2;  // ParseScript puts a plain click before it
  } else if (verb == "wheel") {
    cmd.kind = ScriptCommand::Kind::kWheel;
    int64_t notches = 0;
    if (!ToInt(oneArg(), notches) || notches == 0 || notches < -100 || notches > 100)
      throw ScriptError("`wheel` needs a number of notches from -100 to 100, not 0");
    cmd.notches = static_cast<int>(notches);
  } else if (verb == "move") {
    cmd.kind = ScriptCommand::Kind::kMove;
    point(2, 2);
  } else if (verb == "wait") {
    cmd.kind = ScriptCommand::Kind::kWait;
    if (!ToInt(oneArg(), cmd.ms) || cmd.ms < 0)
      throw ScriptError("`wait` needs a number of milliseconds");
    // Idle time runs the screen saver, which costs real time per virtual second.
    if (cmd.ms > kMaxWaitMs)
      throw ScriptError("`wait` is at most " + std::to_string(kMaxWaitMs) + " ms (one day)");
  } else if (verb == "screenshot" || verb == "state") {
    cmd.kind = verb == "state" ? ScriptCommand::Kind::kState : ScriptCommand::Kind::kScreenshot;
    // A file name is a single word, so a path with blanks in it is refused.
    cmd.text = oneArg();
  } else {
    throw ScriptError("unknown command `" + verb + "`");
  }
  return cmd;
}

}  // namespace

std::vector<ScriptCommand> ParseScript(const std::string& text, const std::string& name) {
  std::vector<ScriptCommand> commands;
  std::istringstream in(text);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    // getline leaves the '\r' of a CRLF line end in place, and `type` would send it as a
    // character.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t start = line.find_first_not_of(" \t");
    // '#' starts a comment only as the first character after the blanks; further on it belongs to
    // the arguments.
    if (start == std::string::npos || line[start] == '#') continue;
    try {
      ScriptCommand cmd = ParseLine(line, number);
      // A double click is two presses; the second one says it is the second.
      if (cmd.kind == ScriptCommand::Kind::kClick && cmd.clicks == 2) {
        // `doubleclick 10 20` becomes two commands at the same point and with the same line
        // number, with clicks 1 and then 2.
        ScriptCommand first = cmd;
        first.clicks = 1;
        commands.push_back(first);
      }
      commands.push_back(cmd);
    } catch (const ScriptError& e) {
      throw ScriptError(name + ":" + std::to_string(number) + ": " + e.what());
    }
  }
  return commands;
}

std::vector<ScriptCommand> LoadScript(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ScriptError(path + ": cannot read the script");
  std::ostringstream text;
  text << in.rdbuf();
  return ParseScript(text.str(), path);
}

}  // namespace platform
