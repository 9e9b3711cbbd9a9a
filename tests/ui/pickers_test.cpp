#include "ui/pickers.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/fonts.h"
#include "platform/headless/headless_backend.h"
#include "platform/keys.h"
#include "ui/graphics.h"
#include "ui/input.h"
#include "ui/mouse.h"

namespace ui {
namespace {

using platform::ExtendedKey;
using platform::MouseDriver;

// The headless back end, noting some pixels of page 0 at every pause, to see which button a
// dialog shows pressed.
class ProbeBackend : public platform::HeadlessBackend {
 public:
  std::vector<std::pair<int, int>> probes;
  std::vector<std::vector<int>> seen;
  void Pause(platform::Machine& m, int64_t ms, bool keyEnds) override {
    std::vector<int> colours;
    for (const auto& [x, y] : probes) colours.push_back(m.display.Page(0)[y * 640 + x]);
    seen.push_back(colours);
    HeadlessBackend::Pause(m, ms, keyEnds);
  }
};

struct PickCase {
  const char* script;
  std::string answer;
};

class PickerTest : public ::testing::Test {
 protected:
  ProbeBackend* backend = new ProbeBackend;
  platform::Machine machine{std::unique_ptr<platform::Backend>(backend)};
  Ui ui{machine};

  void Script(const std::string& text) {
    for (platform::ScriptCommand& c : platform::ParseScript(text, "test")) backend->Append(c);
  }
  uint8_t Px(int x, int y) const { return machine.display.Page(0)[y * 640 + x]; }
  // Spends what is left of the script.
  void Drain() {
    while (!backend->ScriptDone()) {
      try {
        machine.WaitInput(-1);
      } catch (const platform::QuitRequested&) {
      }
      machine.keyboard.Clear();
    }
  }

