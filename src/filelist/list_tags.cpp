// Tag, UnTag, Tag + and Tag -, and the statistics line they keep while files are tagged.

#include <algorithm>
#include <cstdlib>

#include "filelist/drive_panel.h"
#include "filelist/list_view.h"
#include "ui/graphics.h"
#include "ui/screen_buttons.h"
#include "ui/sound.h"
#include "ui/widgets.h"

namespace filelist {
namespace {

constexpr int kFileAttrMask = 7;  // read-only, hidden and system files
constexpr int kAreaColour = 7;
constexpr char kTagGlyph[] = "\x04";
constexpr char kGoneGlyph[] = "\xA8";
// Characters of the byte sums on the statistics line: from x 285 to the "Untagged Bytes"
// label at 385, and from x 521 to the inner edge of the window at 629.
constexpr size_t kTaggedRoom = 12, kUntaggedRoom = 13;
// The right end of the statistics line's text area, inside the window's inner edge.
constexpr int kStatsRight = 628;

// The size of an entry as it is now on disk (0 when it is gone): the last match of a search
// for its name, or for its found path while the table holds Find File results.
double EntrySize(ListContext ctx, int i) {
  const FileTable& table = ctx.list.table;
  const FileEntry& entry = table.names[i];
  const std::string pattern =
      table.findResults ? table.location.drive + entry.foundPath : entry.dosName;
  dos::FileSearch search;
  double size = 0;
  int err = ctx.dos.FindFirstIn(search, pattern, kFileAttrMask);
  while (err == dos::kOk) {
    size = static_cast<double>(dos::Dos::EntryOf(search).size);
    err = ctx.dos.FindNextIn(search);
  }
  return size;
}

// The glyph beside slot (column, row) as the tag commands draw it.
void SlotGlyph(ui::Ui& ui, int column, int row, const char* glyph, int colour) {
  ui::DrawText(ui, glyph, 33 + 150 * column, 72 + 14 * row, colour, kAreaColour);
}

void StatsWindow(ui::Ui& ui) {
  ui::FrameWindow(ui, 1, 312, 636, 346, kAreaColour, kAreaColour, 0);
}

// The byte sums as digits. Each keeps to its room: the tagged sum ends before the
// "Untagged Bytes" label, the untagged one inside the window's inner edge.
void StatsText(ui::Ui& ui, int count, const std::string& tagged, const std::string& untagged) {
  ui::SelectFont8x14(ui);
  ui::DrawText(ui, "No. Tagged = " + std::to_string(count), 20, 323, 9, kAreaColour);
  ui::DrawText(ui, "Tagged Bytes = " + FormatThousandsFitting(tagged, kTaggedRoom), 165, 323, 1,
               kAreaColour);
  ui::DrawText(ui, "Untagged Bytes = " + FormatThousandsFitting(untagged, kUntaggedRoom), 385, 323,
               9, kAreaColour);
}

// Calls f(column, row, entry index) for every slot of the page shown that holds an entry.
template <typename F>
void ForEachSlot(const FileTable& table, const ListPosition& pos, F f) {
  const int first = FirstOnPage(pos);
  for (int k = 0; k < kEntriesPerPage && first + k <= table.n; ++k) f(k / 16, k % 16, first + k);
}

}  // namespace

void DrawTagStats(ui::Ui& ui, const FileTable& table, const TagStats& tags) {
  ui::SelectFont8x14(ui);
  // Cleared up to the window's edge: a shorter untagged sum must not leave the end of a
  // longer one behind.
  ui::FillRect(ui, 20, 320, kStatsRight, 335, kAreaColour);
  const double untagged = std::strtod(table.dirTotalText.c_str(), nullptr) - tags.taggedBytes;
  StatsText(ui, tags.tagCount, IntegerText(tags.taggedBytes), IntegerText(untagged));
  ui::SelectFont8x8(ui);
}

void ResetTagStats(FileTable& table, TagStats& tags) {
  tags = TagStats{};
  table.dirTotal = 0;
}

void Tag(ListContext ctx) {
  FileList& list = ctx.list;
  ui::PlaySound(ctx.ui, ui::kClickSound);
  ui::PressAnimation(ctx.ui, ui::FaceOf(ui::Button::kTag));
  const int c = list.pos.cursor;
  if (c < 1 || c > list.table.n) return;
  FileEntry& entry = list.table.names[c];
  if (!entry.Is(Mark::kNone)) return;
  if (list.tags.tagCount == 0) StatsWindow(ctx.ui);
  ++list.tags.tagCount;
  list.tags.taggedBytes += EntrySize(ctx, c);
  DrawTagStats(ctx.ui, list.table, list.tags);
  entry.mark = Mark::kTag;
  ui::SelectFont8x8(ctx.ui);
  ui::DrawText(ctx.ui, kTagGlyph, list.pos.hiliteX + 15, list.pos.hiliteY + 3, 0, kAreaColour);
}

void Untag(ListContext ctx) {
  FileList& list = ctx.list;
  ui::PlaySound(ctx.ui, ui::kClickSound);
  ui::PressAnimation(ctx.ui, ui::FaceOf(ui::Button::kUntag));
  const int c = list.pos.cursor;
  if (c < 1 || c > list.table.n) return;
  FileEntry& entry = list.table.names[c];
  if (!entry.Is(Mark::kTag)) return;
  entry.mark = Mark::kNone;
  ui::SelectFont8x8(ctx.ui);
  ui::DrawText(ctx.ui, " ", list.pos.hiliteX + 15, list.pos.hiliteY + 3, kAreaColour, kAreaColour);
  --list.tags.tagCount;
  list.tags.taggedBytes -= EntrySize(ctx, c);
  DrawTagStats(ctx.ui, list.table, list.tags);
  if (list.tags.tagCount <= 0) {
    DrawDirectoryPanel(ctx.ui, list.table.location);
    ResetTagStats(list.table, list.tags);
  }
}

void TagAll(ListContext ctx) {
  FileList& list = ctx.list;
  FileTable& table = list.table;
  ui::PlaySound(ctx.ui, ui::kClickSound);
  ui::PressAnimation(ctx.ui, ui::FaceOf(ui::Button::kTagAll));
  ui::SelectFont8x8(ctx.ui);
  ForEachSlot(table, list.pos, [&](int column, int row, int i) {
    if (!table.names[i].Is(Mark::kDir) && !table.names[i].Is(Mark::kGone))
      SlotGlyph(ctx.ui, column, row, kTagGlyph, 0);
  });
  for (int i = 1; i <= table.n; ++i) {
    FileEntry& entry = table.names[i];
    if (!entry.Is(Mark::kNone)) continue;
    entry.mark = Mark::kTag;
    ++list.tags.tagCount;
  }
  if (list.tags.tagCount == 0) return;
  StatsWindow(ctx.ui);
  StatsText(ctx.ui, list.tags.tagCount, table.dirTotalText, "0");
  list.tags.taggedBytes = std::strtod(table.dirTotalText.c_str(), nullptr);
  list.tags.untaggedBytes = 0;
  ui::SelectFont8x8(ctx.ui);
}

void UntagAll(ListContext ctx) {
  FileList& list = ctx.list;
  FileTable& table = list.table;
  ui::PlaySound(ctx.ui, ui::kClickSound);
  ui::PressAnimation(ctx.ui, ui::FaceOf(ui::Button::kUntagAll));
  if (list.tags.tagCount > 0) {
    ui::SelectFont8x8(ctx.ui);
    ForEachSlot(table, list.pos, [&](int column, int row, int i) {
      if (!table.names[i].Is(Mark::kGone)) SlotGlyph(ctx.ui, column, row, " ", kAreaColour);
    });
    for (int i = 1; i <= table.n; ++i)
      if (table.names[i].Is(Mark::kTag)) table.names[i].mark = Mark::kNone;
    ResetTagStats(table, list.tags);
  }
  DrawDirectoryPanel(ctx.ui, table.location);
}

void MarkDeletedOnPage(ui::Ui& ui, const FileTable& table, const ListPosition& pos) {
  ui::SelectFont8x8(ui);
  ForEachSlot(table, pos, [&](int column, int row, int i) {
    if (table.names[i].Is(Mark::kGone)) SlotGlyph(ui, column, row, kGoneGlyph, 0);
  });
}

}  // namespace filelist
