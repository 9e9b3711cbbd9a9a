#pragma once
// What the outside-program commands make of an entry of the list: its kind by suffix, the
// names handed to programs, the archive listing and the command lines of View, Edit and the
// archiver.

#include <string>
#include <string_view>

#include "external/run_program.h"
#include "filelist/file_table.h"

namespace external {

// The capture file of archive listings, in the current directory.
inline constexpr char kCaptureFile[] = "Arcxxsxx.fhw";

// Archives by their last three characters: ZIP, LZH, ARJ, PAK, ARC or ZOO.
bool IsArchiveName(std::string_view entry);
// Text files of Open by type: the last three characters DOC, TXT, LST or DIZ, the last two
// ME, or a name beginning with READ.
bool IsTextName(std::string_view name);

// The names of the entry under the cursor.
struct EntryNames {
  std::string stored;    // as the table keeps it, marks included
  std::string name;      // without the tag mark
  std::string fileName;  // what programs are given: the name, or drive + found path
  // The file name with its whole path (P\name, or P + name at a root): what a batch file that
  // does not change directory first must name.
  std::string absoluteName;
};
EntryNames NamesOf(const filelist::FileTable& table, int index, const filelist::Location& here);

// For a file name ending in ".ZIP", ".LZH" or ".ARJ": its listing written into the capture
// file through the lister's command line (the screen stays as it is); true when a listing
// was asked for.
bool ListArchive(const ProgramHost& host, std::string_view fileName);

}  // namespace external
