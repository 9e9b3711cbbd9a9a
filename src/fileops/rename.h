#pragma once
// ReName of the highlighted file or directory, and Label of the listed drive.

#include <string>
#include <string_view>

#include "external/run_program.h"
#include "filelist/file_table.h"

namespace fileops {

// The text typed at the previous directory rename: the next one starts with it.
struct RenameMemory {
  std::string directoryName;
};

// A typed directory name as it is made into an 8.3 name: "" when the dot is misplaced (only
// a dot as ninth character is taken); a longer name without a dot gets one after its eighth
// character and keeps its last three as the extension (LONGDIRNAME -> LONGDIRN.AME). Blanks
// at the ends are removed and letters made capitals.
std::string DirectoryNameOf(std::string_view typed);

void RenameCommand(filelist::ListContext ctx, RenameMemory& memory);
// Label runs the LABEL command of the command interpreter through `host`, the label one
// argument of it.
void LabelCommand(filelist::ListContext ctx, const external::ProgramHost& host);

}  // namespace fileops
