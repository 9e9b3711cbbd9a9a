#include "app/command_line.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace app {
namespace {

struct Parsed {
  std::optional<CommandLine> line;
  int status = -1;
  std::string out, err;
};

Parsed Parse(std::vector<const char*> args) {
  args.insert(args.begin(), "tsfile");
  std::ostringstream out, err;
  Parsed p;
  p.line = ParseCommandLine(static_cast<int>(args.size()), args.data(), out, err, p.status);
  p.out = out.str();
  p.err = err.str();
  return p;
}

TEST(CommandLine, OptionsInBothFormsAndTheTail) {
  const Parsed p = Parse({"--drive", "C=/tmp/c", "--drive=D=/tmp/d", "--config=/x.ini",
                          "--headless", "--script", "s.txt", "--no-sound", "a"});
  ASSERT_TRUE(p.line) << p.err;
  EXPECT_EQ(p.line->drives, (std::vector<std::string>{"C=/tmp/c", "D=/tmp/d"}));
  EXPECT_EQ(p.line->configPath, "/x.ini");
  EXPECT_TRUE(p.line->headless);
  EXPECT_EQ(p.line->scriptPath, (std::filesystem::current_path() / "s.txt").string());
  EXPECT_TRUE(p.line->noSound);
  EXPECT_EQ(p.line->commandTail, "a");
}

TEST(CommandLine, TailIsEveryPositionalWordJoined) {
  const struct {
    std::vector<const char*> args;
    const char* tail;
  } cases[] = {{{}, ""}, {{"A"}, "A"}, {{"A", "B"}, "A B"}, {{"/A"}, "/A"}, {{" a"}, " a"}};
  for (const auto& c : cases) {
    const Parsed p = Parse(c.args);
    ASSERT_TRUE(p.line) << p.err;
    EXPECT_EQ(p.line->commandTail, c.tail);
  }
}

TEST(CommandLine, MistakesExitWithStatus2AndAMessage) {
  const std::vector<const char*> cases[] = {
      {"--bogus"},
      {"--drive"},
      {"--script", "s.txt"},  // a script needs the headless run
      {"--config"},
  };
  for (const auto& args : cases) {
    const Parsed p = Parse(args);
    EXPECT_FALSE(p.line) << args[0];
    EXPECT_EQ(p.status, 2) << args[0];
    EXPECT_FALSE(p.err.empty()) << args[0];
  }
}

TEST(CommandLine, PathsOfArgumentsForAnotherDirectoryAreMadeAbsolute) {
  const std::string here = std::filesystem::current_path().string();
  const std::vector<std::string> args = {"--drive",
                                         "C=c",
                                         "--drive=D=../d",
                                         "--drive",
                                         "E=/e",
                                         "--drive=F=~/f",
                                         "--config",
                                         "t.ini",
                                         "--config=/t.ini",
                                         "--headless",
                                         "--script",
                                         "s.txt",
                                         "--script=/s.txt",
                                         "--no-sound",
                                         "A",
                                         "--",
                                         "--config",
                                         "x"};
  const std::vector<std::string> expected = {"--drive",
                                             "C=" + here + "/c",
                                             "--drive=D=" + here + "/../d",
                                             "--drive",
                                             "E=/e",
                                             "--drive=F=~/f",
                                             "--config",
                                             here + "/t.ini",
                                             "--config=/t.ini",
                                             "--headless",
                                             "--script",
                                             here + "/s.txt",
                                             "--script=/s.txt",
                                             "--no-sound",
                                             "A",
                                             "--",
                                             "--config",
                                             "x"};
  EXPECT_EQ(WithAbsolutePaths(args), expected);
}

TEST(CommandLine, HelpListsTheOptions) {
  const Parsed p = Parse({"--help"});
  EXPECT_FALSE(p.line);
  EXPECT_EQ(p.status, 0);
  for (const char* option :
       {"--drive", "--config", "--headless", "--script", "--no-sound", "--version"})
    EXPECT_NE(p.out.find(option), std::string::npos) << option;
  // The positional words are named for what they are: the command tail, where A is FM sound.
  EXPECT_NE(p.out.find("[A...]"), std::string::npos) << p.out;
  EXPECT_NE(p.out.find("A plays the sounds on the FM synthesizer"), std::string::npos) << p.out;
}

TEST(CommandLine, VersionIsPrintedAndNothingRuns) {
  const Parsed p = Parse({"--version", "--headless"});
  EXPECT_FALSE(p.line);
  EXPECT_EQ(p.status, 0);
  EXPECT_EQ(p.out.rfind("tsfile ", 0), 0u) << p.out;
  EXPECT_EQ(p.err, "");
}

}  // namespace
}  // namespace app
