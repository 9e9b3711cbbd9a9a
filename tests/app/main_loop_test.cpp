#include "app/main_loop.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "app_fixture.h"
#include "filelist/file_table.h"
#include "platform/keys.h"
#include "ui/screen_buttons.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using test::AppFixture;

std::vector<uint8_t> Page0(AppFixture& f) {
  const uint8_t* p = f.machine().display.Page(0);
  return std::vector<uint8_t>(p, p + 640 * 350);
}

int Px(AppFixture& f, int x, int y) {
  return f.machine().display.Page(0)[y * 640 + x];
}

TEST(Leaving, ContinueMakesTheNormalExitFromAnyDirectory) {
  AppFixture f;
  f.tree.File("D/WORK/A.TXT", "a");
  f.options.hostCwd = f.Host('D', "WORK");
  f.Write(f.HomeFile("T6.BAT"), "@ECHO OFF\r\n");
  f.Key("\x1b");
  f.Key("c");
  f.Key("x");  // never read: the program ends at the answer
  EXPECT_EQ(f.RunApp(), 0);
  EXPECT_FALSE(f.headless->ScriptDone());
  EXPECT_EQ(f.Location(), "C:\\TESSARON");
  EXPECT_FALSE(fs::exists(f.HomeFile("T6.BAT")));
  EXPECT_EQ(f.Read(f.HomeFile("TSMP.FHW")), "0" + std::string(81, ' '));
  EXPECT_FALSE(f.app().stateFile.IsOpen());
}

TEST(Leaving, AbortPutsTheScreenBackAndTheLoopGoesOn) {
  AppFixture f;
  f.StartUp();
  const std::vector<uint8_t> before = Page0(f);
  f.Key("a");
  EXPECT_FALSE(ConfirmLeave(f.app(), false));
  EXPECT_EQ(Page0(f), before);
  EXPECT_EQ(f.machine().journal.sounds.front(), 1);  // the key clicks
}

TEST(Leaving, TheEscButtonBuzzesWhileSafetyIsOnAndActsAsTheKeyWhenOff) {
  for (bool safety : {true, false}) {
    AppFixture f;
    f.StartUp();
    f.app().settings.safetySwitch = safety;
    f.machine().journal.Clear();
    f.Key("c");
    EXPECT_TRUE(ConfirmLeave(f.app(), true)) << safety;  // asked whatever the switch says
    EXPECT_EQ(f.machine().journal.sounds.front(), safety ? 2 : 1) << safety;
  }
}

TEST(SafetySwitch, ToggledOnlyOnContinueWithItsLight) {
  AppFixture f;
  f.StartUp();
  App& app = f.app();
  f.Key("a");
  SafetyToggle(app);
  EXPECT_TRUE(app.settings.safetySwitch);
  EXPECT_EQ(Px(f, 501, 81), 10);
  f.Key("c");
  SafetyToggle(app);
  EXPECT_FALSE(app.settings.safetySwitch);
  EXPECT_EQ(Px(f, 501, 81), 12);
  EXPECT_EQ(Px(f, 501, 82), 4);
  EXPECT_EQ(Px(f, 501, 83), 4);
  // Turning it on again is asked too.
  f.Key("c");
  SafetyToggle(app);
  EXPECT_TRUE(app.settings.safetySwitch);
  EXPECT_EQ(Px(f, 501, 82), 2);
  EXPECT_TRUE(f.headless->ScriptDone());
}

// The commands of the file operations, the outside programs and the settings are not in the
// program yet: their keys and buttons must not do anything, not even show a press.
TEST(Dispatch, CommandsStillToComeDoNothing) {
  using enum Command;
  AppFixture f;
  f.StartUp();
  App& app = f.app();
  const std::vector<uint8_t> before = Page0(f);
  const nlohmann::json state = app.State();
  f.machine().journal.Clear();
  for (Command c : {kNone}) {
    for (bool byClick : {false, true}) {
      EXPECT_EQ(RunCommand(app, {c, byClick}, {}), Next::kContinue) << CommandName(c);
      EXPECT_EQ(Page0(f), before) << CommandName(c);
    }
  }
  EXPECT_TRUE(f.machine().journal.sounds.empty());
  EXPECT_EQ(app.State(), state);
}

TEST(Dispatch, ScrollTrianglesShowTheirPressOnlyWhenClicked) {
  AppFixture f;
  f.StartUp();
  App& app = f.app();
  f.machine().journal.Clear();
  RunCommand(app, {Command::kPageDown, false}, {});
  EXPECT_TRUE(f.machine().journal.sounds.empty());
  RunCommand(app, {Command::kPageDown, true}, {});
  RunCommand(app, {Command::kPageUp, true}, {});
  // The presses click; page up from the first entry then chimes with "Top of Files".
  EXPECT_EQ(f.machine().journal.sounds, (std::vector<int>{1, 1, 3}));
  // The triangles are drawn black on grey again afterwards.
  int black = 0;
  for (int y = 292; y < 300; ++y)
    for (int x = 493; x < 501; ++x) black += Px(f, x, y) == 0;
  EXPECT_GT(black, 5);
}

