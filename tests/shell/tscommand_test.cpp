// The tscommand program: options, a line, a batch file and the prompt.

#include "shell_fixture.h"

namespace shell::testing {
namespace {

// Runs the built tscommand program on the fixture's C and D folders and checks its exit status and
// what it prints. SetUp finds the program or skips the test; each test then goes through Call,
// which puts the program and the drive options before the test's own arguments.
class Tscommand : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    program_ = fs::path(TS_BINARY_DIR) / "tscommand";
    if (!fs::exists(program_)) GTEST_SKIP() << "tscommand is not built";
  }
  int Call(std::vector<std::string> args, std::string* out) {
    // They go in front because what follows /C is the line to run. The two drives use both
    // spellings of the option.
    args.insert(args.begin(), {program_.string(), "--drive", "C=" + Host("C").string(),
                               "--drive=D=" + Host("D").string()});
    return Tool(args, out);
  }
  fs::path program_;
};

TEST_F(Tscommand, RunsOneLineWithItsOwnOptionsUntouched) {
  WriteHost("C/WORK/A.TXT", "a");
  std::string out;
  EXPECT_EQ(Call({"--cwd", "C:\\WORK", "/C", "PKZIP", "-a", "ARCH", "*.*"}, &out), 0) << out;
  EXPECT_TRUE(Exists("C/WORK/ARCH.ZIP"));
  EXPECT_EQ(Call({"/C", "FROBNIZ"}, &out), kStatusNotFound);
  EXPECT_EQ(out, "Bad command or file name\r\n");
  EXPECT_EQ(Call({"--cwd", "C:\\NOWHERE", "/C", "CD"}, &out), 2);
}

TEST_F(Tscommand, RunsABatchFileRelativeToTheCurrentDirectory) {
  WriteHost("C/TESSARON/T6.BAT", "@ECHO OFF\r\nD:\r\nCD\r\nC:\r\nCD\\TESSARON\r\nCD\r\n");
  std::string out;
  EXPECT_EQ(Call({"--cwd", "C:\\TESSARON", "T6.BAT"}, &out), 0);
  EXPECT_EQ(out, "D:\\\r\nC:\\TESSARON\r\n");
  EXPECT_EQ(Call({"C:\\TESSARON\\T6.BAT"}, &out), 0);
  EXPECT_EQ(out, "D:\\\r\nC:\\TESSARON\r\n");
}

}  // namespace
}  // namespace shell::testing
