#include "app/startup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "app_fixture.h"
#include "ui/graphics.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using test::AppFixture;
using Names = std::vector<std::string>;

std::string StateBytes(const std::string& fullMemory, const std::string& resumeDir) {
  return Field("0", 1) + Field(fullMemory, 1) + Field(resumeDir, 80);
}

// ---- The home search ----

TEST(HomeSearch, FirstOfCDEThatHoldsTheProgramFile) {
  const struct {
    std::string homes;
    char found;
  } cases[] = {{"DE", 'D'}, {"E", 'E'}, {"CDE", 'C'}, {"", 0}};
  for (const auto& c : cases) {
    AppFixture f;
    fs::remove_all(f.Host('C', "TESSARON"));
    for (char d : c.homes) f.MakeHome(d);
    // A directory of that name is not the program file.
    if (c.homes.find('C') == std::string::npos)
      fs::create_directories(f.Host('C', "TESSARON/TSFILE.EXE"));
    const std::optional<char> home = FindHomeDrive(f.dos());
    EXPECT_EQ(home.value_or(0), c.found) << c.homes;
  }
}

TEST(HomeSearch, NoHomeEndsWithAFailureBeforeAnyScreenChange) {
  AppFixture f;
  fs::remove_all(f.Host('C', "TESSARON"));
  f.Key("\x1b");
  EXPECT_EQ(f.RunApp(), 1);
  EXPECT_EQ(f.machine().display.Mode(), platform::kModeText);
  EXPECT_TRUE(f.machine().journal.messages.empty());
  EXPECT_FALSE(f.headless->ScriptDone());  // no input was read
  for (const auto& e : fs::recursive_directory_iterator(f.tree.root()))
    EXPECT_TRUE(e.is_directory()) << e.path() << " was written";
}

// ---- Where the listing starts ----

TEST(StartLocation, HostWorkingDirectoryOnAMappedDriveElseHome) {
  const struct {
    std::string cwd;  // relative to the temporary tree; "-" for none
    std::string listed;
  } cases[] = {
      {"D/WORK", "D:\\WORK"},
      {"C", "C:\\"},
      {"", "C:\\TESSARON"},  // the tree's root lies on no drive
      {"-", "C:\\TESSARON"},
  };
  for (const auto& c : cases) {
    AppFixture f;
    f.tree.Dir("D/WORK");
    f.options.hostCwd = c.cwd == "-" ? "" : f.tree.Path(c.cwd);
    f.StartUp();
    EXPECT_EQ(f.app().list.table.location.fullPath, c.listed) << c.cwd;
  }
}

// ---- The state record and the resume directory ----

// "D:\" and six folders of 12 characters: 80 characters.
const std::string kLongDir =
    "D:\\ABCDEFGH.IJK\\ABCDEFGH.IJK\\ABCDEFGH.IJK\\ABCDEFGH.IJK\\ABCDEFGH.IJK\\ABCDEFGH.IJK";

TEST(StateRecord, ResumeDirectoryRules) {
  const struct {
    std::string fullMemory, resumeDir;
    std::string listed, resumeAfter;
  } cases[] = {
      {"1", "D:\\WORK", "D:\\WORK", ""},
      {"1", "C:\\TESSARON", "C:\\TESSARON", ""},
      {"0", "D:\\WORK", "C:\\TESSARON", "D:\\WORK"},
      {" ", "D:\\WORK", "C:\\TESSARON", "D:\\WORK"},
      // A directory that has gone since: the start location, and the record is consumed.
      {"1", "D:\\GONE", "C:\\TESSARON", ""},
      {"1", "", "C:\\TESSARON", ""},
      // Exactly as long as the record holds: longer than a path the DOS services take whole.
      {"1", kLongDir, kLongDir, ""},
      // A link that leads out of the drive is not there.
      {"1", "D:\\OUTLINK", "C:\\TESSARON", ""},
  };
  ASSERT_EQ(kLongDir.size(), StateRecord::kResumeLength);
  ASSERT_EQ(kLongDir.size(), StateRecord::kResumeLength);
  for (const auto& c : cases) {
    AppFixture f;
    f.tree.Dir("D/WORK");
    f.tree.Dir("D/ABCDEFGH.IJK/ABCDEFGH.IJK/ABCDEFGH.IJK/ABCDEFGH.IJK/ABCDEFGH.IJK/ABCDEFGH.IJK");
    ASSERT_EQ(::symlink(f.tree.Dir("outside").c_str(), f.Host('D', "OUTLINK").c_str()), 0);
    f.Write(f.HomeFile("TSMP.FHW"), StateBytes(c.fullMemory, c.resumeDir));
    f.StartUp();
    const std::string where = c.fullMemory + " " + c.resumeDir;
    EXPECT_EQ(f.app().list.table.location.fullPath, c.listed) << where;
    EXPECT_EQ(f.Read(f.HomeFile("TSMP.FHW")), StateBytes(c.fullMemory, c.resumeAfter)) << where;
    EXPECT_EQ(f.app().settings.fullMemory, c.fullMemory == "1" ? 1 : 0) << where;
  }
}