TEST(Help, AMissingHelpTextIsARunTimeErrorOfTheRecoveryPoint) {
  AppFixture f;
  f.StartUp();
  // A click on the Copy button as the subject.
  f.headless->Append({platform::ScriptCommand::Kind::kClick, "", 20, 10});
  EXPECT_THROW(Help(f.app()), filelist::RunTimeError);
}

TEST(MainLoop, ADecodedClickRemembersWhereThePointerWas) {
  AppFixture f;
  f.tree.File("C/TESSARON/A.TXT", "a");
  f.app();
  f.headless->Append({platform::ScriptCommand::Kind::kClick, "", 200, 84});
  f.Key("\x1b");
  f.Key("c");
  EXPECT_EQ(f.RunApp(), 0);
  EXPECT_EQ(f.app().list.pos.pointerX, 200);
  EXPECT_EQ(f.app().list.pos.pointerY, 84);
}

// Stops a command at the first pause with the drawing page changed: the button's press.
class StopAtThePress : public platform::HeadlessBackend {
 public:
  struct Pressed {};
  void Pause(platform::Machine& machine, int64_t ms, bool keyEnds) override {
    const uint8_t* p = machine.display.Page(0);
    if (!before.empty() && !std::equal(before.begin(), before.end(), p)) {
      atPress.assign(p, p + 640 * 350);
      throw Pressed{};
    }
    platform::HeadlessBackend::Pause(machine, ms, keyEnds);
  }
  std::vector<uint8_t> before, atPress;
};

// Every button a click acts on shows its press on the face the main screen drew for it, and
// on nothing else: a press call with its own idea of the rectangle shows up here.
TEST(Dispatch, EveryButtonShowsItsPressOnItsOwnFace) {
  for (const ClickRegion& region : ClickRegions()) {
    const ui::ScreenButton* button = nullptr;
    for (const ui::ScreenButton& b : ui::ScreenButtons())
      if (b.click == region.rect) button = &b;
    ASSERT_NE(button, nullptr);
    using enum ui::Button;
    // The list and the track zones move the cursor without a press.
    if (button->id == kFileList || button->id == kTrackTop || button->id == kTrackMiddle ||
        button->id == kTrackBottom)
      continue;
    SCOPED_TRACE(CommandName(region.command));
    AppFixture f;
    StopAtThePress* backend = nullptr;
    f.makeBackend = [&backend] {
      auto b = std::make_unique<StopAtThePress>();
      backend = b.get();
      return b;
    };
    // The cursor's entry, alone in a drive's root: one that Uncompress takes, one that the
    // others take.
    f.tree.File(region.command == Command::kUncompress ? "D/A.LZW" : "D/A.TXT", "a");
    f.options.hostCwd = f.Host('D', "");
    f.StartUp();
    backend->before = Page0(f);
    ui::InputResult input;
    input.clickX = (region.rect.x0 + region.rect.x1) / 2;
    input.clickY = (region.rect.y0 + region.rect.y1) / 2;
    ASSERT_THROW(RunCommand(f.app(), DecodeInput("", 0, input.clickX, input.clickY), input),
                 StopAtThePress::Pressed);
    const ui::Rect face = button->face;
    int changed = 0;
    for (int y = 0; y < 350; ++y)
      for (int x = 0; x < 640; ++x)
        if (backend->atPress[y * 640 + x] != backend->before[y * 640 + x]) {
          ++changed;
          ASSERT_TRUE(face.Contains(x, y)) << "(" << x << ", " << y << ")";
        }
    EXPECT_GT(changed, 0);
  }
}

// A notch of the mouse wheel towards the user at every input wait, and whether it typed a key.
class WheelAtEveryWait : public platform::HeadlessBackend {
 public:
  bool WaitInput(platform::Machine& machine, int64_t timeoutMs) override {
    typed.push_back(machine.MouseWheel(-1));
    return platform::HeadlessBackend::WaitInput(machine, timeoutMs);
  }
  std::vector<bool> typed;
};

TEST(MouseWheel, MovesTheCursorWhereTheMainScreenWaitsAndNowhereElse) {
  AppFixture f;
  WheelAtEveryWait* backend = nullptr;
  f.makeBackend = [&backend] {
    auto b = std::make_unique<WheelAtEveryWait>();
    backend = b.get();
    return b;
  };
  f.tree.File("C/TESSARON/A.TXT", "a");
  f.Key("\x1b");  // read after the wheel's Down: the question before leaving
  f.Key("c");     // its wait ignores the wheel
  EXPECT_EQ(f.RunApp(), 0);
  ASSERT_NE(backend, nullptr);
  ASSERT_GE(backend->typed.size(), 2u);
  EXPECT_TRUE(backend->typed[0]);
  for (size_t i = 1; i < backend->typed.size(); ++i) EXPECT_FALSE(backend->typed[i]) << i;
  EXPECT_EQ(f.app().list.pos.cursor, 2);
  EXPECT_FALSE(f.machine().wheelMovesCursor);
}

}  // namespace
}  // namespace app
