// The tslzw command line: what it prints, its exit status and the files it leaves.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "compress/lzw_codec.h"
#include "compress/lzw_test_util.h"

namespace {

using lzwtest::Bytes;

// Runs the built tslzw binary through the shell and checks its exit status, output and files. Run
// sends both output streams to files in the test's folder, reads them back and deletes them, so
// later checks see just what the tool left. Without the binary, SetUp skips the test.
class TslzwCli : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(tool_)) GTEST_SKIP() << "tslzw is not built: " << tool_;
  }
  // Runs tslzw with `args`; returns the exit status, fills `out` and `err`.
  int Run(const std::string& args, std::string* out = nullptr, std::string* err = nullptr) {
    // The arguments go to the shell as they are, so each path in them needs the quotes that Q
    // adds.
    const std::string cmd =
        "'" + tool_ + "' " + args + " >'" + dir.Path("stdout") + "' 2>'" + dir.Path("stderr") + "'";
    const int status = std::system(cmd.c_str());
    const Bytes o = dir.Read("stdout"), e = dir.Read("stderr");
    if (out) *out = std::string(o.begin(), o.end());
    if (err) *err = std::string(e.begin(), e.end());
    std::filesystem::remove(dir.Path("stdout"));
    std::filesystem::remove(dir.Path("stderr"));
    // system returns a wait status, not the exit code: on Linux exit code 1 arrives as 256, and
    // WEXITSTATUS turns it back into 1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Q(const std::string& rel) { return "'" + dir.Path(rel) + "'"; }

  lzwtest::TempDir dir;
  std::string tool_ = std::string(TS_BINARY_DIR) + "/tslzw";
};

TEST_F(TslzwCli, CompressesPrintsTheFigureAndExpands) {
  const Bytes text = lzwtest::TextBytes(10000, 41);
  dir.Write("a.txt", text);
  std::string out;
  ASSERT_EQ(Run(Q("a.txt") + " " + Q("a.lzw"), &out), 0);
  const Bytes code = dir.Read("a.lzw");
  EXPECT_EQ(code, compress::LzwCompressBytes(text));
  EXPECT_EQ(out, "Compressed by " + std::to_string(compress::LzwFigure(text.size(), code.size())) +
                     "%\n");
  ASSERT_EQ(Run("-d " + Q("a.lzw") + " " + Q("b.txt"), &out), 0);
  // Run overwrites out even when nothing was printed, so the text of the first call cannot linger
  // here.
  EXPECT_EQ(out, "");
  EXPECT_EQ(dir.Read("b.txt"), text);
}

TEST_F(TslzwCli, FailuresExitWithOneAndAMessage) {
  dir.Write("a.txt", lzwtest::TextBytes(1000, 42));
  std::string err;
  EXPECT_EQ(Run(Q("none") + " " + Q("x.lzw"), nullptr, &err), 1);
  EXPECT_EQ(err, "tslzw: " + dir.Path("none") + ": No such file or directory\n");
  // a.txt is no LZW stream either, yet the message must report the clash of source and target, so
  // that check has to win.
  EXPECT_EQ(Run("-d " + Q("a.txt") + " " + Q("a.txt"), nullptr, &err), 1);
  EXPECT_EQ(err, "tslzw: " + dir.Path("a.txt") + ": is the source file itself\n");
  EXPECT_EQ(Run(Q("a.txt"), nullptr, &err), 1);  // DST missing
  EXPECT_NE(err, "");
  EXPECT_EQ(Run("--help"), 0);
  EXPECT_FALSE(dir.Exists("x.lzw"));
}

}  // namespace
