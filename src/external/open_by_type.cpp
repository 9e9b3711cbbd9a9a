/*
 * Classifies list entries by their names, derives the names a program can be given for them, and
 * has a lister's output redirected into the capture file.
 */
#include "external/open_by_type.h"

namespace external {

// No dot is needed and case counts: "MYZIP" matches, "a.zip" does not.
bool IsArchiveName(std::string_view entry) {
  for (std::string_view s : {"ZIP", "LZH", "ARJ", "PAK", "ARC", "ZOO"})
    if (entry.ends_with(s)) return true;
  return false;
}

bool IsTextName(std::string_view name) {
  for (std::string_view s : {"DOC", "TXT", "LST", "DIZ"})
    if (name.ends_with(s)) return true;
  return name.ends_with("ME") || name.starts_with("READ");
}

EntryNames NamesOf(const filelist::FileTable& table, int index, const filelist::Location& here) {
  EntryNames n;
  const filelist::FileEntry& entry = table.names[index];
  n.stored = entry.Stored();
  // Only a tag mark is stripped; an entry with another mark keeps it in its name.
  n.name = entry.Is(filelist::Mark::kTag) ? entry.dosName : n.stored;
  if (table.findResults) {
    n.fileName = here.drive + entry.foundPath;
    n.absoluteName = n.fileName;
  } else {
    n.fileName = n.name;
    const std::string& p = here.fullPath;
    // A root such as "C:\" has three characters and already ends in the backslash.
    n.absoluteName = p.size() == 3 ? p + n.name : p + "\\" + n.name;
  }
  return n;
}

bool ListArchive(const ProgramHost& host, std::string_view fileName) {
  std::string line;
  const std::string name(fileName), capture = std::string(" > ") + kCaptureFile;
  // Unlike IsArchiveName, these tests include the dot, and PAK, ARC and ZOO names return false
  // without running anything.
  if (fileName.ends_with(".ZIP"))
    line = "PKZIP -V " + name + capture;
  else if (fileName.ends_with(".LZH"))
    line = "LHA " + name + capture;
  else if (fileName.ends_with(".ARJ"))
    line = "ARJ V " + name + capture;
  else
    return false;
  RunQuietly(host, line);
  return true;
}

}  // namespace external
