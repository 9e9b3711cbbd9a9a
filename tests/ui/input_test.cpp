/*
 * Checks how key presses, mouse buttons and idle time become input results, and how a line of text
 * is edited and drawn, all on a headless machine. Script queues commands that take effect while
 * the machine waits, so they must be queued before the call that is to meet them. Probe callbacks
 * look at the pointer or at page 0 in the middle of such a wait, when the test body has no
 * control. Cases looped over inside one test share the script, mouse and clock, so each has to use
 * up its commands before the next begins.
 */
#include "ui/input.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/headless/headless_backend.h"
#include "platform/keys.h"
#include "ui/graphics.h"
#include "ui/mouse.h"

namespace ui {
namespace {

using platform::ExtendedKey;
using Screen = std::vector<uint8_t>;

class InputTest : public ::testing::Test {
 protected:
  // The machine's unique_ptr owns the backend, so this raw pointer must not be deleted here.
  // Members are initialised in the order they are declared, so backend has to stay ahead of
  // machine, and machine ahead of ui.
  platform::HeadlessBackend* backend = new platform::HeadlessBackend;
  platform::Machine machine{std::unique_ptr<platform::Backend>(backend)};
  Ui ui{machine};

  // Adds to the end of what is still queued: several calls build up one script, and commands left
  // by one case would reach the next.
  void Script(const std::string& text) {
    for (platform::ScriptCommand& c : platform::ParseScript(text, "test")) backend->Append(c);
  }
  // A `probe` line of a script runs `what` at the moment the program's wait takes it.
  void OnProbe(std::function<void()> what) {
    // The provider stays set until another OnProbe replaces it, so locals that `what` captured by
    // reference must still be alive whenever a probe is taken. The empty object is there only
    // because a provider has to return a value.
    machine.stateProvider = [what] {
      what();
      return nlohmann::json::object();
    };
  }
  // The state itself is thrown away, since only the callback matters. The closing newline lets
  // further commands be joined on directly.
  static constexpr char kProbe[] = "state /dev/null\n";

