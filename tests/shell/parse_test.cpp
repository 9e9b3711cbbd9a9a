/*
 * Checks how one command line is cut into a name, arguments, tail and redirections, without drives
 * or an interpreter. Each test passes literal text to ParseCommandLine and compares the fields of
 * the ParsedLine it returns. A table covers plain lines; separate tests cover redirections,
 * refused lines, the leading @ and QuoteArgument, whose result is fed back through the parser.
 */
#include "dos/shell/parse.h"

#include <gtest/gtest.h>

namespace shell {
namespace {

using Kind = Redirection::Kind;

// The args are unquoted, while the tail is the raw text after the name: x "" y gives the arguments
// "" and y, but the tail keeps its blanks and quotes.
struct ParseCase {
  const char* line;
  const char* name;
  std::vector<std::string> args;
  const char* tail;
};

TEST(ParseCommandLine, SplitsNameArgumentsAndTail) {
  const ParseCase cases[] = {
      {"md tmp#", "md", {"tmp#"}, " tmp#"},
      {"cd\\WORK\\tmp#", "cd", {"\\WORK\\tmp#"}, "\\WORK\\tmp#"},
      {"cd\\", "cd", {"\\"}, "\\"},
      {"CD..", "CD", {".."}, ".."},
      {"echo.", "echo", {"."}, "."},
      {"ECHO Type EXIT to return to Tessaron ",
       "ECHO",
       {"Type", "EXIT", "to", "return", "to", "Tessaron"},
       " Type EXIT to return to Tessaron "},
      {"C:\\TESSARON\\DSHOW C:\\THIDE", "C:\\TESSARON\\DSHOW", {"C:\\THIDE"}, " C:\\THIDE"},
      {"  D:", "D:", {}, ""},
      {"Command.Com", "Command.Com", {}, ""},
      // A name that only starts like an internal command is a program name.
      {"CDROM x", "CDROM", {"x"}, " x"},
      {"DEL.BAT", "DEL.BAT", {}, ""},
      {"echo.txt", "echo.txt", {}, ""},
      {"dir/w", "dir", {"/w"}, "/w"},
      {"\"cd\\x\"", "cd\\x", {}, ""},
      {"LABEL C: \"A>B|C\"", "LABEL", {"C:", "A>B|C"}, " C: \"A>B|C\""},
      {"x \"say \"\"hi\"\"\"", "x", {"say \"hi\""}, " \"say \"\"hi\"\"\""},
      {"x \"\" y", "x", {"", "y"}, " \"\" y"},
      {"   ", "", {}, ""},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.line);
    ParsedLine p = ParseCommandLine(c.line);
    EXPECT_EQ(p.error, "");
    EXPECT_EQ(p.name, c.name);
    EXPECT_EQ(p.args, c.args);
    EXPECT_EQ(p.tail, c.tail);
    // The LABEL row has > and | inside quotes, so this also proves that quoted operators stay
    // text.
    EXPECT_TRUE(p.redirections.empty());
  }
}

TEST(ParseCommandLine, RedirectionsAreCutOutAnywhereInTheLine) {
  ParsedLine p = ParseCommandLine("PKZIP -a -xArcxxsxx.fhw ARCH *.* >> Arcxxsxx.fhw");
  EXPECT_EQ(p.name, "PKZIP");
  EXPECT_EQ(p.args, (std::vector<std::string>{"-a", "-xArcxxsxx.fhw", "ARCH", "*.*"}));
  ASSERT_EQ(p.redirections.size(), 1u);
  EXPECT_EQ(p.redirections[0].kind, Kind::kAppend);
  EXPECT_EQ(p.redirections[0].path, "Arcxxsxx.fhw");

  p = ParseCommandLine("echo a>out.txt b <in.txt");
  EXPECT_EQ(p.args, (std::vector<std::string>{"a", "b"}));
  // Each operator goes together with its file name, but the blanks around them stay: " a" and " b
  // " are joined to " a b ".
  EXPECT_EQ(p.tail, " a b ");
  ASSERT_EQ(p.redirections.size(), 2u);
  EXPECT_EQ(p.redirections[0].kind, Kind::kOutput);
  EXPECT_EQ(p.redirections[0].path, "out.txt");
  EXPECT_EQ(p.redirections[1].kind, Kind::kInput);
  EXPECT_EQ(p.redirections[1].path, "in.txt");

  p = ParseCommandLine("x > \"C:\\A B\"");
  ASSERT_EQ(p.redirections.size(), 1u);
  EXPECT_EQ(p.redirections[0].path, "C:\\A B");
}

TEST(ParseCommandLine, RefusesPipesAndDanglingRedirections) {
  // In the fourth line a pipe stands where the file name should be. Only the presence of an error
  // is checked, not its wording.
  for (const char* line : {"TYPE X | MORE", "echo >", "echo >> ", "echo > | x", "x <"}) {
    SCOPED_TRACE(line);
    EXPECT_NE(ParseCommandLine(line).error, "");
  }
}

TEST(ParseCommandLine, AtSignMarksQuietLines) {
  ParsedLine p = ParseCommandLine("@ECHO OFF");
  EXPECT_TRUE(p.quiet);
  EXPECT_EQ(p.name, "ECHO");
  EXPECT_EQ(p.args, std::vector<std::string>{"OFF"});
  EXPECT_FALSE(ParseCommandLine("ECHO OFF").quiet);
}

TEST(QuoteArgument, RoundTripsAnyText) {
  // The empty text must still count as an argument, or args would hold one entry instead of two.
  // The word after it shows that the quoting has ended.
  for (std::string text : {"", "plain", "A>B|C", "two words", "q\"uo\"\"te", "<&;$`'\\", "\""}) {
    SCOPED_TRACE(text);
    ParsedLine p = ParseCommandLine("CMD " + QuoteArgument(text) + " next");
    EXPECT_EQ(p.error, "");
    ASSERT_EQ(p.args.size(), 2u);
    EXPECT_EQ(p.args[0], text);
    EXPECT_EQ(p.args[1], "next");
    EXPECT_TRUE(p.redirections.empty());
  }
}

}  // namespace
}  // namespace shell
