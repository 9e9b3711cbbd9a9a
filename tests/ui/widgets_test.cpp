/*
 * Draws buttons, boxes, windows and messages on a headless machine and checks the result pixel by
 * pixel on page 0, which holds one byte per pixel in rows of 640. Widgets that stay on screen are
 * checked directly after the call. Those that appear only while the program waits are checked
 * through pictures the back end takes as a pause begins. Tests first fill the page with one colour
 * or a pattern where they need to tell touched pixels from untouched ones. Elapsed time is read
 * from the machine's own clock.
 */
#include "ui/widgets.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/headless/headless_backend.h"
#include "platform/keys.h"
#include "ui/graphics.h"

namespace ui {
namespace {

using Screen = std::vector<uint8_t>;

// The headless back end, keeping a picture of page 0 at every pause of `minMs` or longer, to
// see what a widget shows while it waits.
class CapturingBackend : public platform::HeadlessBackend {
 public:
  // Shorter pauses leave no picture, so a test that looks at a brief state must lower this first.
  int64_t minMs = 1000;
  std::vector<Screen> shots;
  void Pause(platform::Machine& m, int64_t ms, bool keyEnds) override {
    // The copy is taken before the base class runs the pause, while the widget's temporary drawing
    // is still on the page.
    if (ms >= minMs) shots.emplace_back(m.display.Page(0), m.display.Page(0) + 640 * 350);
    HeadlessBackend::Pause(m, ms, keyEnds);
  }
};

class WidgetsTest : public ::testing::Test {
 protected:
  // The machine's unique_ptr owns this object; the raw pointer only gives tests access to minMs,
  // shots and Append. It must be declared before machine, whose initialiser uses it, and must not
  // be deleted here.
  CapturingBackend* backend = new CapturingBackend;
  platform::Machine machine{std::unique_ptr<platform::Backend>(backend)};
  Ui ui{machine};

