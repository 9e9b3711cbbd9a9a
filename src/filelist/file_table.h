#pragma once
// The file table: the entries of the current directory that match the file spec, read through
// the DOS layer and sorted. Each entry is the host file it shows; its stored form (the state
// and the sort order) is one string whose first character may carry a mark.

#include <cstdint>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "dos/dos.h"
#include "ui/ui.h"

namespace filelist {

// A run-time error that no command handles: a failed open, a drive that became unreadable, a
// failed change of directory in a command. It unwinds to the one recovery point of the main
// loop, which rebuilds the list and carries on (see app/startup.h).
struct RunTimeError : std::runtime_error {
  explicit RunTimeError(const std::string& what, int dosError = 0)
      : std::runtime_error(what), dosError(dosError) {}
  int dosError;  // the DOS error number behind it, 0 when there is none
};

// Marks in front of a stored name.
constexpr char kDirMark = '.';
constexpr char kTagMark = ',';
constexpr char kGoneMark = '`';  // deleted or moved away during this listing

// What an entry is marked as: a directory, tagged, or deleted (or moved away) during this
// listing. One mark at a time: tagging and deleting take the place of none.
enum class Mark : uint8_t { kNone, kDir, kTag, kGone };

// Read-only, hidden, system and directory entries; the volume label is left out.
constexpr int kListAttrMask = 23;
constexpr int kEntriesPerPage = 48;
// The capacity of a table holding Find File results.
constexpr int kFindCapacity = 860;

// One entry of the list: its mark, its DOS name, and the host file it stands for. The
// commands act on that host file; they check it is still the one listed before they change
// it.
struct FileEntry {
  Mark mark = Mark::kNone;
  std::string dosName;    // the 8.3 name as the directory search returns it
  dos::HostFile host;     // empty name: an entry not read from the disk (nothing to check)
  std::string foundPath;  // Find File results: "\DIR\NAME" from the drive's root

  FileEntry() = default;
  // An entry from its stored form (mark character, then the name), standing for no known
  // host file.
  FileEntry(std::string_view stored);  // NOLINT: the stored form converts implicitly
  FileEntry(const char* stored) : FileEntry(std::string_view(stored)) {}
  FileEntry(const std::string& stored) : FileEntry(std::string_view(stored)) {}

  bool Is(Mark m) const { return mark == m; }
  // The stored form: the mark's character, then the DOS name.
  std::string Stored() const;
  bool IsStored(std::string_view stored) const;

  // Compared with, and printed as, the stored form. Found only for entries, so that other
  // strings compare as before.
  friend bool operator==(const FileEntry& e, std::string_view stored) { return e.IsStored(stored); }
  friend bool operator==(const FileEntry& e, const char* stored) { return e.IsStored(stored); }
  friend bool operator==(const FileEntry& e, const std::string& stored) {
    return e.IsStored(stored);
  }
  friend std::ostream& operator<<(std::ostream& out, const FileEntry& e) { return Print(out, e); }

 private:
  static std::ostream& Print(std::ostream& out, const FileEntry& e);
};

// The drive and directory a listing comes from.
struct Location {
  std::string drive;     // "C:"
  std::string fullPath;  // "C:\WORK\SUB", "C:\" in the root
  std::string dir;       // "WORK\SUB", "" in the root
};

struct FileTable {
  std::vector<FileEntry> names;  // [0] unused; entries 1..n
  int n = 0;
  int capacity = 0;
  double dirTotal = 0;       // sum of the sizes of the listed entries
  std::string dirTotalText;  // dirTotal as an integer without blanks (set with the status fields)
  std::string fileSpec = "*.*";
  int showHiddenDir = 0;  // 0: an entry named THIDE is left out of listings
  int findResults = 0;    // 1 while the table holds Find File results
  int reRead = 0;         // 0 only for the very first read after start-up
  int pageCount = 1;      // for the scroll bar
  int thumbStep = 1;
  Location location;    // where the last read was made
  std::string dirName;  // the directory name of the drive panel ("ROOT" in the root)

