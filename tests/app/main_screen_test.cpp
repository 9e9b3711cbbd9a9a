#include "app/main_screen.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/fonts.h"
#include "platform/headless/headless_backend.h"
#include "platform/keys.h"
#include "ui/graphics.h"
#include "ui/sound.h"

namespace app {
namespace {

struct PixelCase {
  const char* what;
  int x, y, colour;
};

class MainScreenTest : public ::testing::Test {
 protected:
  platform::Machine machine{std::make_unique<platform::HeadlessBackend>()};
  ui::Ui ui{machine};

  void SetUp() override {
    ui::SetScreenMode(ui, 0, 0);
    ui::SelectFont8x8(ui);
    DrawMainScreen(ui);
  }
  int Px(int x, int y) const { return machine.display.Page(0)[y * 640 + x]; }
  void ExpectPixels(std::initializer_list<PixelCase> cases) const {
    for (const PixelCase& c : cases)
      EXPECT_EQ(Px(c.x, c.y), c.colour) << c.what << " at (" << c.x << ", " << c.y << ")";
  }
  // The set bits of rows 0 to 6 of an 8x8 glyph, drawn in white one pixel right of the pen as
  // the label style draws them.
  void ExpectLabelGlyph(char ch, int penX, int penY) const {
    const uint8_t* rows = platform::Glyph(platform::Font::k8x8, static_cast<uint8_t>(ch));
    int checked = 0;
    for (int r = 0; r < 7; ++r)
      for (int j = 0; j < 7; ++j)
        if (rows[r] & (0x80 >> j)) {
          EXPECT_EQ(Px(penX + 1 + j, penY + r), 15) << ch << " row " << r << " col " << j;
          ++checked;
        }
    EXPECT_GT(checked, 0) << ch;
  }
};

TEST_F(MainScreenTest, PanelsAndWindowsAtTheirRectangles) {
  ExpectPixels({
      {"top bar fill", 4, 45, 7},
      {"top bar top bevel", 300, 2, 15},
      {"top bar right bevel", 635, 20, 15},
      {"top bar left bevel", 1, 20, 8},
      {"top bar bottom bevel", 300, 48, 8},
      {"list window outer bottom edge", 240, 310, 8},
      {"list window outer top edge", 240, 51, 15},
      {"list window band", 240, 55, 7},
      {"list window inner dark edge", 240, 58, 8},
      {"list window inner light edge", 240, 301, 15},
      {"list area", 240, 200, 7},
      {"side column fill", 485, 250, 7},
      {"side column left bevel", 483, 250, 8},
      {"drive panel fill", 575, 150, 7},
      {"drive panel right bevel", 634, 150, 15},
      {"drive panel bottom bevel", 575, 268, 8},
      {"system panel fill", 518, 305, 7},
      {"system panel top bevel", 575, 273, 15},
  });
}

TEST_F(MainScreenTest, ButtonFacesAndTheGapsBetweenThem) {
  ExpectPixels({
      {"Copy face", 57, 15, 7},
      {"Copy left bevel", 8, 15, 8},
      {"Copy right bevel", 65, 15, 15},
      {"Copy top bevel", 40, 7, 15},
      {"Copy bottom bevel", 40, 22, 8},
      {"outline right of Copy", 66, 15, 0},
      {"outline left of ReName", 67, 15, 0},
      {"Delete face, second row", 11, 40, 7},
      // The wide buttons are drawn over the row of eight, hiding the gap at 306.
      {"Compress File face over the old gap", 306, 20, 7},
      {"UnCompress face over the old gap", 306, 40, 7},
      {"Change Drive right bevel", 628, 15, 15},
      {"Tag - face", 620, 38, 7},
      {"Esc button fill", 605, 299, 4},
      {"Esc button top edge", 610, 281, 12},
      {"Esc button right edge", 628, 290, 12},
      {"Esc button bottom edge", 610, 302, 8},
      {"Set button fill", 535, 299, 7},
      {"DOS button right edge", 589, 290, 15},
  });
}

// The side buttons' pictures, pixel by pixel where a wrong coordinate or colour shows.
TEST_F(MainScreenTest, SideButtonIcons) {
  ExpectPixels({
      {"up triangle button face", 489, 200, 7},
      {"down triangle button face", 489, 300, 7},
      {"calendar band", 496, 128, 11},
      {"calendar top line", 496, 126, 13},
      {"calendar right line", 501, 131, 13},
      {"calendar left line", 492, 133, 5},
      {"calendar grid row", 494, 130, 5},
      {"calendar grid column", 495, 133, 5},
      {"calendar page", 493, 131, 15},
      {"calendar page right of the grid", 500, 131, 15},
      {"clock face", 493, 154, 0},
      {"clock rim left", 487, 151, 15},
      {"clock rim top", 496, 144, 15},
      {"clock rim bottom", 496, 158, 15},
      {"clock hour mark", 489, 151, 15},
      {"clock hour mark top", 496, 146, 15},
      {"clock hour mark bottom", 496, 156, 15},
      {"clock hand", 492, 151, 14},
      {"clock upright hand", 496, 149, 14},
      {"clock centre", 495, 151, 4},
      {"clock second hand tip", 500, 147, 4},
      {"button face beside the clock rim", 488, 145, 7},
      {"printer paper", 496, 168, 15},
      {"printer paper frame", 493, 166, 8},
      {"printer feed line", 496, 171, 8},
      {"printer body", 496, 173, 14},
      {"printer slot", 492, 173, 0},
      {"printer body line", 496, 174, 8},
      {"printer knob", 504, 173, 8},
      {"drive icon panel", 495, 13, 7},
      {"drive icon slot", 505, 15, 8},
      {"drive icon slot frame", 503, 14, 8},
      {"drive icon light", 514, 13, 2},
      {"drive icon light top", 514, 12, 10},
  });
}

TEST_F(MainScreenTest, LabelsAtTheirPens) {
  struct Case {
    char ch;
    int x, y;
  } cases[] = {{'C', 20, 11},   {'D', 14, 31},  {'C', 525, 11},  {'S', 523, 288},
               {'E', 600, 288}, {'?', 493, 62}, {'R', 492, 103}, {'U', 267, 31}};
  for (const Case& c : cases) ExpectLabelGlyph(c.ch, c.x, c.y);
  // The shadow of "C" of "Copy": black one pixel left and down of each glyph pixel wherever
  // no glyph pixel covers it.
  const uint8_t* rows = platform::Glyph(platform::Font::k8x8, 'C');
  auto lit = [&](int x, int y) {
    const int r = y - 11;
    if (r < 0 || r > 7) return false;
    const int j = x - (r < 7 ? 21 : 20);
    return j >= 0 && j < 7 && (rows[r] & (0x80 >> j)) != 0;
  };
  int shadows = 0;
  for (int y = 11; y <= 18; ++y)
    for (int x = 20; x <= 28; ++x)
      if (lit(x, y) && !lit(x - 1, y + 1)) {
        EXPECT_EQ(Px(x - 1, y + 1), 0) << "shadow of (" << x << ", " << y << ")";
        ++shadows;
      }
  EXPECT_GT(shadows, 0);
}

TEST_F(MainScreenTest, ScrollTrianglesAreGlyphsOnGrey) {
  for (auto [ch, y] : {std::pair{uint8_t{30}, 193}, {uint8_t{31}, 292}}) {
    const uint8_t* rows = platform::Glyph(platform::Font::k8x8, ch);
    for (int r = 0; r < 8; ++r)
      for (int j = 0; j < 8; ++j)
        EXPECT_EQ(Px(493 + j, y + r), (rows[r] & (0x80 >> j)) ? 0 : 7) << int(ch) << " " << r;
  }
}

TEST_F(MainScreenTest, SafetyIndicatorGreenWhenOnRedWhenOff) {
  ExpectPixels({{"on, top", 500, 81, 10}, {"on, middle", 503, 82, 2}, {"on, bottom", 501, 83, 2}});
  const std::vector<uint8_t> before(machine.display.Page(0), machine.display.Page(0) + 640 * 350);
  DrawSafetyIndicator(ui, false);
  ExpectPixels(
      {{"off, top", 500, 81, 12}, {"off, middle", 503, 82, 4}, {"off, bottom", 501, 83, 4}});
  int changed = 0;
  for (int i = 0; i < 640 * 350; ++i) changed += before[i] != machine.display.Page(0)[i];
  EXPECT_EQ(changed, 12);  // the three rows of four pixels, nothing else
  DrawSafetyIndicator(ui, true);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), machine.display.Page(0)));
}