TEST(StateRecord, ALongCurrentDirectoryIsSavedAsItsNearestParentThatFits) {
  EXPECT_EQ(ResumeDirFor("D:\\WORK"), "D:\\WORK");
  EXPECT_EQ(ResumeDirFor(kLongDir), kLongDir);
  EXPECT_EQ(ResumeDirFor(kLongDir + "\\MORE"), kLongDir);
  EXPECT_EQ(ResumeDirFor(kLongDir + "X"), kLongDir.substr(0, 67));
  EXPECT_EQ(ResumeDirFor("D:\\" + std::string(90, 'A')), "D:\\");
}

// A FIFO or a link to nothing standing as the state record is refused at once (never waited
// on, never written through); the run goes on and its end still goes home and removes T6.BAT.
TEST(StateRecord, AFifoOrADanglingLinkAsTheRecordIsNeitherUsedNorKeepsTheBatchFile) {
  for (bool fifo : {true, false}) {
    AppFixture f;
    const std::string outside = f.tree.Path("outside.fhw");
    if (fifo)
      ASSERT_EQ(::mkfifo(f.HomeFile("TSMP.FHW").c_str(), 0644), 0);
    else
      ASSERT_EQ(::symlink(outside.c_str(), f.HomeFile("TSMP.FHW").c_str()), 0);
    f.Write(f.HomeFile("T6.BAT"), "@ECHO OFF\r\n");
    EXPECT_EQ(f.RunApp(), 0) << fifo;
    EXPECT_EQ(f.app().settings.errorCount, 1) << fifo;
    EXPECT_FALSE(fs::exists(f.HomeFile("T6.BAT"))) << fifo;
    EXPECT_FALSE(fs::exists(outside)) << fifo;
    EXPECT_EQ(f.Location(), "C:\\TESSARON") << fifo;
  }
}

TEST(StateRecord, CreatedEmptyAndKeptOpenForTheRun) {
  AppFixture f;
  f.StartUp();
  EXPECT_TRUE(fs::exists(f.HomeFile("TSMP.FHW")));
  EXPECT_EQ(fs::file_size(f.HomeFile("TSMP.FHW")), 0u);
  EXPECT_TRUE(f.app().stateFile.IsOpen());
  EXPECT_EQ(f.app().settings.fullMemory, 0);
}

TEST(StateRecord, NormalExitBlanksResumeKeepsFullMemoryAndRemovesTheBatchFile) {
  AppFixture f;
  f.tree.Dir("D/WORK");
  f.Write(f.HomeFile("TSMP.FHW"), StateBytes("1", "D:\\WORK"));
  f.Write(f.HomeFile("T6.BAT"), "@ECHO OFF\r\n");
  f.Key("\x1b");
  EXPECT_EQ(f.RunApp(), 0);
  EXPECT_EQ(f.app().list.table.location.fullPath, "D:\\WORK");
  EXPECT_EQ(f.Read(f.HomeFile("TSMP.FHW")), StateBytes("1", ""));
  EXPECT_FALSE(fs::exists(f.HomeFile("T6.BAT")));
  EXPECT_EQ(f.Location(), "C:\\TESSARON");
  EXPECT_FALSE(f.app().stateFile.IsOpen());
}

// ---- Tool settings ----

