#pragma once
// The Make/View menu of the directory caption: Make Directory (several in a row) and View
// Directory, which decides whether listings show the safety directory C:\THIDE.

#include <string>
#include <string_view>

#include "external/run_program.h"
#include "filelist/file_table.h"

namespace fileops {

// Whether a typed directory name is taken: not after Esc, not with "." or ",", not just the
// Enter or Esc character. Returns the name without trailing blanks, "" when refused.
std::string NewDirectoryName(std::string_view typed, bool escaped);

void DirectoriesCommand(filelist::ListContext ctx, const external::ProgramHost& host);

}  // namespace fileops