  // Runs the picker once per case; every script must end with the answer.
  void ExpectAnswers(const char* picker, const std::function<std::string()>& pick,
                     std::initializer_list<PickCase> cases) {
    for (const PickCase& c : cases) {
      Script(c.script);
      EXPECT_EQ(platform::KeyName(pick()), platform::KeyName(c.answer))
          << picker << ": " << c.script;
      machine.Pause(1000);  // the button goes up before the next case
      EXPECT_TRUE(backend->ScriptDone()) << picker << ": " << c.script;
    }
  }
};

TEST_F(PickerTest, ContinueAbortButtonsAndKeys) {
  ExpectAnswers("PickContinueAbort", [&] { return PickContinueAbort(ui, 223, 214); },
                {
                    {"click 194 197", "Continue"},
                    {"click 274 217", "Continue"},
                    {"click 275 197\nkey x", "x"},
                    {"click 285 207\nkey x", "x"},
                    {"click 296 197", "Abort"},
                    {"click 376 217", "Abort"},
                    {"click 300 200 right", "Abort"},  // any button
                    {"click 377 217\nkey x", "x"},
                    {"click 300 218\nkey x", "x"},
                    // The pointer is kept inside the dialog: this lands on its corner.
                    {"click 100 100\nkey Esc", "\x1b"},
                    {"key Enter", "Continue"},
                    {"key c", "Continue"},
                    {"key C", "Continue"},
                    {"key a", "Abort"},
                    {"key A", "Abort"},
                    {"key Esc", "\x1b"},
                    {"key x", "x"},
                    {"key F1", ExtendedKey(0x3B)},
                    {"key r", "r"},
                });
}

TEST_F(PickerTest, DownUpButtonsAndKeys) {
  ExpectAnswers("PickDownUp", [&] { return PickDownUp(ui); },
                {
                    {"click 52 242", "Down"},
                    {"click 72 258", "Down"},
                    {"click 77 242", "Up"},
                    {"click 97 258", "Up"},
                    {"click 102 242", "\r"},
                    {"click 152 258", "\r"},
                    {"click 165 242", "\x1b"},
                    {"click 198 258", "\x1b"},
                    {"click 100 250\nkey x", "x"},  // between Up and the accept button
                    {"click 153 250\nkey x", "x"},  // between the accept and Esc buttons
                    {"click 164 250\nkey x", "x"},
                    {"click 60 241\nkey x", "x"},
                    {"click 60 259\nkey x", "x"},
                    {"click 400 300 middle", "\x1b"},
                    {"click 400 300 right\nkey y", "y"},
                    {"key Esc", "\x1b"},
                    {"key R", "R"},
                    {"key Down", ExtendedKey(platform::scan::kDown)},
                });
  EXPECT_TRUE(machine.mouse.PointerVisible());
}

TEST_F(PickerTest, MakeViewButtonsAndKeys) {
  ExpectAnswers("PickMakeView", [&] { return PickMakeView(ui); },
                {
                    {"click 200 191", "Make"},
                    {"click 225 206", "Make"},
                    {"click 200 214", "View"},
                    {"click 225 229", "View"},
                    {"click 200 236", "Esc"},
                    {"click 225 251", "Esc"},
                    {"click 212 210\nkey q", "q"},
                    {"click 226 200\nkey q", "q"},
                    {"click 500 20 middle", "\x1b"},
                    {"key Esc", "\x1b"},
                    {"key m", "m"},
                });
  EXPECT_TRUE(machine.mouse.PointerVisible());
}

TEST_F(PickerTest, YesNoButtonsAndKeys) {
  ExpectAnswers("PickYesNo", [&] { return PickYesNo(ui); },
                {
                    {"click 220 223", "Yes"},
                    {"click 245 237", "Yes"},
                    {"click 220 243", "No"},
                    {"click 245 257", "No"},
                    {"click 230 240\nkey n", "n"},
                    {"click 219 230\nkey n", "n"},
                    {"click 10 10 middle", "\x1b"},
                    {"key Esc", "\x1b"},
                    {"key y", "y"},
                });
  EXPECT_TRUE(machine.mouse.PointerVisible());
}

TEST_F(PickerTest, EditFullZppTakesOnlyItsButtonsAndEsc) {
  ExpectAnswers("PickEditFullZpp", [&] { return PickEditFullZpp(ui, 155, 212); },
                {
                    {"type abcxyz\nkey Enter\nkey F1\nkey Esc", "Esc"},
                    {"click 145 202", "Edit"},
                    {"click 165 222", "Edit"},
                    {"click 145 226", "Full"},
                    {"click 165 246", "Full"},
                    {"click 145 250", "Zpp"},
                    {"click 165 270", "Zpp"},
                    {"click 145 274", "Esc"},
                    {"click 165 294", "Esc"},
                    {"click 155 224\nkey Esc", "Esc"},
                    {"click 166 210\nkey Esc", "Esc"},
                    {"click 400 300 middle", "Esc"},
                    {"click 10 10\nkey Esc", "Esc"},  // kept inside the dialog, off the buttons
                });
  // R re-initialises the mouse, and the pointer is shown again for the rest of the wait.
  Script("key r\nstate /dev/null\nkey Esc");
  bool visible = false;
  machine.stateProvider = [&] {
    visible = machine.mouse.PointerVisible();
    return nlohmann::json::object();
  };
  EXPECT_EQ(PickEditFullZpp(ui, 155, 212), "Esc");
  EXPECT_TRUE(visible);
}

TEST_F(PickerTest, APressHeldOffTheButtonsAnswersWhenItReachesOne) {
  machine.mouse.HostButtons(MouseDriver::kLeft);
  Script("move 300 300\nmove 60 250");
  EXPECT_EQ(PickDownUp(ui), "Down");
}

TEST_F(PickerTest, TheClickThatOpensADialogDoesNotAnswerIt) {
  // The click on a command's button is still held when its dialog comes up with the pointer
  // over Continue.
  Script("click 30 30\nkey a");
  EXPECT_EQ(InputEvent(ui, 250, 150).clickX, 30);
  EXPECT_EQ(ConfirmDialog(ui, "Delete File"), "Abort");

  // A press that no wait took yet does answer at once.
  machine.Pause(1000);
  machine.mouse.HostButtons(MouseDriver::kLeft);
  EXPECT_EQ(PickContinueAbort(ui, 223, 214), "Continue");
}

TEST_F(PickerTest, WithoutAMouseTheKeysStillWork) {
  machine.mouse.installed = false;
  Script("click 194 197\nkey a");
  EXPECT_EQ(PickContinueAbort(ui, 223, 214), "Abort");
  Script("click 145 202\ntype e\nkey Esc");
  EXPECT_EQ(PickEditFullZpp(ui, 155, 212), "Esc");
  Script("click 200 200\nkey q");
  EXPECT_EQ(WaitMarkedClick(ui, 300, 200).key, "q");
  Script("click 100 100\nkey x");
  const InputResult r = InputEvent(ui, 250, 150);
  EXPECT_EQ(r.key, "x");
  EXPECT_EQ(r.clickX, 0);
}

// ---- The pulsing marker and the marked waits ---------------------------------------------

TEST_F(PickerTest, PulseMarkerIsCutShortByAKeyOrAPress) {
  struct Case {
    const char* script;
    std::string key;
    int narrowed;  // how far x1 moved in (and x2 the same distance)
  };
  const Case cases[] = {
      {"wait 15\nkey x", "x", 1},  // the first step's pause
      {"wait 75\nkey x", "x", 3},  // the third step's pause
      {"wait 75\nclick 300 300", "A", 3},
      {"wait 255\nkey x", "x", 7},                // the first widening step
      {"wait 310\nclick 300 300 right", "A", 5},  // presses count in the widening half too
      {"wait 465\nkey x", "x", 0},                // the last step
      {"wait 1000", "", 0},                       // a whole cycle
  };
  for (const Case& c : cases) {
    machine.Pause(1000);
    FillRect(ui, 0, 0, 639, 349, 7);
    Script(c.script);
    const uint64_t start = machine.NowMs();
    int x1 = 100, x2 = 116;
    EXPECT_EQ(PulseMarker(ui, x1, 50, x2, 60, 3, 7, 11, 30), c.key) << c.script;
    EXPECT_EQ(x1, 100 + c.narrowed) << c.script;
    EXPECT_EQ(x2, 116 - c.narrowed) << c.script;
    if (c.key.empty()) {
      EXPECT_EQ(machine.NowMs() - start, 16u * 30u);
    }
    Drain();
  }
  // A key already waiting stops the marker before it draws or waits at all.
  FillRect(ui, 0, 0, 639, 349, 7);
  machine.keyboard.Push("x");
  const uint64_t start = machine.NowMs();
  int x1 = 100, x2 = 116;
  EXPECT_EQ(PulseMarker(ui, x1, 50, x2, 60, 3, 7, 11, 30), "x");
  EXPECT_EQ(x1, 100);
  EXPECT_EQ(machine.NowMs(), start);
  EXPECT_EQ(Px(101, 55), 7);

  // A whole cycle on a blue screen: the bar back at full width with its edge on the right,
  // the background colour where the ends of the bar were wiped.
  FillRect(ui, 0, 0, 639, 349, 1);
  Script("wait 1000");
  PulseMarker(ui, x1, 50, x2, 60, 3, 7, 11, 30);
  Drain();
  std::string row;
  for (int x = 98; x <= 119; ++x) row += "0123456789abcdef"[Px(x, 55)];
  EXPECT_EQ(row, "17733333333333333b7771");

  // Cut short in the third step: the bright edge on the bar's left, the background beside it.
  FillRect(ui, 0, 0, 639, 349, 7);
  Script("wait 75\nkey x");
  x1 = 100, x2 = 116;
  PulseMarker(ui, x1, 50, x2, 60, 3, 7, 11, 30);
  EXPECT_EQ(Px(103, 55), 11);
  EXPECT_EQ(Px(102, 55), 7);
  EXPECT_EQ(Px(101, 60), 7);
  EXPECT_EQ(Px(104, 50), 3);
  EXPECT_EQ(Px(113, 60), 3);
  EXPECT_EQ(Px(115, 55), 7);
}

TEST_F(PickerTest, WaitMarkedClickReturnsALeftClickWhereItWas) {
  struct Case {
    const char* script;
    std::string key;
    int x, y;
  };
  const Case cases[] = {
      {"click 200 200", "A", 200, 200},
      {"wait 300\nclick 250 180", "A", 250, 180},  // during the marker's widening half
      {"click 10 10", "A", 80, 140},               // kept inside the dialog
      {"click 200 200 right", "A", 0, 0},
      {"click 200 200 middle", "A", 0, 0},
      {"key Esc", "\x1b", 0, 0},
      {"wait 2000\nkey q", "q", 0, 0},
      {"key r", "r", 0, 0},
  };
  for (const Case& c : cases) {
    Script(c.script);
    const MarkedClick r = WaitMarkedClick(ui, 300, 200);
    EXPECT_EQ(r.key, c.key) << c.script;
    EXPECT_EQ(r.x, c.x) << c.script;
    EXPECT_EQ(r.y, c.y) << c.script;
    machine.Pause(1000);
  }
}

TEST_F(PickerTest, WaitMarkedKeyAndAnyEndOnAnyKeyOrPress) {
  struct Case {
    const char* script;
    std::string key;
  };
  const Case cases[] = {
      {"key q", "q"},
      {"wait 2000\nkey Esc", "\x1b"},
      {"click 10 10 middle", "A"},
      {"wait 700\nclick 500 300", "A"},
  };
  for (const Case& c : cases) {
    Script(c.script);
    EXPECT_EQ(WaitMarkedKey(ui, 250, 150, 30), c.key) << c.script;
    EXPECT_TRUE(machine.mouse.PointerVisible());
    machine.Pause(1000);
    Script(c.script);
    WaitMarkedAny(ui, 250, 150);
    EXPECT_TRUE(machine.mouse.PointerVisible());
    EXPECT_FALSE(machine.keyboard.Available()) << c.script;
    machine.Pause(1000);
    EXPECT_TRUE(backend->ScriptDone()) << c.script;
  }
}

TEST_F(PickerTest, MarkedWaitsDrawTheirMarkers) {
  struct Case {
    std::function<void()> wait;
    int x1, y1;
  };
  const Case cases[] = {
      {[&] { WaitMarkedKey(ui, 250, 150, 30); }, 438, 281},
      {[&] { WaitMarkedAny(ui, 250, 150); }, 99, 138},
      {[&] { WaitMarkedClick(ui, 250, 150); }, 98, 155},
  };
  for (const Case& c : cases) {
    FillRect(ui, 0, 0, 639, 349, 7);
    Script("wait 15\nkey q");
    c.wait();
    EXPECT_EQ(Px(c.x1 + 1, c.y1), 11);      // the first step's edge
    EXPECT_EQ(Px(c.x1 + 8, c.y1 + 10), 3);  // the bar down to the marker's bottom row
    EXPECT_EQ(Px(c.x1 + 8, c.y1 + 11), 7);
  }
}

// ---- ConfirmDialog -------------------------------------------------------------------------

// The first glyph column of ch that has a pixel in any row.
int FirstColumn(char ch) {
  const uint8_t* rows = platform::Glyph(platform::Font::k8x8, static_cast<uint8_t>(ch));
  uint8_t all = 0;
  for (int r = 0; r < 8; ++r) all |= rows[r];
  for (int col = 0; col < 8; ++col)
    if (all & (0x80 >> col)) return col;
  return 8;
}

TEST_F(PickerTest, ConfirmDialogCentresItsTitle) {
  struct Case {
    const char* title;
    int startX;
  };
  const Case cases[] = {
      {"Refresh Directory", 217},
      {"Delete   ", 261},  // trailing blanks do not count
      {"Return to Tessaron", 213},
  };
  for (const Case& c : cases) {
    Script("key Esc");
    ConfirmDialog(ui, c.title);
    int leftmost = 640;
    for (int y = 171; y < 179; ++y)
      for (int x = 179; x <= 391; ++x) {
        if (Px(x, y) == 15) leftmost = std::min(leftmost, x);
        ASSERT_TRUE(Px(x, y) == 15 || Px(x, y) == 3) << c.title << " at " << x << "," << y;
      }
    EXPECT_EQ(leftmost, c.startX + FirstColumn(c.title[0])) << c.title;
  }
}

TEST_F(PickerTest, ConfirmDialogAnswersAndPressesTheButtonChosen) {
  backend->probes = {{230, 197}, {330, 197}};  // top edges: white raised, dark grey pressed
  struct Case {
    const char* script;
    std::string answer;
    bool continuePressed, abortPressed;
  };
  const Case cases[] = {
      {"key Enter", "Continue", true, false}, {"click 230 205", "Continue", true, false},
      {"key a", "Abort", false, true},        {"click 300 210", "Abort", false, true},
      {"key Esc", "\x1b", false, true},       {"key x", "x", false, false},
  };
  for (const Case& c : cases) {
    backend->seen.clear();
    machine.journal.Clear();
    Script(c.script);
    EXPECT_EQ(ConfirmDialog(ui, "Copy Tagged Files"), c.answer) << c.script;
    bool continuePressed = false, abortPressed = false;
    for (const std::vector<int>& colours : backend->seen) {
      continuePressed = continuePressed || colours[0] == 8;
      abortPressed = abortPressed || colours[1] == 8;
    }
    EXPECT_EQ(continuePressed, c.continuePressed) << c.script;
    EXPECT_EQ(abortPressed, c.abortPressed) << c.script;
    const std::vector<int> sounds =
        c.continuePressed || c.abortPressed ? std::vector<int>{1, 1} : std::vector<int>{1};
    EXPECT_EQ(machine.journal.sounds, sounds) << c.script;
    EXPECT_EQ(Px(230, 197), 15) << c.script;  // raised again
    EXPECT_EQ(Px(330, 197), 15) << c.script;
    // The pointer stays hidden; it may go anywhere but the bottom rows again.
    EXPECT_FALSE(machine.mouse.PointerVisible());
    MouseMoveTo(ui, 0, 349);
    EXPECT_EQ(MouseState(ui).x, 1);
    EXPECT_EQ(MouseState(ui).y, 330);
    machine.Pause(1000);
  }
}

}  // namespace
}  // namespace ui
