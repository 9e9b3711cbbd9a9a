#pragma once
// The list area of the main screen: one page of the file table, the cursor's hilite and the
// scroll bar beside it.

#include <string>
#include <string_view>

#include "filelist/file_table.h"
#include "ui/ui.h"

namespace filelist {

// The interior of the file list window.
constexpr int kListX1 = 15, kListY1 = 61, kListX2 = 470, kListY2 = 300;

// Fills the list area with light grey.
void FillListArea(ui::Ui& ui);

// Draws entry i at the row pen (the caller moves the pen 14 pixels down before each row); the
// pen moves on to the next column below the sixteenth row. Nothing is drawn for i > n.
void DrawRow(ui::Ui& ui, const FileTable& table, ListPosition& pos, int i);

// The cursor frame around the entry under the cursor, and its removal.
void Hilite(ui::Ui& ui, const FileTable& table, const ListPosition& pos);
void Unhilite(ui::Ui& ui, const FileTable& table, const ListPosition& pos);

// Moves the scroll thumb: 1 is the top, 500 or 1000 the bottom (clamped when drawn).
void MoveThumb(ui::Ui& ui, ListPosition& pos, int y);
// The scroll track with its thumb.
void DrawScrollBar(ui::Ui& ui, const ListPosition& pos);

// Tag count and byte sums back to 0 (and the directory total with them).
void ResetTagStats(FileTable& table, TagStats& tags);

// A string of 4 to 12 digits with "," between groups of three counted from the right; other
// strings come back unchanged.
std::string FormatThousands(std::string_view digits);

}  // namespace filelist
