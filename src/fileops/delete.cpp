#include "fileops/delete.h"

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "dos/names.h"
#include "filelist/drive_panel.h"
#include "filelist/list_view.h"
#include "fileops/confirm_operation.h"
#include "fileops/entry_marks.h"
#include "ui/graphics.h"
#include "ui/pickers.h"
#include "ui/screen_buttons.h"
#include "ui/sound.h"
#include "ui/widgets.h"

namespace fileops {
namespace {

// The plain files of a directory, deleted one after the other as the system's delete by
// pattern does: hidden and system files are left, and the first file that cannot go (a
// read-only one) ends it.
void DeleteDirectoryFiles(dos::Dos& dos, const std::string& dir) {
  std::vector<std::string> names;
  dos::FileSearch search;
  for (int e = dos.FindFirstIn(search, JoinPath(dir, "*.*"), 0); e == 0; e = dos.FindNextIn(search))
    names.push_back(dos::Dos::EntryOf(search).dosName);
  for (const std::string& name : names)
    if (dos.DeleteFile(JoinPath(dir, name)) != dos::kOk) break;
}

void DeleteDirectory(filelist::ListContext ctx) {
  filelist::FileList& list = ctx.list;
  const int cursor = list.pos.cursor;
  const filelist::FileEntry& entry = list.table.names[cursor];
  if (entry == ".THIDE") return;
  if (!StillListed(ctx.dos, list.table, cursor)) return ListChanged(ctx);
  const std::string dir = JoinPath(list.table.location.fullPath, entry.dosName);
  list.flags.deletionRun = true;
  DeleteDirectoryFiles(ctx.dos, dir);
  list.flags.deletionRun = false;
  // Subdirectories or files left inside keep the directory, and its entry shows it.
  if (ctx.dos.RemoveDir(dir) == dos::kOk) {
    MarkGone(list.table, cursor);
    DrawGoneAtCursor(ctx.ui, list.pos);
  }
  ui::ShowMessage(ctx.ui, "Use [R]efresh to view!");
}

void DeleteTagged(filelist::ListContext ctx) {
  filelist::FileList& list = ctx.list;
  filelist::FileTable& table = list.table;
  // Nothing goes when one of the files is no longer the one the list shows.
  if (!TaggedStillListed(ctx.dos, table)) return ListChanged(ctx);
  bool cancelled = false;
  for (int i = 1; i <= table.n && !cancelled; ++i) {
    if (table.names[i].Is(filelist::Mark::kTag)) {
      table.names[i].mark = filelist::Mark::kNone;
      // A file that cannot go (read-only, vanished, changed meanwhile) is not shown as
      // deleted.
      if (StillListed(ctx.dos, table, i) && DeleteListedFile(ctx.dos, table, i) == dos::kOk)
        MarkGone(table, i);
    }
    cancelled = EscBetweenFiles(ctx.ui);
  }
  // The files not reached keep their place but not their tags.
  RemoveAllTags(table);
  DrawMarksOnPage(ctx.ui, table, list.pos);
  if (cancelled) {
    ctx.ui.longMessage = true;
    ui::ShowMessage(ctx.ui, "Deletions Cancelled!");
    ctx.ui.longMessage = true;
    ui::ShowMessage(ctx.ui, "Use [R]efresh to view");
  }
  filelist::ResetTagStats(table, list.tags);
  filelist::DrawDirectoryPanel(ctx.ui, table.location);
}

// The host file a DOS path names now (no name when none).
dos::HostFile HostFileOf(dos::Dos& dos, const std::string& path) {
  dos::FileSearch search;
  if (dos.FindFirstIn(search, path, filelist::kListAttrMask) != dos::kOk) return {};
  const dos::DirEntry e = dos::Dos::EntryOf(search);
  return {e.hostName, e.dev, e.ino, e.born};
}

// The folder of a DOS path ("C:\" for a file of the root).
std::string FolderOf(std::string_view path) {
  const dos::SplitPathResult split = dos::SplitPath(path);
  return std::string(1, split.drive) + ":" + (split.dir.empty() ? "\\" : split.dir);
}

// The hidden directory, made when missing, with its entry on disk before the first safety
// copy of the run is kept in it.
int ReadyHiddenDir(dos::Dos& dos, UndeleteMemory& memory) {
  if (!dos.DirExists(kHiddenDir)) {
    if (int err = dos.MakeDir(kHiddenDir); err != dos::kOk) return err;
    memory.hiddenDirOnDisk = false;
  }
  if (memory.hiddenDirOnDisk) return dos::kOk;
  if (int err = dos.FlushDir(kHiddenDir); err != dos::kOk) return err;
  memory.hiddenDirOnDisk = true;
  return dos::kOk;
}

// A new safety copy and the older one it is to replace. The new copy waits under a name of
// its own until the file it keeps is gone, so that neither a delete that fails nor one that
// is refused costs the older copy; only then does it take the older one's place.
struct SafetyCopy {
  std::string hostName;  // its name in the hidden directory: the deleted file's host name
  std::string waiting;   // its DOS path while the file still stands
  dos::HostFile file;    // the copy itself, whatever its name
};

// A name of the hidden directory that neither a file nor a DOS name holds, for a copy on its
// way in: a valid 8.3 name, so that it is the copy's DOS name as well.
std::string FreeWaitingName(dos::Dos& dos) {
  for (int n = 0; n < 100; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "~T%06d.NEW", (static_cast<int>(::getpid()) + n) % 1000000);
    if (dos.Resolve(JoinPath(kHiddenDir, name)).error == dos::kFileNotFound &&
        dos.DosNameOf(kHiddenDir, name).empty())
      return name;
  }
  return "";
}

// Copies the file about to go into the hidden directory and puts the copy on disk under its
// waiting name. The older safety copy of the same host name stays as it is; one that could
// not be replaced later (read-only, a folder) refuses the copy now.
int MakeSafetyCopy(dos::Dos& dos, const std::string& path, SafetyCopy& copy) {
  const std::string older = dos.DosNameOf(kHiddenDir, copy.hostName);
  if (!older.empty()) {
    if (int err = dos.CheckRemovable(JoinPath(kHiddenDir, older)); err != dos::kOk) return err;
  }
  const std::string waitingName = FreeWaitingName(dos);
  if (waitingName.empty()) return dos::kAccessDenied;
  if (int err = dos.CopyFileAs(path, kHiddenDir, waitingName); err != dos::kOk) return err;
  copy.waiting = JoinPath(kHiddenDir, waitingName);
  copy.file = HostFileOf(dos, copy.waiting);
  int err = copy.file.name == waitingName ? dos.FlushFile(copy.waiting) : dos::kFileNotFound;
  if (err != dos::kOk) dos.DeleteFile(copy.waiting);
  return err;
}

// After the file has gone: the waiting copy takes the older one's place under the file's own
// host name. `hidden` becomes its DOS path and `file` the copy there.
int PutSafetyCopyInPlace(dos::Dos& dos, SafetyCopy& copy, std::string& hidden) {
  if (int err = dos.ReplaceFileAs(copy.waiting, kHiddenDir, copy.hostName); err != dos::kOk)
    return err;
  copy.file.name = copy.hostName;
  // A listing that cannot be read now leaves the DOS name unknown: the host name upper-cased
  // stands in, and Undelete checks that it names this very copy.
  const std::string dosName = dos.DosNameOf(kHiddenDir, copy.hostName);
  hidden = JoinPath(kHiddenDir, dosName.empty() ? dos::UpperDos(copy.hostName) : dosName);
  return dos::kOk;
}

// The file is gone but its safety copy could not take its place: the file comes back from the
// copy, which then goes. False when it cannot come back (the copy then stays where it waits).
bool BringBack(dos::Dos& dos, const SafetyCopy& copy, const std::string& path,
               const std::string& hostName) {
  const int restored = hostName.empty() ? dos.CopyFile(copy.waiting, path)
                                        : dos.CopyFileAs(copy.waiting, FolderOf(path), hostName);
  if (restored != dos::kOk || dos.FlushFile(path) != dos::kOk) return false;
  dos.DeleteFile(copy.waiting);
  return true;
}

void DeleteSingle(filelist::ListContext ctx, UndeleteMemory& memory) {
  filelist::FileList& list = ctx.list;
  filelist::FileTable& table = list.table;
  dos::Dos& dos = ctx.dos;
  const int cursor = list.pos.cursor;
  if (table.names[cursor].Is(filelist::Mark::kGone)) return;
  if (!StillListed(dos, table, cursor)) return ListChanged(ctx);
  const std::string name = table.names[cursor].dosName;
  const std::string path = SourcePath(table, cursor);
  // A file that cannot go (read-only, in a folder the user may not change, on a read-only
  // disk) is refused before any safety copy is made.
  if (dos.CheckRemovable(path) != dos::kOk) {
    ui::ShowMessage(ctx.ui, "Can NOT Delete!");
    return;
  }
  UndeleteMemory next = memory;
  next.name = name;
  next.index = cursor;
  const std::string hostName = table.names[cursor].host.name;
  bool keeping = false;
  SafetyCopy copy;
  if (ctx.safetySwitch) {
    const std::string hidden = JoinPath(kHiddenDir, name);
    if (SameFile(dos, path, hidden)) {
      // A file of the hidden directory itself has nowhere to be kept.
      if (memory.hiddenCopy == hidden) {
        next.hiddenCopy.clear();
        next.formerPath.clear();
      }
    } else {
      // An entry that names no host file is kept under its DOS name.
      copy.hostName = hostName.empty() ? name : hostName;
      // The safety copy is on disk before the file goes, or the file stays.
      const int ready = ReadyHiddenDir(dos, memory);
      next.hiddenDirOnDisk = memory.hiddenDirOnDisk;
      if (ready != dos::kOk || MakeSafetyCopy(dos, path, copy) != dos::kOk) {
        ctx.ui.longMessage = true;
        ui::ShowMessage(ctx.ui, "Safety Copy Failed!");
        return;
      }
      keeping = true;
    }
  }
  if (const int err = DeleteListedFile(dos, table, cursor); err != dos::kOk) {
    if (keeping) dos.DeleteFile(copy.waiting);
    if (err == dos::Dos::kFileChanged) return ListChanged(ctx);
    ui::ShowMessage(ctx.ui, "Can NOT Delete!");
    return;
  }
  if (keeping) {
    std::string hidden;
    if (PutSafetyCopyInPlace(dos, copy, hidden) != dos::kOk) {
      if (BringBack(dos, copy, path, hostName)) {
        // The file stands again, as a new host file of the same name and contents.
        table.names[cursor].host = HostFileOf(dos, path);
        ctx.ui.longMessage = true;
        ui::ShowMessage(ctx.ui, "Safety Copy Failed!");
        return;
      }
      // Its only copy is the waiting one: that is what Undelete brings back.
      hidden = copy.waiting;
    }
    next.hiddenCopy = hidden;
    next.formerPath = path;
    next.formerHostName = hostName;
    next.hiddenFile = copy.file;
  }
  memory = next;
  MarkGone(table, cursor);
  DrawGoneAtCursor(ctx.ui, list.pos);
}

std::string LastComponent(const std::string& dir) {
  const size_t slash = dir.rfind('\\');
  return slash == std::string::npos ? dir : dir.substr(slash + 1);
}

std::string Confirm(ui::Ui& ui, std::string_view question) {
  ui::CopyPage(ui, 0, 1);
  const std::string answer = ui::ConfirmDialog(ui, question);
  ui::CopyPage(ui, 1, 0);
  return answer;
}

}  // namespace

