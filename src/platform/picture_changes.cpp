/*
 * Finds the changed rows by comparing the display with a private copy of what was last seen, and
 * brings that copy up to date as it goes. Update first checks the settings that affect the whole
 * picture, then compares pixels or text cells depending on the mode. The flags it returns are
 * overwritten by the next call.
 */
#include "platform/picture_changes.h"

#include <algorithm>
#include <cstring>

namespace platform {
namespace {

constexpr int kGlyphRows = 14;  // the text mode's font

bool SameCell(const TextCell& a, const TextCell& b) {
  return a.ch == b.ch && a.attr == b.attr;
}

}  // namespace

const std::vector<uint8_t>& PictureChanges::Update(const Display& d) {
  const bool same = valid_ && mode_ == d.Mode() && palette_ == d.Palette() &&
                    dac_ == d.ColourRegisters() && brightBackgrounds_ == d.brightBackgrounds &&
                    changed_.size() == static_cast<size_t>(d.RenderHeight());
  if (!same) {
    // Sizes the flags before the comparison, which writes into them by index; the emptied copies
    // make it take in the whole picture afresh.
    MarkAll(d.RenderHeight());
    pixels_.clear();
    cells_.clear();
  }
  if (d.IsGraphics())
    CompareGraphics(d);
  else
    CompareText(d);
  // Marks every row once more, as the comparison has written its own flags meanwhile.
  if (!same) MarkAll(d.RenderHeight());
  valid_ = true, mode_ = d.Mode(), palette_ = d.Palette(), dac_ = d.ColourRegisters();
  brightBackgrounds_ = d.brightBackgrounds;
  any_ = std::find(changed_.begin(), changed_.end(), 1) != changed_.end();
  return changed_;
}

void PictureChanges::MarkAll(int rows) {
  changed_.assign(static_cast<size_t>(rows), 1);
}

void PictureChanges::CompareGraphics(const Display& d) {
  const size_t w = static_cast<size_t>(d.Width()), h = static_cast<size_t>(d.Height());
  // Only contents are compared, so switching to another page with the same pixels reports no
  // change.
  const uint8_t* page = d.Page(d.VisiblePage());
  if (pixels_.size() != w * h) {
    pixels_.assign(page, page + w * h);
    MarkAll(d.Height());
    return;
  }
  for (size_t y = 0; y < h; ++y) {
    uint8_t* seen = pixels_.data() + y * w;
    const uint8_t* now = page + y * w;
    const bool differs = std::memcmp(seen, now, w) != 0;
    changed_[y] = differs;
    if (differs) std::memcpy(seen, now, w);
  }
}

void PictureChanges::CompareText(const Display& d) {
  const size_t cells = static_cast<size_t>(Display::kTextColumns) * Display::kTextRows;
  const std::tuple<int, int, bool> cursor{d.cursorColumn, d.cursorRow, d.cursorVisible};
  const bool fresh = cells_.size() != cells;
  if (fresh) cells_.assign(cells, TextCell{});
  for (int row = 0; row < Display::kTextRows; ++row) {
    bool differs = fresh;
    for (int col = 0; col < Display::kTextColumns; ++col) {
      TextCell& seen = cells_[static_cast<size_t>(row) * Display::kTextColumns + col];
      const TextCell& now = d.Cell(col, row);
      // The loop goes on after a difference, because the rest of the row must still be copied.
      if (!SameCell(seen, now)) seen = now, differs = true;
    }
    // The cursor's old and new rows both change.
    const bool cursorRow =
        cursor != cursor_ && (row == std::get<1>(cursor) || row == std::get<1>(cursor_));
    // Each text row covers 14 picture rows: a cursor moving from row 3 to row 5 marks 42 to 55 and
    // 70 to 83.
    std::fill_n(changed_.begin() + row * kGlyphRows, kGlyphRows,
                static_cast<uint8_t>(differs || cursorRow));
  }
  cursor_ = cursor;
}

}  // namespace platform
