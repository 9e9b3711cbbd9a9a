#pragma once
// The list area of the main screen: one page of the file table (48 entries in 3 columns of 16
// rows, each with its type icon, mark glyph and name), the cursor's hilite, the scroll bar
// beside it, the cursor and page moves, and the tag commands with their statistics line.
//
// Slot geometry: slot (c, r), column c = 0..2, row r = 0..15, holds the entry first + 16c + r,
// where first is the first index of the page. Its hilite box is at x = 18 + 150c,
// y = 69 + 14r; the page drawing puts the name 25 pixels right of the box.

#include <string>
#include <string_view>

#include "filelist/file_table.h"
#include "ui/ui.h"

namespace filelist {

// The interior of the file list window.
constexpr int kListX1 = 15, kListY1 = 61, kListX2 = 470, kListY2 = 300;
// Scroll thumb values: the top, and the bottom (any value past the track's end).
constexpr int kThumbTopValue = 1, kThumbBottomValue = 500;

// Fills the list area with light grey.
void FillListArea(ui::Ui& ui);

// ---- Drawing ----

// Draws entry i at the row pen (the caller moves the pen 14 pixels down before each row); the
// pen moves on to the next column below the sixteenth row. Nothing is drawn for i > n.
void DrawRow(ui::Ui& ui, const FileTable& table, ListPosition& pos, int i);
// The page from nextToDraw on (moved back so that the last page is full, the cursor with it);
// nextToDraw becomes the index after the last entry drawn.
void DrawPageForward(ui::Ui& ui, const FileTable& table, ListPosition& pos);
// The page 48 entries before the one shown (the first page, cursor on entry 1, when that
// would start before entry 2).
void DrawPageBackward(ui::Ui& ui, const FileTable& table, ListPosition& pos);
// Page moves draw backward after a page up, else forward.
void DrawPage(ui::Ui& ui, const FileTable& table, ListPosition& pos);

// The cursor frame around the entry under the cursor, and its removal.
void Hilite(ui::Ui& ui, const FileTable& table, const ListPosition& pos);
void Unhilite(ui::Ui& ui, const FileTable& table, const ListPosition& pos);

// Moves the scroll thumb: 1 is the top, 500 or 1000 the bottom (clamped when drawn).
void MoveThumb(ui::Ui& ui, ListPosition& pos, int y);
// The scroll track with its thumb.
void DrawScrollBar(ui::Ui& ui, const ListPosition& pos);
// The thumb value after a cursor move to entry `cursor` of n, or `current` when no rule
// moves it.
int ThumbAfterMove(int cursor, int n, int current);

// The first index of the page shown.
int FirstOnPage(const ListPosition& pos);

// ---- Cursor and page moves (the main loop's commands) ----

void CursorDown(ListContext ctx);
void CursorUp(ListContext ctx);
void CursorRight(ListContext ctx);
void CursorLeft(ListContext ctx);
// With a message, "End of Files" is shown at the end while the safety switch is on; the
// middle button pages without any message.
void PageDown(ListContext ctx, bool withMessage);
void PageUp(ListContext ctx);
// The press of the scroll triangles, which belongs to the buttons alone.
void PressPageDownButton(ui::Ui& ui);
void PressPageUpButton(ui::Ui& ui);
// The three zones of the scroll track: the first entry, the middle, the last page.
void TrackTop(ListContext ctx);
void TrackMiddle(ListContext ctx);
void TrackBottom(ListContext ctx);
// Home and End: the first entry, and the last entry on the last page, without a sound.
void FirstEntry(ListContext ctx);
void LastEntry(ListContext ctx);
// A click at (x, y) in the list area moves the cursor to the entry there; a click on an empty
// slot changes nothing. True when the click was on an entry.
bool SelectByClick(ListContext ctx, int x, int y);

// ---- Tags ----

void Tag(ListContext ctx);
void Untag(ListContext ctx);
void TagAll(ListContext ctx);
void UntagAll(ListContext ctx);
// The statistics line that covers the directory panel while files are tagged.
void DrawTagStats(ui::Ui& ui, const FileTable& table, const TagStats& tags);
// Tag count and byte sums back to 0 (and the directory total with them).
void ResetTagStats(FileTable& table, TagStats& tags);
// The deleted marker beside every entry of the page that carries the deleted mark.
void MarkDeletedOnPage(ui::Ui& ui, const FileTable& table, const ListPosition& pos);

// A string of 4 to 12 digits with "," between groups of three counted from the right; other
// strings come back unchanged.
std::string FormatThousands(std::string_view digits);
// FormatThousands kept within `width` characters, for the value fields and the statistics
// line: a grouped text that is too long becomes the plain digits when they fit, else the
// value in whole units of 1024 with its unit letter ("K", "M", "G", "T") and separators, in
// the smallest unit that fits. Strings that are not all digits come back unchanged.
std::string FormatThousandsFitting(std::string_view digits, size_t width);
// A non-negative byte count as decimal digits without blanks.
std::string IntegerText(double value);

}  // namespace filelist
