#include "external/pcx_picture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dos/temp_tree.h"
#include "platform/headless/headless_backend.h"
#include "platform/machine.h"

namespace external {
namespace {

class PcxTest : public ::testing::Test {
 protected:
  PcxTest() {
    config.drives = {{'C', tree.Dir("C")}};
    dos = std::make_unique<dos::Dos>(config);
  }
  // A picture of one plane, two bytes a row, with the data as it stands in the file.
  int Show(const std::string& data, int x, int y, int planes = 1) {
    std::string header(128, '\0');
    header[0] = 10, header[1] = 5, header[2] = 1, header[3] = 1;
    header[65] = static_cast<char>(planes);
    header[66] = 2;
    tree.File("C/P.PCX", header + data);
    return ShowPcx(ui, *dos, "C:\\P.PCX", x, y);
  }
  std::string Row(int x, int y, int n) const {
    std::string out;
    for (int i = 0; i < n; ++i)
      out += "0123456789ABCDEF"[machine.display.Page(0)[y * 640 + x + i] & 15];
    return out;
  }

  dos::test::TempTree tree;
  dos::Config config;
  std::unique_ptr<dos::Dos> dos;
  platform::Machine machine{std::make_unique<platform::HeadlessBackend>()};
  ui::Ui ui{machine};
};

TEST_F(PcxTest, APictureAtAnyColumnIsShiftedOverTwoScreenBytes) {
  // F0 0F at x 3: the runs of four set pixels start at 3 and at 15.
  ASSERT_EQ(Show(std::string("\xC1\xF0\x0F", 3), 3, 2), 0);
  EXPECT_EQ(Row(0, 2, 20), "000FFFF00000000FFFF0");
  EXPECT_EQ(Row(0, 1, 20), std::string(20, '0'));  // nothing above its top row
}

TEST_F(PcxTest, ARowPastTheRightEdgeRunsOnIntoTheNextRow) {
  ASSERT_EQ(Show(std::string("\xC2\xFF", 2), 632, 0), 0);
  EXPECT_EQ(Row(632, 0, 8), "FFFFFFFF");
  EXPECT_EQ(Row(0, 1, 8), "FFFFFFFF");
}

TEST_F(PcxTest, APictureTallerThanThePageEndsAtItsBottomRow) {
  // Runs of 63 bytes, two a row: tens of millions of rows, whose offsets would not fit an int.
  std::string runs;
  for (int i = 0; i < 1 << 20; ++i) runs += "\xFF\xAA";
  ASSERT_EQ(Show(runs, 0, 0), 0);
  EXPECT_EQ(Row(0, 349, 16), "F0F0F0F0F0F0F0F0");
  EXPECT_EQ(machine.display.Page(1)[0], 0);  // nothing runs on into the next page
}

TEST_F(PcxTest, FailuresDrawNothing) {
  machine.display.Page(0)[0] = 9;
  EXPECT_EQ(ShowPcx(ui, *dos, "C:\\NONE.PCX", 0, 0), 2);  // file not found
  tree.File("C/BAD.PCX", std::string(200, '\x0B'));
  EXPECT_EQ(ShowPcx(ui, *dos, "C:\\BAD.PCX", 0, 0), kNotPcx);
  tree.File("C/SHORT.PCX", std::string(20, '\x0A'));  // a header cut short
  EXPECT_EQ(ShowPcx(ui, *dos, "C:\\SHORT.PCX", 0, 0), kNotPcx);
  EXPECT_EQ(Row(0, 0, 2), "90");
}

}  // namespace
}  // namespace external