  // Discards the entries and makes empty ones with indices 0..capacity.
  void Reset(int newCapacity);
};

// The list position shared by every command that touches the list.
struct ListPosition {
  int cursor = 1;
  int nextToDraw = 1;
  int hiliteX = 18, hiliteY = 69;
  int penX = 43, penY = 55;  // the row pen of the page drawing
  int thumbY = 206;
  int pgUpFlag = 0;
  // Where an input wait puts the pointer when it starts: (250, 150) after start-up, then the
  // position of the last left click.
  int pointerX = 250, pointerY = 150;
};

struct TagStats {
  int tagCount = 0;
  double taggedBytes = 0, untaggedBytes = 0;
};

// Flags that the copy and delete commands keep about the current listing; every read clears
// them.
struct ListFlags {
  int copyMode = 0;
  bool deletionRun = false;
  bool refreshedAfterDelete = false;
};

// Everything the listing commands work on.
struct FileList {
  FileTable table;
  ListPosition pos;
  TagStats tags;
  ListFlags flags;
};

// The services a listing operation needs besides the list itself.
struct ListContext {
  ui::Ui& ui;
  dos::Dos& dos;
  FileList& list;
  char homeDrive;  // where an empty floppy sends the listing
  // Off: no "Top of Files" and "End of Files" at the ends of the list, no confirmations.
  bool safetySwitch = true;
};

// Fills the table from the current drive and directory with the file spec, sorts it and draws
// the first page and the status fields. A file spec that matches nothing shows "None Found!" and
// falls back to "*.*" (after moving to the home drive when a floppy was current), as does a
// pattern with a drive or directory part; a directory where even "*.*" finds nothing (an empty
// root) is listed as an empty table. Throws
// RunTimeError when the directory cannot be read.
void ReadDirectory(ListContext ctx);

// Resets the list position and reads again. The pointer goes back to its remembered
// position unless `movePointer` is false (a drive change leaves it where it is).
void Relist(ListContext ctx, bool movePointer = true);

// Enter on a directory entry, stored with its "." mark: "..." (the ".." entry) goes to the
// root and ".." (the "." entry) to the parent; ".NAME" goes into NAME below the current
// directory when it is still there (a directory removed since the listing is not entered).
// Then the current directory is listed from its first entry, as Relist does.
void EnterDirectory(ListContext ctx, std::string_view stored);

// File Spec (only while no file is tagged): the current pattern edited in a small dialog;
// Enter and Esc both apply the text ("*", "*." and "." mean "*.*"); an empty field keeps the
// old pattern and listing.
void FileSpecCommand(ListContext ctx);
// Refresh: after the question (skipped while the safety switch is off) the directory is read
// again. undeletePending says whether the undelete memory holds a hidden copy, whose list
// index the new listing makes out of date.
void RefreshCommand(ListContext ctx, bool undeletePending);

// Whether a file spec names only entries of the listed directory: a drive or directory part
// would list another directory's files under this one's path, and the commands would then act
// on the wrong files.
bool IsPlainFileSpec(std::string_view spec);

// Sorts names[first..last] in place: upper-cased, marks included, plain byte order, in the
// order of the program's iterative quicksort.
void SortEntries(std::vector<FileEntry>& names, int first, int last);
// The same for stored forms alone (the directory picker's names).
void SortEntries(std::vector<std::string>& names, int first, int last);

// The page count and thumb step of the scroll bar for n entries.
struct PageCount {
  int pages, thumbStep;
};
PageCount PagesFor(int n);

// The directory name of the drive panel for a directory without drive and leading backslash.
std::string DirectoryName(std::string_view dir);

// The icon class of a stored entry.
enum class EntryType { kDirectory, kProgram, kPicture, kArchive, kText, kOther };
EntryType TypeOfEntry(std::string_view stored);

}  // namespace filelist
