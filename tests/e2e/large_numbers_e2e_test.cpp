// Byte counts of today's disks and files on the main screen of the real program: the drive
// panel's value fields and the tag statistics line keep them inside their room.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>

#include "e2e/harness.h"
#include "e2e/screen_text.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// A file of `size` bytes that takes no room on the host (a sparse file).
void Sparse(Harness& h, const std::string& rel, uintmax_t size) {
  fs::resize_file(h.File(rel), size);
}

std::string FieldText(const Image& shot, int k) {
  return ReadText(shot, 527, 80 + 27 * k, 12, 3, platform::Font::k8x8);
}

TEST(LargeNumbersE2E, DrivePanelValuesStayInsideTheirFields) {
  Harness h;
  // Two million million bytes listed: "2,000,000,000,001" would take 17 characters.
  Sparse(h, "D/HUGE.DAT", 2'000'000'000'000);
  h.File("D/ONE.TXT", "1");
  h.cwd = h.Path("D");
  RunOk(h, "screenshot @shot.png\n");
  const Image shot = h.Screenshot("shot.png");
  EXPECT_EQ(FieldText(shot, 3), "1,907,348M  ");
  // The disk's total and free space are whatever this machine's disk holds: each is readable
  // in the field's twelve cells.
  for (int k : {4, 5}) EXPECT_EQ(FieldText(shot, k).find('?'), std::string::npos) << k;
  // Right of the twelve cells every field row looks like that of the drive letter's field,
  // whose value is a single letter far to the left: black up to the field's bevel, then the
  // bevel and the panel.
  for (int k = 1; k <= 6; ++k)
    for (int y = 77; y <= 90; ++y)
      for (int x = 623; x < 640; ++x)
        ASSERT_EQ(shot.At(x, y + 27 * k), shot.At(x, y)) << "field " << k << " at x " << x;
}

TEST(LargeNumbersE2E, TagStatisticsKeepTheirRoomAndLeaveNothingBehind) {
  Harness h;
  Sparse(h, "D/A.DAT", 5'000'000'000);
  h.File("D/B.DAT", "b");
  Sparse(h, "D/C.DAT", 100'000'000);
  h.cwd = h.Path("D");
  RunOk(h,
        "key Down\nkey Down\nkey t\nscreenshot @one.png\n"
        "key Up\nkey Up\nkey t\nscreenshot @two.png\n");
  const Image one = h.Screenshot("one.png");
  EXPECT_EQ(ReadText(one, 165, 323, 27, 1), "Tagged Bytes = 100,000,000 ");
  // Thirteen characters still fit before the window's inner edge.
  EXPECT_EQ(ReadText(one, 385, 323, 30, 9), "Untagged Bytes = 5,000,000,001");

  // The tagged sum would run into the "Untagged Bytes" label with its separators; the
  // shorter untagged sum replaces the longer one entirely.
  const Image two = h.Screenshot("two.png");
  EXPECT_EQ(ReadText(two, 165, 323, 26, 1), "Tagged Bytes = 5100000000 ");
  EXPECT_EQ(ReadText(two, 385, 323, 30, 9), "Untagged Bytes = 1            ");
  for (const Image* shot : {&one, &two}) {
    EXPECT_EQ(CountColour(*shot, 629, 318, 639, 340, 9), 0);
    EXPECT_EQ(CountColour(*shot, 629, 318, 639, 340, 1), 0);
  }
  // The drive panel's "Space Used" shows the digits alone where the separators do not fit.
  EXPECT_EQ(FieldText(two, 3), "5100000001  ");
}

}  // namespace
}  // namespace e2e
