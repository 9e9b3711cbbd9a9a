#include "filelist/list_view.h"

#include <algorithm>

#include "ui/graphics.h"
#include "ui/widgets.h"

namespace filelist {
namespace {

constexpr int kTrackX = 489, kTrackTop = 206, kTrackCells = 10;
constexpr int kThumbTop = 206, kThumbBottom = 277;

// The name of an entry as drawn: without its mark.
std::string_view Unmarked(std::string_view stored) {
  if (!stored.empty() && (stored[0] == kDirMark || stored[0] == kTagMark || stored[0] == kGoneMark))
    stored.remove_prefix(1);
  return stored;
}

std::string_view EntryAtCursor(const FileTable& table, const ListPosition& pos) {
  if (pos.cursor < 1 || pos.cursor > table.n) return {};
  return Unmarked(table.names[pos.cursor]);
}

}  // namespace

void FillListArea(ui::Ui& ui) {
  ui::FillBox(ui, kListX1, kListY1, kListX2, kListY2, 7, 7, 0, 0);
}

void DrawRow(ui::Ui& ui, const FileTable& table, ListPosition& pos, int i) {
  ui::SelectFont8x14(ui);
  if (i > table.n) return;
  if (pos.penY >= 280) {
    pos.penX += 150;
    pos.penY = 69;
  }
  const int x = pos.penX, y = pos.penY;
  ui::FillBox(ui, x - 26, y, x + 121, y + 13, 7, -1, 1, 1);
  ui::FillBox(ui, x - 27, y + 1, x + 1, y + 11, 7, 7, 0, 0);
  // The type icons and mark glyphs beside the name are drawn by the list view.
  std::string name(Unmarked(table.names[i]));
  name.resize(std::max<size_t>(name.size(), 12), ' ');
  ui::DrawText(ui, name, x, y, 8, 7);
}

void Hilite(ui::Ui& ui, const FileTable& table, const ListPosition& pos) {
  const int x = pos.hiliteX, y = pos.hiliteY;
  ui::SelectFont8x14(ui);
  ui::DrawText(ui, EntryAtCursor(table, pos), x + 24, y, 15, 7);
  ui::SelectFont8x8(ui);
  ui::FillBox(ui, x - 1, y, x + 146, y + 12, 15, -1, 1, 1);
  ui::DrawLine(ui, x - 2, y, x - 2, y + 12, 8);
  ui::DrawLine(ui, x - 2, y + 13, x + 146, y + 13, 8);
}

void Unhilite(ui::Ui& ui, const FileTable& table, const ListPosition& pos) {
  const int x = pos.hiliteX, y = pos.hiliteY;
  ui::SelectFont8x14(ui);
  ui::DrawText(ui, EntryAtCursor(table, pos), x + 24, y, 8, 7);
  ui::SelectFont8x8(ui);
  ui::FillBox(ui, x - 1, y, x + 146, y + 12, 7, -1, 1, 2);
}

void MoveThumb(ui::Ui& ui, ListPosition& pos, int y) {
  pos.thumbY = y;
  DrawScrollBar(ui, pos);
}

void DrawScrollBar(ui::Ui& ui, const ListPosition& pos) {
  ui::SelectFont8x8(ui);
  for (int k = 0; k < kTrackCells; ++k)
    ui::DrawText(ui, "\xB0\xB0", kTrackX, kTrackTop + 8 * k, 15, 8);
  const int t = std::clamp(pos.thumbY, kThumbTop, kThumbBottom);
  ui::FlatPanel(ui, 490, t, 503, t + 8);
}

void ResetTagStats(FileTable& table, TagStats& tags) {
  tags = TagStats{};
  table.dirTotal = 0;
}

std::string FormatThousands(std::string_view digits) {
  if (digits.size() < 4 || digits.size() > 12) return std::string(digits);
  std::string out;
  const size_t lead = digits.size() % 3 == 0 ? 3 : digits.size() % 3;
  out.append(digits.substr(0, lead));
  for (size_t at = lead; at < digits.size(); at += 3) {
    out += ',';
    out.append(digits.substr(at, 3));
  }
  return out;
}

}  // namespace filelist
