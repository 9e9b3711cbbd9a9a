#include "fileops/copy_move.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "filelist/drive_panel.h"
#include "filelist/list_view.h"
#include "fileops/confirm_operation.h"
#include "fileops/entry_marks.h"
#include "fileops/target_select.h"
#include "ui/graphics.h"
#include "ui/input.h"
#include "ui/mouse.h"
#include "ui/pickers.h"
#include "ui/screen_buttons.h"
#include "ui/sound.h"
#include "ui/widgets.h"

namespace fileops {
namespace {

constexpr size_t kLineChars = 28;
constexpr int kPanelColour = 3;
constexpr int kLineX = 203;
constexpr int kFileLineY = 220, kBytesLineY = 240, kFreeLineY = 260, kHeadlineY = 190;
// How often the file and bytes lines follow a run of many files or a long copy: a run of small
// files would otherwise spend a good part of its time drawing lines no one can read.
constexpr auto kProgressEvery = std::chrono::milliseconds(150);
// How often the free-space line follows a run of many files, and the unit a file's size is
// rounded up to when the run guesses what it took of the disk (erring low: a file system's
// blocks are rarely larger).
constexpr auto kFreeEvery = std::chrono::milliseconds(250);
constexpr uint64_t kFreeUnit = 64 * 1024;

using Clock = std::chrono::steady_clock;

// The free space of the target drive while a run goes on. A look at the disk is a host call
// of its own, and a run of many small files would make two per file: the figure is read once
// and then lowered by what the run itself writes, read afresh whenever it says that a file
// does not fit, and the free-space line reads it a few times a second.
struct FreeSpace {
  int64_t read = -1;          // the bytes free at the last look (-1: none, or a drive not ready)
  uint64_t writtenSince = 0;  // what the run wrote since, in whole units
  bool shown = false;
  Clock::time_point shownAt{};
};

// The panel's file and bytes lines: what they are to show, drawn a few times a second and
// whenever the run stops to say something.
struct ProgressLines {
  std::string file;  // the file line due ("" when what is drawn is current)
  bool drawn = false;
  Clock::time_point drawnAt{};
};

// The state of one Copy or Move command.
struct Run {
  explicit Run(filelist::ListContext c) : ctx(c) {}
  filelist::ListContext ctx;
  bool move = false;
  bool tagged = false;
  bool sameDrive = false;
  std::string target;  // the target directory, a drive root cut to "X:"
  bool overwriteConfirmed = false;
  bool cancelled = false;
  bool noRoom = false;
  bool panelUp = false;
  bool singleFailed = false;
  bool stoppedQuietly = false;  // a single file's run ended with its own message, no panel
  int files = 0;
  // The host files this command made: a later file of the same target name never replaces
  // one of them, whatever the safety switch says.
  std::set<std::string> made;
  std::string targetHost;  // the host folder of the target ("" until first needed)
  FreeSpace free;
  ProgressLines progress;
  // A tagged run's sizes of the listed files, by entry, from the look that found them still
  // listed as the run began (-1: not looked at).
  std::vector<int64_t> sizes;
  uint64_t bytes = 0;
  ui::ScreenBuffer savedA, savedB;  // the screen behind an "exists" question
};

enum class Step { kDone, kSkipped, kStop };

// ---- The progress panel ----

// The blanks that clear a line end where the lines at kLineX end, inside the panel: the
// single-file headline starts further right.
void PanelLine(ui::Ui& ui, const std::string& text, int x, int y, int ink, int paper) {
  const size_t chars = kLineChars - static_cast<size_t>(std::max(0, x - kLineX) / 8);
  ui::SelectFont8x8(ui);
  ui::DrawText(ui, std::string(chars, ' '), x, y, ink, paper);
  ui::DrawText(ui, text.substr(0, chars), x, y, ink, paper);
}

void EnsurePanel(Run& run) {
  if (run.panelUp) return;
  ui::Ui& ui = run.ctx.ui;
  ui::FrameWindow(ui, 165, 177, 455, 290, ui::kGrey, ui::kShadow, 0);
  // FillBox draws its frame outside the rectangle.
  ui::FillBox(ui, 191, 213, 429, 271, ui::kShadow, kPanelColour, 1, 1);
  run.panelUp = true;
}

std::string BytesLine(bool move, uint64_t bytes) {
  return std::string(move ? "Bytes Moved : " : "Bytes Copied :") + " " + std::to_string(bytes);
}

void ShowBytes(Run& run, uint64_t bytes) {
  PanelLine(run.ctx.ui, BytesLine(run.move, bytes), kLineX, kBytesLineY, 11, kPanelColour);
}

// The file line due and the bytes line showing `bytes`, drawn now.
void DrawProgress(Run& run, uint64_t bytes) {
  ProgressLines& p = run.progress;
  if (!p.file.empty()) PanelLine(run.ctx.ui, p.file, kLineX, kFileLineY, 15, kPanelColour);
  p.file.clear();
  ShowBytes(run, bytes);
  p.drawn = true;
  p.drawnAt = Clock::now();
}

bool ProgressDue(const Run& run) {
  return !run.progress.drawn || Clock::now() - run.progress.drawnAt >= kProgressEvery;
}

// The panel as it stands, before the run stops to ask or say something, and at its end.
void ShowProgress(Run& run) {
  if (run.panelUp) DrawProgress(run, run.bytes);
}

int64_t ReadFree(Run& run) {
  run.free.read = run.ctx.dos.DiskFree(run.target);
  run.free.writtenSince = 0;
  return run.free.read;
}

// Whether `size` bytes fit on the target drive: the run's own guess when that says so, else
// a look at the disk.
bool Fits(Run& run, uint64_t size) {
  const FreeSpace& f = run.free;
  if (f.read >= 0 && f.writtenSince <= static_cast<uint64_t>(f.read) &&
      size <= static_cast<uint64_t>(f.read) - f.writtenSince)
    return true;
  const int64_t free = ReadFree(run);
  return free >= 0 && size <= static_cast<uint64_t>(free);
}

void Wrote(Run& run, uint64_t size) {
  run.free.writtenSince += (size + kFreeUnit - 1) / kFreeUnit * kFreeUnit;
}

// The free-space line from a look at the disk now.
void ShowFree(Run& run) {
  const int64_t free = std::max<int64_t>(0, ReadFree(run));
  const std::string digits = filelist::IntegerText(static_cast<double>(free));
  PanelLine(run.ctx.ui, filelist::FormatThousandsFitting(digits, 12) + " Bytes Available", kLineX,
            kFreeLineY, 14, kPanelColour);
  run.free.shown = true;
  run.free.shownAt = Clock::now();
}

// The free-space line after a file: the first time, then a few times a second.
void FollowFree(Run& run) {
  if (!run.free.shown || Clock::now() - run.free.shownAt >= kFreeEvery) ShowFree(run);
}

// ---- One file ----

uint64_t SizeOf(dos::Dos& dos, const std::string& path) {
  dos::FileSearch search;
  if (dos.FindFirstIn(search, path, filelist::kListAttrMask) != 0) return 0;
  return dos::Dos::EntryOf(search).size;
}

std::string AskOverwrite(Run& run, const std::string& question) {
  ui::Ui& ui = run.ctx.ui;
  ui::SaveScreen(ui, run.savedA, run.savedB);
  const std::string answer = ui::ConfirmDialog(ui, question);
  ui::RestoreScreen(ui, run.savedA, run.savedB);
  return answer;
}

// Where a file arrives in the target directory. It keeps its own host name, so that a long
// name is never replaced by its alias; where another file there already holds that host name
// or the DOS name the list shows, that file is the one replaced, under its own name.
struct Arrival {
  std::string dir;       // the target directory as a DOS path
  std::string hostName;  // the host name the file gets there
  std::string existing;  // the DOS path of the file already there ("" when none)
  std::string hostPath;  // the host path the file gets
};

Arrival ArrivalOf(Run& run, const filelist::FileEntry& entry) {
  dos::Dos& dos = run.ctx.dos;
  const std::string& target = run.target;
  Arrival a;
  a.dir = target.size() == 2 ? target + "\\" : target;
  a.hostName = entry.host.name.empty() ? entry.dosName : entry.host.name;
  std::string held = dos.DosNameOf(a.dir, a.hostName);
  if (held.empty() && dos.Resolve(JoinPath(target, entry.dosName)).error == dos::kOk)
    held = entry.dosName;
  if (!held.empty()) {
    a.existing = JoinPath(target, held);
    a.hostPath = dos.Resolve(a.existing).hostPath;
    a.hostName = a.hostPath.substr(a.hostPath.rfind('/') + 1);
  } else {
    if (run.targetHost.empty()) run.targetHost = dos.Resolve(a.dir).hostPath;
    const std::string& dir = run.targetHost;
    a.hostPath = dir + (dir == "/" ? "" : "/") + a.hostName;
  }
  return a;
}

// The copy of one file with the bytes line following it: the error, or Dos::kSourceChanged
// when the file at the source is no longer the one the entry showed. `copied` gets the size
// of what arrived, when the copy tells it.
int CopyWithProgress(Run& run, const std::string& source, const dos::HostFile& shown,
                     const Arrival& to, uint64_t& copied) {
  dos::Dos& dos = run.ctx.dos;
  dos.copyProgress = [&](uint64_t done) {
    if (!ProgressDue(run)) return;
    DrawProgress(run, run.bytes + done);
    run.ctx.ui.machine.Present();
  };
  int result = 0;
  try {
    result = shown.name.empty() ? dos.CopyFileAs(source, to.dir, to.hostName)
                                : dos.CopyHostFileAs(source, shown, to.dir, to.hostName, &copied);
  } catch (...) {
    dos.copyProgress = nullptr;
    throw;
  }
  dos.copyProgress = nullptr;
  return result;
}

enum class RenameResult { kRenamed, kCrossDevice, kFailed };

// A free name beside `path` for an old file moved out of the way ("" when none is found).
std::string AsideName(dos::Dos& dos, const std::string& path) {
  const size_t slash = path.rfind('\\');
  const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  for (int n = 0; n < 1000; ++n) {
    const std::string candidate = dir + "~TSMV" + std::to_string(n) + ".TMP";
    if (dos.Resolve(candidate).error == dos::kFileNotFound) return candidate;
  }
  return "";
}

// The move within one drive. An old file the user agreed to replace is moved aside first and
// removed only once the rename succeeded (put back otherwise); a read-only one is not
// replaced. A rename between two host file systems of the drive (a folder that is a mount of
// its own) is reported, for the caller to copy instead.
RenameResult RenameReplacing(dos::Dos& dos, const std::string& source, const Arrival& to,
                             bool replace) {
  const std::string& old = to.existing;
  if (!old.empty() && SameFile(dos, source, old)) return RenameResult::kFailed;
  std::string aside;
  if (replace && !old.empty() && dos.FileExists(old)) {
    if (dos.GetAttributes(old) & dos::kAttrReadOnly) return RenameResult::kFailed;
    aside = AsideName(dos, old);
    if (aside.empty() || dos.RenameFile(old, aside) != dos::kOk) return RenameResult::kFailed;
  }
  const int err = dos.RenameFileAs(source, to.dir, to.hostName);
  if (!aside.empty()) {
    if (err == dos::kOk)
      dos.DeleteFile(aside);
    else
      dos.RenameFileAs(aside, to.dir, to.hostName);
  }
  if (err == dos::kOk) return RenameResult::kRenamed;
  return err == dos::kNotSameDevice ? RenameResult::kCrossDevice : RenameResult::kFailed;
}

// The source of a move whose copy arrived. One that cannot go (read-only) stays listed as it
// is, and the user hears why.
void DeleteMovedSource(Run& run, int i) {
  filelist::FileTable& table = run.ctx.list.table;
  // Only the file that was copied goes; one put in its place meanwhile stays.
  if (StillListed(run.ctx.dos, table, i) && DeleteListedFile(run.ctx.dos, table, i) == dos::kOk)
    MarkGone(table, i);
  else
    ui::ShowMessage(run.ctx.ui, "Can NOT Delete!");
}

// Steps 1 to 5 for entry i. `deferredDelete` (a tagged move across drives) leaves the source of
// a successful copy to the caller, which deletes it after its look at the keyboard.
Step TransferOne(Run& run, int i, bool single, bool& deferredDelete) {
  filelist::ListContext& ctx = run.ctx;
  dos::Dos& dos = ctx.dos;
  filelist::FileTable& table = ctx.list.table;
  const filelist::FileEntry& entry = table.names[i];
  const std::string name = entry.dosName;
  const std::string source = SourcePath(table, i);
  deferredDelete = false;
  const bool rename = run.move && run.sameDrive;
  // The look that finds the file still the one listed also gives its size. A tagged copy took
  // that look for all its files as it began, and the copy checks the file it opens against
  // the entry once more: a third look between the two would tell nothing new.
  const int64_t sized = i < static_cast<int>(run.sizes.size()) ? run.sizes[i] : -1;
  uint64_t size = sized >= 0 ? static_cast<uint64_t>(sized) : 0;
  const bool listed = (!rename && sized >= 0) ||
                      (entry.host.name.empty() ? (size = SizeOf(dos, source), true)
                                               : dos.IsHostFile(source, entry.host, &size));
  if (!listed) {
    ShowProgress(run);
    ui::ShowMessage(ctx.ui, kChangedMessage);
    return single ? Step::kStop : Step::kSkipped;
  }
  const Arrival to = ArrivalOf(run, entry);
  if (run.made.count(to.hostPath) != 0) {
    // Two tagged files of one name (Find File results of two folders): the second stays.
    ShowProgress(run);
    ctx.ui.longMessage = true;
    ui::ShowMessage(ctx.ui, name + " Exists!");
    return Step::kSkipped;
  }

  if (ctx.safetySwitch && !to.existing.empty()) {
    ShowProgress(run);
    run.overwriteConfirmed = true;
    const std::string answer =
        AskOverwrite(run, single ? std::string("File Already Exists!") : name + " Exists!");
    if (answer != "Continue") return single ? Step::kStop : Step::kSkipped;
  }

  EnsurePanel(run);
  run.progress.file = (run.move ? "Moving File " : "Copying File ") + name;
  if (single || ProgressDue(run)) {
    PanelLine(ctx.ui, run.progress.file, kLineX, kFileLineY, 15, kPanelColour);
    run.progress.file.clear();
  }

  // A rename within the drive needs no room.
  if (!rename && !run.overwriteConfirmed && !Fits(run, size)) {
    run.noRoom = true;
    return Step::kStop;
  }

  bool arrived = false;
  uint64_t moved = 0;
  const RenameResult renamed = rename ? RenameReplacing(dos, source, to, run.overwriteConfirmed)
                                      : RenameResult::kCrossDevice;
  if (renamed == RenameResult::kRenamed) {
    arrived = true;
    MarkGone(table, i);
    moved = size;
  } else if (renamed == RenameResult::kCrossDevice) {
    uint64_t arrivedSize = size;
    const int copied = CopyWithProgress(run, source, table.names[i].host, to, arrivedSize);
    if (copied == dos::Dos::kSourceChanged) {
      // Another program put another file at the source since it was checked.
      ShowProgress(run);
      ui::ShowMessage(ctx.ui, kChangedMessage);
      return single ? Step::kStop : Step::kSkipped;
    }
    arrived = copied == dos::kOk;
    if (arrived) size = arrivedSize;
    moved = arrived ? size : 0;
    Wrote(run, size);
    if (arrived && run.move) {
      const std::string arrivedAs = dos.DosNameOf(to.dir, to.hostName);
      if (!single && !rename) {
        deferredDelete = true;
      } else if (!arrivedAs.empty() && dos.FlushFile(JoinPath(run.target, arrivedAs)) == dos::kOk) {
        DeleteMovedSource(run, i);
      } else {
        // The copy is not known to be on disk: the source is the only sure copy and stays.
        ShowProgress(run);
        ui::ShowMessage(ctx.ui, "Can NOT Delete!");
      }
    }
  }
  if (arrived) {
    run.made.insert(to.hostPath);
    ++run.files;
    run.bytes += moved;
  } else if (single) {
    run.singleFailed = true;
  } else {
    ShowProgress(run);
    ui::ShowMessage(ctx.ui, "Can NOT Copy!");
  }
  ui::PlaySound(ctx.ui, ui::kBuzzSound);
  if (single || ProgressDue(run)) {
    DrawProgress(run, run.bytes);
    FollowFree(run);
  }
  return Step::kDone;
}

// The sources of a tagged move whose copies arrived go once one flush of the target drive has
// put all those copies on disk (one flush for the batch rather than one per file); when the
// flush fails they all stay.
void DeleteMovedSources(Run& run, const std::vector<int>& sources) {
  if (sources.empty()) return;
  if (run.ctx.dos.FlushDrive(run.target) != dos::kOk) {
    ui::ShowMessage(run.ctx.ui, "Can NOT Delete!");
    return;
  }
  for (int i : sources) DeleteMovedSource(run, i);
}

void RunTagged(Run& run) {
  filelist::FileTable& table = run.ctx.list.table;
  std::vector<int> moved;
  for (int i = 1; i <= table.n; ++i) {
    bool deferred = false;
    if (table.names[i].Is(filelist::Mark::kTag)) {
      table.names[i].mark = filelist::Mark::kNone;
      if (TransferOne(run, i, false, deferred) == Step::kStop) break;
    }
    if (EscBetweenFiles(run.ctx.ui)) {
      // The file copied meanwhile stays where it was too.
      run.cancelled = true;
      break;
    }
    if (deferred) moved.push_back(i);
  }
  ShowProgress(run);
  DeleteMovedSources(run, moved);
  ui::PlaySound(run.ctx.ui, ui::kClickSound);
}

// A tagged Copy or Move, or false (and nothing done) when a tagged file is no longer the one
// listed. One command over many files: the drives and listings are checked once for the run,
// while each file is still checked to be the one listed and no copy goes over a file that
// appeared meanwhile. The list is read afresh after the run, outside it.
bool TransferTagged(Run& run) {
  const dos::Dos::Batch batch(run.ctx.dos);
  if (!TaggedStillListed(run.ctx.dos, run.ctx.list.table, &run.sizes)) return false;
  ui::CopyPage(run.ctx.ui, 0, 1);
  RunTagged(run);
  return true;
}

// The Copy or Move of the file at the cursor, or false when it is no longer the one listed.
bool TransferSingle(Run& run, int cursor) {
  if (!StillListed(run.ctx.dos, run.ctx.list.table, cursor)) return false;
  ui::CopyPage(run.ctx.ui, 0, 1);
  bool deferred = false;
  run.stoppedQuietly = TransferOne(run, cursor, true, deferred) == Step::kStop && !run.noRoom;
  return true;
}

// The headline of the panel at the end, and the wait for the user to read it.
void ShowResult(Run& run) {
  ui::Ui& ui = run.ctx.ui;
  EnsurePanel(run);
  if (run.noRoom) {
    PanelLine(ui, " NOT enough room on drive! ", kLineX, kHeadlineY, 14, ui::kGrey);
    ui::PlaySound(ui, ui::kBuzzSound);
  } else if (run.cancelled) {
    PanelLine(ui, run.move ? "  Tagged Moves Cancelled!   " : "  Tagged Copies Cancelled!  ",
              kLineX, kHeadlineY, 14, ui::kGrey);
  } else if (run.tagged) {
    PanelLine(ui,
              std::to_string(run.files) + (run.move ? "  Moves Completed!" : " Copies Completed!"),
              kLineX, kHeadlineY, 15, ui::kGrey);
  } else if (run.singleFailed) {
    PanelLine(ui, "  Can NOT Copy!", 233, kHeadlineY, 15, ui::kGrey);
  } else {
    PanelLine(ui, run.move ? "  Move Completed!" : "  Copy Completed!", 233, kHeadlineY, 15,
              ui::kGrey);
  }
  ShowBytes(run, run.bytes);
  ShowFree(run);
  const filelist::ListPosition& pos = run.ctx.list.pos;
  ui::InputEvent(ui, pos.pointerX, pos.pointerY);
  ui::MouseHide(ui);
}

void CleanUp(Run& run, bool singleMoved) {
  filelist::ListContext& ctx = run.ctx;
  filelist::FileList& list = ctx.list;
  if (run.tagged && run.move && !run.noRoom) {
    filelist::DrawDirectoryPanel(ctx.ui, list.table.location);
    filelist::Relist(ctx);
  } else {
    filelist::DrawDirectoryPanel(ctx.ui, list.table.location);
    RemoveAllTags(list.table);
    DrawMarksOnPage(ctx.ui, list.table, list.pos);
    if (singleMoved) DrawGoneAtCursor(ctx.ui, list.pos);
  }
  filelist::ResetTagStats(list.table, list.tags);
}

}  // namespace

CopyFilesResult CopyFiles(dos::Dos& dos, std::string_view pattern, std::string_view target) {
  CopyFilesResult result;
  if (pattern.empty()) return {0, 0, kCopyNoSource};
  if (target.empty()) return {0, 0, kCopyNoTarget};
  const dos::SplitPathResult from = dos::SplitPath(pattern);
  const dos::SplitPathResult to = dos::SplitPath(target);
  std::string enter = to.dir.empty() ? "\\" : to.dir;
  if (enter.back() != '\\') enter += '\\';
  enter += to.name;
  std::string into(target);
  if (into.back() != '\\') into += '\\';
  if (into.find_first_of("*?") != std::string::npos) return {0, 0, kCopyWildTarget};
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(to.drive)));
  if (!to.hasDrive || letter < 'A' || letter > 'Z') return {0, 0, kCopyBadTarget};
  if (!dos.DirExists(std::string(1, letter) + ":" + enter)) return {0, 0, kCopyBadTarget};

  // Sources and targets are named in full, so no drive or directory needs to change.
  std::string fromDir;
  if (from.hasDrive) fromDir = std::string(1, from.drive) + ":";
  fromDir += from.dir;
  if (!from.dir.empty() && from.dir.back() != '\\') fromDir += '\\';
  if (dos.FindFirst2(pattern, 0) != 0) return {0, 0, kCopyNothing};
  do {
    std::string name;
    dos.Found2Name(name);
    const uint64_t size = dos.Found2Size();
    if (dos.CopyFile(fromDir + name, into + name) != dos::kOk) {
      if (result.files == 0) result.status = kCopyNothing;
      break;
    }
    result.bytes += size;
    ++result.files;
  } while (dos.FindNext2() == 0);
  return result;
}