// The headless back end, keeping a picture of page 0 at the first input wait.
class FirstWaitBackend : public platform::HeadlessBackend {
 public:
  std::vector<uint8_t> atFirstWait;
  bool WaitInput(platform::Machine& m, int64_t timeoutMs) override {
    if (atFirstWait.empty()) atFirstWait.assign(m.display.Page(0), m.display.Page(0) + 640 * 350);
    return HeadlessBackend::WaitInput(m, timeoutMs);
  }
};

TEST(MainScreenHelp, PromptThenTopicThenTheScreenAsBefore) {
  namespace fs = std::filesystem;
  std::string dirName = (fs::temp_directory_path() / "main_screen_help_XXXXXX").string();
  ASSERT_NE(mkdtemp(dirName.data()), nullptr);
  const fs::path helpFile = fs::path(dirName) / "THelp.fhw";
  {
    std::ofstream out(helpFile, std::ios::binary);
    for (int n = 1; n <= 215; ++n) out << "Line " << n << "\r\n";
  }
  auto* backend = new FirstWaitBackend;
  platform::Machine machine{std::unique_ptr<platform::Backend>(backend)};
  ui::Ui ui{machine};
  ui::SetScreenMode(ui, 0, 0);
  ui::SelectFont8x8(ui);
  DrawMainScreen(ui);
  const std::vector<uint8_t> before(machine.display.Page(0), machine.display.Page(0) + 640 * 350);
  platform::ScriptCommand click;
  click.kind = platform::ScriptCommand::Kind::kClick;
  click.x = 20;  // Copy
  click.y = 15;
  backend->Append(click);
  platform::ScriptCommand key;
  key.kind = platform::ScriptCommand::Kind::kKey;
  key.text = "x";
  backend->Append(key);

  HelpCommand(ui, helpFile.string(), 250, 150, 0);

  // While the viewer waits for the subject: the prompt window over the list.
  const std::vector<uint8_t>& prompt = backend->atFirstWait;
  ASSERT_FALSE(prompt.empty());
  EXPECT_EQ(prompt[220 * 640 + 300], 8);  // window fill
  const uint8_t* c = platform::Glyph(platform::Font::k8x8, 'C');
  for (int j = 0; j < 8; ++j)
    EXPECT_EQ(prompt[206 * 640 + 185 + j], (c[0] & (0x80 >> j)) ? 14 : 8) << j;
  EXPECT_EQ(machine.journal.sounds,
            (std::vector<int>{ui::kClickSound, ui::kChimeSound, ui::kChimeSound, ui::kClickSound}));
  EXPECT_TRUE(std::equal(before.begin(), before.end(), machine.display.Page(0)));
  EXPECT_TRUE(backend->ScriptDone());
  fs::remove_all(dirName);
}

