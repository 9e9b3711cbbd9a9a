/*
 * Renames the entry under the cursor, or the volume label of the listed drive, and shows what the
 * disk reports afterwards rather than what was typed. RenameCommand asks for confirmation, and the
 * mode that comes back selects the file or the directory path. Both save the screen to page 1,
 * prompt, check that the entry is still listed, rename, look the new name up again and only then
 * change the table entry and redraw its row. LabelCommand goes through an external LABEL command
 * instead and rereads the label to learn whether it worked.
 */
#include "fileops/rename.h"

#include "dos/names.h"
#include "filelist/list_view.h"
#include "fileops/confirm_operation.h"
#include "fileops/entry_marks.h"
#include "fileops/file_info.h"
#include "ui/graphics.h"
#include "ui/input.h"
#include "ui/mouse.h"
#include "ui/pickers.h"
#include "ui/screen_buttons.h"
#include "ui/sound.h"
#include "ui/widgets.h"

namespace fileops {
namespace {

constexpr char kEsc[] = "\x1b";
// Room for an 8.3 name with its dot: 8 + 1 + 3.
constexpr int kNameLength = 12;
constexpr int kLabelLength = 11;
constexpr int kSearchMask = 23;

// Cuts at the first NUL before looking for trailing blanks, so blanks in front of the NUL go too.
// Leading blanks are kept unless asked for; text of blanks alone comes back empty.
std::string Trimmed(std::string text, bool leading = false) {
  const size_t zero = text.find('\0');
  if (zero != std::string::npos) text.erase(zero);
  const size_t end = text.find_last_not_of(' ');
  text.erase(end == std::string::npos ? 0 : end + 1);
  if (leading) text.erase(0, std::min(text.size(), text.find_first_not_of(' ')));
  return text;
}

// `x` places the second line, since its length differs from caller to caller.
void AdvicePanel(ui::Ui& ui, const char* what, int x) {
  ui::FrameWindow(ui, 178, 107, 458, 160, 7, 7, 0);
  ui::PlaySound(ui, ui::kChimeSound);
  ui::SelectFont8x8(ui);
  ui::DrawText(ui, "Please see your DOS Manual", 206, 123, 1, 7);
  ui::DrawText(ui, what, x, 138, 1, 7);
}

// The entry's line in the list written again, with the cursor frame around it.
void RedrawEntry(filelist::ListContext ctx) {
  // A copy, so that moving the pen to the highlighted row leaves the list's own position as it
  // was.
  filelist::ListPosition pen = ctx.list.pos;
  pen.penX = pen.hiliteX + 25;
  pen.penY = pen.hiliteY;
  filelist::DrawRow(ctx.ui, ctx.list.table, pen, ctx.list.pos.cursor);
  filelist::Hilite(ctx.ui, ctx.list.table, ctx.list.pos);
  if (ctx.list.tags.tagCount > 0) filelist::DrawTagStats(ctx.ui, ctx.list.table, ctx.list.tags);
}

// The directory part of a path, with its "\" ("" for a plain name).
std::string DirectoryOf(std::string_view path) {
  // Searching for ":" as well keeps a drive prefix: "C:\GAMES\A.TXT" gives "C:\GAMES\", and
  // "C:A.TXT" gives "C:".
  const size_t cut = path.find_last_of("\\:");
  return cut == std::string_view::npos ? "" : std::string(path.substr(0, cut + 1));
}

// The entry the disk lists for `path` now (an empty DOS name when it lists none).
dos::DirEntry ListedEntry(dos::Dos& dos, const std::string& path) {
  dos::FileSearch search;
  if (dos.FindFirstIn(search, path, kSearchMask) != dos::kOk) return {};
  return dos::Dos::EntryOf(search);
}

// The table entry is changed only after the rename has succeeded and the new name has been found
// on disk, so each earlier return leaves the list as it was.
void RenameFile(filelist::ListContext ctx) {
  ui::Ui& ui = ctx.ui;
  filelist::FileTable& table = ctx.list.table;
  const int i = ctx.list.pos.cursor;
  ui::CopyPage(ui, 0, 1);
  AdvicePanel(ui, "on correct FILE names!", 232);
  ui::FrameWindow(ui, 178, 207, 390, 270, 7, 7, 0);
  ui::KeyHelpPanel(ui);
  const std::string oldName = table.names[i].dosName;
  const std::string oldPath = EntryPath(table, i);
  const std::string dir = DirectoryOf(oldPath);
  std::string newName;
  for (;;) {
    ui::SelectFont8x8(ui);
    ui::DrawText(ui, "Old", 200, 240, 14, 7);
    ui::DrawText(ui, " Enter NEW File Name", 198, 223, 15, 7);
    // Every round starts again from the old name; a refused one is not offered for correction.
    std::string typed = oldName;
    const ui::EditResult edit =
        ui::EditLine(ui, typed, kNameLength, 235, 240, ui::kOldValueField, 249);
    // DOS keeps names in capitals.
    newName = dos::UpperDos(Trimmed(typed));
    if (edit.key == kEsc || newName.empty()) {
      ui::CopyPage(ui, 1, 0);
      return;
    }
    // A file is renamed where it lies, as REN does: a drive or folder in the new name would
    // move it away and leave its entry naming nothing on disk.
    if (newName.find_first_of("\\:/") != std::string::npos) {
      ui::CopyPage(ui, 1, 0);
      ui::ShowMessage(ui, "Can NOT Rename!");
      return;
    }
    // The loop ends only with a name that is free in the file's own directory. Entering the old
    // name unchanged is therefore refused too, as long as that file exists.
    if (!ctx.dos.FileExists(dir + newName)) break;
    ui::DrawText(ui, " File already EXISTS", 198, 223, 14, 7);
    ui::PlaySound(ui, ui::kChimeSound);
    ui.machine.Pause(1000);
  }
  ui::CopyPage(ui, 1, 0);
  // Checked after the typing, because the prompt can stand open for any length of time while the
  // disk changes.
  if (!StillListed(ctx.dos, table, i)) return ListChanged(ctx);
  const int err = ctx.dos.RenameFile(oldPath, dir + newName);
  // The list shows what the disk holds: the new name as it is listed, or the old one.
  const dos::DirEntry listed =
      err == dos::kOk ? ListedEntry(ctx.dos, dir + newName) : dos::DirEntry{};
  // Empty both when the rename failed and when the new name could not be found afterwards; the two
  // cases are reported alike.
  if (listed.dosName.empty()) {
    ui::ShowMessage(ui, "Can NOT Rename!");
    return;
  }
  filelist::FileEntry& entry = table.names[i];
  // A rename keeps a file's device and inode numbers, so a difference shows that another file was
  // renamed. An entry without a recorded host name cannot be compared and skips this check.
  if (!entry.host.name.empty() && (listed.dev != entry.host.dev || listed.ino != entry.host.ino)) {
    // Another program put another file at the old name between the check and the rename:
    // that file gets its name back.
    std::string folder = dir.empty() ? "." : dir;
    // The folder is passed without its final "\", so "C:\GAMES\" becomes "C:\GAMES". A root such
    // as "C:\" keeps it, because "C:" alone would mean the current directory of the drive.
    if (folder.size() > 1 && folder.back() == '\\' && folder[folder.size() - 2] != ':')
      folder.pop_back();
    ctx.dos.RenameFileAs(dir + listed.dosName, folder, entry.host.name);
    return ListChanged(ctx);
  }
  entry.dosName = listed.dosName;
  entry.host = {listed.hostName, listed.dev, listed.ino, listed.born};
  // A search result carries its own full path, which must follow the new name or later commands
  // would look for the old one.
  if (table.findResults) entry.foundPath = DirectoryOf(entry.foundPath) + listed.dosName;
  RedrawEntry(ctx);
}

// Works with bare names, not full paths as RenameFile does, so both names are relative to the
// current directory.
void RenameDirectory(filelist::ListContext ctx, RenameMemory& memory) {
  ui::Ui& ui = ctx.ui;
  filelist::FileTable& table = ctx.list.table;
  const int i = ctx.list.pos.cursor;
  const std::string oldName = table.names[i].dosName;
  if (oldName.empty() || oldName[0] == '.') return;  // ".." and "." keep their names
  ui::CopyPage(ui, 0, 1);
  AdvicePanel(ui, "on correct DIRECTORY names!", 206);
  ui::KeyHelpPanel(ui);
  ui::FrameWindow(ui, 148, 217, 400, 280, 7, 7, 0);
  std::string newName;
  for (;;) {
    ui::SelectFont8x8(ui);
    ui::DrawText(ui, " Enter NEW Directory Name", 172, 233, 15, 7);
    std::string typed = memory.directoryName;
    const ui::EditResult edit = ui::EditLine(ui, typed, kNameLength, 222, 250, 0, 259);
    // Stored before Esc or the name's form is looked at, so an abandoned or refused text is still
    // the preset of the next prompt, including the next round of this loop.
    memory.directoryName = typed;
    typed = Trimmed(typed);
    if (edit.key == kEsc || typed.empty()) {
      ui::CopyPage(ui, 1, 0);
      return;
    }
    newName = DirectoryNameOf(typed);
    if (!newName.empty()) break;
    ui::PlaySound(ui, ui::kChimeSound);
  }
  ui::CopyPage(ui, 1, 0);
  if (!StillListed(ctx.dos, table, i)) return ListChanged(ctx);
  const int err = ctx.dos.RenameDirectory(oldName, newName);
  const dos::DirEntry listed = err == dos::kOk ? ListedEntry(ctx.dos, newName) : dos::DirEntry{};
  if (listed.dosName.empty()) return;
  filelist::FileEntry& entry = table.names[i];
  entry.dosName = listed.dosName;
  entry.host = {listed.hostName, listed.dev, listed.ino, listed.born};
  RedrawEntry(ctx);
}

}  // namespace

// Positions count from 0, so a dot at index 8 is the ninth character. Without a dot, up to three
// characters beyond the eighth become the extension whole; with more, the middle is dropped:
// LONGDIRNAMES has the rest AMES, and its last three letters give LONGDIRN.MES.
std::string DirectoryNameOf(std::string_view typedText) {
  std::string typed = Trimmed(std::string(typedText));
  const size_t dot = typed.find('.');
  if (dot != std::string::npos && dot != 8) return "";
  if (dot == std::string::npos && typed.size() > 8) {
    const std::string rest = typed.substr(8);
    typed = typed.substr(0, 8) + "." + (rest.size() <= 3 ? rest : typed.substr(typed.size() - 3));
  }
  return dos::UpperDos(Trimmed(typed, /*leading=*/true));
}

void RenameCommand(filelist::ListContext ctx, RenameMemory& memory) {
  ui::Ui& ui = ctx.ui;
  filelist::FileTable& table = ctx.list.table;
  ui::PlaySound(ui, ui::kClickSound);
  ui::PressAnimation(ui, ui::FaceOf(ui::Button::kRename));
  const int i = ctx.list.pos.cursor;
  // Entries are numbered from 1 to `n`; an empty list leaves nothing to rename and ends here,
  // before the pointer is hidden.
  if (i < 1 || i > table.n) return;
  ui::MouseHide(ui);
  std::string mode;
  const std::string answer = ConfirmOperation(ui, table, "Rename", mode, i);
  if (answer == "Continue") {
    // `mode` is filled in by ConfirmOperation, so it means something only after that call.
    if (mode == kModeRenameDir)
      RenameDirectory(ctx, memory);
    else
      RenameFile(ctx);
  }
  ui::MouseWindow(ui, 1, 1, 630, 330);
  ui::MouseMoveTo(ui, ctx.list.pos.pointerX, ctx.list.pos.pointerY);
}

void LabelCommand(filelist::ListContext ctx, const external::ProgramHost& host) {
  ui::Ui& ui = ctx.ui;
  ui::PlaySound(ui, ui::kClickSound);
  ui::PressAnimation(ui, ui::FaceOf(ui::Button::kLabel));
  ui::MouseHide(ui);
  if (ctx.safetySwitch) {
    ui::CopyPage(ui, 0, 1);
    const std::string answer = ui::ConfirmDialog(ui, "Rename Drive Volume Label");
    ui::CopyPage(ui, 1, 0);
    if (answer != "Continue") {
      ui::MouseMoveTo(ui, ctx.list.pos.pointerX, ctx.list.pos.pointerY);
      return;
    }
  }
  const std::string drive = ctx.list.table.location.drive;
  std::string current;
  int length = 0;
  // A failed read counts as no label, and the prompt then starts empty. The clamp below matters
  // because a negative length cast to size_t would become a huge count.
  if (ctx.dos.GetVolumeLabel(drive, current, length) != dos::kOk) length = 0;
  current = Trimmed(current.substr(0, static_cast<size_t>(std::max(length, 0))));

  ui::CopyPage(ui, 0, 1);
  ui::FrameWindow(ui, 178, 207, 458, 270, 7, 7, 0);
  ui::KeyHelpPanel(ui);
  ui::SelectFont8x8(ui);
  ui::DrawText(ui, "Enter New Drive (name) LABEL", 208, 223, 15, 7);
  AdvicePanel(ui, "on correct LABEL names!", 229);
  std::string typed = current;
  const ui::EditResult edit = ui::EditLine(ui, typed, kLabelLength, 274, 240, 0, 249);
  // Esc and a blank field are treated alike, so this command cannot be used to remove a label.
  const std::string label = edit.key == kEsc ? "" : Trimmed(typed);
  if (label.empty()) {
    ui::CopyPage(ui, 1, 0);
    ui::MouseMoveTo(ui, ctx.list.pos.pointerX, ctx.list.pos.pointerY);
    return;
  }
  // The label is one argument of LABEL: no character of it is read as a redirection.
  external::RunArgumentsQuietly(host, "LABEL", {drive, label});
  ui::CopyPage(ui, 1, 0);
  std::string now;
  // The outcome is judged by reading the label again, not by a result from the command.
  if (ctx.dos.GetVolumeLabel(drive, now, length) != dos::kOk) length = 0;
  now = now.substr(0, static_cast<size_t>(std::max(length, 0)));
  ui::SelectFont8x8(ui);
  // Eleven blanks, the longest label, wipe the old text first; otherwise a shorter label would
  // leave its tail on screen.
  ui::DrawText(ui, std::string(11, ' '), 527, 242, 3, 0);
  ui::DrawText(ui, now.empty() ? "None" : now, 527, 242, 3, 0);
  // The typed label is put in capitals for the comparison, so "work" matches a disk that reports
  // WORK.
  if (now != dos::UpperDos(label)) ui::ShowMessage(ui, "Label NOT changed!");
  ui::MouseMoveTo(ui, ctx.list.pos.pointerX, ctx.list.pos.pointerY);
}

}  // namespace fileops
