#include "app/window_icon.h"

#include <gtest/gtest.h>

#include <set>

namespace app {
namespace {

TEST(WindowIcon, TheListsFolderEnlargedAndCentredOnATransparentGround) {
  const platform::WindowOptions::Icon icon = WindowIcon(48);
  ASSERT_EQ(icon.w, 48);
  ASSERT_EQ(icon.h, 48);
  ASSERT_EQ(icon.argb.size(), 48u * 48u);
  int x1 = 48, y1 = 48, x2 = -1, y2 = -1;
  std::set<uint32_t> colours;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 48; ++x) {
      const uint32_t p = icon.argb[y * 48 + x];
      if ((p >> 24) == 0) continue;
      ASSERT_EQ(p >> 24, 0xFFu);
      colours.insert(p & 0xFFFFFF);
      x1 = std::min(x1, x), y1 = std::min(y1, y), x2 = std::max(x2, x), y2 = std::max(y2, y);
    }
  // The folder's black outline, cyan face and light cyan edge; nothing of the grey.
  EXPECT_EQ(colours, (std::set<uint32_t>{0x000000, 0x00AAAA, 0x55FFFF}));
  // 14 x 9 pixels, three times as large, in the middle.
  EXPECT_EQ(x2 - x1 + 1, 42);
  EXPECT_EQ(y2 - y1 + 1, 27);
  EXPECT_EQ(x1, 3);
  EXPECT_EQ(y1, 10);
}

}  // namespace
}  // namespace app
