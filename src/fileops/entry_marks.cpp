#include "fileops/entry_marks.h"

#include <filesystem>

#include "filelist/list_view.h"
#include "ui/graphics.h"

namespace fileops {
namespace {

constexpr int kAreaColour = 7;

bool IsMark(char c) {
  return c == filelist::kDirMark || c == filelist::kTagMark || c == filelist::kGoneMark;
}

void Glyph(ui::Ui& ui, int x, int y, const char* glyph) {
  ui::SelectFont8x8(ui);
  ui::DrawText(ui, glyph, x, y, 0, kAreaColour);
}

}  // namespace

std::string EntryName(std::string_view stored) {
  if (!stored.empty() && IsMark(stored[0])) stored.remove_prefix(1);
  return std::string(stored);
}

std::string JoinPath(std::string_view dir, std::string_view name) {
  std::string path(dir);
  if (path.empty() || path.back() != '\\') path += '\\';
  return path + std::string(name);
}

std::string SourcePath(const filelist::FileTable& table, int i) {
  if (table.findResults) return table.location.drive + table.foundPaths[i];
  return JoinPath(table.location.fullPath, EntryName(table.names[i]));
}

void MarkGone(filelist::FileTable& table, int i) {
  table.names[i] = std::string(1, filelist::kGoneMark) + EntryName(table.names[i]);
}

bool SameFile(dos::Dos& dos, const std::string& a, const std::string& b) {
  const dos::Resolved ra = dos.Resolve(a), rb = dos.Resolve(b);
  if (ra.error != 0 || rb.error != 0) return false;
  std::error_code ec;
  return std::filesystem::equivalent(ra.hostPath, rb.hostPath, ec);
}

void DrawMarksOnPage(ui::Ui& ui, const filelist::FileTable& table,
                     const filelist::ListPosition& pos) {
  const int first = filelist::FirstOnPage(pos);
  for (int k = 0; k < filelist::kEntriesPerPage && first + k <= table.n; ++k) {
    const std::string& stored = table.names[first + k];
    if (!stored.empty() && stored[0] == filelist::kDirMark) continue;  // icons, no marker
    const char* glyph = " ";
    if (!stored.empty() && stored[0] == filelist::kGoneMark) glyph = "\xA8";
    if (!stored.empty() && stored[0] == filelist::kTagMark) glyph = "\x04";
    Glyph(ui, 33 + 150 * (k / 16), 72 + 14 * (k % 16), glyph);
  }
}

void DrawGoneAtCursor(ui::Ui& ui, const filelist::ListPosition& pos) {
  Glyph(ui, pos.hiliteX + 15, pos.hiliteY + 3, "\xA8");
}

bool EscBetweenFiles(ui::Ui& ui) {
  platform::Machine& machine = ui.machine;
  // The window's events arrive only while the program looks for them.
  if (!machine.keyboard.Available()) machine.WaitInput(0);
  bool esc = false;
  for (std::string key = machine.keyboard.Read(); !key.empty(); key = machine.keyboard.Read())
    esc = esc || key == "\x1b";
  return esc;
}

int RemoveAllTags(filelist::FileTable& table) {
  int removed = 0;
  for (int i = 1; i <= table.n; ++i) {
    if (!table.names[i].empty() && table.names[i][0] == filelist::kTagMark) {
      table.names[i].erase(0, 1);
      ++removed;
    }
  }
  return removed;
}

}  // namespace fileops
