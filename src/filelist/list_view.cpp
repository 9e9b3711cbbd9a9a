/*
 * Draws the file list as pages of up to 48 entries in three columns of 16, and moves the cursor,
 * page and scroll bar for keys, clicks and track jumps. A command changes the shared ListPosition,
 * a page function draws from nextToDraw when the page has to change, and Hilite then frames the
 * entry at the cursor. The page functions leave nextToDraw just past the page, and FirstOnPage
 * works back from it. The cursor and the hilite box must mean the same entry whenever Hilite runs.
 * The helpers at the end turn byte counts into text of limited width.
 */
#include "filelist/list_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "ui/graphics.h"
#include "ui/screen_buttons.h"
#include "ui/sound.h"
#include "ui/widgets.h"

namespace filelist {
namespace {

constexpr int kTrackX = 489, kTrackTop = 206, kTrackCells = 10;
// A thumb at 277 is drawn down to 285, the last pixel row of ten 8-pixel cells starting at 206.
constexpr int kThumbTop = 206, kThumbBottom = 277;
// The last box follows from the first and the steps: 18 + 2 * 150 = 318 and 69 + 15 * 14 = 279.
constexpr int kFirstBoxX = 18, kFirstBoxY = 69, kLastBoxX = 318, kLastBoxY = 279;
constexpr int kColumnStep = 150, kRowStep = 14, kRowsPerColumn = 16;
constexpr int kTextColour = 8, kAreaColour = 7;

// The name of an entry as drawn: without its mark.
std::string_view Unmarked(std::string_view stored) {
  // One character at most is removed, so the parent entry, stored as "...", is drawn as "..".
  if (!stored.empty() && (stored[0] == kDirMark || stored[0] == kTagMark || stored[0] == kGoneMark))
    stored.remove_prefix(1);
  return stored;
}

// An empty table, or a cursor outside 1..n, gives an empty name, so Hilite and Unhilite can run
// without an entry. The view points into the table and is good only until its entries change.
std::string_view EntryAtCursor(const FileTable& table, const ListPosition& pos) {
  if (pos.cursor < 1 || pos.cursor > table.n) return {};
  return table.names[pos.cursor].dosName;
}

// ---- Row icons; (x, y) is the row pen ----

void FolderIcon(ui::Ui& ui, int x, int y) {
  ui::FillBox(ui, x - 23, y + 4, x - 12, y + 9, 0, 3, 1, 1);
  ui::FillBox(ui, x - 17, y + 3, x - 14, y + 3, 0, 3, 1, 1);
  ui::DrawLine(ui, x - 18, y + 4, x - 13, y + 4, 3);
  ui::DrawLine(ui, x - 23, y + 4, x - 12, y + 4, 11);
  ui::DrawLine(ui, x - 17, y + 3, x - 14, y + 3, 11);
  ui::DrawLine(ui, x - 12, y + 4, x - 12, y + 9, 11);
}

// A small raised tile: programs, pictures, archives and texts, each in its colours.
void TileIcon(ui::Ui& ui, int x, int y, int face, int light) {
  const int x1 = x - 20, y1 = y + 3, x2 = x - 13, y2 = y + 10;
  ui::DrawLine(ui, x1, y1 - 1, x2 + 1, y1 - 1, 15);
  ui::DrawLine(ui, x2 + 1, y1 - 1, x2 + 1, y2 + 1, 15);
  ui::DrawLine(ui, x1 - 1, y1, x1 - 1, y2 + 1, 8);
  ui::DrawLine(ui, x1 - 1, y2 + 1, x2 - 1, y2 + 1, 8);
  ui::FillRect(ui, x1, y1, x2, y2, 7);
  // The face is one pixel smaller on each side, which leaves a rim of the fill above.
  ui::FillRect(ui, x1 + 1, y1 + 1, x2 - 1, y2 - 1, face);
  ui::DrawLine(ui, x1 + 1, y1 + 1, x2 - 1, y1 + 1, light);
  ui::DrawLine(ui, x2 - 1, y1 + 2, x2 - 1, y2 - 1, light);
  ui::DrawLine(ui, x1 + 5, y1 + 2, x2 - 1, y1 + 2, light);
  ui::SetPixel(ui, x1 + 4, y1 + 2, 7);
}

// A yellow page with a folded corner: every other file.
void PageIcon(ui::Ui& ui, int x, int y) {
  const int x1 = x - 21, y1 = y + 3, x2 = x - 13, y2 = y + 11;
  ui::FillBox(ui, x1 + 1, y1, x2, y2 - 1, 8, 14, 1, 1);
  ui::FillBox(ui, x1 + 2, y1 - 1, x2 + 1, y2 - 2, 15, -1, 1, 1);
  // Wipes the top right corner in the area colour before the fold is drawn over it.
  for (int dy = -2; dy <= 0; ++dy) ui::DrawLine(ui, x2 - 2, y1 + dy, x2 + 2, y1 + dy, 7);
  ui::DrawLine(ui, x2 - 2, y1 + 1, x2 + 2, y1 + 1, 8);
  ui::DrawLine(ui, x2 - 2, y1 - 1, x2 - 2, y1 + 1, 8);
  ui::DrawLine(ui, x2 - 1, y1 - 2, x2 + 2, y1 + 1, 15);
  ui::DrawLine(ui, x1 + 2, y1 + 1, x1 + 4, y1 + 1, 8);
  ui::DrawLine(ui, x1 + 2, y1 + 3, x1 + 7, y1 + 3, 8);
  ui::DrawLine(ui, x1 + 2, y1 + 5, x1 + 7, y1 + 5, 8);
}

void EntryIcon(ui::Ui& ui, std::string_view stored, int x, int y) {
  switch (TypeOfEntry(stored)) {
    case EntryType::kDirectory:
      FolderIcon(ui, x, y);
      break;
    case EntryType::kProgram:
      TileIcon(ui, x, y, 4, 12);
      break;
    case EntryType::kPicture:
      TileIcon(ui, x, y, 2, 10);
      break;
    case EntryType::kArchive:
      TileIcon(ui, x, y, 5, 13);
      break;
    case EntryType::kText:
      TileIcon(ui, x, y, 1, 9);
      break;
    case EntryType::kOther:
      PageIcon(ui, x, y);
      break;
  }
}

// Changes the position only. The caller must clear the old frame or draw over it.
void BoxToFirstSlot(ListPosition& pos) {
  pos.hiliteX = kFirstBoxX;
  pos.hiliteY = kFirstBoxY;
}

void ThumbAfterCursorMove(ui::Ui& ui, ListPosition& pos, int n) {
  const int thumb = ThumbAfterMove(pos.cursor, n, pos.thumbY);
  if (thumb != pos.thumbY) MoveThumb(ui, pos, thumb);
}

// At an end of the list: the thumb goes to that end, with the message while the safety
// switch is on.
void AtEnd(ListContext ctx, int thumb, const char* message, bool withMessage) {
  MoveThumb(ctx.ui, ctx.list.pos, thumb);
  if (withMessage && ctx.safetySwitch) ui::ShowMessage(ctx.ui, message);
}

// The drawing that ends every track jump.
void RedrawFromNext(ListContext ctx) {
  // Hilite comes last because DrawPageForward may move the cursor and the box to the first slot.
  FillListArea(ctx.ui);
  DrawPageForward(ctx.ui, ctx.list.table, ctx.list.pos);
  Hilite(ctx.ui, ctx.list.table, ctx.list.pos);
}

void PressTriangle(ui::Ui& ui, ui::Button button, const char* glyph) {
  const ui::Rect r = ui::FaceOf(button);
  ui::PlaySound(ui, ui::kClickSound);
  ui::SelectFont8x8(ui);
  ui::SunkenBox(ui, r.x0, r.y0, r.x1, r.y1);
  ui::DrawText(ui, glyph, r.x0 + 6, r.y0 + 4, 15, kAreaColour);
  ui::PressPause(ui);
  ui::RaisedBox(ui, r.x0, r.y0, r.x1, r.y1);
  ui::DrawText(ui, glyph, r.x0 + 6, r.y0 + 4, 0, kAreaColour);
}

// "," between groups of three digits counted from the right, for any length.
std::string Grouped(std::string_view digits) {
  std::string out;
  // The first group takes what is left over from the threes: "1234567" has a lead of 1 and gives
  // "1,234,567", while six digits start with a full group. Empty input stays empty.
  const size_t lead = digits.size() % 3 == 0 ? 3 : digits.size() % 3;
  out.append(digits.substr(0, lead));
  for (size_t at = lead; at < digits.size(); at += 3) {
    out += ',';
    out.append(digits.substr(at, 3));
  }
  return out;
}

}  // namespace

void FillListArea(ui::Ui& ui) {
  ui::FillBox(ui, kListX1, kListY1, kListX2, kListY2, kAreaColour, kAreaColour, 0, 0);
}

// Draws entry i at the row pen. The caller moves penY down one row before each call; this function
// only wraps the pen to the next column. An index outside the table draws nothing but still
// selects the 8x14 font.
void DrawRow(ui::Ui& ui, const FileTable& table, ListPosition& pos, int i) {
  ui::SelectFont8x14(ui);
  if (i < 1 || i > table.n) return;
  // The sixteenth row is at 279, so the next step gives 293 and the pen goes to row 69 of the next
  // column.
  if (pos.penY >= 280) {
    pos.penX += kColumnStep;
    pos.penY = kFirstBoxY;
  }
  // The pen is 25 pixels right of the hilite box, so the frame below covers the one Hilite draws:
  // 17 to 164 in the first column.
  const int x = pos.penX, y = pos.penY;
  // The hilite frame of the slot, and the icon cell.
  ui::FillBox(ui, x - 26, y, x + 121, y + 13, kAreaColour, -1, 1, 1);
  ui::FillBox(ui, x - 27, y + 1, x + 1, y + 11, kAreaColour, kAreaColour, 0, 0);
  const std::string stored = table.names[i].Stored();
  EntryIcon(ui, stored, x, y);
  if (!stored.empty() && stored[0] == kTagMark)
    ui::DrawText(ui, "\x04", x - 9, y, 0, kAreaColour);
  else if (!stored.empty() && stored[0] == kGoneMark)
    ui::DrawText(ui, "\xA8", x - 9, y, 0, kAreaColour);
  std::string name(Unmarked(stored));
  // Padded to the length of a full 8.3 name, so that a short name covers the end of a longer one
  // drawn there before.
  if (name.size() < 12) name.resize(12, ' ');
  ui::DrawText(ui, name, x, y, kTextColour, kAreaColour);
}

// Draws the page that starts at nextToDraw. The pen starts one row above the first slot, as the
// loop steps it before each row.
void DrawPageForward(ui::Ui& ui, const FileTable& table, ListPosition& pos) {
  pos.penX = 43;
  pos.penY = 55;
  const int n = table.n;
  // With fewer than 48 entries left, the page is pulled back to the last full one. For n = 100 and
  // nextToDraw = 97 it starts at 53, and the cursor and box go to its first slot. A list shorter
  // than a page starts at 1.
  if (n < pos.nextToDraw + 47) {
    pos.nextToDraw = std::max(1, n - 47);
    pos.cursor = std::max(1, n - 47);
    Unhilite(ui, table, pos);
    BoxToFirstSlot(pos);
  }
  const int first = pos.nextToDraw;
  int i = first;
  for (; i <= first + 47 && i <= n; ++i) {
    pos.penY += kRowStep;
    DrawRow(ui, table, pos, i);
  }
  // One past the last entry drawn, which is what FirstOnPage and the next page forward count from.
  pos.nextToDraw = i;
}

void DrawPageBackward(ui::Ui& ui, const FileTable& table, ListPosition& pos) {
  pos.penX = 43;
  pos.penY = 55;
  // nextToDraw is one past the current page, so two pages back is the start of the previous one:
  // 101 becomes 5, and entries 5 to 52 are drawn. A result below 2 means the first page, with the
  // cursor on entry 1.
  pos.nextToDraw -= 2 * kEntriesPerPage;
  if (pos.nextToDraw < 2) {
    pos.nextToDraw = 1;
    pos.cursor = 1;
    Unhilite(ui, table, pos);
    BoxToFirstSlot(pos);
  }
  const int first = pos.nextToDraw;
  for (int i = first; i <= first + 47 && i <= table.n; ++i) {
    pos.penY += kRowStep;
    DrawRow(ui, table, pos, i);
  }
  // Set from the page size rather than from the loop, so that FirstOnPage gives `first` even when
  // the table ends early.
  pos.nextToDraw = first + kEntriesPerPage;
  // The flag holds for one page only; the next DrawPage goes forward again.
  pos.pgUpFlag = 0;
}

void DrawPage(ui::Ui& ui, const FileTable& table, ListPosition& pos) {
  if (pos.pgUpFlag)
    DrawPageBackward(ui, table, pos);
  else
    DrawPageForward(ui, table, pos);
}

// Frames the slot at the box and draws the cursor's name bright. It changes no position, and
// leaves the 8x8 font selected after the page drawing's 8x14.
void Hilite(ui::Ui& ui, const FileTable& table, const ListPosition& pos) {
  const int x = pos.hiliteX, y = pos.hiliteY;
  ui::SelectFont8x14(ui);
  ui::DrawText(ui, EntryAtCursor(table, pos), x + 24, y, 15, kAreaColour);
  ui::SelectFont8x8(ui);
  ui::FillBox(ui, x - 1, y, x + 146, y + 12, 15, -1, 1, 1);
  ui::DrawLine(ui, x - 2, y, x - 2, y + 12, 8);
  ui::DrawLine(ui, x - 2, y + 13, x + 146, y + 13, 8);
}

// Call it before the cursor or the box moves: it writes the cursor's name at the box, so after a
// move it would put one entry's name in another's slot. The page functions may call it later
// because they redraw the rows straight afterwards.
void Unhilite(ui::Ui& ui, const FileTable& table, const ListPosition& pos) {
  const int x = pos.hiliteX, y = pos.hiliteY;
  ui::SelectFont8x14(ui);
  ui::DrawText(ui, EntryAtCursor(table, pos), x + 24, y, kTextColour, kAreaColour);
  ui::SelectFont8x8(ui);
  ui::FillBox(ui, x - 1, y, x + 146, y + 12, kAreaColour, -1, 1, 2);
}

void MoveThumb(ui::Ui& ui, ListPosition& pos, int y) {
  pos.thumbY = y;
  DrawScrollBar(ui, pos);
}

void DrawScrollBar(ui::Ui& ui, const ListPosition& pos) {
  ui::SelectFont8x8(ui);
  // The whole track is drawn again, which also removes the thumb from its old place.
  for (int k = 0; k < kTrackCells; ++k)
    ui::DrawText(ui, "\xB0\xB0", kTrackX, kTrackTop + 8 * k, 15, 8);
  // PageDown and PageUp add or subtract the step without a limit, so the stored value can pass the
  // ends of the track; only the drawn one is held inside.
  const int t = std::clamp(pos.thumbY, kThumbTop, kThumbBottom);
  ui::FlatPanel(ui, 490, t, 503, t + 8);
}

// The thumb moves only at certain entries and otherwise keeps its place. For n = 100 these are 25
// and 26 (222), 50 and 51 (242), 67 to 69 (262), and the two ends. The test for the last entry
// comes first and wins over the others.
int ThumbAfterMove(int c, int n, int current) {
  if (c >= n) return kThumbBottomValue;
  if (c >= n / 4 && c <= n / 4 + 1) return 222;
  if (c >= n / 2 && c <= n / 2 + 1) return 242;
  if (c >= n - n / 3 && c <= n - n / 3 + 2) return 262;
  if (c == 1) return kThumbTopValue;
  return current;
}

// For a full page 53 to 100, nextToDraw is 101 and the result is 53. A list of 30 leaves it at 31,
// and the lower limit gives 1.
int FirstOnPage(const ListPosition& pos) {
  return std::max(1, pos.nextToDraw - kEntriesPerPage);
}

void CursorDown(ListContext ctx) {
  ListPosition& pos = ctx.list.pos;
  const FileTable& table = ctx.list.table;
  // Also true for an empty table, where the cursor is 1 and n is 0.
  if (pos.cursor >= table.n) {
    AtEnd(ctx, kThumbBottomValue, "End of Files", true);
    return;
  }
  Unhilite(ctx.ui, table, pos);
  ++pos.cursor;
  pos.hiliteY += kRowStep;
  // A step down from the last row gives 279 + 14 = 293, which moves the box to the top of the next
  // column.
  if (pos.hiliteY > 292) {
    pos.hiliteY = kFirstBoxY;
    pos.hiliteX += kColumnStep;
  }
  if (pos.hiliteX >= 350) {
    // Past the last slot: the page scrolls by one entry and the cursor stays in that slot.
    pos.hiliteX = kLastBoxX;
    pos.hiliteY = kLastBoxY;
    // From page 1 to 48, nextToDraw goes from 49 to 2, so 2 to 49 are drawn and the cursor, now
    // 49, is in the last slot. The new page ends at the cursor, so it is always full and
    // DrawPageForward doesn't pull it back.
    pos.nextToDraw -= 47;
    DrawPageForward(ctx.ui, table, pos);
  }
  ThumbAfterCursorMove(ctx.ui, pos, table.n);
  Hilite(ctx.ui, table, pos);
}

void CursorUp(ListContext ctx) {
  ListPosition& pos = ctx.list.pos;
  const FileTable& table = ctx.list.table;
  if (pos.cursor <= 1) {
    AtEnd(ctx, kThumbTopValue, "Top of Files", true);
    return;
  }
  Unhilite(ctx.ui, table, pos);
  --pos.cursor;
  pos.hiliteY -= kRowStep;
  if (pos.hiliteY <= 68 && pos.hiliteX == kFirstBoxX) {
    // Before the first slot: the page scrolls back by one entry.
    pos.hiliteY = kFirstBoxY;
    // DrawPageBackward takes off 96, so adding 47 first gives a page one entry earlier: for page 5
    // to 52, 53 + 47 - 96 = 4.
    pos.nextToDraw += 47;
    DrawPageBackward(ctx.ui, table, pos);
  } else if (pos.hiliteY < kFirstBoxY) {
    // Above the first row of a later column the box goes to the last row of the column before, on
    // the same page.
    pos.hiliteY = kLastBoxY;
    pos.hiliteX = std::max(kFirstBoxX, pos.hiliteX - kColumnStep);
  }
  ThumbAfterCursorMove(ctx.ui, pos, table.n);
  Hilite(ctx.ui, table, pos);
}

void CursorRight(ListContext ctx) {
  ListPosition& pos = ctx.list.pos;
  const FileTable& table = ctx.list.table;
  // No move from the last column, at x 318, or when the entry sixteen further on doesn't exist.
  // The page and the thumb stay as they are.
  if (pos.hiliteX > 317 || pos.cursor + kRowsPerColumn > table.n) return;
  Unhilite(ctx.ui, table, pos);
  pos.cursor += kRowsPerColumn;
  pos.hiliteX += kColumnStep;
  Hilite(ctx.ui, table, pos);
}

void CursorLeft(ListContext ctx) {
  ListPosition& pos = ctx.list.pos;
  const FileTable& table = ctx.list.table;
  // The first column is at x 18. From the others, sixteen entries back is always on the same page.
  if (pos.hiliteX < 19) return;
  Unhilite(ctx.ui, table, pos);
  pos.cursor -= kRowsPerColumn;
  pos.hiliteX -= kColumnStep;
  Hilite(ctx.ui, table, pos);
}

void PageDown(ListContext ctx, bool withMessage) {
  ListPosition& pos = ctx.list.pos;
  const FileTable& table = ctx.list.table;
  // True on the first slot of the last full page, where DrawPageForward leaves the cursor: 53 for
  // n = 100. From a lower slot of that page the command first brings the cursor to 53, and the
  // next call ends here.
  if (pos.cursor == table.n - 47) {
    AtEnd(ctx, kThumbBottomValue, "End of Files", withMessage);
    return;
  }
  if (table.n > kEntriesPerPage) MoveThumb(ctx.ui, pos, pos.thumbY + table.thumbStep);
  // The box keeps its slot, since nextToDraw is already 48 past the start of this page. Near the
  // end DrawPageForward replaces both the cursor and the box.
  pos.cursor += kEntriesPerPage;
  DrawPageForward(ctx.ui, table, pos);
  Hilite(ctx.ui, table, pos);
}

void PageUp(ListContext ctx) {
  ListPosition& pos = ctx.list.pos;
  const FileTable& table = ctx.list.table;
  if (pos.cursor == 1) {
    AtEnd(ctx, kThumbTopValue, "Top of Files", true);
    return;
  }
  int thumb = table.n <= kEntriesPerPage ? kThumbTopValue : pos.thumbY;
  MoveThumb(ctx.ui, pos, thumb - table.thumbStep);
  // This may go below 1 from a slot on the first pages; DrawPageBackward then sets the cursor to 1
  // before Hilite uses it.
  pos.cursor -= kEntriesPerPage;
  pos.pgUpFlag = 1;
  DrawPage(ctx.ui, table, pos);
  Hilite(ctx.ui, table, pos);
}

void PressPageDownButton(ui::Ui& ui) {
  PressTriangle(ui, ui::Button::kPageDown, "\x1f");
}

void PressPageUpButton(ui::Ui& ui) {
  PressTriangle(ui, ui::Button::kPageUp, "\x1e");
}

void TrackTop(ListContext ctx) {
  ui::PlaySound(ctx.ui, ui::kClickSound);
  FirstEntry(ctx);
}

void FirstEntry(ListContext ctx) {
  ListPosition& pos = ctx.list.pos;
  pos.cursor = 1;
  // No Unhilite is needed here, because RedrawFromNext clears the area first.
  pos.nextToDraw = 1;
  MoveThumb(ctx.ui, pos, kThumbTopValue);
  BoxToFirstSlot(pos);
  RedrawFromNext(ctx);
}

void TrackMiddle(ListContext ctx) {
  ListPosition& pos = ctx.list.pos;
  const int n = ctx.list.table.n;
  ui::PlaySound(ctx.ui, ui::kClickSound);
  // The middle entry, halves rounded to even.
  const int middle = std::max(1, static_cast<int>(std::nearbyint(n / 2.0)));
  pos.cursor = middle;
  pos.nextToDraw = middle;
  if (middle > kEntriesPerPage) MoveThumb(ctx.ui, pos, 242);
  BoxToFirstSlot(pos);
  // A longer list shows the middle entry in the first slot when a full page follows it: for n =
  // 100 entries 50 to 97 are drawn.
  if (n > kEntriesPerPage) {
    RedrawFromNext(ctx);
    return;
  }
  // A list that fits one page keeps its page; the cursor goes to the middle entry's slot.
  pos.nextToDraw = 1;
  FillListArea(ctx.ui);
  DrawPageForward(ctx.ui, ctx.list.table, pos);
  // Set again because DrawPageForward puts the cursor on 1 for a list shorter than a page. For n =
  // 40 the middle is 20, so the box goes to column 1, row 3: x 168, y 111.
  pos.cursor = middle;
  pos.hiliteX = kFirstBoxX + kColumnStep * ((middle - 1) / kRowsPerColumn);
  pos.hiliteY = kFirstBoxY + kRowStep * ((middle - 1) % kRowsPerColumn);
  Hilite(ctx.ui, ctx.list.table, pos);
}

void TrackBottom(ListContext ctx) {
  ListPosition& pos = ctx.list.pos;
  const int n = ctx.list.table.n;
  ui::PlaySound(ctx.ui, ui::kClickSound);
  pos.cursor = std::max(1, n);
  // Starting at the last entry makes DrawPageForward pull the page back to the last full one, with
  // the cursor on its first slot. The lower limit of 1 serves an empty table.
  pos.nextToDraw = std::max(1, n);
  if (n > kEntriesPerPage) MoveThumb(ctx.ui, pos, kThumbBottomValue);
  BoxToFirstSlot(pos);
  RedrawFromNext(ctx);
}

void LastEntry(ListContext ctx) {
  ListPosition& pos = ctx.list.pos;
  const int n = ctx.list.table.n;
  pos.cursor = std::max(1, n);
  pos.nextToDraw = std::max(1, n);
  if (n > kEntriesPerPage) MoveThumb(ctx.ui, pos, kThumbBottomValue);
  BoxToFirstSlot(pos);
  FillListArea(ctx.ui);
  // The last page, full, with the cursor left on its first slot; then on its last entry.
  DrawPageForward(ctx.ui, ctx.list.table, pos);
  // The page drawing has put the cursor on the first slot. For n = 100 it is 53, so the slot is
  // 47: column 2, row 15, the last box.
  const int slot = std::max(1, n) - pos.cursor;
  pos.cursor += slot;
  pos.hiliteX = kFirstBoxX + kColumnStep * (slot / kRowsPerColumn);
  pos.hiliteY = kFirstBoxY + kRowStep * (slot % kRowsPerColumn);
  Hilite(ctx.ui, ctx.list.table, pos);
}

// Moves the cursor to the entry under the pointer and tells whether there is one; on an empty slot
// the old entry is framed again. The row has no upper limit here, so y must not be past 293, the
// end of row 15.
bool SelectByClick(ListContext ctx, int x, int y) {
  ListPosition& pos = ctx.list.pos;
  const FileTable& table = ctx.list.table;
  Unhilite(ctx.ui, table, pos);
  const int column = x <= 165 ? 0 : x <= 315 ? 1 : 2;
  // Rows after the first begin at y 84, 98 and so on. With entry 53 first on the page, a click at
  // (200, 100) is column 1, row 2, and selects 53 + 16 + 2 = 71.
  const int row = y <= 83 ? 0 : (y - 70) / kRowStep;
  const int entry = FirstOnPage(pos) + kRowsPerColumn * column + row;
  // Only the upper end needs a test, as the first entry of a page is at least 1.
  const bool onEntry = entry <= table.n;
  if (onEntry) {
    pos.cursor = entry;
    pos.hiliteX = kFirstBoxX + kColumnStep * column;
    pos.hiliteY = kFirstBoxY + kRowStep * row;
  }
  Hilite(ctx.ui, table, pos);
  return onEntry;
}

std::string FormatThousands(std::string_view digits) {
  // Fewer than four digits need no comma, and more than twelve are returned without any.
  if (digits.size() < 4 || digits.size() > 12) return std::string(digits);
  return Grouped(digits);
}

std::string FormatThousandsFitting(std::string_view digits, size_t width) {
  std::string text = FormatThousands(digits);
  // Text with anything but digits can't be scaled and is returned whole, even when it is too long.
  const bool allDigits = !digits.empty() && digits.find_first_not_of("0123456789") == digits.npos;
  if (text.size() <= width || !allDigits) return text;
  // Dropping the commas comes before giving up precision: "1234567890" needs 13 characters with
  // them but fits 12 without.
  if (digits.size() <= width) return std::string(digits);
  // Whole units, rounded down: a free space is never shown larger than it is.
  double value = std::strtod(std::string(digits).c_str(), nullptr);
  for (const char unit : {'K', 'M', 'G', 'T'}) {
    // Each pass goes one unit up until the text fits. With a width of 12, "1234567890123" is still
    // too long as "1,205,632,705K" and becomes "1,177,375M".
    value = std::floor(value / 1024);
    text = Grouped(IntegerText(value)) + unit;
    if (text.size() <= width) break;
  }
  // Past the largest unit (more bytes than a 64-bit count holds) the text stays too long.
  return text;
}

// Rounds to a whole number without an exponent. Negative values give "0", such as an untagged sum
// when tagged files have grown since the listing.
std::string IntegerText(double value) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.0f", value < 0 ? 0.0 : value);
  return buf;
}

}  // namespace filelist
