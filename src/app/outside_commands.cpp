/*
 * Runs the viewer, editor, archiver and DOS shell for the entry under the cursor. View and Edit
 * follow one path: fetch the names, refuse unsuitable entries, click and animate the button, ask
 * for confirmation, then run. Edit and the archiver key meet in RunForEditing, which ends in
 * RunOrHandOver; there the full-memory setting decides between running the tool here and leaving
 * the program. View runs its tool here in both modes.
 */
#include "app/commands.h"
#include "app/full_memory.h"
#include "app/outside_program.h"
#include "app/record_file.h"
#include "app/tool_settings.h"
#include "filelist/drive_panel.h"
#include "fileops/confirm_operation.h"
#include "ui/graphics.h"
#include "ui/mouse.h"
#include "ui/pickers.h"
#include "ui/screen_buttons.h"
#include "ui/sound.h"
#include "ui/widgets.h"

namespace app {

external::ProgramHost HostOf(App& app) {
  return {app.ui, app.dos, app.config};
}

std::optional<external::EntryNames> CursorEntry(App& app) {
  const filelist::FileTable& table = app.list.table;
  const int cursor = app.list.pos.cursor;
  // Entries count from 1, so an empty table (n = 0) fails for a cursor of 1 as well, since 1 > 0.
  if (cursor < 1 || cursor > table.n) return std::nullopt;
  // P as the listing keeps it (Find File results are of the drive that was searched).
  const filelist::Location& listed = table.location;
  // A listing that has recorded no path yet falls back to the current DOS directory.
  return external::NamesOf(table, cursor,
                           listed.fullPath.empty() ? filelist::CurrentLocation(app.dos) : listed);
}

void RunOrHandOver(App& app, const std::string& commandLine, external::HandOverKind kind,
                   const std::string& handOverLine) {
  // The hand-over does not return: Run catches HandedOver and ends the program, so the next line
  // is reached only in normal mode.
  if (app.settings.fullMemory == 1) FullMemoryHandOver(app, kind, handOverLine);
  external::RunProgram(HostOf(app), commandLine);
}

namespace {

// View and Edit refuse deleted and directory entries.
bool Refused(App& app, const external::EntryNames& e) {
  // The emptiness test comes first because the marks are read from the first character. The chime
  // sounds here, so callers just return.
  if (!e.stored.empty() && (e.stored[0] == filelist::kGoneMark || e.stored[0] == '.')) {
    ui::PlaySound(app.ui, ui::kChimeSound);
    return true;
  }
  return false;
}

bool Confirmed(App& app, std::string_view title, std::string mode) {
  // With the safety switch off there is no dialog and the answer counts as yes.
  if (!app.settings.safetySwitch) return true;
  return fileops::ConfirmOperation(app.ui, app.list.table, title, mode, app.list.pos.cursor) ==
         "Continue";
}

// `e` is read only when `archive` is false, which lets ArchiverCommand pass nothing; for editing
// it must hold an entry.
void RunForEditing(App& app, bool archive, const std::optional<external::EntryNames>& e) {
  const Tools& tools = app.settings.tools;
  if (archive) {
    RunOrHandOver(app, tools.archiver, external::HandOverKind::kArchiver, tools.archiver);
    return;
  }
  RunOrHandOver(app, TrimRight(tools.editor + " " + e->fileName), external::HandOverKind::kEditor,
                TrimRight(tools.editor + " " + e->absoluteName));
}

}  // namespace

void ViewCommand(App& app, bool) {
  const auto e = CursorEntry(app);
  if (!e || Refused(app, *e)) return;
  ui::PlaySound(app.ui, ui::kClickSound);
  ui::PressAnimation(app.ui, ui::FaceOf(ui::Button::kView));
  if (!Confirmed(app, "View File", "")) return;
  const external::ProgramHost host = HostOf(app);
  std::string line = TrimRight(app.settings.tools.viewer + " " + e->fileName);
  // When ListArchive answers true, the viewer gets the capture file instead of the entry itself.
  // The file has to stay until RunProgram returns and is deleted only in that case.
  const bool listed = external::ListArchive(host, e->fileName);
  if (listed) line = app.settings.tools.viewer + " " + external::kCaptureFile;
  external::RunProgram(host, line);
  if (listed) app.dos.DeleteFile(external::kCaptureFile);
}

void EditCommand(App& app, bool) {
  const auto e = CursorEntry(app);
  if (!e || Refused(app, *e)) return;
  ui::PlaySound(app.ui, ui::kClickSound);
  ui::PressAnimation(app.ui, ui::FaceOf(ui::Button::kEdit));
  const bool archive = external::IsArchiveName(e->stored);
  if (!Confirmed(app, archive ? "Invoke Archiver" : "Edit File", archive ? "0" : "")) return;
  RunForEditing(app, archive, e);
}

// Works without an entry, so it also runs on an empty list, with no refusal, click or
// confirmation.
void ArchiverCommand(App& app, bool) {
  RunForEditing(app, true, std::nullopt);
}

void ToolSettingsCommand(App& app, bool) {
  ToolSettingsDialog(app);
}

void DropToDosCommand(App& app, bool) {
  ui::Ui& ui = app.ui;
  ui::PlaySound(ui, ui::kClickSound);
  ui::PressAnimation(ui, ui::FaceOf(ui::Button::kDos));
  if (app.settings.safetySwitch) {
    ui::MouseHide(ui);
    // Page 1 keeps the screen while the dialog is up. It is copied back before the answer is
    // tested, so both answers find the old picture.
    ui::CopyPage(ui, 0, 1);
    const std::string answer = ui::ConfirmDialog(ui, "Drop to DOS");
    ui::CopyPage(ui, 1, 0);
    if (answer != "Continue") return;
  }
  if (app.settings.fullMemory == 1) FullMemoryHandOver(app, external::HandOverKind::kDropToDos, "");
  // Taken before the shell starts, because the user may change drive and directory in it.
  const filelist::Location here = filelist::CurrentLocation(app.dos);
  const external::ProgramHost host = HostOf(app);
  ui.machine.journal.commands.emplace_back("Command.Com");
  external::ScreenHandOver handOver(ui);
  external::ConsoleOptions options;
  options.attribute = 0x1F;  // white on blue
  // The escape sequences clear the screen and put the text at row 2, column 22.
  options.intro = "\x1b[2J\x1b[2;22HType EXIT to Return to Tessaron\r\n";
  options.pauseUnlessTyped = false;
  external::RunInConsole(host, "Command.Com", shell::RunInteractiveShell, options);
  // Whatever the user changed, the program comes back where it was.
  app.dos.SetDrive(here.drive.substr(0, 1));
  // Follows SetDrive because in DOS changing a directory does not switch the current drive.
  app.dos.ChangeDir(here.fullPath);
}

}  // namespace app