  // Page 0 has one byte per pixel in rows of 640, so (100, 2) is byte 1380. The coordinates are
  // not range-checked.
  uint8_t Px(int x, int y) const { return machine.display.Page(0)[y * 640 + x]; }
  Screen Snapshot() const {
    const uint8_t* p = machine.display.Page(0);
    return {p, p + 640 * 350};
  }
  // Fills page 0 with a fixed pseudo-random picture, so that lost or misplaced pixels show up in a
  // comparison. Bits 20 to 23 of each step give a colour from 0 to 15: the seed 7 becomes 483484,
  // colour 0, and the next step gives colour 6. The unsigned product wraps, as the sequence needs.
  void Scribble() {
    uint32_t v = 7;
    uint8_t* p = machine.display.Page(0);
    for (int i = 0; i < 640 * 350; ++i)
      p[i] = static_cast<uint8_t>(((v = v * 69069 + 1) >> 20) & 15);
  }
  // The screen saver blanks the whole screen but for its small plate.
  bool SaverShowing() const {
    int black = 0;
    for (int i = 0; i < 640 * 350; ++i) black += machine.display.Page(0)[i] == 0;
    // The limit is 201600 of 224000 pixels. A scribbled page is only about one sixteenth black, so
    // it cannot pass for the saver.
    return black > 640 * 350 * 9 / 10;
  }
};

// ---- InputEvent ------------------------------------------------------------------------

TEST_F(InputTest, InputEventTurnsKeysAndButtonsIntoResults) {
  // A left click gives its place and an empty key. The other answers give a key and leave clickX
  // and clickY at 0, so 0, 0 in a case means no left click.
  struct Case {
    const char* script;
    std::string key;
    int scanCode, clickX, clickY;
    int heldOnEntry = 0;
  };
  const Case cases[] = {
      {"click 100 120", "", 0, 100, 120},
      {"click 100 120 right", "\r", 0, 0, 0},
      {"click 100 120 middle", "Forward", 0, 0, 0},
      {"key F1", ExtendedKey(0x3B), 0x3B, 0, 0},
      {"key Alt+C", ExtendedKey(0x2E), 0x2E, 0, 0},
      {"key Esc", "\x1b", 0, 0, 0},
      {"key x", "x", 0, 0, 0},
      {"move 300 200\nkey Enter", "\r", 0, 0, 0},
      // Two buttons at once are no answer; the key after them is.
      {"key q", "q", 0, 0, 0, platform::MouseDriver::kLeft | platform::MouseDriver::kRight},
  };
  for (const Case& c : cases) {
    // Set before the call, so that the buttons are already down when the wait begins.
    machine.mouse.HostButtons(c.heldOnEntry);
    Script(c.script);
    const InputResult r = InputEvent(ui, 250, 150);
    EXPECT_EQ(r.key, c.key) << c.script;
    EXPECT_EQ(r.scanCode, c.scanCode) << c.script;
    EXPECT_EQ(r.clickX, c.clickX) << c.script;
    EXPECT_EQ(r.clickY, c.clickY) << c.script;
    EXPECT_TRUE(machine.mouse.PointerVisible()) << c.script;
    machine.mouse.HostButtons(0);
    machine.Pause(1000);  // lets a click's button go up before the next case
  }
}

TEST_F(InputTest, InputEventPlacesAndConfinesThePointer) {
  // The move aims at the last pixel of the screen. The probe reads the position after it but
  // before the key ends the wait, and finds the pointer held back to 630, 330.
  Script("move 639 349\n" + std::string(kProbe));
  platform::MouseStatus seen;
  OnProbe([&] { seen = MouseState(ui); });
  Script("key x");
  InputEvent(ui, 250, 150);
  EXPECT_EQ(seen.x, 630);
  EXPECT_EQ(seen.y, 330);
}

TEST_F(InputTest, TheLetterRReinitialisesTheMouse) {
  for (const char* key : {"r", "R"}) {
    Script(std::string("key ") + key);
    const InputResult r = InputEvent(ui, 250, 150);
    EXPECT_EQ(r.key, key);
    // The reset leaves the pointer hidden, as after MouseInit at start-up.
    EXPECT_FALSE(machine.mouse.PointerVisible());
  }
}

TEST_F(InputTest, AButtonHeldOnEntryEndsTheWaitAtOnce) {
  machine.mouse.HostButtons(platform::MouseDriver::kLeft);
  // The place expected below is the one passed in, so the pointer has to be put there before the
  // button is read.
  const InputResult r = InputEvent(ui, 250, 150);  // no script: any wait would end the run
  EXPECT_EQ(r.key, "");
  EXPECT_EQ(r.clickX, 250);
  EXPECT_EQ(r.clickY, 150);
}

TEST_F(InputTest, OneClickIsOneAnswer) {
  // The command after a click returns within the click's 80 ms; the next wait must not take
  // the same press again.
  Script("click 100 120\nkey x");
  EXPECT_EQ(InputEvent(ui, 250, 150).clickX, 100);
  // The pointer starts at the first click's place, so a press taken twice would show as clickX 100
  // instead of 0.
  const InputResult second = InputEvent(ui, 100, 120);
  EXPECT_EQ(second.key, "x");
  EXPECT_EQ(second.clickX, 0);
}

TEST_F(InputTest, AButtonHeldDownRepeatsItsClick) {
  machine.mouse.HostButtons(platform::MouseDriver::kLeft);
  // Gives the repeats time to pass; without a command queued, the second wait would end the run.
  Script("wait 5000");
  const uint64_t start = machine.NowMs();
  EXPECT_EQ(InputEvent(ui, 200, 100).clickX, 200);
  EXPECT_EQ(InputEvent(ui, 200, 100).clickX, 200);
  // The first answer costs no time and each further one costs one interval, so two answers take
  // one kClickRepeatMs and three take two.
  EXPECT_EQ(machine.NowMs() - start, static_cast<uint64_t>(kClickRepeatMs));
  EXPECT_EQ(InputEvent(ui, 200, 100).clickX, 200);
  EXPECT_EQ(machine.NowMs() - start, static_cast<uint64_t>(2 * kClickRepeatMs));
}

TEST_F(InputTest, OnlyTheSecondPressOfADoubleClickSaysSoAndARightPressItsPlace) {
  // The second press held down: its repeats are single clicks.
  machine.mouse.HostButtons(platform::MouseDriver::kLeft, 2);
  // These commands serve all the calls below, in order. The last click is at the double click's
  // place, yet must count as single.
  Script("wait 500\ndoubleclick 100 120\nclick 30 40 right\nclick 100 120");
  EXPECT_TRUE(InputEvent(ui, 200, 100).doubleClick);
  EXPECT_FALSE(InputEvent(ui, 200, 100).doubleClick);
  machine.mouse.HostButtons(0);
  // A double click arrives as two answers, the first looking like a plain click and only the
  // second marked.
  for (const bool second : {false, true}) {
    const InputResult r = InputEvent(ui, 250, 150);
    EXPECT_EQ(r.clickX, 100);
    EXPECT_EQ(r.doubleClick, second);
  }
  // A right press answers as Enter does, with its place in rightX and rightY, while clickX stays 0
  // so that it is not taken for a left click.
  const InputResult right = InputEvent(ui, 250, 150);
  EXPECT_EQ(right.key, "\r");
  EXPECT_EQ(right.rightX, 30);
  EXPECT_EQ(right.rightY, 40);
  EXPECT_EQ(right.clickX, 0);
  EXPECT_FALSE(InputEvent(ui, 250, 150).doubleClick);
}

// ---- The idle time and the screen saver ----------------------------------------------------

TEST_F(InputTest, LongIdleTimeStartsTheSaverAndItsKeyIsConsumed) {
  Scribble();
  const Screen before = Snapshot();
  bool saverUp = false;
  OnProbe([&] { saverUp = SaverShowing(); });
  // The probe comes after 130 seconds of idling and before the q, while the saver should still be
  // up.
  Script("wait 130000\n" + std::string(kProbe) + "key q\nkey x");
  const InputResult r = InputEvent(ui, 250, 150);
  EXPECT_TRUE(saverUp);
  EXPECT_EQ(r.key, "x");  // the q ended the saver and went no further
  EXPECT_EQ(Snapshot(), before);
  EXPECT_TRUE(machine.mouse.PointerVisible());
}

TEST_F(InputTest, OnlyVerticalMovementKeepsTheSaverAway) {
  struct Case {
    const char* move;
    int64_t saverIdleMs;
    bool saver;
  };
  const Case cases[] = {
      {"move 400 150", 120000, true},   // sideways only: still idle
      {"move 250 190", 120000, false},  // up or down: activity
      {"move 250 150", 0, false},       // the saver switched off
  };
  for (const Case& c : cases) {
    ui.saverIdleMs = c.saverIdleMs;
    bool saverUp = false;
    OnProbe([&] { saverUp = SaverShowing(); });
    Scribble();
    // The idle time is 90 seconds on each side of the move. Sideways movement does not restart the
    // count, so 180 seconds pass the limit of 120; vertical movement does, and neither half
    // reaches it. The third move goes to where the pointer already is, so only the limit of 0
    // keeps the saver away.
    Script(std::string("wait 90000\n") + c.move + "\nwait 90000\n" + kProbe + "key q\nkey x");
    const InputResult r = InputEvent(ui, 250, 150);
    EXPECT_EQ(saverUp, c.saver) << c.move;
    EXPECT_EQ(r.key, c.saver ? "x" : "q") << c.move;
    // Without a saver to swallow it, the q is the answer, and the x must be taken here or it would
    // leak into the next case.
    if (!c.saver) {
      EXPECT_EQ(InputEvent(ui, 250, 150).key, "x");
    }
  }
}

TEST_F(InputTest, EditKeyStartsTheSaverToo) {
  bool saverUp = false;
  OnProbe([&] { saverUp = SaverShowing(); });
  Scribble();
  Script("wait 110000\n" + std::string(kProbe) + "key q");
  EXPECT_EQ(EditKey(ui).key, "q");
  EXPECT_FALSE(saverUp);

  // Neither wait alone is as long as the 110 seconds that were too short above, so the saver
  // appears only if idle time adds up across them to 125 seconds.
  Script("wait 60000\nwait 65000\n" + std::string(kProbe) + "key q\nkey y");
  EXPECT_EQ(EditKey(ui).key, "y");
  EXPECT_TRUE(saverUp);
}

// ---- EditLine ------------------------------------------------------------------------------

struct EditCase {
  const char* name;
  const char* text;
  int maxLen;
  int mode;
  const char* keys;  // script lines; the last one ends the edit
  const char* expected;
  // Position when the edit ends, counted from 0. In a full field it stays on the last character,
  // so it is at most maxLen - 1.
  int cursor;
  std::string endKey = "\r";
  int bells = 0;
};

TEST_F(InputTest, EditLineKeyRules) {
  // In the last case "1234" starts with the cursor at 4. The 5 fills the field, the cursor stays
  // at 4, and the 6 overwrites the 5, giving "12346". The bells of the case with letters are one
  // for a and one for b; the minus, the colon and the 9 are accepted.
  const EditCase cases[] = {
      {"cursor starts after the text", "ABC", 12, 0, "type D\nkey Enter", "ABCD", 4},
      {"typing overwrites", "ABC", 12, 0, "type D\nkey Home\ntype X\nkey Enter", "XBCD", 1},
      {"Ins inserts", "ABC", 12, 0,
       "type D\nkey Home\ntype X\nkey Ins\nkey Home\ntype Y\nkey Enter", "YXBCD", 1},
      {"full field: cursor under the last", "ABCDEFGH", 8, 0, "key Enter", "ABCDEFGH", 7},
      {"full field: overwrite the last", "ABCDEFGH", 8, 0, "type Z\nkey Enter", "ABCDEFGZ", 7},
      {"full field: insert does nothing", "ABCDEFGH", 8, 0,
       "key Ins\ntype Z\nkey Home\ntype Y\nkey Enter", "ABCDEFGH", 0},
      {"Alt-C empties", "ABC", 12, 0, "key Alt+C\nkey Enter", "", 0},
      {"Alt-U undoes", "ABC", 12, 0, "key Alt+C\ntype xyz\nkey Alt+U\nkey Enter", "ABC", 3},
      {"Left and Del", "ABCDE", 12, 0, "key Left\nkey Left\nkey Del\nkey Enter", "ABCE", 3},
      {"Backspace", "ABCDE", 12, 0, "key Left\nkey Backspace\nkey Enter", "ABCE", 3},
      {"Backspace at the start", "AB", 12, 0, "key Home\nkey Backspace\nkey Enter", "AB", 0},
      {"Del at the end", "AB", 12, 0, "key Del\nkey Enter", "AB", 2},
      {"Right stops at the end", "AB", 12, 0,
       "key Home\nkey Right\nkey Right\nkey Right\nkey Enter", "AB", 2},
      {"Ctrl-Left and Ctrl-Right", "ABCD", 12, 0,
       "key Ctrl+Left\ntype x\nkey Ctrl+Right\nkey Enter", "xBCD", 4},
      {"End", "ABCD", 12, 0, "key Home\nkey End\ntype E\nkey Enter", "ABCDE", 5},
      {"control characters are entered", "", 5, 0, "key Ctrl+A\nkey Tab\nkey Enter", "\x01\t", 2},
      {"other extended keys do nothing", "AB", 5, 0, "key F1\nkey Up\nkey PgDn\nkey Enter", "AB",
       2},
      {"Esc keeps the edited text", "AB", 5, 0, "type C\nkey Esc", "ABC", 3, "\x1b"},
      {"a left click ends like Enter", "AB", 5, 0, "type C\nclick 300 200", "ABC", 3},
      {"other buttons do not end it", "AB", 5, 0,
       "click 300 200 right\nclick 300 200 middle\nkey Enter", "AB", 2},
      {"Alt-R is not a key", "AB", 5, 0, "key Alt+R\ntype C\nkey Enter", "ABC", 3},
      {"numeric field rings at letters", "12", 5, kNumericField, "type a-:9b\nkey Enter", "12-:9",
       4, "\r", 2},
      {"numeric field edits as usual", "12", 5, kNumericField,
       "key Backspace\nkey Alt+C\ntype 7\nkey Enter", "7", 1},
      {"numeric field past maxLen", "1234", 5, kNumericField, "type 56\nkey Enter", "12346", 4},
  };
  for (const EditCase& c : cases) {
    std::string text = c.text;
    // The tones counted below must be those of this case alone.
    machine.journal.Clear();
    Script(c.keys);
    const EditResult r = EditLine(ui, text, c.maxLen, 100, 100, c.mode, 109);
    EXPECT_EQ(text, c.expected) << c.name;
    EXPECT_EQ(r.cursor, c.cursor) << c.name;
    EXPECT_EQ(r.key, c.endKey) << c.name;
    EXPECT_EQ(machine.journal.tones.size(), static_cast<size_t>(c.bells)) << c.name;
    machine.Pause(1000);  // lets a click's button go up
    // Proves that the last key, and no earlier one, ended the edit.
    EXPECT_TRUE(backend->ScriptDone()) << c.name;
  }
}

TEST_F(InputTest, EditLineDrawsThePaddedFieldAndTheCursorMarker) {
  // Where the up arrow sits on the marker row, and what the field row shows, when each probe
  // is taken.
  std::vector<int> markerCells;
  std::vector<std::string> fields;
  // Looks through one 8 by 8 character cell of a row starting at x 100; cell 2 covers x 116 to
  // 123.
  const auto cellHasColour = [&](int cell, int row, int colour) {
    for (int y = row; y < row + 8; ++y)
      for (int x = 100 + 8 * cell; x < 108 + 8 * cell; ++x)
        if (Px(x, y) == colour) return true;
    return false;
  };
  OnProbe([&] {
    // Notes every cell with a marker pixel, so a marker not erased from its old place would add an
    // extra entry. The sixth cell lies just past the field of five.
    for (int cell = 0; cell < 6; ++cell)
      if (cellHasColour(cell, 109, 15)) markerCells.push_back(cell);
    std::string field;
    for (int cell = 0; cell < 6; ++cell) field += cellHasColour(cell, 100, 4) ? '#' : '.';
    fields.push_back(field);
  });
  SelectFont8x8(ui);
  // Colour 7 differs from the marker's 15 and the field's 4, so whatever the probes find was drawn
  // by EditLine.
  FillRect(ui, 0, 0, 639, 349, 7);
  std::string text = "AB";
  Script(std::string(kProbe) + "key Home\n" + kProbe + "type WXYZQ\n" + kProbe + "key Enter");
  EditLine(ui, text, 5, 100, 100, 0, 109);
  // The cursor starts after "AB", goes to 0 with Home, and after five letters stays on cell 4
  // because the field is full.
  EXPECT_EQ(markerCells, (std::vector<int>{2, 0, 4}));
  // Every cell of the field shows a character or "_"; nothing is drawn past maxLen.
  EXPECT_EQ(fields, (std::vector<std::string>{"#####.", "#####.", "#####."}));
  EXPECT_EQ(text, "WXYZQ");
}

TEST_F(InputTest, OldValueLabelGoesOnceTheValueIsEdited) {
  struct Case {
    const char* keys;
    bool erased;
  };
  // Appending to "123" or just moving the cursor keeps the label; overwriting, deleting or
  // emptying erases it.
  const Case cases[] = {
      {"type x\nkey Enter", false},       {"key Home\ntype x\nkey Enter", true},
      {"key Backspace\nkey Enter", true}, {"key Alt+C\nkey Enter", true},
      {"key Left\nkey Enter", false},
  };
  for (const Case& c : cases) {
    SelectFont8x8(ui);
    FillRect(ui, 0, 0, 639, 349, 7);
    DrawText(ui, "Old", 200, 240, 0, 7);
    std::string text = "123";
    Script(c.keys);
    EditLine(ui, text, 8, 300, 240, kOldValueField, 249);
    // The label's three characters cover x 200 to 223. It counts as gone only if every pixel there
    // is back to the background colour 7.
    bool labelGone = true;
    for (int y = 240; y < 248; ++y)
      for (int x = 200; x < 224; ++x) labelGone = labelGone && Px(x, y) == 7;
    EXPECT_EQ(labelGone, c.erased) << c.keys;
  }
}

TEST_F(InputTest, EditLineHidesThePointerWhileEditing) {
  machine.mouse.Show();
  // Starts as true so that the test also fails if the probe is never taken.
  bool visibleWhileEditing = true;
  OnProbe([&] { visibleWhileEditing = machine.mouse.PointerVisible(); });
  std::string text;
  SelectFont8x16(ui);
  Script(std::string(kProbe) + "key Enter");
  EditLine(ui, text, 4, 10, 10, 0, 26);
  EXPECT_FALSE(visibleWhileEditing);
  EXPECT_TRUE(machine.mouse.PointerVisible());
  // The edit leaves the 8x8 font selected, not the 8x16 one chosen before it.
  EXPECT_EQ(machine.display.CurrentFont(), platform::Font::k8x8);
}

TEST_F(InputTest, KeyHelpPanelStaysInsideItsWindow) {
  Scribble();
  const Screen before = Snapshot();
  // No script is queued, so the panel has to be drawn without waiting for input.
  KeyHelpPanel(ui);
  for (int y = 0; y < 350; ++y)
    for (int x = 0; x < 640; ++x)
      if (Px(x, y) != before[y * 640 + x]) {
        // ASSERT stops at the first stray pixel instead of reporting thousands.
        ASSERT_TRUE(x >= 29 && x <= 166 && y >= 62 && y <= 206) << x << "," << y;
      }
  EXPECT_EQ(machine.journal.sounds, std::vector<int>{1});
  EXPECT_EQ(Px(50, 83), 0);  // the black heading field
}

}  // namespace
}  // namespace ui