TEST(MainScreenInput, ClickRegions) {
  struct Case {
    int x, y;
    Command expected;
  } cases[] = {
      {66, 15, Command::kNone},  // gap between Copy and ReName
      {8, 7, Command::kCopy},
      {65, 22, Command::kCopy},
      {8, 27, Command::kDelete},
      {486, 15, Command::kNone},  // between Undel and Change Drive
      {488, 7, Command::kChangeDrive},
      {628, 22, Command::kChangeDrive},
      {627, 30, Command::kNone},  // past the end of Tag -
      {626, 42, Command::kUntagAll},
      {16, 69, Command::kSelectEntry},
      {466, 291, Command::kSelectEntry},
      {467, 200, Command::kNone},  // list window frame
      {487, 59, Command::kHelp},
      {487, 79, Command::kNone},  // the safety button's region starts one column in
      {488, 79, Command::kSafetyToggle},
      {488, 113, Command::kRefresh},
      {487, 124, Command::kTimeDate},
      {488, 159, Command::kClock},
      {488, 178, Command::kPrint},
      // Up triangle, the three track zones and the down triangle touch one another.
      {506, 203, Command::kPageUp},
      {506, 204, Command::kTrackTop},
      {487, 224, Command::kTrackTop},
      {487, 225, Command::kNone},
      {488, 225, Command::kTrackMiddle},
      {506, 266, Command::kTrackMiddle},
      {506, 267, Command::kTrackBottom},
      {506, 287, Command::kTrackBottom},
      {506, 288, Command::kPageDown},
      {116, 330, Command::kDirectories},
      {117, 325, Command::kNone},
      {119, 320, Command::kFileSpec},
      {520, 281, Command::kToolSettings},
      {589, 302, Command::kDropToDos},
      {596, 281, Command::kLeave},
      {300, 15, Command::kCompress},
      {300, 35, Command::kUncompress},
      {0, 0, Command::kNone},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CommandName(CommandForClick(c.x, c.y)), CommandName(c.expected))
        << "(" << c.x << ", " << c.y << ")";
}

