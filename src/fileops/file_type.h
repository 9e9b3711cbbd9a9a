#pragma once
// The one-line description of a file's type that the Info window shows: a table of 111
// extensions, and content tests for the few extensions whose files say more about themselves
// than their names do (archives, BASIC files, executables and squeezed files).

#include <string>
#include <string_view>

#include "dos/dos.h"

namespace fileops {

// The number of extensions the table knows.
constexpr int kFileTypeCount = 111;

// The description of the file at `path` (a DOS path, or a name relative to the current
// directory): empty when the type is unknown. The extension is what follows the first "." of
// the last path component, its letters made capitals and cut to three characters. The
// content tests read at most the first 17 bytes; a file that cannot be read gives the
// fallback text of its test or none.
std::string FileTypeText(dos::Dos& dos, std::string_view path);

// The table row of a blank-padded three-character key ("C  "); empty when there is none.
std::string_view TableDescription(std::string_view key);

}  // namespace fileops
