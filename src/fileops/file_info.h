#pragma once
// File information with the attribute buttons, Set NEW File Time & Date, and the large clock.

#include <array>
#include <string>
#include <string_view>

#include "filelist/file_table.h"

namespace fileops {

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

// Whether a typed value fits its field of a DOS time stamp (0 month, 1 day, 2 year, 3 hour,
// 4 minute, 5 seconds): a value out of range would spill into the next field of the packed
// stamp. And whether a date is on the calendar.
bool StampFieldFits(int field, int value);
bool StampDateExists(int month, int day, int year);
// The year a typed year field stands for: 80-99 are 1980-1999, 0-79 are 2000-2079, any other
// year before 1980 is 1980.
int StampYear(int typed);

// The texts last typed in Set NEW File Time & Date: month, day, year, hour, minute, seconds.
struct TimeDateMemory {
  std::array<std::string, 6> fields;
};

void InfoCommand(filelist::ListContext ctx);
void TimeDateCommand(filelist::ListContext ctx, TimeDateMemory& memory);
void ClockCommand(filelist::ListContext ctx);

}  // namespace fileops
