// Internal commands, redirection, drive changes, program lookup and batch files.

#include <sys/mount.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "shell_fixture.h"

namespace shell::testing {
namespace {

using Interp = ShellTest;

TEST_F(Interp, ChangesDirectoriesPerDriveAsDosDoes) {
  fs::create_directories(Host("C/WORK/SUB"));
  struct Step {
    const char* line;
    int status;
    const char* prompt;  // afterwards
  };
  const Step steps[] = {
      {"cd\\WORK\\SUB", 0, "C:\\WORK\\SUB>"},
      {"CD..", 0, "C:\\WORK>"},
      {"cd \\", 0, "C:\\>"},
      {"cd work", 0, "C:\\WORK>"},
      {"CD D:\\WORK", 0, "C:\\WORK>"},  // another drive's directory, the drive stays
      {"d:", 0, "D:\\WORK>"},
      {"C:", 0, "C:\\WORK>"},
      {"cd\\NOWHERE", 1, "C:\\WORK>"},
      {"Q:", 1, "C:\\WORK>"},
      {"A:", 1, "C:\\WORK>"},      // a floppy without a disk
      {"cd\\..\\..", 0, "C:\\>"},  // never above the root
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.line);
    EXPECT_EQ(Run(s.line), s.status);
    EXPECT_EQ(Location(), s.prompt);
  }
  EXPECT_EQ(Output("CD"), "C:\\\r\n");
  EXPECT_EQ(Output("CD D:"), "D:\\WORK\r\n");
  EXPECT_EQ(Output("cd\\NOWHERE"), "Invalid directory\r\n");
  EXPECT_EQ(Output("Q:"), "Invalid drive specification\r\n");
}

TEST_F(Interp, MakesAndRemovesDirectoriesWithDosMessages) {
  ASSERT_EQ(Run("cd\\WORK"), 0);
  EXPECT_EQ(Run("MD NEWDIR"), 0);
  EXPECT_TRUE(fs::is_directory(Host("C/WORK/NEWDIR")));
  EXPECT_EQ(Output("MD NEWDIR"), "Unable to create directory\r\n");
  WriteHost("C/WORK/NEWDIR/F.TXT", "f");
  EXPECT_EQ(Output("RD NEWDIR"), "Invalid path, not directory,\r\nor directory not empty\r\n");
  EXPECT_TRUE(Exists("C/WORK/NEWDIR/F.TXT"));
  fs::remove(Host("C/WORK/NEWDIR/F.TXT"));
  EXPECT_EQ(Run("RD NEWDIR"), 0);
  EXPECT_FALSE(Exists("C/WORK/NEWDIR"));
}

TEST_F(Interp, RedirectsOutputIntoDosFiles) {
  ASSERT_EQ(Run("cd\\WORK"), 0);
  EXPECT_EQ(Run("ECHO first line > OUT.TXT"), 0);
  EXPECT_EQ(Run("echo second>>out.txt"), 0);
  EXPECT_EQ(ReadHost("C/WORK/OUT.TXT"), "first line \r\nsecond\r\n");
  EXPECT_EQ(Run("ECHO again > C:\\WORK\\OUT.TXT"), 0);
  EXPECT_EQ(ReadHost("C/WORK/OUT.TXT"), "again \r\n");
  EXPECT_EQ(Run("ECHO x > D:\\OTHER.TXT"), 0);
  EXPECT_EQ(ReadHost("D/OTHER.TXT"), "x \r\n");
  EXPECT_EQ(Output("ECHO x > C:\\NOWHERE\\F.TXT"), "File creation error\r\n");
  EXPECT_EQ(Output("ECHO hidden > NUL"), "");
  EXPECT_FALSE(Exists("C/WORK/NUL"));
  // Input redirection feeds a question.
  WriteHost("C/WORK/YES.TXT", "y\r\n");
  WriteHost("C/WORK/SUB/A.TMP", "a");
  ASSERT_EQ(Run("cd SUB"), 0);
  EXPECT_EQ(Run("DEL *.* < C:\\WORK\\YES.TXT"), 0);
  EXPECT_FALSE(Exists("C/WORK/SUB/A.TMP"));
}

// DOS device names are devices wherever they stand (any extension, any folder): nothing
// ever makes a file of that name. Nothing is written through a link that names nothing, and
// a FIFO is never waited on.
TEST_F(Interp, RedirectionToDevicesFifosAndDanglingLinks) {
  const std::string printed = Host("printed.txt").string();
  config_.lpt1 = "file:" + printed;
  ASSERT_EQ(Run("cd\\WORK"), 0);
  const struct {
    const char* line;
    int status;
  } cases[] = {
      {"ECHO gone> NUL", 0},      {"ECHO gone> nul.txt", 0},
      {"ECHO one> PRN", 0},       {"ECHO two>>LPT1.LST", 0},
      {"ECHO three> prn:", 0},    {"ECHO no> AUX", 1},
      {"ECHO no> COM1", 1},       {"ECHO no> C:\\WORK\\COM2.TXT", 1},
      {"ECHO no> FIFO.TXT", 1},   {"ECHO no>> FIFO.TXT", 1},
      {"ECHO no> DANGLE.TXT", 1}, {"ECHO no>> DANGLE.TXT", 1},
      {"COPY A.TXT FIFO.TXT", 1}, {"COPY A.TXT DANGLE.TXT", 1},
      {"TYPE FIFO.TXT", 1},
  };
  WriteHost("C/WORK/A.TXT", "a");
  ASSERT_EQ(::mkfifo(Host("C/WORK/FIFO.TXT").c_str(), 0644), 0);
  ASSERT_EQ(::symlink(Host("made.txt").c_str(), Host("C/WORK/DANGLE.TXT").c_str()), 0);
  for (const auto& c : cases) EXPECT_EQ(Run(c.line), c.status) << c.line;
  EXPECT_EQ(ReadFile(printed), "one\r\ntwo\r\nthree\r\n");
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(Host("C/WORK")))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"A.TXT", "DANGLE.TXT", "FIFO.TXT"}));
  EXPECT_TRUE(fs::is_fifo(Host("C/WORK/FIFO.TXT")));
  EXPECT_FALSE(fs::exists(Host("made.txt")));
}

