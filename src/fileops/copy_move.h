#pragma once
// Copy and Move of the highlighted file or of every tagged file into a directory the user
// picks on any drive, with the progress panel, and the copy engine beneath them.

#include <cstdint>
#include <string_view>

#include "dos/dos.h"
#include "filelist/file_table.h"

namespace fileops {

// Statuses of CopyFiles.
enum CopyStatus : int {
  kCopyOk = 0,
  kCopyNoSource = 1,    // empty source pattern
  kCopyNoTarget = 2,    // empty target
  kCopyWildTarget = 3,  // "*" or "?" in the target
  kCopyBadTarget = 4,   // no drive letter, or a directory that cannot be entered
  kCopyNothing = 5,     // no match, or the first copy failed
};

struct CopyFilesResult {
  int files = 0;
  uint64_t bytes = 0;
  int status = kCopyOk;
};

// Copies the plain files (no hidden, system or directory entries) matching `pattern` into the
// directory `target` (with its drive letter), each keeping its name and time stamp. A later
// copy that fails ends the run quietly; the counts say what arrived. The current drive and
// directories are left as they were.
CopyFilesResult CopyFiles(dos::Dos& dos, std::string_view pattern, std::string_view target);

// The Copy command (move false) and the Move command, from the press of their button to the
// final message and the clean-up of the list.
void CopyMoveCommand(filelist::ListContext ctx, bool move);

}  // namespace fileops
