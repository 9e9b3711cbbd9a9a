#include "filelist/drive_list.h"

#include <gtest/gtest.h>

#include "filelist/drive_panel.h"
#include "list_fixture.h"
#include "platform/keys.h"

namespace filelist {
namespace {

using Names = std::vector<std::string>;
using Kind = platform::ScriptCommand::Kind;
using test::ListFixture;

TEST(DriveList, FloppiesThenEveryHardDriveUpToTheFirstMissingOne) {
  const struct {
    int floppies;
    bool missingE;  // E: mapped to a folder that does not exist
    Names entries;
  } cases[] = {
      {2, false, {"Esc", "A", "B", "C", "D", "E"}},
      {1, false, {"Esc", "A", "C", "D", "E"}},
      {0, false, {"Esc", "A", "B", "C", "D", "E"}},
      {2, true, {"Esc", "A", "B", "C", "D"}},
  };
  for (const auto& c : cases) {
    ListFixture f;
    f.config.floppyCount = c.floppies;
    f.config.drives['E'] = c.missingE ? f.tree.Path("gone") : f.Dir("e");
    EXPECT_EQ(DriveListEntries(f.dos()), c.entries) << c.floppies << " " << c.missingE;
  }
}

// The drive list driven by keys already in the keyboard buffer.
class PickDriveTest : public ::testing::Test {
 protected:
  std::optional<std::string> Pick(std::initializer_list<std::string> keys) {
    for (const std::string& k : keys) f.machine.keyboard.Push(k);
    return PickDrive(f.ui, f.dos());
  }
  int Px(int x, int y) const { return f.machine.display.Page(0)[y * 640 + x]; }

  ListFixture f;
};

TEST_F(PickDriveTest, KeysMoveTheHighlightWithinTheListAndChoose) {
  const std::string down = platform::ExtendedKey(platform::scan::kDown);
  const std::string up = platform::ExtendedKey(platform::scan::kUp);
  // Entries: Esc, A, B, C, D.
  EXPECT_EQ(Pick({down, down, down, "\r"}), "C:");
  EXPECT_EQ(Pick({down, down, down, down, down, down, "\r"}), "D:");  // not past the last
  EXPECT_EQ(Pick({up, down, "\r"}), "A:");                            // not above Esc
  EXPECT_EQ(Pick({"\r"}), std::nullopt);                              // Esc starts highlighted
  EXPECT_EQ(Pick({down, down, "\x1b"}), std::nullopt);
  EXPECT_EQ(Pick({down, down, "x"}), std::nullopt);  // any other key means Esc too
}

TEST_F(PickDriveTest, TheWindowAndTheHighlightBar) {
  f.machine.keyboard.Push(platform::ExtendedKey(platform::scan::kDown));
  f.machine.keyboard.Push("\r");
  PickDrive(f.ui, f.dos());
  // Five entries: the window reaches y 220; the bar of the second entry (A) spans rows 158
  // to 168 from x 461 to 539, the Esc row is light grey again.
  EXPECT_EQ(Px(500, 220), 8);  // the window's lower edge
  EXPECT_EQ(Px(461, 158), 8);
  EXPECT_EQ(Px(539, 168), 8);
  EXPECT_EQ(Px(470, 150), 7);
  // The letter in white on the bar.
  int white = 0;
  for (int y = 159; y < 167; ++y)
    for (int x = 495; x < 503; ++x) white += Px(x, y) == 15;
  EXPECT_GT(white, 5);
}

// The mouse through a headless script of its own.
TEST(PickDriveMouse, ThePointerMovesTheHighlightAndAClickChooses) {
  ListFixture f;
  platform::Machine m(
      std::make_unique<platform::HeadlessBackend>(std::vector<platform::ScriptCommand>{
          {Kind::kMove, "", 500, 185},  // over C (bar 180 to 190)
          {Kind::kKey, "\r"},
      }));
  ui::Ui u(m);
  ui::SetScreenMode(u, 0, 0);
  EXPECT_EQ(PickDrive(u, f.dos()), "C:");

  platform::Machine m2(
      std::make_unique<platform::HeadlessBackend>(std::vector<platform::ScriptCommand>{
          {Kind::kClick, "", 500, 195},  // D (bar 191 to 201)
      }));
  ui::Ui u2(m2);
  ui::SetScreenMode(u2, 0, 0);
  EXPECT_EQ(PickDrive(u2, f.dos()), "D:");
  EXPECT_FALSE(m2.mouse.PointerVisible());
}

// The wheel moves the highlight a bar per notch, as Down and Up do.
TEST(PickDriveMouse, TheWheelMovesTheHighlight) {
  ListFixture f;
  platform::ScriptCommand towards{Kind::kWheel, ""}, away{Kind::kWheel, ""};
  towards.notches = -3;
  away.notches = 1;
  platform::Machine m(std::make_unique<platform::HeadlessBackend>(
      std::vector<platform::ScriptCommand>{towards, away, {Kind::kKey, "\r"}}));
  ui::Ui u(m);
  ui::SetScreenMode(u, 0, 0);
  EXPECT_EQ(PickDrive(u, f.dos()), "B:");  // Esc, A, B, C, D: three down, one up
  EXPECT_FALSE(m.wheelMovesCursor);
}

TEST(FloppyProbe, MessagesByStatus) {
  EXPECT_EQ(FloppyProbeMessage(1), " Unformatted or Bad Disk!");
  EXPECT_EQ(FloppyProbeMessage(2), "   No Disk or Door Open!");
  EXPECT_EQ(FloppyProbeMessage(3), "");
  EXPECT_EQ(FloppyProbeMessage(0), "");
}

}  // namespace
}  // namespace filelist
