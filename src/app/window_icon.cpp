/*
 * Builds the window icon by drawing one directory row with the list's own code on a private
 * headless machine and copying the folder's pixels out of it. Bounds finds the drawn part of the
 * icon cell; WindowIcon enlarges it by a whole factor and centres it in a square ARGB image.
 */
#include "app/window_icon.h"

#include <algorithm>
#include <memory>

#include "filelist/file_table.h"
#include "filelist/list_view.h"
#include "platform/headless/headless_backend.h"
#include "platform/machine.h"
#include "ui/ui.h"

namespace app {
namespace {

constexpr int kGround = 7;  // the list area's grey, left out of the icon

struct Box {
  int x1, y1, x2, y2;
};

// The pixels of the cell (x1, y1)-(x2, y2) that are not the ground.
Box Bounds(const platform::Display& d, Box cell) {
  // Starts inside out, so the first drawn pixel sets all four edges; a cell of bare ground keeps
  // x1 > x2, which WindowIcon tests.
  Box b{cell.x2, cell.y2, cell.x1, cell.y1};
  for (int y = cell.y1; y <= cell.y2; ++y)
    for (int x = cell.x1; x <= cell.x2; ++x)
      if (d.Page(0)[y * d.Width() + x] != kGround)
        b = {std::min(b.x1, x), std::min(b.y1, y), std::max(b.x2, x), std::max(b.y2, y)};
  return b;
}

}  // namespace

platform::WindowOptions::Icon WindowIcon(int size) {
  platform::Machine machine(std::make_unique<platform::HeadlessBackend>());
  ui::Ui ui(machine);
  filelist::FileTable table;
  table.Reset(1);
  table.names[1] = std::string(1, filelist::kDirMark) + "DOCS";
  table.n = 1;
  filelist::ListPosition pos;
  pos.penX = 43, pos.penY = 69;
  filelist::DrawRow(ui, table, pos, 1);
  const platform::Display& d = machine.display;
  // The icon cell, short of the name that follows it.
  const Box b = Bounds(d, {pos.penX - 27, pos.penY + 1, pos.penX - 2, pos.penY + 11});
  platform::WindowOptions::Icon icon;
  if (b.x1 > b.x2) return icon;
  const int w = b.x2 - b.x1 + 1, h = b.y2 - b.y1 + 1;
  // For example, a folder of 24 by 11 in a 48 pixel icon gives min(2, 4) = 2, so left is 0 and top
  // is (48 - 22) / 2 = 13.
  const int k = std::max(1, std::min(size / w, size / h));
  const int left = (size - w * k) / 2, top = (size - h * k) / 2;
  const std::vector<platform::Rgb> rgb = d.Render();
  icon.w = icon.h = size;
  icon.argb.assign(static_cast<size_t>(size) * size, 0);  // transparent
  for (int y = 0; y < h * k && top + y < size; ++y)
    for (int x = 0; x < w * k && left + x < size; ++x) {
      const int sx = b.x1 + x / k, sy = b.y1 + y / k;
      // Grey pixels inside the box are skipped too and stay transparent.
      if (d.Page(0)[sy * d.Width() + sx] == kGround) continue;
      const platform::Rgb c = rgb[static_cast<size_t>(sy) * d.Width() + sx];
      icon.argb[static_cast<size_t>(top + y) * size + left + x] =
          0xFF000000u | (uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | c.b;
    }
  return icon;
}

}  // namespace app
