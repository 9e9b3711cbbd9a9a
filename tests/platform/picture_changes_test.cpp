/*
 * Checks which rows of the visible picture are flagged as changed since the previous Update. Each
 * Update makes the current picture the new base for comparison, so every step reports only what
 * was altered after the step before it, and the steps depend on their order.
 */
#include "platform/picture_changes.h"

#include <gtest/gtest.h>

#include <vector>

namespace platform {
namespace {

std::vector<int> ChangedRows(PictureChanges& changes, const Display& d) {
  std::vector<int> rows;
  const std::vector<uint8_t>& flags = changes.Update(d);
  for (size_t y = 0; y < flags.size(); ++y)
    if (flags[y]) rows.push_back(static_cast<int>(y));
  // Any answers for the latest Update, so it is asked after that call.
  EXPECT_EQ(changes.Any(), !rows.empty());
  return rows;
}

TEST(PictureChanges, ReportsTheRowsOfTheVisiblePictureThatChanged) {
  Display d;
  PictureChanges changes;
  EXPECT_EQ(ChangedRows(changes, d).size(), 350u);  // the first picture: all of it
  EXPECT_TRUE(ChangedRows(changes, d).empty());
  d.Page(0)[5 * 640 + 3] = 14;
  d.Page(0)[9 * 640 + 639] = 2;
  EXPECT_EQ(ChangedRows(changes, d), (std::vector<int>{5, 9}));
  d.Page(1)[0] = 4;  // the hidden page
  EXPECT_TRUE(ChangedRows(changes, d).empty());
  d.SetVisiblePage(1);
  // Page 1 has a pixel in row 0 and lacks those in rows 5 and 9, so exactly these three differ.
  EXPECT_EQ(ChangedRows(changes, d), (std::vector<int>{0, 5, 9}));
  d.Palette()[3] = 9;
  EXPECT_EQ(ChangedRows(changes, d).size(), 350u);
  changes.Invalidate();
  EXPECT_EQ(ChangedRows(changes, d).size(), 350u);
  d.SetMode(kMode13);
  EXPECT_EQ(ChangedRows(changes, d).size(), 200u);
  d.ColourRegisters()[7][0] = 1;
  EXPECT_EQ(ChangedRows(changes, d).size(), 200u);
}

TEST(PictureChanges, TextCellsAndTheCursorChangeTheirCharacterRows) {
  Display d;
  d.SetMode(kModeText);
  PictureChanges changes;
  ChangedRows(changes, d);
  // A character is 14 rows high, so character row 2 covers rows 2 * 14 = 28 to 41.
  d.Cell(5, 2).ch = 'A';
  std::vector<int> expected;
  for (int y = 28; y < 42; ++y) expected.push_back(y);
  EXPECT_EQ(ChangedRows(changes, d), expected);
  d.cursorRow = 1;  // the cursor leaves row 0 for row 1
  const std::vector<int> rows = ChangedRows(changes, d);
  ASSERT_EQ(rows.size(), 28u);
  EXPECT_EQ(rows.front(), 0);
  EXPECT_EQ(rows.back(), 27);
  d.cursorVisible = false;  // the cursor's blink
  EXPECT_EQ(ChangedRows(changes, d).size(), 14u);
  d.brightBackgrounds = true;
  EXPECT_EQ(ChangedRows(changes, d).size(), 350u);
}

}  // namespace
}  // namespace platform