void CopyMoveCommand(filelist::ListContext ctx, bool move) {
  ui::Ui& ui = ctx.ui;
  filelist::FileList& list = ctx.list;
  filelist::FileTable& table = list.table;
  ui::PlaySound(ui, ui::kClickSound);
  if (move)
    ui::PressAnimation(ui, ui::FaceOf(ui::Button::kMove));
  else
    ui::PressAnimation(ui, ui::FaceOf(ui::Button::kCopy));
  const int cursor = list.pos.cursor;
  if (cursor < 1 || cursor > table.n) return;
  const filelist::FileEntry& entry = table.names[cursor];
  if (entry.Is(filelist::Mark::kGone)) {
    ui.longMessage = true;
    ui::ShowMessage(ui, "File Deleted!");
    return;
  }
  if (entry.Is(filelist::Mark::kDir)) {
    ui::ShowMessage(ui, "Hi-Lite a File!");
    return;
  }

  Run run(ctx);
  run.move = move;
  run.tagged = list.tags.tagCount > 0;
  if (ctx.safetySwitch) {
    std::string mode = run.tagged ? kModeTitleOnly : "";
    const std::string title =
        std::string(move ? "Move" : "Copy") + (run.tagged ? " Tagged Files" : "");
    // Abandoned before anything was done: the tags stay.
    if (ConfirmOperation(ui, table, title, mode, cursor) != "Continue") return;
  }
  const std::optional<Target> target = ChooseTarget(ui, ctx.dos, table.location.drive, move);
  if (!target) {
    ui::MouseMoveTo(ui, list.pos.pointerX, list.pos.pointerY);
    return;
  }
  run.sameDrive = target->sameDrive;
  run.target = target->dir;
  if (run.target.size() == 3 && run.target[1] == ':' && run.target[2] == '\\') run.target.resize(2);
  // Nothing is copied or moved when a file is no longer the one the list shows.
  const bool transferred = run.tagged ? TransferTagged(run) : TransferSingle(run, cursor);
  if (!transferred) {
    ListChanged(ctx);
    ui::MouseMoveTo(ui, list.pos.pointerX, list.pos.pointerY);
    return;
  }
  if (!run.stoppedQuietly) ShowResult(run);
  ui::CopyPage(ui, 1, 0);
  const bool singleMoved = !run.tagged && move && table.names[cursor].Is(filelist::Mark::kGone);
  CleanUp(run, singleMoved);
}

}  // namespace fileops
