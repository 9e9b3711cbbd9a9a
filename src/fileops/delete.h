#pragma once
// Delete (the highlighted file, the tagged files, or the highlighted directory with its
// files), the safety copy of a single deletion in C:\THIDE, and Undelete Last File.

#include <string>

#include "filelist/file_table.h"

namespace fileops {

// The hidden directory of the safety copies, on drive C: whatever drive the program is on.
inline constexpr char kHiddenDir[] = "C:\\THIDE";

// What Undelete Last File brings back. Name and index are set by every single deletion; the
// two paths only by one that made a safety copy, and Undelete empties them.
struct UndeleteMemory {
  std::string hiddenCopy;      // "C:\THIDE\NAME", "" when there is nothing to undelete
  std::string formerPath;      // where the file stood ("C:\WORK\NAME")
  std::string formerHostName;  // its host name there, which Undelete gives it back
  std::string name;            // the deleted entry's name
  int index = 0;               // the deleted entry's index in the file table
  // The file the safety copy is: another running copy of the program may put its own safety
  // copy in its place, which is not this one's to bring back.
  dos::HostFile hiddenFile;
  // The hidden directory's own entry has been put on disk in this run: a folder the program
  // made is flushed before the first safety copy relies on it.
  bool hiddenDirOnDisk = false;
};

void DeleteCommand(filelist::ListContext ctx, UndeleteMemory& memory);
void UndeleteCommand(filelist::ListContext ctx, UndeleteMemory& memory);

}  // namespace fileops
