#pragma once
// Find File / Full Drive: every directory of the listed drive searched for files whose names
// match a wildcard pattern, the matches replacing the file list, each with its full path.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/dos.h"
#include "filelist/file_table.h"
#include "platform/input_devices.h"

namespace fileops {

// What Find File keeps between searches: the word last typed, the next search's preset.
struct FindMemory {
  std::string word;
};

// The pattern a typed word stands for, or "" when it asks for no search (empty, "*.*").
// A short word ending in "*" is widened to all names that begin with the rest, whatever
// their extension: EXAMP* becomes EXAMP???.???.
std::string FindPatternOf(std::string_view word);

using FoundFile = dos::FoundFile;

struct DriveSearch {
  std::vector<FoundFile> found;  // when the walk is over
  size_t count = 0;              // files found so far
  double totalSize = 0;
  int directories = 0;   // searched so far
  bool stopped = false;  // the caller asked to stop before the walk was done
};

// Walks the current drive depth first from its root: the files of a directory that match
// (hidden and system files included, directories never), then each subdirectory in
// directory order. A directory reached a second time (through a link) is not searched again;
// one that cannot be read ends that part of the walk. Before each directory after the root
// `goOn` is asked whether to carry on (absent: always).
DriveSearch SearchDrive(dos::Dos& dos, std::string_view pattern,
                        const std::function<bool(const DriveSearch&)>& goOn = {});

// Sorts the results by name (paths in step) and puts them into the table, which then holds
// Find File results.
void FillFoundTable(filelist::FileTable& table, std::vector<FoundFile> found);

// Takes the first `key` out of the keyboard buffer, keeping the other keys in their order;
// false when it is not there. Long work looks for its stop key this way.
bool TakeKey(platform::Keyboard& keyboard, const std::string& key);

// The Find command from its key or button.
void FindCommand(filelist::ListContext ctx, FindMemory& memory);

}  // namespace fileops