  uint8_t Px(int x, int y) const { return machine.display.Page(0)[y * 640 + x]; }
  // Returns a copy, so later drawing does not change a picture kept for comparison.
  Screen Snapshot() const {
    const uint8_t* p = machine.display.Page(0);
    return {p, p + 640 * 350};
  }
  void Paint(uint8_t colour) { std::fill_n(machine.display.Page(0), 640 * 350, colour); }
  // Fills the page with a repeatable pattern of colours 0 to 15, taken from bits 20 to 23 of a
  // generator that wraps at 32 bits. Unlike a flat colour, it shows up pixels that are restored
  // from the wrong place.
  void Scribble() {
    uint32_t v = 3;
    uint8_t* p = machine.display.Page(0);
    for (int i = 0; i < 640 * 350; ++i)
      p[i] = static_cast<uint8_t>(((v = v * 69069 + 1) >> 20) & 15);
  }
};

struct PixelCase {
  int x, y, colour;
};

void ExpectPixels(const uint8_t* page, std::initializer_list<PixelCase> cases, const char* what) {
  for (const PixelCase& c : cases)
    EXPECT_EQ(page[c.y * 640 + c.x], c.colour) << what << " at " << c.x << "," << c.y;
}

TEST_F(WidgetsTest, BevelFramePressAndReleaseTouchOnlyTheEdges) {
  constexpr int x1 = 100, y1 = 50, x2 = 160, y2 = 70;
  Scribble();
  ButtonFace(ui, x1, y1, x2, y2, kShadow, kHighlight, kGrey);
  const Screen raised = Snapshot();
  ExpectPixels(machine.display.Page(0),
               {{x1 - 1, y1 - 1, 0},
                {x2 + 1, y2 + 1, 0},  // outline
                {x1 + 5, y2, 8},
                {x1 + 5, y2 - 1, 8},  // A bottom, two rows
                {x1, y1 + 5, 8},
                {x1 + 1, y1 + 5, 8},  // A left, two columns
                {x1, y1, 15},
                {x1 + 1, y1 + 1, 15},  // B wins the top left
                {x2, y2, 15},
                {x2 - 1, y2 - 1, 15},  // B right edge, three wide
                {x2 - 2, y2 - 2, 15},
                {x2 - 2, y2 - 1, 8},  // its inner line stops early
                {x1 + 2, y1 + 2, 7},
                {x2 - 3, y2 - 2, 7}},  // face
               "raised");
  // Pressing is the same frame with the two colours swapped, drawn over the old one without
  // touching the face.
  BevelFrame(ui, x1, y1, x2, y2, kHighlight, kShadow);
  const Screen pressed = Snapshot();
  for (int y = 0; y < 350; ++y)
    for (int x = 0; x < 640; ++x) {
      if (pressed[y * 640 + x] == raised[y * 640 + x]) continue;
      // The bevel is two pixels thick on the left, top and bottom and three on the right. Here
      // that means columns 100, 101 and 158 to 160, and rows 50, 51, 69 and 70. A change to the
      // outline at 99 or 161 fails the inBox test.
      const bool edge = x <= x1 + 1 || x >= x2 - 2 || y <= y1 + 1 || y >= y2 - 1;
      const bool inBox = x >= x1 && x <= x2 && y >= y1 && y <= y2;
      EXPECT_TRUE(inBox && edge) << "pressing changed " << x << "," << y;
    }
  EXPECT_EQ(Px(x1 + 5, y2), 15);
  EXPECT_EQ(Px(x2, y1 + 5), 8);
  BevelFrame(ui, x1, y1, x2, y2, kShadow, kHighlight);
  EXPECT_EQ(Snapshot(), raised);
}

TEST_F(WidgetsTest, ButtonFaceFillsInsideTheBevel) {
  Paint(2);
  ButtonFace(ui, 10, 10, 30, 20, 8, 11, 3);
  for (int y = 11; y <= 19; ++y)
    for (int x = 11; x <= 28; ++x) {
      // Bevel pixels are skipped, which leaves columns 12 to 27 and rows 12 to 18 to be the face
      // colour.
      const bool bevel = x <= 11 || x >= 28 || y <= 11 || y >= 19;
      if (!bevel) {
        ASSERT_EQ(Px(x, y), 3) << x << "," << y;
      }
    }
  EXPECT_EQ(Px(9, 9), 0);
  EXPECT_EQ(Px(8, 8), 2);
}

TEST_F(WidgetsTest, BoxesAndPanelsColourTheirEdges) {
  const uint8_t* page = machine.display.Page(0);
  // None of these widgets is given colour 5, so a 5 in the checks below means the pixel was left
  // alone.
  Paint(5);
  RaisedBox(ui, 20, 20, 30, 28);
  ExpectPixels(page,
               {{19, 19, 8},
                {31, 29, 8},
                {25, 20, 15},
                {30, 20, 15},
                {30, 25, 15},
                {20, 20, 15},
                {20, 21, 8},
                {20, 28, 8},
                {29, 28, 8},
                {30, 28, 15},
                {25, 24, 5}},
               "RaisedBox");
  // Drawn over the raised box: the light and dark edges trade places and the middle is still 5,
  // since neither box fills its inside. FlatPanel below does fill it, with 7.
  SunkenBox(ui, 20, 20, 30, 28);
  ExpectPixels(
      page,
      {{19, 19, 8}, {25, 20, 8}, {30, 25, 8}, {20, 25, 15}, {25, 28, 15}, {30, 28, 8}, {25, 24, 5}},
      "SunkenBox");
  FlatPanel(ui, 20, 20, 30, 28);
  ExpectPixels(page, {{19, 19, 8}, {25, 20, 15}, {20, 25, 8}, {25, 24, 7}}, "FlatPanel");
  Paint(5);
  // The given rectangle is only the fill. The edges lie outside it, three pixels deep, so 50 to 80
  // across grows to 47 to 83, and columns 46 and 84 stay 5.
  RaisedPanel(ui, 50, 50, 80, 60, 3);
  ExpectPixels(page,
               {{50, 50, 3},
                {80, 60, 3},
                {81, 55, 15},
                {83, 47, 15},
                {65, 47, 15},
                {49, 49, 8},
                {47, 55, 8},
                {47, 63, 8},
                {83, 63, 8},
                {81, 61, 8},
                {84, 55, 5},
                {46, 55, 5},
                {65, 64, 5},
                {65, 46, 5}},
               "RaisedPanel");
}

TEST_F(WidgetsTest, FrameWindowBandEdgesAndFill) {
  constexpr int x1 = 100, y1 = 150, x2 = 400, y2 = 200;
  const uint8_t* page = machine.display.Page(0);
  struct Case {
    int fill, innerDark;
  };
  // The inner dark edge depends on the fill: it is 8 for fills 7 and 1, but 0 for fill 8, where an
  // edge of 8 would not stand out.
  for (const Case c : {Case{8, 0}, Case{7, 8}, Case{1, 8}}) {
    Paint(5);
    FrameWindow(ui, x1, y1, x2, y2, c.fill, 7, 0);
    ExpectPixels(page,
                 {{x1 - 1, y1 - 1, 0},
                  {x2 + 1, y2 + 1, 0},  // outline
                  {x1 + 50, y1, 15},
                  {x2, y1 + 20, 15},
                  {x2, y2, 15},  // outer light
                  {x1, y1 + 20, 7},
                  {x1 + 50, y2, 7},  // outer edge E
                  {x1 + 3, y1 + 3, 7},
                  {x2 - 3, y2 - 3, 7},
                  {x1 + 50, y1 + 5, 7},
                  {x1 + 50, y1 + 6, c.innerDark},
                  {x2 - 7, y1 + 20, c.innerDark},
                  {x2 - 7, y2 - 6, c.innerDark},  // inner top, right
                  {x1 + 50, y2 - 6, 15},
                  {x1 + 7, y1 + 20, 15},  // inner bottom, left
                  {x1 + 8, y1 + 7, c.fill},
                  {x2 - 8, y2 - 7, c.fill}},
                 "FrameWindow");
  }
  // With the no-fill flag the interior keeps what it had.
  Paint(5);
  // The fill argument still picks the inner edge when nothing is filled, so that edge is 0 here.
  // The interior left at 5 is columns 108 to 392 and rows 157 to 193.
  FrameWindow(ui, x1, y1, x2, y2, 8, 8, 1);
  for (int y = y1 + 7; y <= y2 - 7; ++y)
    for (int x = x1 + 8; x <= x2 - 8; ++x) ASSERT_EQ(Px(x, y), 5) << x << "," << y;
  ExpectPixels(page, {{x1 + 3, y1 + 3, 7}, {x1, y1 + 20, 8}, {x1 + 50, y1 + 6, 0}}, "no fill");
}

TEST_F(WidgetsTest, DeepFrameWindowBevelsAndBand) {
  constexpr int x1 = 200, y1 = 158, x2 = 400, y2 = 200;
  const uint8_t* page = machine.display.Page(0);
  struct Case {
    int fill, outerDark;
  };
  // Only the outer two lines of the inner dark edge follow the fill; the third is 8 in both cases.
  for (const Case c : {Case{7, 8}, Case{8, 0}}) {
    Paint(5);
    DeepFrameWindow(ui, x1, y1, x2, y2, c.fill, 8, 0);
    ExpectPixels(page,
                 {{x1, y2, 8},
                  {x1 + 2, y1 + 20, 8},
                  {x2 - 2, y2, 8},  // outer dark
                  {x1, y1, 15},
                  {x1 + 50, y1 + 2, 15},
                  {x2, y2, 15},  // outer light
                  {x2 - 2, y2 - 2, 15},
                  {x2 - 2, y1 + 2, 15},
                  {x1 + 3, y1 + 3, 7},
                  {x2 - 3, y2 - 3, 7},
                  {x1 + 7, y1 + 20, 7},
                  {x2 - 7, y1 + 20, 7},
                  {x1 + 50, y1 + 6, 7},
                  {x1 + 50, y2 - 6, 7},
                  {x1 + 50, y1 + 7, c.outerDark},
                  {x1 + 50, y1 + 8, c.outerDark},
                  {x1 + 50, y1 + 9, 8},  // innermost always 8
                  {x2 - 8, y1 + 20, c.outerDark},
                  {x2 - 9, y1 + 20, c.outerDark},
                  {x2 - 10, y1 + 20, 8},
                  {x1 + 50, y2 - 7, 15},
                  {x1 + 50, y2 - 9, 15},
                  {x1 + 8, y1 + 20, 15},
                  {x1 + 10, y1 + 20, 15},  // inner light
                  {x1 + 11, y1 + 10, c.fill},
                  {x2 - 11, y2 - 10, c.fill}},
                 "DeepFrameWindow");
    // Unlike FrameWindow, this one draws no outline outside its rectangle.
    EXPECT_EQ(Px(x2 + 1, y1 + 5), 5);
    EXPECT_EQ(Px(x1 - 1, y1 + 5), 5);
  }
  Paint(5);
  DeepFrameWindow(ui, x1, y1, x2, y2, 7, 8, 1);
  // The frame takes 11 columns at each side and 10 rows at top and bottom, so columns 211 to 389
  // and rows 168 to 190 must be untouched.
  for (int y = y1 + 10; y <= y2 - 10; ++y)
    for (int x = x1 + 11; x <= x2 - 11; ++x) ASSERT_EQ(Px(x, y), 5) << x << "," << y;
}

TEST_F(WidgetsTest, PressAnimationShowsThePressDuringThePause) {
  // Lowers the limit to the length of the press, as otherwise the back end might keep no picture
  // of it.
  backend->minMs = ui.pressDelayMs;
  ButtonFace(ui, 10, 10, 60, 30, kShadow, kHighlight, kGrey);
  const Screen raised = Snapshot();
  const uint64_t start = machine.NowMs();
  PressAnimation(ui, 10, 10, 60, 30);
  EXPECT_EQ(machine.NowMs() - start, static_cast<uint64_t>(ui.pressDelayMs));
  ASSERT_EQ(backend->shots.size(), 1u);
  EXPECT_EQ(backend->shots[0][30 * 640 + 20], 15);  // bottom edge lit while pressed
  EXPECT_EQ(Snapshot(), raised);

  RaisedBox(ui, 487, 99, 506, 113);
  const Screen box = Snapshot();
  PressSmallButton(ui, 487, 99, 506, 113);
  // The list is not cleared between the two presses, so the small button's picture is the second
  // one.
  ASSERT_EQ(backend->shots.size(), 2u);
  EXPECT_EQ(backend->shots[1][99 * 640 + 495], 8);  // top edge dark while pressed
  EXPECT_EQ(Snapshot(), box);
}

class MessageTest : public WidgetsTest {};

TEST_F(MessageTest, ShowMessageLeavesPageZeroAsItWas) {
  Scribble();
  const Screen before = Snapshot();
  machine.mouse.Show();
  const uint64_t start = machine.NowMs();
  ShowMessage(ui, "Error! Restarting!");
  EXPECT_EQ(Snapshot(), before);
  EXPECT_GE(machine.NowMs() - start, 1000u);
  EXPECT_LT(machine.NowMs() - start, 1100u);  // the chime plus one second
  // The pointer was shown before the call and is left hidden after it, whereas ShowStatus and
  // ShowPrompt leave it visible.
  EXPECT_FALSE(machine.mouse.PointerVisible());
  EXPECT_EQ(machine.journal.messages, std::vector<std::string>{"Error! Restarting!"});
  EXPECT_EQ(machine.journal.sounds, std::vector<int>{3});
  EXPECT_EQ(machine.display.CurrentFont(), platform::Font::k8x8);
}

TEST_F(MessageTest, LongMessageStaysTwoSecondsAndIsCleared) {
  ui.longMessage = true;
  const uint64_t start = machine.NowMs();
  ShowMessage(ui, "Long one");
  EXPECT_GE(machine.NowMs() - start, 2000u);
  EXPECT_LT(machine.NowMs() - start, 2100u);
  // The flag serves for one message: ShowMessage resets it, so the next message is back to one
  // second.
  EXPECT_FALSE(ui.longMessage);
}

TEST_F(MessageTest, AKeyEndsTheMessageAndStaysBuffered) {
  for (bool longMessage : {false, true}) {
    ui.longMessage = longMessage;
    // The key is queued before the call, so it ends the wait early whichever length was chosen.
    backend->Append({platform::ScriptCommand::Kind::kKey, "x"});
    Scribble();
    const Screen before = Snapshot();
    const uint64_t start = machine.NowMs();
    ShowMessage(ui, "Quick");
    EXPECT_LT(machine.NowMs() - start, 100u);
    // The message does not consume the key. Reading it here also empties the buffer for the second
    // round of the loop.
    EXPECT_EQ(machine.keyboard.Read(), "x");
    EXPECT_FALSE(ui.longMessage);
    EXPECT_EQ(Snapshot(), before);
  }
}

TEST_F(MessageTest, MessageIsCentredOnItsTextWithoutTrailingBlanks) {
  const std::string block(30, '\xDB');
  struct Case {
    std::string text;
    int left, right;  // first and last column of the drawn glyphs' 1-bits
  };
  // The text is centred on column 250, the middle of the window from 100 to 400, at 8 pixels a
  // character: left is 250 - 4n and right is left + 8n - 1. Two blocks give 242 to 257; counting
  // the four blanks as well would start them at 226.
  const Case cases[] = {
      {block, 130, 369},
      {std::string(2, '\xDB') + "    ", 242, 257},
      {"\xDB", 246, 253},
  };
  for (const Case& c : cases) {
    backend->shots.clear();
    Paint(1);
    ShowMessage(ui, c.text);
    ASSERT_EQ(backend->shots.size(), 1u);
    const Screen& shot = backend->shots[0];
    // The range takes in ten columns on either side of the widest text, so glyphs that spill over
    // are caught. Row 180 is the last row of text and row 181 is window background again.
    for (int x = 120; x < 380; ++x) {
      const bool text = x >= c.left && x <= c.right;
      ASSERT_EQ(shot[173 * 640 + x], text ? 14 : 8) << c.text.size() << " chars, x " << x;
      ASSERT_EQ(shot[180 * 640 + x], text ? 14 : 8);
      ASSERT_EQ(shot[181 * 640 + x], 8);
    }
  }
}

TEST_F(MessageTest, EmptyMessageShowsOnlyTheWindow) {
  Paint(1);
  ShowMessage(ui, "");
  ASSERT_EQ(backend->shots.size(), 1u);
  const Screen shot = backend->shots[0];
  // The background must match the one under the message, because the whole page is compared and
  // not just the window.
  Paint(1);
  FrameWindow(ui, 100, 150, 400, 200, 8, 7, 0);
  EXPECT_EQ(shot, Snapshot());
}

TEST_F(MessageTest, StatusAndPromptStayOnScreen) {
  Paint(1);
  machine.mouse.Show();
  // The two blocks are centred on 245, the middle of 150 to 340, and so cover columns 237 to 252.
  // The trailing blank is ignored for placing but kept in the journal.
  ShowStatus(ui, std::string(2, '\xDB') + " ");
  EXPECT_EQ(Px(237, 175), 1);
  EXPECT_EQ(Px(236, 175), 7);
  EXPECT_EQ(Px(252, 182), 1);
  EXPECT_EQ(Px(253, 175), 7);
  EXPECT_EQ(Px(153, 158), 7);  // band of the window (150,155)-(340,200)
  EXPECT_TRUE(machine.mouse.PointerVisible());

  // The prompt is not centred: its text starts at column 200, 20 pixels in from the window's left
  // edge, and one block ends at 207.
  ShowPrompt(ui, "\xDB");
  EXPECT_EQ(Px(200, 175), 1);
  EXPECT_EQ(Px(207, 182), 1);
  EXPECT_EQ(Px(199, 175), 7);
  EXPECT_EQ(Px(430, 200), 15);  // window (180,155)-(430,200)
  EXPECT_TRUE(machine.mouse.PointerVisible());
  EXPECT_EQ(machine.journal.sounds, (std::vector<int>{3, 1}));
  EXPECT_EQ(machine.journal.messages, (std::vector<std::string>{"\xDB\xDB ", "\xDB"}));
}

}  // namespace
}  // namespace ui
