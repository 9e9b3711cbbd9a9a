#include "app/open_entry.h"

#include <string>

#include "external/gif_viewer.h"
#include "filelist/file_table.h"

namespace app {
namespace {

// The name a viewer is given for the entry under the cursor: without its tag mark, or the
// drive and found path of a Find File result.
std::string OpenedFileName(const App& app, int cursor) {
  const filelist::FileTable& table = app.list.table;
  if (table.findResults && cursor < static_cast<int>(table.foundPaths.size()))
    return table.location.drive + table.foundPaths[cursor];
  const std::string& entry = table.names[cursor];
  return !entry.empty() && entry[0] == filelist::kTagMark ? entry.substr(1) : entry;
}

// GIF pictures: the entry ends in GIF and is no directory.
bool IsGifEntry(const std::string& entry) {
  return entry.ends_with("GIF") && !entry.starts_with(filelist::kDirMark);
}

}  // namespace

void OpenByType(App& app) {
  const filelist::FileTable& table = app.list.table;
  const int cursor = app.list.pos.cursor;
  if (cursor < 1 || cursor > table.n) return;
  // A copy: the listing that follows replaces the table.
  const std::string entry = table.names[cursor];
  if (IsGifEntry(entry))
    return external::ShowGifPicture(app.ui, app.dos, OpenedFileName(app, cursor));
  if (filelist::TypeOfEntry(entry) == filelist::EntryType::kDirectory)
    filelist::EnterDirectory(app.ListContext(), entry);
}

}  // namespace app
