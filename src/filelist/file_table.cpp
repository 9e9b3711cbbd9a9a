#include "filelist/file_table.h"

#include <algorithm>
#include <ostream>
#include <utility>

#include "dos/names.h"
#include "filelist/drive_panel.h"
#include "filelist/list_view.h"
#include "ui/graphics.h"
#include "ui/widgets.h"

namespace filelist {
namespace {

constexpr int kDirectoryAttr = 16;
constexpr int kDirectoryArchiveAttr = 48;

bool IsFloppy(const std::string& drive) {
  return drive == "A:" || drive == "B:";
}

// Steps before the search: tag statistics and working flags cleared, the path field written,
// the directory name derived and both arrays made for the count of "*.*".
void BeginRead(ListContext ctx) {
  FileList& list = ctx.list;
  FileTable& table = list.table;
  ui::SelectFont8x8(ctx.ui);
  if (list.tags.tagCount > 0) DrawDirectoryPanel(ctx.ui, CurrentLocation(ctx.dos));
  ResetTagStats(table, list.tags);
  table.dirTotal = 0;
  table.dirTotalText.clear();
  list.flags = ListFlags{};

  table.location = CurrentLocation(ctx.dos);
  DrawPathField(ctx.ui, table.location.fullPath);
  table.dirName = DirectoryName(table.location.dir);

  const int count = ctx.dos.CountFiles("*.*", kListAttrMask);
  if (count < 0) throw RunTimeError("cannot read the directory " + table.location.fullPath, -count);
  table.Reset(count);
}

// The list search's current match as an entry of the table. Only a folder's attributes decide
// what the list shows (its mark), so a file's are not read.
void AddMatch(FileTable& table, dos::Dos& dos) {
  std::string name = dos.FoundName();
  if (table.showHiddenDir == 0 && name == "THIDE") return;
  ++table.n;
  // The count and the search see the same directory, but a host folder can change in
  // between: the arrays grow rather than overflow.
  if (table.n >= static_cast<int>(table.names.size())) table.names.resize(table.n + 1);
  int attr = 0;
  if (dos.FoundIsDir()) attr = dos.FoundAttr();
  FileEntry& e = table.names[table.n];
  e = FileEntry{};
  e.mark = attr == kDirectoryAttr || attr == kDirectoryArchiveAttr ? Mark::kDir : Mark::kNone;
  // "." and ".." stand for no file of this folder.
  if (name != "." && name != "..") e.host = dos.FoundHost();
  e.dosName = std::move(name);
  table.dirTotal += static_cast<double>(dos.FoundSize());
}

// Searches for the file spec, falling back to "*.*" after "None Found!". Returns whether the
// list search holds a first match; false only when even "*.*" finds nothing where the listing
// already is, which ends the fall-back with an empty table instead of asking again for ever.
bool StartSearch(ListContext ctx) {
  FileTable& table = ctx.list.table;
  for (;;) {
    BeginRead(ctx);
    if (IsPlainFileSpec(table.fileSpec) &&
        ctx.dos.FindFirst(table.fileSpec, kListAttrMask) == dos::kOk)
      return true;
    ui::ShowMessage(ctx.ui, "None Found!");
    bool moved = false;
    if (IsFloppy(table.location.drive)) {
      ctx.dos.SetDrive(std::string(1, ctx.homeDrive));
      moved = ctx.dos.CurrentDrive() != table.location.drive[0];
    }
    const bool again = moved || table.fileSpec != "*.*";
    table.fileSpec = "*.*";
    table.findResults = 0;
    if (!again) return false;
  }
}

void DrawFirstPage(ListContext ctx) {
  FileTable& table = ctx.list.table;
  ListPosition& pos = ctx.list.pos;
  pos.penX = 43;
  pos.penY = 55;
  if (table.reRead) FillListArea(ctx.ui);
  const int last = std::min(kEntriesPerPage, table.n);
  for (int i = 1; i <= last; ++i) {
    pos.penY += 14;
    DrawRow(ctx.ui, table, pos, i);
  }
  pos.nextToDraw = last + 1;
}

char MarkChar(Mark m) {
  switch (m) {
    case Mark::kDir:
      return kDirMark;
    case Mark::kTag:
      return kTagMark;
    case Mark::kGone:
      return kGoneMark;
    case Mark::kNone:
      break;
  }
  return 0;
}

}  // namespace

FileEntry::FileEntry(std::string_view stored) {
  if (!stored.empty()) {
    if (stored[0] == kDirMark)
      mark = Mark::kDir;
    else if (stored[0] == kTagMark)
      mark = Mark::kTag;
    else if (stored[0] == kGoneMark)
      mark = Mark::kGone;
  }
  if (mark != Mark::kNone) stored.remove_prefix(1);
  dosName = std::string(stored);
}

std::string FileEntry::Stored() const {
  const char c = MarkChar(mark);
  return c ? c + dosName : dosName;
}

bool FileEntry::IsStored(std::string_view stored) const {
  const char c = MarkChar(mark);
  if (c == 0) return dosName == stored;
  return !stored.empty() && stored[0] == c && stored.substr(1) == dosName;
}

std::ostream& FileEntry::Print(std::ostream& out, const FileEntry& e) {
  return out << e.Stored();
}

void FileTable::Reset(int newCapacity) {
  capacity = std::max(newCapacity, 0);
  n = 0;
  names.assign(capacity + 1, FileEntry{});
}

void ReadDirectory(ListContext ctx) {
  FileTable& table = ctx.list.table;
  const bool found = StartSearch(ctx);
  if (table.reRead) {
    ui::ShowStatus(ctx.ui, "Updateing & Sorting");
    MoveThumb(ctx.ui, ctx.list.pos, 1);
  }
  if (found) {
    ctx.dos.LookAhead();
    do {
      AddMatch(table, ctx.dos);
    } while (ctx.dos.FindNext() == dos::kOk);
  }
  SortEntries(table.names, 1, table.n);
  const PageCount pages = PagesFor(table.n);
  table.pageCount = pages.pages;
  table.thumbStep = pages.thumbStep;
  DrawFirstPage(ctx);
  ui::SelectFont8x8(ctx.ui);
  DrawStatusFields(ctx.ui, ctx.dos, table);
}

void Relist(ListContext ctx, bool movePointer) {
  FileList& list = ctx.list;
  list.pos.cursor = 1;
  list.pos.nextToDraw = 1;
  list.table.n = 0;
  list.table.findResults = 0;
  MoveThumb(ctx.ui, list.pos, kThumbTopValue);
  list.pos.hiliteX = 18;
  list.pos.hiliteY = 69;
  FillListArea(ctx.ui);
  list.table.reRead = 1;
  if (movePointer) ctx.ui.machine.mouse.MoveTo(list.pos.pointerX, list.pos.pointerY);
  ReadDirectory(ctx);
  Hilite(ctx.ui, list.table, list.pos);
}

bool IsPlainFileSpec(std::string_view pattern) {
  return pattern.find_first_of(":\\/") == std::string_view::npos;
}

namespace {

const std::string& StoredForm(const std::string& s) {
  return s;
}
std::string StoredForm(const FileEntry& e) {
  return e.Stored();
}

template <typename T>
void SortStored(std::vector<T>& names, int first, int last) {
  if (first >= last) return;
  // The keys are upper-cased once; names and keys are swapped together.
  std::vector<std::string> keys;
  keys.reserve(last - first + 1);
  for (int i = first; i <= last; ++i) keys.push_back(dos::UpperDos(StoredForm(names[i])));
  auto key = [&](int i) -> const std::string& { return keys[i - first]; };
  auto swapAt = [&](int i, int j) {
    std::swap(names[i], names[j]);
    std::swap(keys[i - first], keys[j - first]);
  };

  // Pending ranges; the larger part is pushed and the smaller one sorted next, so the stack
  // stays shallow.
  std::vector<std::pair<int, int>> pending{{first, last}};
  while (!pending.empty()) {
    auto [lo, hi] = pending.back();
    pending.pop_back();
    while (lo < hi) {
      const std::string pivot = key((lo + hi) / 2);
      int i = lo, j = hi;
      for (;;) {
        // The bounds only stop scans that would leave the range; the elements beyond it
        // would stop them at the same place.
        while (i <= hi && key(i) < pivot) ++i;
        while (j >= lo && key(j) > pivot) --j;
        if (j < i) break;
        swapAt(i, j);
        ++i;
        --j;
      }
      if (j - lo < hi - i) {
        if (i < hi) pending.emplace_back(i, hi);
        hi = j;
      } else {
        if (lo < j) pending.emplace_back(lo, j);
        lo = i;
      }
    }
  }
}

}  // namespace

void SortEntries(std::vector<FileEntry>& names, int first, int last) {
  SortStored(names, first, last);
}
void SortEntries(std::vector<std::string>& names, int first, int last) {
  SortStored(names, first, last);
}

PageCount PagesFor(int n) {
  int pages = n / kEntriesPerPage;
  if (n <= kEntriesPerPage + 1) ++pages;
  return {pages, std::max(kEntriesPerPage / pages + 1, 1)};
}

std::string DirectoryName(std::string_view dir) {
  std::string_view tail = dir.size() > 12 ? dir.substr(dir.size() - 12) : dir;
  const size_t end = tail.find_last_not_of(' ');
  tail = end == std::string_view::npos ? std::string_view{} : tail.substr(0, end + 1);
  const size_t slash = tail.find('\\');
  if (slash != std::string_view::npos) tail = tail.substr(slash + 1);
  return tail.empty() ? "ROOT" : std::string(tail);
}

EntryType TypeOfEntry(std::string_view stored) {
  if (!stored.empty() && stored[0] == kDirMark) return EntryType::kDirectory;
  const std::string_view e = stored.size() > 3 ? stored.substr(stored.size() - 3) : stored;
  auto any = [e](std::initializer_list<std::string_view> list) {
    return std::find(list.begin(), list.end(), e) != list.end();
  };
  if (any({"EXE", "COM", "BAT"})) return EntryType::kProgram;
  if (e == "GIF") return EntryType::kPicture;
  if (any({"ZIP", "LZH", "ARC", "ARJ", "LZW"})) return EntryType::kArchive;
  if (any({"DOC", "TXT", ".ME", "LST", "DIZ"}) || stored.substr(0, 4) == "READ")
    return EntryType::kText;
  return EntryType::kOther;
}

}  // namespace filelist