// A mistyped rectangle in the table would show up as two regions claiming one pixel.
TEST(MainScreenInput, NoPixelLiesInTwoRegions) {
  ASSERT_EQ(ClickRegions().size(), 34u);
  for (int y = 0; y < 350; ++y)
    for (int x = 0; x < 640; ++x) {
      int hits = 0;
      for (const ClickRegion& r : ClickRegions()) hits += r.rect.Contains(x, y);
      ASSERT_LE(hits, 1) << "(" << x << ", " << y << ")";
    }
}

TEST(MainScreenInput, ExtendedKeys) {
  struct Case {
    int scan;
    Command expected;
  } cases[] = {
      {80, Command::kCursorDown}, {72, Command::kCursorUp},    {77, Command::kCursorRight},
      {75, Command::kCursorLeft}, {81, Command::kPageDown},    {73, Command::kPageUp},
      {32, Command::kDropToDos},  {33, Command::kFileSpec},    {59, Command::kChangeDrive},
      {46, Command::kCompress},   {22, Command::kUncompress},  {19, Command::kRefresh},
      {60, Command::kNone},                                     // F2
      {71, Command::kFirstEntry}, {119, Command::kFirstEntry},  // Home, Ctrl+Home
      {79, Command::kLastEntry},  {117, Command::kLastEntry},   // End, Ctrl+End
      {82, Command::kNone},                                     // Ins
  };
  for (const Case& c : cases)
    EXPECT_EQ(CommandName(CommandForScan(c.scan)), CommandName(c.expected)) << c.scan;
}

TEST(MainScreenInput, PlainKeysInEitherCase) {
  struct Case {
    std::string key;
    Command expected;
  } cases[] = {
      {"c", Command::kCopy},         {"C", Command::kCopy},
      {"d", Command::kDelete},       {"n", Command::kRename},
      {"m", Command::kMove},         {"l", Command::kLabel},
      {"i", Command::kInfo},         {"v", Command::kView},
      {"e", Command::kEdit},         {"t", Command::kTag},
      {"u", Command::kUntag},        {"f", Command::kFind},
      {"p", Command::kPrint},        {"a", Command::kArchiver},
      {"s", Command::kSafetyToggle}, {"+", Command::kTagAll},
      {"-", Command::kUntagAll},     {"\x04", Command::kDirectories},
      {"\x15", Command::kUndelete},  {"\x1b", Command::kLeave},
      {"\r", Command::kOpenEntry},   {"Forward", Command::kPageDownSilent},
      {"", Command::kNone},          {"x", Command::kNone},
      {"r", Command::kNone},         {"\x03", Command::kNone},  // Ctrl+C is not a command
      {"\x01", Command::kNone},                                 // Ctrl+A must not act as "A"
      {"\x13", Command::kNone},                                 // Ctrl+S must not act as "S"
  };
  for (const Case& c : cases)
    EXPECT_EQ(CommandName(CommandForKey(c.key)), CommandName(c.expected))
        << platform::KeyName(c.key);
}

TEST(MainScreenInput, DecodeTriesExtendedKeyThenClickThenPlainKey) {
  const std::string f1 = platform::ExtendedKey(platform::scan::kF1);
  const std::string f2 = platform::ExtendedKey(0x3C);
  struct Case {
    std::string key;
    int scan, x, y;
    Command expected;
    bool byClick;
  } cases[] = {
      {f1, 59, 0, 0, Command::kChangeDrive, false},  // F1 is change drive, never help
      {f2, 60, 0, 0, Command::kNone, false},         // an unknown extended key is ignored
      {"", 0, 487, 59, Command::kHelp, true},
      {"", 0, 66, 15, Command::kNone, true},  // a click between buttons does nothing
      {"c", 0, 0, 0, Command::kCopy, false},
      {"\x1b", 0, 0, 0, Command::kLeave, false},
      {"\x1b", 0, 596, 281, Command::kLeave, true},
  };
  for (const Case& c : cases) {
    const Decoded d = DecodeInput(c.key, c.scan, c.x, c.y);
    EXPECT_EQ(CommandName(d.command), CommandName(c.expected)) << platform::KeyName(c.key);
    EXPECT_EQ(d.byClick, c.byClick) << platform::KeyName(c.key);
  }
}

}  // namespace
}  // namespace app