TEST_F(Interp, OutputToAPrinterThatIsNotThereSaysSo) {
  config_.lpt1 = "none";
  EXPECT_EQ(Output("ECHO lost> PRN"), "Printer not ready\r\n");
  EXPECT_FALSE(Exists("C/PRN"));
}

TEST_F(Interp, EchoPrintsTextAsWrittenAndSwitches) {
  struct Case {
    const char* line;
    const char* output;
  };
  const Case cases[] = {
      {"ECHO Type EXIT to return to Tessaron ", "Type EXIT to return to Tessaron \r\n"},
      {"echo.", "\r\n"},
      {"ECHO", "ECHO is on\r\n"},
      {"ECHO   two  blanks", "  two  blanks\r\n"},
      {"ECHO \"a > b\"", "\"a > b\"\r\n"},
      {"ECHO OFF", ""},
      {"ECHO", "ECHO is off\r\n"},
      {"@echo on", ""},
      {"echo", "ECHO is on\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(Output(c.line), c.output);
  }
}

TEST_F(Interp, CopiesFilesToDirectoriesAndNamesWithoutLosingData) {
  WriteHost("C/WORK/A.TXT", "alpha");
  WriteHost("C/WORK/B.TXT", "beta");
  WriteHost("C/WORK/C.DOC", "gamma");
  ASSERT_EQ(Run("cd\\WORK"), 0);

  std::string out = Output("COPY *.TXT D:\\WORK");
  EXPECT_EQ(In().lastStatus, 0);
  EXPECT_EQ(ReadHost("D/WORK/A.TXT"), "alpha");
  EXPECT_EQ(ReadHost("D/WORK/B.TXT"), "beta");
  EXPECT_FALSE(Exists("D/WORK/C.DOC"));
  EXPECT_NE(out.find("        2 file(s) copied\r\n"), std::string::npos) << out;

  EXPECT_EQ(Run("COPY C.DOC COPY.DOC"), 0);
  EXPECT_EQ(ReadHost("C/WORK/COPY.DOC"), "gamma");
  EXPECT_EQ(Run("COPY *.TXT *.BAK"), 0);
  EXPECT_EQ(ReadHost("C/WORK/A.BAK"), "alpha");
  // Without a target the file comes into the current directory, replacing one there.
  WriteHost("D/WORK/A.TXT", "changed");
  EXPECT_EQ(Run("COPY D:\\WORK\\A.TXT"), 0);
  EXPECT_EQ(ReadHost("C/WORK/A.TXT"), "changed");

  // Never onto itself, never several files into one.
  out = Output("COPY A.TXT A.TXT");
  EXPECT_NE(out.find("File cannot be copied onto itself"), std::string::npos);
  EXPECT_EQ(ReadHost("C/WORK/A.TXT"), "changed");
  out = Output("COPY *.TXT ALL.TXT");
  EXPECT_NE(In().lastStatus, 0);
  EXPECT_FALSE(Exists("C/WORK/ALL.TXT"));
  out = Output("COPY NONE.TXT D:\\");
  EXPECT_EQ(out, "File not found - NONE.TXT\r\n        0 file(s) copied\r\n");
}

// Many files are copied several at once: what is told, what stands under each name and what
// is refused come as if one were copied after the other. F05 is replaced, the read-only F10
// is refused, and so is F20, a FIFO the listing leaves out, which the copy finds at the name.
TEST_F(Interp, ManyFilesAreCopiedAsIfOneAfterTheOther) {
  std::string expected;
  for (int i = 0; i < 40; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%02d.TXT", i);
    WriteHost(std::string("C/WORK/") + name, "file " + std::to_string(i));
    expected += std::string(name) + "\r\n";
    if (i == 10 || i == 20) expected += std::string("Access denied - D:\\OUT\\") + name + "\r\n";
  }
  expected += "       38 file(s) copied\r\n";
  WriteHost("D/OUT/F05.TXT", "old");
  WriteHost("D/OUT/F10.TXT", "read-only");
  fs::permissions(Host("D/OUT/F10.TXT"), fs::perms::owner_read | fs::perms::group_read);
  ASSERT_EQ(::mkfifo(Host("D/OUT/F20.TXT").c_str(), 0644), 0);
  ASSERT_EQ(Run("cd\\WORK"), 0);

  EXPECT_EQ(Output("COPY *.* D:\\OUT"), expected);
  EXPECT_NE(In().lastStatus, 0);
  for (int i = 0; i < 40; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "D/OUT/F%02d.TXT", i);
    if (i == 20)
      EXPECT_TRUE(fs::is_fifo(Host(name)));
    else
      EXPECT_EQ(ReadHost(name), i == 10 ? "read-only" : "file " + std::to_string(i)) << name;
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(Host("D/OUT")), fs::directory_iterator()), 40);
}

