#pragma once
// What the file commands share about the entries of the list: the path of an entry on disk,
// the marks drawn beside the names of the page shown, and whether two paths name one file.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dos/dos.h"
#include "filelist/file_table.h"
#include "ui/ui.h"

namespace fileops {

// The DOS path of entry i: the listed directory joined with its name, or for Find File
// results the listed drive followed by the entry's stored path.
std::string SourcePath(const filelist::FileTable& table, int i);
// A directory path joined with a name by one backslash ("C:\" + "X" gives "C:\X").
std::string JoinPath(std::string_view dir, std::string_view name);
// The marker beside every entry of the page shown: the deleted marker for deleted entries,
// the tag marker for tagged ones, blank for the others.
void DrawMarksOnPage(ui::Ui& ui, const filelist::FileTable& table,
                     const filelist::ListPosition& pos);
// The deleted marker beside the entry under the cursor.
void DrawGoneAtCursor(ui::Ui& ui, const filelist::ListPosition& pos);
// The look at the keyboard between two files of a long command: true when Esc was pressed.
// Keys typed meanwhile are taken and dropped.
bool EscBetweenFiles(ui::Ui& ui);
// Marks entry i deleted: the deleted mark in place of any other mark.
void MarkGone(filelist::FileTable& table, int i);
// Whether two DOS paths name one host file (a move or a hidden copy onto itself must not
// delete it first).
bool SameFile(dos::Dos& dos, const std::string& a, const std::string& b);
// Whether entry i is still the host file it was listed as (nobody removed, renamed or
// replaced it since). An entry standing for no host file it knows of is taken as it is.
// `size`, when given, gets the host file's size from the same look.
bool StillListed(dos::Dos& dos, const filelist::FileTable& table, int i, uint64_t* size = nullptr);
// What a command does instead of changing a file that is no longer the one listed: it says
// so, and lists the folder afresh.
void ListChanged(filelist::ListContext ctx);
// Removes the file of entry i: the very host file the entry showed, or nothing
// (Dos::kFileChanged when another file stands at its name now).
int DeleteListedFile(dos::Dos& dos, const filelist::FileTable& table, int i);
// Whether every tagged entry is still the host file it was listed as. `sizes`, when given,
// gets by entry the sizes of the host files from the same looks (-1 where none was looked at).
bool TaggedStillListed(dos::Dos& dos, const filelist::FileTable& table,
                       std::vector<int64_t>* sizes = nullptr);
inline constexpr char kChangedMessage[] = "File Has Changed!";
// Removes every tag mark from the table; returns how many there were.
int RemoveAllTags(filelist::FileTable& table);

}  // namespace fileops
