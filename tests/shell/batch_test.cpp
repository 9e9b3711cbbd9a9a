// Batch files: the T6.BAT of each kind of full-memory hand-over, and the batch rules.

#include "shell_fixture.h"

namespace shell::testing {
namespace {

class Batch : public ShellTest {
 protected:
  // Writes T6.BAT in the home directory as the file manager does (CR LF) and runs it from
  // there, as the launcher does.
  int RunT6(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\r\n";
    WriteHost("C/TESSARON/T6.BAT", text);
    EXPECT_EQ(Run("C:"), 0);
    EXPECT_EQ(Run("cd\\TESSARON"), 0);
    console_.output.clear();
    return RunBatch(In(), "C:\\TESSARON\\T6.BAT");
  }
};

TEST_F(Batch, DropToDosRunsTheShellInTheUsersDirectoryAndReturnsHome) {
  RunT6({"ECHO Type EXIT to return to Tessaron ", "@ECHO OFF", "D:", "CD\\WORK", "Command.Com",
         "C:", "CD\\TESSARON"});
  // SHELL is pwd in these tests: it shows where the shell started.
  EXPECT_EQ(console_.output,
            "C:\\TESSARON>ECHO Type EXIT to return to Tessaron \r\n"
            "Type EXIT to return to Tessaron \r\n" +
                Host("D/WORK").string() + "\n");
  EXPECT_EQ(Location(), "C:\\TESSARON>");
  EXPECT_EQ(Output("CD D:"), "D:\\WORK\r\n");  // D: keeps its own directory
}

TEST_F(Batch, EditorKindNamesTheFileByItsFullPath) {
  env_.push_back("VISUAL=printf edit[%s]\\n");
  WriteHost("C/NOTES.TXT", "notes");
  RunT6({"@ECHO OFF", "EDIT C:\\NOTES.TXT", "C:", "CD\\TESSARON"});
  EXPECT_EQ(console_.output, "edit[" + Host("C/NOTES.TXT").string() + "]\n");
  EXPECT_EQ(Location(), "C:\\TESSARON>");
}

TEST_F(Batch, ArchiverKindRunsInTheListedDirectory) {
  RunT6({"@ECHO OFF", "D:", "CD\\WORK", "SHEZ", "C:", "CD\\TESSARON"});
  // Unmapped, the built-in archiver looks in the listed directory; the batch goes on.
  EXPECT_EQ(console_.output, "No archives in D:\\WORK\r\n");
  EXPECT_EQ(Location(), "C:\\TESSARON>");

  config_.programs = {{"SHEZ", "pwd"}};
  in_.reset();
  RunT6({"@ECHO OFF", "D:", "CD\\WORK", "SHEZ", "C:", "CD\\TESSARON"});
  EXPECT_EQ(console_.output, Host("D/WORK").string() + "\n");
}

TEST_F(Batch, OpenByTypeKindRunsTheProgramFile) {
  config_.programs = {{".EXE", "printf run[%s]\\n"}};
  WriteHost("D/GAMES/GAME.EXE", "MZ");
  EXPECT_EQ(RunT6({"@ECHO OFF", "D:", "CD\\GAMES", "D:\\GAMES\\GAME.EXE", "C:", "CD\\TESSARON"}),
            0);
  EXPECT_EQ(console_.output, "run[" + Host("D/GAMES/GAME.EXE").string() + "]\n");
  EXPECT_EQ(Location(), "C:\\TESSARON>");
}

TEST_F(Batch, ABatchFileStartedWithoutCallEndsTheOneThatStartedIt) {
  WriteHost("D/GAMES/RUN.BAT", "@ECHO in run\r\n");
  RunT6({"@ECHO OFF", "D:", "CD\\GAMES", "D:\\GAMES\\RUN.BAT", "ECHO after", "C:"});
  EXPECT_EQ(console_.output, "in run\r\n");
  EXPECT_EQ(Location(), "D:\\GAMES>");

  RunT6({"@ECHO OFF", "CALL D:\\GAMES\\RUN.BAT", "ECHO after"});
  EXPECT_EQ(console_.output, "in run\r\nafter\r\n");
}

// A chain of batch files started without CALL never nests: the last of forty still has all
// the CALL depth to itself. CALL nests to a fixed depth and then refuses, instead of running
// out of stack.
TEST_F(Batch, ChainsReplaceTheRunningBatchAndCallNestsToAFixedDepth) {
  constexpr int kChain = 40;
  static_assert(kChain > kMaxBatchDepth);
  for (int i = 1; i < kChain; ++i)
    WriteHost("C/WORK/B" + std::to_string(i) + ".BAT",
              "@ECHO OFF\r\nB" + std::to_string(i + 1) + ".BAT\r\nECHO not here\r\n");
  WriteHost("C/WORK/B" + std::to_string(kChain) + ".BAT", "@ECHO OFF\r\nCALL LAST.BAT\r\n");
  WriteHost("C/WORK/LAST.BAT", "@ECHO OFF\r\nECHO last\r\n");
  ASSERT_EQ(Run("cd\\WORK"), 0);
  EXPECT_EQ(Output("B1.BAT"), "last\r\n");

  WriteHost("C/WORK/REC.BAT", "@ECHO OFF\r\nECHO x>>C:\\LOG.TXT\r\nCALL REC.BAT\r\n");
  std::string out = Output("REC.BAT");
  EXPECT_NE(out.find("Batch files nested too deeply"), std::string::npos) << out;
  EXPECT_EQ(ReadHost("C/LOG.TXT"), [] {
    std::string lines;
    for (int i = 0; i < kMaxBatchDepth; ++i) lines += "x\r\n";
    return lines;
  }());
}

TEST_F(Batch, EchoLabelsCommentsExitAndEndOfFile) {
  WriteHost("C/WORK/STEPS.BAT",
            ":START\r\n"
            "REM nothing\r\n"
            "ECHO one\r\n"
            "@ECHO two\r\n"
            "\r\n"
            "ECHO OFF\r\n"
            "ECHO three\n"  // a bare line feed ends a line too
            "EXIT\r\n"
            "ECHO never\r\n");
  ASSERT_EQ(Run("cd\\WORK"), 0);
  console_.output.clear();
  // Found in the current directory, with or without its extension.
  Run("STEPS");
  EXPECT_EQ(console_.output,
            "C:\\WORK>REM nothing\r\n"
            "C:\\WORK>ECHO one\r\none\r\n"
            "two\r\n"
            "C:\\WORK>ECHO OFF\r\n"
            "three\r\n");
  EXPECT_TRUE(In().exitRequested);

  In().exitRequested = false;
  WriteHost("C/WORK/CTRLZ.BAT", "@ECHO kept\r\n\x1a@ECHO dropped\r\n");
  EXPECT_EQ(Output("ctrlz.bat"), "kept\r\n");
  EXPECT_TRUE(In().echo) << "echo is on again after a batch file";
  EXPECT_EQ(Output("C:\\WORK\\NONE.BAT"), "Bad command or file name\r\n");
  console_.output.clear();
  RunBatch(In(), "C:\\WORK\\NONE.BAT");
  EXPECT_EQ(console_.output, "Batch file missing\r\n");
}

TEST_F(Batch, BatchFilesNamedLikeInternalCommandsRunAsThemselves) {
  WriteHost("C/WORK/DEL.BAT", "@ECHO the batch file ran\r\n");
  WriteHost("C/WORK/X.BAT", "keep");
  ASSERT_EQ(Run("cd\\WORK"), 0);
  // The file manager opens a batch file by its bare name.
  EXPECT_EQ(Output("DEL.BAT"), "the batch file ran\r\n");
  EXPECT_TRUE(Exists("C/WORK/X.BAT"));
  EXPECT_TRUE(Exists("C/WORK/DEL.BAT"));
}

TEST_F(Batch, BatchFilesAreFoundOnTheSearchPath) {
  config_.shellPath = "C:\\TESSARON;D:\\";
  WriteHost("D/TOOL.BAT", "@ECHO from D\r\n");
  WriteHost("C/TESSARON/TOOL.BAT", "@ECHO from home\r\n");
  ASSERT_EQ(Run("cd\\WORK"), 0);
  EXPECT_EQ(Output("TOOL"), "from home\r\n");
  WriteHost("C/WORK/TOOL.BAT", "@ECHO from here\r\n");
  EXPECT_EQ(Output("tool"), "from here\r\n");
  fs::remove(Host("C/WORK/TOOL.BAT"));
  fs::remove(Host("C/TESSARON/TOOL.BAT"));
  EXPECT_EQ(Output("TOOL"), "from D\r\n");
}

}  // namespace
}  // namespace shell::testing