// A full disk stops the copy at the same file as copying the files one by one would: the
// copies made ahead never take the room a file before them needs, and none of them is left.
TEST_F(Interp, ManyFilesOntoAFullDiskStopWhereOneByOneWould) {
  fs::create_directories(Host("E"));
  if (::mount("tmpfs", Host("E").c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "cannot mount a small tmpfs here (needs the right to mount)";
  struct Unmount {
    std::string dir;
    ~Unmount() { ::umount2(dir.c_str(), MNT_DETACH); }
  } unmount{Host("E").string()};
  config_.drives['E'] = Host("E").string();
  std::vector<std::string> names;
  for (int i = 0; i < 40; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%02d.TXT", i);
    names.push_back(name);
    WriteHost(std::string("C/WORK/") + name, std::string(4096, static_cast<char>('a' + i % 26)));
  }
  ASSERT_EQ(Run("cd\\WORK"), 0);
  size_t fit = 0;  // the files that fit when copied one by one
  while (fit < names.size() && Run("COPY " + names[fit] + " E:\\") == 0) ++fit;
  ASSERT_GT(fit, 0u);
  ASSERT_LT(fit, names.size());
  for (size_t i = 0; i < fit; ++i) fs::remove(Host("E/" + names[i]));
  Dos().InvalidateCache();  // removed behind the layer's back, perhaps in the same clock tick

  const std::string out = Output("COPY *.* E:\\");
  char count[48];
  std::snprintf(count, sizeof count, "%9zu file(s) copied\r\n", fit);
  EXPECT_NE(out.find(names[fit] + "\r\n"), std::string::npos) << out;
  EXPECT_EQ(out.find(names[fit + 1] + "\r\n"), std::string::npos) << out;
  EXPECT_TRUE(out.size() >= std::strlen(count) &&
              out.compare(out.size() - std::strlen(count), std::string::npos, count) == 0)
      << out;
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(Host("E"))) left.push_back(e.path().filename());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, std::vector<std::string>(names.begin(), names.begin() + fit));
}