TEST(ToolSettings, FirstRunWritesTheDefaultsOfExactly25Bytes) {
  AppFixture f;
  f.Write(f.HomeFile("Viewedit.fhw"), "");
  f.StartUp();
  EXPECT_EQ(f.Read(f.HomeFile("Viewedit.fhw")), "LIST    EDIT    SHEZ    0");
  const Tools& t = f.app().settings.tools;
  EXPECT_EQ(t.viewer, "LIST");
  EXPECT_EQ(t.editor, "EDIT");
  EXPECT_EQ(t.archiver, "SHEZ");
  EXPECT_EQ(t.pkzip, 0);
}

TEST(ToolSettings, ExistingRecordIsReadAndLeftAlone) {
  const struct {
    std::string file;
    Tools tools;
  } cases[] = {
      {"MYVIEW  VI      ARCX    1", {"MYVIEW", "VI", "ARCX", 1}},
      // An incomplete record counts as none: the defaults are written over it.
      {"SHORT", {"LIST", "EDIT", "SHEZ", 0}},
      // A second record is never read.
      {"AAAAAAAABBBBBBBBCCCCCCCCXLISTLIST", {"AAAAAAAA", "BBBBBBBB", "CCCCCCCC", 0}},
  };
  for (const auto& c : cases) {
    AppFixture f;
    f.Write(f.HomeFile("Viewedit.fhw"), c.file);
    f.StartUp();
    const Tools& t = f.app().settings.tools;
    EXPECT_EQ(t.viewer, c.tools.viewer) << c.file;
    EXPECT_EQ(t.editor, c.tools.editor) << c.file;
    EXPECT_EQ(t.archiver, c.tools.archiver) << c.file;
    EXPECT_EQ(t.pkzip, c.tools.pkzip) << c.file;
  }
}

// ---- The month reminder ----

TEST(MonthCheck, RemindsOnceWhenTheMonthChanged) {
  AppFixture f;
  f.Write(f.HomeFile("Delcheck.fhw"), "12");
  f.month = 1;
  f.options.commandTail = "A";  // the reminder chimes on the speaker all the same
  f.BuildUnseen();
  const platform::Journal& j = f.machine().journal;
  EXPECT_EQ(j.messages, Names{"Time to ERASE the Hidden Directory Files!"});
  EXPECT_EQ(j.sounds, std::vector<int>{3});
  EXPECT_FALSE(j.tones.empty());
  EXPECT_TRUE(j.fmWrites.empty());
  EXPECT_GE(f.machine().NowMs(), 3000u);
  EXPECT_EQ(f.Read(f.HomeFile("Delcheck.fhw")), "01");
  // The reminder's window is gone again: only the start-up notice is on view.
  EXPECT_EQ(f.machine().display.Page(0)[75 * 640 + 300], 0);

  AppFixture again;
  again.Write(again.HomeFile("Delcheck.fhw"), "01");
  again.month = 1;
  again.StartUp();
  EXPECT_TRUE(again.machine().journal.messages.empty());
  EXPECT_EQ(again.Read(again.HomeFile("Delcheck.fhw")), "01");
}

TEST(MonthCheck, MissingRecordTakesTheCurrentMonthSilently) {
  for (const std::string content : {"-", "", "1"}) {
    AppFixture f;
    if (content != "-") f.Write(f.HomeFile("Delcheck.fhw"), content);
    f.month = 11;
    f.StartUp();
    EXPECT_TRUE(f.machine().journal.messages.empty()) << content;
    EXPECT_EQ(f.Read(f.HomeFile("Delcheck.fhw")), "11") << content;
  }
}

// ---- The screen and the values of the run ----

