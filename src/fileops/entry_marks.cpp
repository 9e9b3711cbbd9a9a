/*
 * Ties the entries of the in-memory list to the files on disk and to the markers on screen.
 * SourcePath turns an entry's index into a path, and the checks and the delete compare that path
 * with the host identity stored in the entry. Commands check first, then delete, then set the
 * mark. Marks change only in the table, so a draw call must follow before the user sees them.
 */
#include "fileops/entry_marks.h"

#include <filesystem>

#include "filelist/list_view.h"
#include "ui/graphics.h"
#include "ui/widgets.h"

namespace fileops {
namespace {

constexpr int kAreaColour = 7;

void Glyph(ui::Ui& ui, int x, int y, const char* glyph) {
  ui::SelectFont8x8(ui);
  ui::DrawText(ui, glyph, x, y, 0, kAreaColour);
}

}  // namespace

// An empty directory also gets the backslash, so "" and "X" give "\X".
std::string JoinPath(std::string_view dir, std::string_view name) {
  std::string path(dir);
  if (path.empty() || path.back() != '\\') path += '\\';
  return path + std::string(name);
}

std::string SourcePath(const filelist::FileTable& table, int i) {
  if (table.findResults) return table.location.drive + table.names[i].foundPath;
  return JoinPath(table.location.fullPath, table.names[i].dosName);
}

void MarkGone(filelist::FileTable& table, int i) {
  table.names[i].mark = filelist::Mark::kGone;
}

bool SameFile(dos::Dos& dos, const std::string& a, const std::string& b) {
  const dos::Resolved ra = dos.Resolve(a), rb = dos.Resolve(b);
  // A path that does not resolve, such as one for a file not yet made, counts as different. A
  // failing comparison gives false too, through the error code instead of an exception.
  if (ra.error != 0 || rb.error != 0) return false;
  std::error_code ec;
  return std::filesystem::equivalent(ra.hostPath, rb.hostPath, ec);
}

bool StillListed(dos::Dos& dos, const filelist::FileTable& table, int i, uint64_t* size) {
  const filelist::FileEntry& entry = table.names[i];
  // Without a host name the test stops early and `size` stays untouched.
  return entry.host.name.empty() || dos.IsHostFile(SourcePath(table, i), entry.host, size);
}

bool TaggedStillListed(dos::Dos& dos, const filelist::FileTable& table,
                       std::vector<int64_t>* sizes) {
  // Entries count from 1, so n + 1 slots let sizes[i] belong to entry i, with slot 0 unused. After
  // a false return the later slots still hold -1.
  if (sizes) sizes->assign(static_cast<size_t>(table.n) + 1, -1);
  for (int i = 1; i <= table.n; ++i) {
    const filelist::FileEntry& entry = table.names[i];
    if (!entry.Is(filelist::Mark::kTag)) continue;
    uint64_t size = 0;
    if (!StillListed(dos, table, i, &size)) return false;
    if (sizes && !entry.host.name.empty())
      (*sizes)[static_cast<size_t>(i)] = static_cast<int64_t>(size);
  }
  return true;
}

int DeleteListedFile(dos::Dos& dos, const filelist::FileTable& table, int i) {
  const dos::HostFile& host = table.names[i].host;
  const std::string path = SourcePath(table, i);
  // The identity goes along with the path, so a file swapped in after an earlier StillListed is
  // still caught here.
  return host.name.empty() ? dos.DeleteFile(path) : dos.DeleteHostFile(path, host);
}

void ListChanged(filelist::ListContext ctx) {
  ui::ShowMessage(ctx.ui, kChangedMessage);
  filelist::Relist(ctx);
}

void DrawMarksOnPage(ui::Ui& ui, const filelist::FileTable& table,
                     const filelist::ListPosition& pos) {
  const int first = filelist::FirstOnPage(pos);
  for (int k = 0; k < filelist::kEntriesPerPage && first + k <= table.n; ++k) {
    const filelist::FileEntry& entry = table.names[first + k];
    if (entry.Is(filelist::Mark::kDir)) continue;  // icons, no marker
    const char* glyph = " ";
    if (entry.Is(filelist::Mark::kGone)) glyph = "\xA8";
    if (entry.Is(filelist::Mark::kTag)) glyph = "\x04";
    // Columns hold 16 entries: k = 17 is column 1, row 1, drawn at x 183, y 86.
    Glyph(ui, 33 + 150 * (k / 16), 72 + 14 * (k % 16), glyph);
  }
}

void DrawGoneAtCursor(ui::Ui& ui, const filelist::ListPosition& pos) {
  Glyph(ui, pos.hiliteX + 15, pos.hiliteY + 3, "\xA8");
}

bool EscBetweenFiles(ui::Ui& ui) {
  platform::Machine& machine = ui.machine;
  // The window's events arrive only while the program looks for them, which it does when a
  // look is due (a few tens of milliseconds apart in a window, so that drawing does not pace
  // the files).
  if (!machine.keyboard.Available()) machine.Glance();
  bool esc = false;
  // Reading on after Esc empties the queue, so no leftover key reaches the next prompt.
  for (std::string key = machine.keyboard.Read(); !key.empty(); key = machine.keyboard.Read())
    esc = esc || key == "\x1b";
  return esc;
}

int RemoveAllTags(filelist::FileTable& table) {
  int removed = 0;
  for (int i = 1; i <= table.n; ++i) {
    if (table.names[i].Is(filelist::Mark::kTag)) {
      table.names[i].mark = filelist::Mark::kNone;
      ++removed;
    }
  }
  return removed;
}

}  // namespace fileops