TEST_F(Interp, DeletesAndRenamesWithWildcards) {
  WriteHost("C/WORK/A.TXT", "a");
  WriteHost("C/WORK/B.TXT", "b");
  WriteHost("C/WORK/KEEP.DOC", "k");
  ASSERT_EQ(Run("cd\\WORK"), 0);
  EXPECT_EQ(Run("REN *.TXT *.OLD"), 0);
  EXPECT_EQ(ReadHost("C/WORK/A.OLD"), "a");
  EXPECT_FALSE(Exists("C/WORK/A.TXT"));
  EXPECT_EQ(Run("REN A.OLD FIRST.TXT"), 0);
  EXPECT_EQ(ReadHost("C/WORK/FIRST.TXT"), "a");
  EXPECT_EQ(Output("REN FIRST.TXT B.OLD"), "Duplicate file name or file not found\r\n");
  EXPECT_EQ(ReadHost("C/WORK/B.OLD"), "b");
  // REN renames in place: a new name with a folder in it (either slash) is refused.
  for (const char* line : {"REN FIRST.TXT ../MOVED.TXT", "REN FIRST.TXT ..\\MOVED.TXT",
                           "REN *.TXT ../*.MOV", "REN FIRST.TXT C:MOVED.TXT"})
    EXPECT_NE(Run(line), 0) << line;
  EXPECT_EQ(ReadHost("C/WORK/FIRST.TXT"), "a");
  EXPECT_FALSE(Exists("C/MOVED.TXT"));

  EXPECT_EQ(Run("DEL *.OLD"), 0);
  EXPECT_FALSE(Exists("C/WORK/B.OLD"));
  EXPECT_EQ(Output("DEL *.OLD"), "File not found\r\n");
  // DEL *.* asks; anything but Y keeps the files.
  console_ = StringConsole("n\n");
  EXPECT_EQ(Output("DEL *.*"),
            "All files in directory will be deleted!\r\nAre you sure (Y/N)?\r\n");
  EXPECT_TRUE(Exists("C/WORK/KEEP.DOC"));
  console_ = StringConsole("");
  Run("DEL *.*");
  EXPECT_TRUE(Exists("C/WORK/KEEP.DOC")) << "no answer is no";
}