TEST(Startup, BuildsTheScreenBehindTheNoticeThenRevealsIt) {
  AppFixture f;
  f.tree.File("C/TESSARON/NOTES.TXT", "abc");
  f.BuildUnseen();
  App& app = f.app();
  const platform::Display& d = f.machine().display;
  auto px = [&d](int page, int x, int y) { return d.Page(page)[y * 640 + x]; };
  EXPECT_EQ(d.Mode(), platform::kMode10);
  EXPECT_EQ(d.VisiblePage(), 0);
  EXPECT_EQ(ui::DrawPageIndex(app.ui), 1);
  // Page 0 shows only the notice; page 1 holds the main screen.
  EXPECT_EQ(px(0, 220, 180), 7);  // inside the notice's window
  EXPECT_EQ(px(0, 4, 45), 0);
  EXPECT_EQ(px(1, 4, 45), 7);  // the top bar
  EXPECT_EQ(px(1, 220, 180), 7);
  EXPECT_EQ(px(1, 620, 330), 0);  // the path field

  EXPECT_EQ(app.list.table.fileSpec, "*.*");
  EXPECT_EQ(app.list.table.reRead, 0);
  EXPECT_EQ(app.list.pos.cursor, 1);
  EXPECT_EQ(app.list.pos.thumbY, 206);
  EXPECT_TRUE(app.settings.safetySwitch);
  EXPECT_EQ(app.settings.pressDelay, 1950);
  EXPECT_EQ(app.ui.pressDelayMs, 40);
  EXPECT_EQ(app.ui.pulseDelayMs, 30);
  EXPECT_TRUE(f.machine().journal.messages.empty());  // the first read shows no status
  std::vector<std::string> entries;
  for (int i = 1; i <= app.list.table.n; ++i) entries.push_back(app.list.table.names[i].Stored());
  EXPECT_EQ(entries, (Names{"..", "...", "DELCHECK.FHW", "NOTES.TXT", "TSFILE.EXE", "TSMP.FHW",
                            "VIEWEDIT.FHW"}));

  RevealMainScreen(app);
  EXPECT_EQ(ui::DrawPageIndex(app.ui), 0);
  EXPECT_EQ(px(0, 4, 45), 7);
  // The cursor's frame on the first entry: white above and right, its shadow left and below.
  EXPECT_EQ(px(0, 100, 68), 15);
  EXPECT_EQ(px(0, 165, 75), 15);
  EXPECT_EQ(px(0, 16, 75), 8);
  EXPECT_EQ(px(0, 100, 82), 8);
  EXPECT_EQ(px(1, 100, 68), 7);
  EXPECT_EQ(app.list.pos.pointerX, 250);
  EXPECT_EQ(app.list.pos.pointerY, 150);
  EXPECT_TRUE(f.machine().mouse.PointerVisible());
}

TEST(Startup, AnEmptyStartDirectoryStillGivesTheWholeScreen) {
  AppFixture f;
  f.options.hostCwd = f.Host('E', "");
  f.StartUp();
  App& app = f.app();
  EXPECT_EQ(app.list.table.location.fullPath, "E:\\");
  EXPECT_EQ(app.list.table.n, 0);
  EXPECT_EQ(f.machine().journal.messages, Names{"None Found!"});
  // The message box of the read left nothing behind on the revealed screen.
  const uint8_t* page = f.machine().display.Page(0);
  EXPECT_EQ(page[45 * 640 + 4], 7);
  EXPECT_EQ(page[175 * 640 + 250], 7);  // where the message box stood: the empty list
  EXPECT_EQ(page[326 * 640 + 600], 0);
}

TEST(Startup, CommandTailChoosesTheSoundDevice) {
  const struct {
    const char* tail;
    ui::SoundDevice device;
  } cases[] = {
      {"A", ui::SoundDevice::kFm},        {" a", ui::SoundDevice::kFm},
      {"A B", ui::SoundDevice::kSpeaker}, {"/A", ui::SoundDevice::kSpeaker},
      {"", ui::SoundDevice::kSpeaker},
  };
  for (const auto& c : cases) {
    AppFixture f;
    f.options.commandTail = c.tail;
    f.StartUp();
    EXPECT_EQ(f.app().ui.soundDevice, c.device) << "'" << c.tail << "'";
  }
}

