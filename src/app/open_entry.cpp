#include "app/open_entry.h"

#include <string>

#include "filelist/file_table.h"

namespace app {

void OpenByType(App& app) {
  const filelist::FileTable& table = app.list.table;
  const int cursor = app.list.pos.cursor;
  if (cursor < 1 || cursor > table.n) return;
  // A copy: the listing that follows replaces the table.
  const std::string entry = table.names[cursor];
  if (filelist::TypeOfEntry(entry) == filelist::EntryType::kDirectory)
    filelist::EnterDirectory(app.ListContext(), entry);
}

}  // namespace app
