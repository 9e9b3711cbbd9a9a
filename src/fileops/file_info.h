#pragma once
// File information with the attribute buttons, Set NEW File Time & Date, and the large clock.

#include <array>
#include <string>
#include <string_view>

#include "filelist/file_table.h"

namespace fileops {

// The stored entry without its mark ("," tagged, "." directory, "`" gone).
std::string_view UnmarkedName(std::string_view stored);
// Where entry i of the list lies: its name relative to the listed directory, or for Find File
// results the listed drive followed by the path it was found at.
std::string EntryPath(const filelist::FileTable& table, int i);

// The attribute word's text in the Info window ("" for a word without one).
std::string AttributeText(int attr, bool directory);
// What an attribute button makes of the word: 'A' archive, 'H' hidden, 'R' read-only.
int ToggledAttribute(int attr, char button);
// "January 5 1994" and "1:07p" as the Info window writes them.
std::string InfoDate(int month, int day, int year);
std::string InfoTime(int hour, int minute);
// The description line for a name (the file read through `dos` for the content tests).
std::string InfoDescription(dos::Dos& dos, std::string_view path, std::string_view name);

// The texts last typed in Set NEW File Time & Date: month, day, year, hour, minute, seconds.
struct TimeDateMemory {
  std::array<std::string, 6> fields;
};

void InfoCommand(filelist::ListContext ctx);
void TimeDateCommand(filelist::ListContext ctx, TimeDateMemory& memory);
void ClockCommand(filelist::ListContext ctx);

}  // namespace fileops