TEST(Calibration, CountsBySpeedIndexAndGeneration) {
  const struct {
    int generation, speed, press, pulse;
  } cases[] = {
      {3, 0, 1950, 210}, {3, 5, 40, 8},    {3, 6, 155, 16},   {4, 16, 350, 18},
      {4, 17, 650, 55},  {4, 35, 750, 70}, {4, 43, 850, 90},  {4, 80, 1950, 210},
      {4, 81, 0, 0},     {2, -1, 0, 0},    {5, 3, 1950, 210}, {5, 200, 1950, 210},
  };
  for (const auto& c : cases) {
    const DelayCounts d = CalibrationFor(c.generation, c.speed);
    EXPECT_EQ(d.pressDelay, c.press) << c.generation << "/" << c.speed;
    EXPECT_EQ(d.pulseDelay, c.pulse) << c.generation << "/" << c.speed;
  }
  // Pauses keep the order of the counts; a count of 0 holds nothing.
  EXPECT_EQ(PressDelayMs(0), 0);
  EXPECT_LT(PressDelayMs(40), PressDelayMs(650));
  EXPECT_LT(PressDelayMs(650), PressDelayMs(1950));
  EXPECT_LE(PulseDelayMs(8), PulseDelayMs(210));
}

// ---- Run-time errors ----

TEST(Recovery, TwoErrorsRebuildTheListTheThirdEndsAtHome) {
  AppFixture f;
  f.tree.File("D/WORK/A.TXT", "1");
  f.options.hostCwd = f.Host('D', "WORK");
  f.StartUp();
  App& app = f.app();
  for (int error = 1; error <= 2; ++error) {
    app.list.pos.cursor = 2;
    app.list.pos.hiliteX = 168;
    f.machine().journal.Clear();
    ASSERT_TRUE(RecoverFromError(app));
    EXPECT_EQ(app.settings.errorCount, error);
    EXPECT_EQ(app.list.table.n, 0);
    EXPECT_EQ(app.list.pos.cursor, 1);
    EXPECT_EQ(app.list.pos.hiliteX, 18);
    RestartAfterError(app);
    EXPECT_EQ(f.machine().journal.messages, (Names{"Error! Restarting!", "Updateing & Sorting"}));
    EXPECT_EQ(app.list.table.n, 3);
    EXPECT_EQ(f.Location(), "D:\\WORK");
  }
  EXPECT_FALSE(RecoverFromError(app));
  EXPECT_EQ(app.settings.errorCount, 3);
  EXPECT_EQ(f.Location(), "C:\\TESSARON");
  EXPECT_FALSE(app.stateFile.IsOpen());
}

// The listed folder removed by another program: the restart lists its nearest parent that is
// still there, or the home directory when the whole drive is gone; the session goes on.
TEST(Recovery, AVanishedFolderRestartsInTheNearestParentThenAtHome) {
  AppFixture f;
  f.tree.File("D/WORK/KEEP.TXT", "1");
  f.tree.File("D/WORK/GONE/DEEP/A.TXT", "1");
  f.tree.File("E/X/B.TXT", "1");
  f.options.hostCwd = f.Host('D', "WORK/GONE/DEEP");
  f.StartUp();
  App& app = f.app();
  EXPECT_EQ(f.Location(), "D:\\WORK\\GONE\\DEEP");
  fs::remove_all(f.Host('D', "WORK/GONE"));
  ASSERT_TRUE(RecoverFromError(app));
  RestartAfterError(app);
  EXPECT_EQ(f.Location(), "D:\\WORK");
  EXPECT_EQ(app.list.table.location.fullPath, "D:\\WORK");

  ASSERT_EQ(f.dos().SetLocation("E:\\X"), 0);
  fs::remove_all(f.Host('E', ""));
  ASSERT_TRUE(RecoverFromError(app));
  RestartAfterError(app);
  EXPECT_EQ(f.Location(), "C:\\TESSARON");
  EXPECT_EQ(app.settings.errorCount, 2);
  EXPECT_GT(app.list.table.n, 0);
}

TEST(Recovery, AnErrorDuringStartUpContinuesWithTheListing) {
  AppFixture f;
  fs::create_directories(f.HomeFile("TSMP.FHW"));  // cannot be opened as a file
  EXPECT_EQ(f.RunApp(), 0);
  App& app = f.app();
  EXPECT_EQ(app.settings.errorCount, 1);
  EXPECT_EQ(f.machine().journal.messages, (Names{"Error! Restarting!", "Updateing & Sorting"}));
  EXPECT_EQ(app.list.table.location.fullPath, "C:\\TESSARON");
  EXPECT_GT(app.list.table.n, 0);
}

}  // namespace
}  // namespace app