void DeleteCommand(filelist::ListContext ctx, UndeleteMemory& memory) {
  ui::Ui& ui = ctx.ui;
  filelist::FileList& list = ctx.list;
  ui::PlaySound(ui, ui::kChimeSound);
  ui::PressAnimation(ui, ui::FaceOf(ui::Button::kDelete));
  const int cursor = list.pos.cursor;
  if (cursor < 1 || cursor > list.table.n) return;
  const filelist::FileEntry& entry = list.table.names[cursor];
  enum class Kind { kDirectory, kTagged, kSingle } kind;
  std::string title, mode;
  if (entry.Is(filelist::Mark::kDir)) {
    if (entry.dosName.starts_with(".")) {
      ui::ShowMessage(ui, "Hi-Lite a File");
      return;
    }
    kind = Kind::kDirectory;
    title = "Delete Dir / With Files";
    mode = kModeTitleOnly;
  } else if (list.tags.tagCount > 0) {
    kind = Kind::kTagged;
    title = "Delete Tagged Files";
    mode = kModeTitleOnly;
  } else {
    kind = Kind::kSingle;
    title = "Delete";
  }
  if (ctx.safetySwitch && ConfirmOperation(ui, list.table, title, mode, cursor) != "Continue")
    return;
  switch (kind) {
    case Kind::kDirectory:
      DeleteDirectory(ctx);
      break;
    case Kind::kTagged:
      DeleteTagged(ctx);
      break;
    case Kind::kSingle:
      DeleteSingle(ctx, memory);
      break;
  }
}