TEST_F(Interp, UnknownProgramsAreBadCommands) {
  for (const char* line :
       {"FROBNIZ", "NOSUCH.EXE", "C:\\TESSARON\\NOSUCH", "NOSUCH.BAT x", "D:\\NOWHERE\\X"}) {
    SCOPED_TRACE(line);
    EXPECT_EQ(Output(line), "Bad command or file name\r\n");
    EXPECT_EQ(In().lastStatus, kStatusNotFound);
  }
  // SHEZ, the archiver's first-run name, needs no mapping: without a shez program it lists
  // the archives of the current directory.
  EXPECT_EQ(Output("SHEZ"), "No archives in C:\\\r\n");
  EXPECT_EQ(Output("TYPE X | MORE"), "Pipes are not supported\r\n");
}

TEST_F(Interp, DosProgramFilesNeedAnEmulator) {
  env_[0] = "PATH=" + Host("nobin").string();  // no dosbox to fall back on
  WriteHost("C/WORK/GAME.EXE", "MZ");
  ASSERT_EQ(Run("cd\\WORK"), 0);
  std::string out = Output("GAME.EXE");
  EXPECT_EQ(In().lastStatus, 1);
  EXPECT_NE(out.find("no emulator"), std::string::npos) << out;
  EXPECT_NE(Output("GAME").find("no emulator"), std::string::npos);
}

TEST_F(Interp, DosProgramFilesRunInDosboxWhenItIsInstalled) {
  WriteHost("bin/dosbox", "#!/bin/sh\necho \"$@\" > '" + Host("args").string() + "'\n");
  fs::permissions(Host("bin/dosbox"), fs::perms::owner_all);
  env_[0] = "PATH=" + Host("bin").string() + ":/usr/bin:/bin";
  WriteHost("C/WORK/GAME.COM", "MZ");
  ASSERT_EQ(Run("cd\\WORK"), 0);
  EXPECT_EQ(Run("GAME"), 0);
  EXPECT_EQ(ReadHost("args"), Host("C/WORK/GAME.COM").string() + " -exit\n");
  // A configured emulator comes first.
  in_.reset();
  config_.programs.emplace_back(".COM", "echo emulated");
  ASSERT_EQ(Run("cd\\WORK"), 0);
  EXPECT_EQ(Output("GAME"), "emulated " + Host("C/WORK/GAME.COM").string() + "\n");
}

TEST_F(Interp, HostProgramsKeepTheirExitStatusAndRunInTheDosDirectory) {
  ASSERT_EQ(Run("cd\\WORK"), 0);
  EXPECT_EQ(Run("false"), 1);
  EXPECT_EQ(In().lastStatus, 1);
  EXPECT_EQ(Run("true"), 0);
  EXPECT_EQ(Output("pwd"), Host("C/WORK").string() + "\n");
  // Output of a host program can be redirected like any other.
  EXPECT_EQ(Run("PWD > WHERE.TXT"), 0);
  EXPECT_EQ(ReadHost("C/WORK/WHERE.TXT"), Host("C/WORK").string() + "\n");
}

TEST_F(Interp, AQuietRunKeepsABoundedPartOfAFloodOfOutput) {
  // 64 MiB from a host program whose output nobody reads: it runs to its end, and only the
  // first part is kept.
  EXPECT_EQ(RunCommand(In(), "head", {"-c", "67108864", "/dev/zero"}), 0);
  EXPECT_EQ(console_.output.size(), StringConsole::kMaxOutput);
  EXPECT_EQ(console_.output.find_first_not_of('\0'), std::string::npos);
}

