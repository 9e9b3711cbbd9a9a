#include "fileops/delete.h"

#include <string>
#include <vector>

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
      if (StillListed(ctx.dos, table, i) && ctx.dos.DeleteFile(SourcePath(table, i)) == dos::kOk)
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

// Copies the file about to go into the hidden directory under its own host name (so that
// Undelete gives a long name back) and puts the copy on disk; `hidden` becomes the copy's DOS
// path there. An entry that names no host file is copied under its DOS name.
int KeepSafetyCopy(dos::Dos& dos, const std::string& path, const std::string& hostName,
                   std::string& hidden) {
  if (hostName.empty()) {
    if (int err = dos.CopyFile(path, hidden); err != dos::kOk) return err;
    return dos.FlushFile(hidden);
  }
  if (int err = dos.CopyFileAs(path, kHiddenDir, hostName); err != dos::kOk) return err;
  const std::string dosName = dos.DosNameOf(kHiddenDir, hostName);
  if (dosName.empty()) return dos::kFileNotFound;
  hidden = JoinPath(kHiddenDir, dosName);
  return dos.FlushFile(hidden);
}

// The folder of a DOS path ("C:\" for a file of the root).
std::string FolderOf(std::string_view path) {
  const dos::SplitPathResult split = dos::SplitPath(path);
  return std::string(1, split.drive) + ":" + (split.dir.empty() ? "\\" : split.dir);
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
  bool copied = false;
  next.name = name;
  next.index = cursor;
  if (ctx.safetySwitch) {
    std::string hidden = JoinPath(kHiddenDir, name);
    if (SameFile(dos, path, hidden)) {
      // A file of the hidden directory itself has nowhere to be kept.
      if (memory.hiddenCopy == hidden) {
        next.hiddenCopy.clear();
        next.formerPath.clear();
      }
    } else {
      if (!dos.DirExists(kHiddenDir)) dos.MakeDir(kHiddenDir);
      const std::string& hostName = table.names[cursor].host.name;
      // The safety copy is on disk before the file goes, or the file stays.
      if (KeepSafetyCopy(dos, path, hostName, hidden) != dos::kOk) {
        // Without its safety copy the file is not deleted.
        ctx.ui.longMessage = true;
        ui::ShowMessage(ctx.ui, "Safety Copy Failed!");
        return;
      }
      next.hiddenCopy = hidden;
      next.formerPath = path;
      next.formerHostName = hostName;
      next.hiddenFile = HostFileOf(dos, hidden);
      copied = true;
    }
  }
  if (dos.DeleteFile(path) != dos::kOk) {
    // The remembered copy may just have been replaced by this file's: it is no longer what
    // the memory says it is.
    if (copied && memory.hiddenCopy == next.hiddenCopy) {
      memory.hiddenCopy.clear();
      memory.formerPath.clear();
    }
    ui::ShowMessage(ctx.ui, "Can NOT Delete!");
    return;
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
