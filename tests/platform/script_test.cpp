/*
 * Checks how script text becomes a list of commands, and the exact message when a line is wrong.
 * Key names and typed text are turned into keyboard bytes during parsing, so a bad one is reported
 * with its file and line before anything runs.
 */
#include "platform/headless/script.h"

#include <gtest/gtest.h>

#include "platform/keys.h"

namespace platform {
namespace {

TEST(Script, ParsesEveryCommand) {
  const auto cmds = ParseScript(
      "# comment\n\nkey Enter\ntype a b\nclick 10 20 right\nmove 1 2\nwait 130000\n"
      "screenshot out.png\nstate s.json\nkey Alt+R\n",
      "s.txt");
  ASSERT_EQ(cmds.size(), 8u);
  EXPECT_EQ(cmds[0].text, "\r");
  EXPECT_EQ(cmds[1].text, "a b");
  EXPECT_EQ(cmds[2].buttons, 2);
  EXPECT_EQ(cmds[2].x, 10);
  EXPECT_EQ(cmds[4].ms, 130000);
  EXPECT_EQ(cmds[5].text, "out.png");
  EXPECT_EQ(cmds[7].text, ExtendedKey(0x13));
  EXPECT_EQ(cmds[7].line, 10);
}

// One doubleclick line becomes two click commands that share its line number and are told apart by
// clicks, 1 and then 2. The wheel command is therefore at index 2, and the later click starts
// again at 1.
TEST(Script, ADoubleClickIsTwoPressesAndTheWheelCountsNotches) {
  const auto cmds = ParseScript("doubleclick 10 20\nwheel -3\nclick 5 6\n", "s.txt");
  ASSERT_EQ(cmds.size(), 4u);
  for (int i : {0, 1}) {
    EXPECT_EQ(cmds[i].kind, ScriptCommand::Kind::kClick) << i;
    EXPECT_EQ(cmds[i].x, 10) << i;
    EXPECT_EQ(cmds[i].buttons, 1) << i;
    EXPECT_EQ(cmds[i].line, 1) << i;
  }
  EXPECT_EQ(cmds[0].clicks, 1);
  EXPECT_EQ(cmds[1].clicks, 2);
  EXPECT_EQ(cmds[2].kind, ScriptCommand::Kind::kWheel);
  EXPECT_EQ(cmds[2].notches, -3);
  EXPECT_EQ(cmds[3].clicks, 1);
}

// Whether a text is UTF-8 is decided line by line: the second line keeps its raw bytes, while
// those around it are converted.
TEST(Script, TypedTextIsTakenFromUtf8ToCp437) {
  const auto cmds =
      ParseScript("type Gr\xC3\xBC\xC3\x9F  e\ntype \x82t\xE9\nkey \xC3\xA9\n", "s.txt");
  ASSERT_EQ(cmds.size(), 3u);
  EXPECT_EQ(cmds[0].text, "Gr\x81\xE1  e");  // blanks kept
  EXPECT_EQ(cmds[1].text, "\x82t\xE9");      // not UTF-8: the bytes as they are
  EXPECT_EQ(cmds[2].text, "\x82");
}

// The longest wait is 24 * 60 * 60 * 1000 = 86400000 ms, so one more is refused. The largest
// signed 64-bit number gets the same message, not one about a missing number.
TEST(Script, ErrorsNameFileAndLine) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"key Enter\nkey Bogus\n", "s.txt:2: unknown key name `Bogus`"},
      {"jump 1\n", "s.txt:1: unknown command `jump`"},
      {"click 10\n", "s.txt:1: `click` needs X Y [left|right|middle]"},
      {"click 10 20 side\n", "s.txt:1: unknown mouse button `side`"},
      {"wait -5\n", "s.txt:1: `wait` needs a number of milliseconds"},
      {"wait 86400001\n", "s.txt:1: `wait` is at most 86400000 ms (one day)"},
      {"wait 9223372036854775807\n", "s.txt:1: `wait` is at most 86400000 ms (one day)"},
      {"key F4294967306\n", "s.txt:1: unknown key name `F4294967306`"},
      {"screenshot\n", "s.txt:1: `screenshot` needs one argument"},
      {"type\n", "s.txt:1: `type` needs a text"},
      {"move 700 10\n", "s.txt:1: point (700, 10) is outside the screen"},
      {"doubleclick 1 2 right\n", "s.txt:1: `doubleclick` needs X Y"},
      {"wheel 0\n", "s.txt:1: `wheel` needs a number of notches from -100 to 100, not 0"},
      {"wheel up\n", "s.txt:1: `wheel` needs a number of notches from -100 to 100, not 0"},
      {"type 5\xE2\x82\xAC\n", "s.txt:1: `type` text has a character that code page 437 lacks"},
  };
  for (const auto& c : cases) {
    try {
      ParseScript(c.text, "s.txt");
      // Without this, a bad script that parses would pass unnoticed.
      ADD_FAILURE() << c.text;
    } catch (const ScriptError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

}  // namespace
}  // namespace platform
