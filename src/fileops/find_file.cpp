#include "fileops/find_file.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <set>
#include <utility>

#include "dos/names.h"
#include "filelist/drive_panel.h"
#include "filelist/list_view.h"
#include "ui/graphics.h"
#include "ui/input.h"
#include "ui/mouse.h"
#include "ui/pickers.h"
#include "ui/screen_buttons.h"
#include "ui/sound.h"
#include "ui/widgets.h"

namespace fileops {
namespace {

constexpr int kFilesMask = 7;  // normal, read-only, hidden and system files
constexpr int kDirMask = 16;
constexpr int kWordLength = 12;
constexpr char kEsc[] = "\x1b";
constexpr char kEnter[] = "\r";

std::string Trimmed(std::string_view text) {
  const size_t end = text.find_last_not_of(' ');
  return std::string(end == std::string_view::npos ? std::string_view{} : text.substr(0, end + 1));
}

// The identity of a directory on the host, so that a link back up the tree ends the walk.
using DirId = std::pair<uint64_t, uint64_t>;

struct Walk {
  dos::Dos& dos;
  const std::string& pattern;
  const std::function<bool(const DriveSearch&)>& goOn;
  DriveSearch& result;
  std::set<DirId> visited;
  // The files found, folder by folder: put together once the walk is over.
  std::vector<std::vector<FoundFile>> parts;

  void PutTogether() {
    result.found.reserve(result.count);
    for (std::vector<FoundFile>& part : parts)
      result.found.insert(result.found.end(), std::make_move_iterator(part.begin()),
                          std::make_move_iterator(part.end()));
    parts.clear();
  }