void UndeleteCommand(filelist::ListContext ctx, UndeleteMemory& memory) {
  ui::Ui& ui = ctx.ui;
  filelist::FileList& list = ctx.list;
  filelist::FileTable& table = list.table;
  dos::Dos& dos = ctx.dos;
  if (LastComponent(table.location.dir) == "THIDE") {
    ui::PlaySound(ui, ui::kBuzzSound);
    return;
  }
  ui::PlaySound(ui, ui::kClickSound);
  ui::PressAnimation(ui, ui::FaceOf(ui::Button::kUndelete));
  if (ctx.safetySwitch && Confirm(ui, "Undelete Last File") != "Continue") return;
  if (memory.hiddenCopy.empty()) {
    ui::ShowMessage(ui, "Nothing to Undelete!");
    return;
  }
  // Another running copy of the program may have put its own file there since.
  if (!memory.hiddenFile.name.empty() && !dos.IsHostFile(memory.hiddenCopy, memory.hiddenFile)) {
    ui.longMessage = true;
    ui::ShowMessage(ui, "Safety Copy Changed!");
    memory.hiddenCopy.clear();
    memory.formerPath.clear();
    return;
  }
  // A file that now stands at the former path, or under the deleted file's host name, is only
  // replaced when the user says so.
  const std::string formerDir = FolderOf(memory.formerPath);
  const bool hostNameTaken =
      !memory.formerHostName.empty() && !dos.DosNameOf(formerDir, memory.formerHostName).empty();
  if ((hostNameTaken || dos.FileExists(memory.formerPath)) &&
      Confirm(ui, "File Already Exists!") != "Continue")
    return;
  const int restored = memory.formerHostName.empty()
                           ? dos.CopyFile(memory.hiddenCopy, memory.formerPath)
                           : dos.CopyFileAs(memory.hiddenCopy, formerDir, memory.formerHostName);
  if (restored != dos::kOk) {
    ctx.ui.longMessage = true;
    ui::ShowMessage(ui, "Can NOT Undelete!");
    return;
  }
  const filelist::Location here = filelist::CurrentLocation(dos);
  const int i = memory.index;
  if (JoinPath(here.fullPath, memory.name) == memory.formerPath &&
      !list.flags.refreshedAfterDelete && i >= 1 && i <= table.n &&
      table.names[i].Is(filelist::Mark::kGone) && table.names[i].dosName == memory.name) {
    table.names[i].mark = filelist::Mark::kNone;
    DrawMarksOnPage(ui, table, list.pos);
  }
  memory.hiddenCopy.clear();
  memory.formerPath.clear();
  ui::PlaySound(ui, ui::kClickSound);
}

}  // namespace fileops