TEST_F(Interp, MappedProgramsGetHostPathsForDosPaths) {
  config_.programs = {{"SHOW", "printf [%s]\\n"}, {"TWICE", "printf %s+%s\\n %* %*"}};
  WriteHost("C/WORK/A.TXT", "a");
  WriteHost("C/WORK/Long Name.text", "long");
  ASSERT_EQ(Run("cd\\WORK"), 0);
  std::vector<dos::DirEntry> entries;
  ASSERT_EQ(Dos().ListDirectory("C:\\WORK", entries), 0);
  std::string alias;
  for (const auto& e : entries)
    if (e.hostName == "Long Name.text") alias = e.dosName;
  ASSERT_FALSE(alias.empty());

  std::string work = Host("C/WORK").string();
  struct Case {
    std::string line, output;
  };
  const Case cases[] = {
      {"SHOW a.txt", "[" + work + "/A.TXT]\n"},
      {"SHOW " + alias, "[" + work + "/Long Name.text]\n"},
      {"SHOW C:\\WORK\\NEW.TXT", "[" + work + "/NEW.TXT]\n"},  // a file to create
      {"SHOW NEW.TXT -x /Y", "[NEW.TXT]\n[-x]\n[/Y]\n"},       // not DOS files
      {"SHOW D:\\", "[" + Host("D").string() + "]\n"},
      {"TWICE A.TXT", work + "/A.TXT+" + work + "/A.TXT\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(Output(c.line), c.output);
  }
}

TEST_F(Interp, NoFileNameCanReachAShell) {
  config_.programs = {{"SHOW", "printf [%s]\\n"}};
  const std::vector<std::string> names = {"a;touch PWNED1", "$(touch PWNED2)", "`touch PWNED3`",
                                          "x|touch PWNED4", "y&&touch PWNED5", "-n",
                                          "z>PWNED6"};
  for (const std::string& n : names) WriteHost("C/WORK/" + n, "data");
  ASSERT_EQ(Run("cd\\WORK"), 0);
  std::vector<dos::DirEntry> entries;
  ASSERT_EQ(Dos().ListDirectory("C:\\WORK", entries), 0);
  int checked = 0;
  for (const auto& e : entries) {
    if (e.dosName == "." || e.dosName == "..") continue;
    SCOPED_TRACE(e.hostName);
    // The file manager's View line: program, blank, the entry's DOS name.
    EXPECT_EQ(Output("SHOW " + e.dosName),
              "[" + Host("C/WORK").string() + "/" + e.hostName + "]\n");
    ++checked;
  }
  EXPECT_EQ(checked, static_cast<int>(names.size()));
  for (const auto& p : fs::recursive_directory_iterator(base_))
    EXPECT_NE(p.path().filename().string().rfind("PWNED", 0), 0u) << p.path();
}

TEST_F(Interp, CommandComStartsTheUsersShellInTheCurrentDirectory) {
  ASSERT_EQ(Run("D:"), 0);
  ASSERT_EQ(Run("cd\\WORK"), 0);
  EXPECT_EQ(Output("Command.Com"), Host("D/WORK").string() + "\n");
  EXPECT_EQ(Output("COMMAND /C ECHO inner"), "inner\r\n");
}

}  // namespace
}  // namespace shell::testing

namespace shell::testing {
namespace {

TEST_F(Interp, ThePromptRunsLinesUntilExit) {
  console_ = StringConsole("D:\ncd\\WORK\r\nEXIT\nECHO never\n");
  EXPECT_EQ(RunPrompt(In()), 0);
  EXPECT_EQ(console_.output, "C:\\>D:\\>D:\\WORK>");
  EXPECT_FALSE(In().exitRequested) << "the next prompt may run again";
}

TEST_F(Interp, LabelAsksWhenNoLabelIsGiven) {
  console_ = StringConsole("work disk\n\ny\n");
  EXPECT_EQ(Run("LABEL"), 0);
  std::string label;
  int length = 0;
  ASSERT_EQ(Dos().GetVolumeLabel("C", label, length), 0);
  EXPECT_EQ(label.substr(0, length), "WORK DISK");
  EXPECT_EQ(Run("LABEL C:"), 0);  // an empty answer, then Y: the label goes
  EXPECT_NE(console_.output.find("Delete current volume label (Y/N)?"), std::string::npos);
  EXPECT_NE(Dos().GetVolumeLabel("C", label, length), 0);
}

}  // namespace
}  // namespace shell::testing