  // `dir` ends with "\".
  void Step(const std::string& dir) {
    if (result.stopped) return;
    if (result.directories > 0 && goOn && !goOn(result)) {
      result.stopped = true;
      return;
    }
    int e = dos.FindFirst(dir + pattern, kFilesMask);
    DirId id;
    if (!dos.SearchedFolder(id.first, id.second) || !visited.insert(id).second) return;
    ++result.directories;
    std::vector<FoundFile>& part = parts.emplace_back();
    if (!dos.TakeFoundAhead(dir, part)) {
      for (; e == dos::kOk; e = dos.FindNext()) {
        FoundFile& f =
            part.emplace_back(FoundFile{dos.FoundName(), {}, dos.FoundSize(), dos.FoundHost()});
        f.path = dir + f.name;
      }
    }
    for (const FoundFile& f : part) result.totalSize += static_cast<double>(f.size);
    result.count += part.size();
    if (part.empty()) parts.pop_back();
    for (e = dos.FindSubdirectories(); e == dos::kOk && !result.stopped; e = dos.FindNext()) {
      const std::string name = dos.FoundName();
      if (name.empty() || name[0] == '.') continue;
      dos::FileSearch saved;
      dos.SaveSearch(saved);
      Step(dir + name + "\\");
      dos.RestoreSearch(saved);
    }
  }
};

// A name's first 16 bytes, big-end first and padded with zeros: keys that differ compare as
// their names do (no name has a zero byte), and keys alike are names alike unless one of them
// is longer.
struct SortKey {
  uint64_t high = 0, low = 0;
  uint32_t index = 0;
  bool longer = false;  // the name goes on past the 16 bytes
};

SortKey KeyOf(const std::string& name, size_t index) {
  SortKey key;
  key.index = static_cast<uint32_t>(index);
  key.longer = name.size() > 16;
  for (size_t i = 0; i < 16; ++i) {
    const uint64_t byte = i < name.size() ? static_cast<uint8_t>(name[i]) : 0;
    (i < 8 ? key.high : key.low) |= byte << (8 * (7 - i % 8));
  }
  return key;
}

void PressFindButton(ui::Ui& ui) {
  ui::PlaySound(ui, ui::kClickSound);
  ui::PressAnimation(ui, ui::FaceOf(ui::Button::kFind));
}

std::string AskWord(ui::Ui& ui, FindMemory& memory) {
  ui::KeyHelpPanel(ui);
  ui::FrameWindow(ui, 178, 107, 370, 270, 7, 7, 0);
  ui::SelectFont8x8(ui);
  ui::DrawText(ui, "Wildcards Allowed", 204, 123, 15, 7);
  ui::DrawText(ui, "    Examples", 204, 143, 8, 7);
  const char* examples[] = {" 1. ??AMPL??.?E?", " 2. *.EXE", " 3. EXAMP*", " 4. EXAMP???.???",
                            " 5. *.?X?"};
  for (int k = 0; k < 5; ++k) ui::DrawText(ui, examples[k], 204, 163 + 10 * k, 8, 7);
  ui::DrawText(ui, "Enter Search Word", 204, 223, 14, 7);
  std::string word = memory.word;
  const ui::EditResult edit = ui::EditLine(ui, word, kWordLength, 226, 240, 0, 249);
  memory.word = word;
  if (edit.key == kEsc || word == kEnter || word == kEsc) return "";
  return word;
}

void DrawSearchCounts(ui::Ui& ui, const DriveSearch& search) {
  char text[40];
  std::snprintf(text, sizeof text, "%d Dirs  %zu Found", search.directories, search.count);
  const int length = static_cast<int>(std::strlen(text));
  // Centred in the window, on a line cleared first: the counts only grow.
  ui::FillRect(ui, 186, 254, 362, 261, 7);
  ui::SelectFont8x8(ui);
  ui::DrawText(ui, text, 274 - 4 * std::min(length, 22), 254, 8, 7);
}

void DrawSearchWindow(ui::Ui& ui) {
  ui::FrameWindow(ui, 178, 207, 370, 270, 7, 7, 0);
  ui::SelectFont8x16(ui);
  ui::DrawText(ui, "Searching...", 237, 232, 9, 7);
  DrawSearchCounts(ui, DriveSearch{});
}

// Looks at the keys typed during the search: true when one of them was Esc, which is taken.
// The others stay typed ahead for the list.
bool EscTyped(ui::Ui& ui) {
  ui.machine.Pause(0, true);
  return TakeKey(ui.machine.keyboard, kEsc);
}

// The drive panel's fields for the results.
void DrawResultFields(ui::Ui& ui, const filelist::FileTable& table, double total) {
  constexpr int kX = 527, kWidth = 12;
  auto field = [&](int y, const std::string& value) {
    ui::DrawText(ui, std::string(kWidth, ' '), kX, y, 11, 0);
    ui::DrawText(ui, value, kX, y, 11, 0);
  };
  ui::SelectFont8x8(ui);
  field(134, std::to_string(table.n));
  field(161, filelist::FormatThousandsFitting(filelist::IntegerText(total), kWidth));
  field(107, "Full Drive");
}

void ShowResults(filelist::ListContext ctx, DriveSearch& search) {
  filelist::FileList& list = ctx.list;
  ui::Ui& ui = ctx.ui;
  if (list.tags.tagCount > 0) filelist::DrawDirectoryPanel(ui, filelist::CurrentLocation(ctx.dos));
  FillFoundTable(list.table, std::move(search.found));
  filelist::ResetTagStats(list.table, list.tags);
  list.flags = filelist::ListFlags{};
  list.table.dirTotal = search.totalSize;
  list.pos.cursor = 1;
  list.pos.nextToDraw = 1;
  list.pos.hiliteX = 18;
  list.pos.hiliteY = 69;
  list.pos.pgUpFlag = 0;
  filelist::MoveThumb(ui, list.pos, filelist::kThumbTopValue);
  filelist::FillListArea(ui);
  filelist::DrawPageForward(ui, list.table, list.pos);
  filelist::Hilite(ui, list.table, list.pos);
  DrawResultFields(ui, list.table, search.totalSize);
}

}  // namespace

bool TakeKey(platform::Keyboard& keyboard, const std::string& key) {
  std::vector<std::string> others;
  bool found = false;
  while (keyboard.Available()) {
    std::string k = keyboard.Read();
    if (!found && k == key)
      found = true;
    else
      others.push_back(std::move(k));
  }
  for (std::string& k : others) keyboard.Push(std::move(k));
  return found;
}

std::string FindPatternOf(std::string_view typed) {
  std::string word = Trimmed(typed);
  if (word.empty() || word == "*.*") return "";
  if (word.size() <= 9 && word[0] != '*' && word[0] != '.' && word.back() == '*') {
    word.pop_back();
    if (word.size() <= 8) {
      word.resize(8, '?');
      word += ".???";
    } else {
      word += '*';  // nine characters before the "*": used as typed
    }
  }
  return word;
}

DriveSearch SearchDrive(dos::Dos& dos, std::string_view pattern,
                        const std::function<bool(const DriveSearch&)>& goOn) {
  DriveSearch result;
  const std::string p(pattern);
  Walk walk{dos, p, goOn, result, {}, {}};
  struct TreeWalk {
    dos::Dos& dos;
    ~TreeWalk() { dos.SetTreeWalk(false); }
  } ends{dos};
  dos.SetTreeWalk(true);
  dos.ReadAhead(p);
  walk.Step("\\");
  walk.PutTogether();
  return result;
}

void FillFoundTable(filelist::FileTable& table, std::vector<FoundFile> found) {
  // DOS names are capitals already: their bytes sort as the list sorts them. The order is
  // sorted, not the entries, so that no string moves more than once; each name (at most 12
  // bytes) is packed into a key that compares as its bytes do, so the sort reads no strings.
  // Files of the same name keep the order they were found in.
  std::vector<SortKey> order(found.size());
  for (size_t k = 0; k < found.size(); ++k) order[k] = KeyOf(found[k].name, k);
  std::sort(order.begin(), order.end(), [&found](const SortKey& a, const SortKey& b) {
    if (a.high != b.high) return a.high < b.high;
    if (a.low != b.low) return a.low < b.low;
    if (a.longer || b.longer) {
      const int names = found[a.index].name.compare(found[b.index].name);
      if (names != 0) return names < 0;
    }
    return a.index < b.index;
  });
  // Made in their sorted order rather than made empty and filled in.
  std::vector<filelist::FileEntry> entries;
  entries.reserve(found.size() + 1);
  entries.emplace_back();
  for (const SortKey& key : order) {
    FoundFile& f = found[key.index];
    filelist::FileEntry& entry = entries.emplace_back();
    entry.dosName = std::move(f.name);
    entry.foundPath = std::move(f.path);
    entry.host = std::move(f.host);
  }
  table.names = std::move(entries);
  table.capacity = static_cast<int>(found.size());
  table.n = static_cast<int>(found.size());
  const filelist::PageCount pages = filelist::PagesFor(table.n);
  table.pageCount = pages.pages;
  table.thumbStep = pages.thumbStep;
  table.findResults = 1;
}

void FindCommand(filelist::ListContext ctx, FindMemory& memory) {
  ui::Ui& ui = ctx.ui;
  PressFindButton(ui);
  ui::MouseHide(ui);
  if (ctx.safetySwitch) {
    ui::CopyPage(ui, 0, 1);
    const std::string answer = ui::ConfirmDialog(ui, "Find File / Full Drive");
    ui::CopyPage(ui, 1, 0);
    if (answer != "Continue") return;
  }
  ui::CopyPage(ui, 0, 1);
  const std::string pattern = FindPatternOf(AskWord(ui, memory));
  if (pattern.empty()) {
    ui::CopyPage(ui, 1, 0);
    ui::MouseMoveTo(ui, ctx.list.pos.pointerX, ctx.list.pos.pointerY);
    return;
  }
  ui::CopyPage(ui, 1, 0);
  ui::CopyPage(ui, 0, 1);
  DrawSearchWindow(ui);

  DriveSearch search;
  // A pattern with a drive or a directory would search somewhere else than each directory.
  dos::FileSearch probe;
  const int probeError = ctx.dos.FindFirstIn(probe, pattern, kDirMask);
  if (filelist::IsPlainFileSpec(pattern) &&
      (probeError == dos::kOk || probeError == dos::kNoMoreFiles)) {
    auto last = std::chrono::steady_clock::now();
    bool firstPoll = true;
    search = SearchDrive(ctx.dos, pattern, [&](const DriveSearch& so_far) {
      const auto now = std::chrono::steady_clock::now();
      if (!firstPoll && now - last < std::chrono::milliseconds(40)) return true;
      firstPoll = false;
      last = now;
      DrawSearchCounts(ui, so_far);
      return !EscTyped(ui);
    });
  }
  ui::CopyPage(ui, 1, 0);
  if (search.found.empty()) {
    ui::ShowMessage(ui, "None Found!");
    ctx.list.table.findResults = 0;
    filelist::Relist(ctx, /*movePointer=*/false);
  } else {
    ShowResults(ctx, search);
  }
  ui::MouseMoveTo(ui, ctx.list.pos.pointerX, ctx.list.pos.pointerY);
}

}  // namespace fileops
