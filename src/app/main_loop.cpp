/*
 * Turns input on the main screen into actions. MainLoop waits for one event, lets DecodeInput make
 * a command of it and hands both to RunCommand, whose answer decides whether the loop goes round
 * again. Apart from an exception, only a leave command confirmed in ConfirmLeave ends the loop.
 * The state that lasts between passes, such as the pointer position and the safety switch, is held
 * in App. The questions asked here copy page 0 to page 1 before they draw, and copy it back to
 * remove the dialog.
 */
#include "app/main_loop.h"

#include "app/commands.h"
#include "app/open_entry.h"
#include "app/window_title.h"
#include "filelist/drive_panel.h"
#include "filelist/file_table.h"
#include "filelist/list_view.h"
#include "ui/graphics.h"
#include "ui/help.h"
#include "ui/mouse.h"
#include "ui/pickers.h"
#include "ui/screen_buttons.h"
#include "ui/sound.h"
#include "ui/widgets.h"

namespace app {
namespace {

// The "Esc" button's own press, in red.
void PressEscButton(ui::Ui& ui) {
  ui::PlaySound(ui, ui::kBuzzSound);
  // The second bevel call swaps the two colours of the first, so the frame flips, holds for the
  // pause and flips back.
  ui::BevelFrame(ui, ui::FaceOf(ui::Button::kEsc), 12, 8);
  ui::PressPause(ui);
  ui::BevelFrame(ui, ui::FaceOf(ui::Button::kEsc), 8, 12);
}

// The host file of the help text in the home directory.
std::string HelpFilePath(App& app) {
  // The path is put together in DOS form and then resolved, because the help viewer takes a host
  // path.
  return app.dos.Resolve(app.settings.homeDir + "\\THelp.fhw").hostPath;
}

}  // namespace

void MainLoop(App& app) {
  ui::Ui& ui = app.ui;
  // A reference, so the pointer position stored below stays in App and is still there when the
  // loop is entered again after an error.
  filelist::ListPosition& pos = app.list.pos;
  for (;;) {
    ShowEntryInTitle(app);
    // Two looks at the driver bring the pointer position up to date.
    ui::MouseState(ui);
    ui::MouseState(ui);
    // The lambda limits the life of the wheel guard: it is destroyed on return, before the command
    // runs.
    const ui::InputResult input = [&] {
      // While the main screen waits for input, and only then, the wheel moves the cursor.
      const platform::WheelMovesCursor wheel(app.machine);
      return ui::InputEvent(ui, pos.pointerX, pos.pointerY);
    }();
    // Hidden before the command runs, so that its drawing starts without the pointer on the
    // screen.
    ui::MouseHide(ui);
    const Decoded decoded = DecodeInput(input.key, input.scanCode, input.clickX, input.clickY);
    // The same precedence as in DecodeInput: a scan code wins over a click. The position is stored
    // before the command runs, so Help already gets the new one.
    if (input.scanCode == 0 && input.clickX != 0) {
      const platform::MouseStatus mouse = ui::MouseState(ui);
      pos.pointerX = mouse.x;
      pos.pointerY = mouse.y;
    }
    if (RunCommand(app, decoded, input) == Next::kLeave) return;
  }
}

Next RunCommand(App& app, const Decoded& decoded, const ui::InputResult& input) {
  using enum Command;
  // Built anew for each command and shared by the list calls below.
  const filelist::ListContext ctx = app.ListContext();
  switch (decoded.command) {
    case kCursorDown:
      filelist::CursorDown(ctx);
      break;
    case kCursorUp:
      filelist::CursorUp(ctx);
      break;
    case kCursorRight:
      filelist::CursorRight(ctx);
      break;
    case kCursorLeft:
      filelist::CursorLeft(ctx);
      break;
    case kPageDown:
      // The button shows its press only for a click; the key scrolls without it. The flag true
      // asks for the end message, which kPageDownSilent leaves out.
      if (decoded.byClick) filelist::PressPageDownButton(app.ui);
      filelist::PageDown(ctx, true);
      break;
    case kPageUp:
      if (decoded.byClick) filelist::PressPageUpButton(app.ui);
      filelist::PageUp(ctx);
      break;
    case kPageDownSilent:
      filelist::PageDown(ctx, false);
      break;
    // The selection stands first in the condition, so a single click still moves the cursor; the
    // double click only decides about opening.
    case kSelectEntry:
      // The second press of a double click opens what the first one put the cursor on.
      if (filelist::SelectByClick(ctx, input.clickX, input.clickY) && input.doubleClick)
        OpenByType(app);
      break;
    case kFirstEntry:
      filelist::FirstEntry(ctx);
      break;
    case kLastEntry:
      filelist::LastEntry(ctx);
      break;
    case kTrackTop:
      filelist::TrackTop(ctx);
      break;
    case kTrackMiddle:
      filelist::TrackMiddle(ctx);
      break;
    case kTrackBottom:
      filelist::TrackBottom(ctx);
      break;
    case kTag:
      filelist::Tag(ctx);
      break;
    case kUntag:
      filelist::Untag(ctx);
      break;
    case kTagAll:
      filelist::TagAll(ctx);
      break;
    case kUntagAll:
      filelist::UntagAll(ctx);
      break;
    case kHelp:
      Help(app);
      break;
    case kFileSpec:
      filelist::FileSpecCommand(ctx);
      break;
    case kRefresh:
      filelist::RefreshCommand(ctx, HiddenCopyPending(app));
      break;
    case kChangeDrive:
      filelist::ChangeDrive(ctx);
      break;
    case kSafetyToggle:
      SafetyToggle(app);
      break;
    case kOpenEntry:
      // A right click on an entry opens that entry; anywhere else, the one under the cursor.
      if (ui::ScreenButtonOf(ui::Button::kFileList).click.Contains(input.rightX, input.rightY))
        filelist::SelectByClick(ctx, input.rightX, input.rightY);
      // The result of the selection above is not looked at, so opening follows in either case.
      OpenByType(app);
      break;
    case kLeave:
      // A refused question leaves the switch and returns kContinue like any other command.
      if (ConfirmLeave(app, decoded.byClick)) return Next::kLeave;
      break;
    case kCopy:
      CopyCommand(app, decoded.byClick);
      break;
    case kMove:
      MoveCommand(app, decoded.byClick);
      break;
    case kDelete:
      DeleteCommand(app, decoded.byClick);
      break;
    case kUndelete:
      UndeleteCommand(app, decoded.byClick);
      break;
    case kRename:
      RenameCommand(app, decoded.byClick);
      break;
    case kLabel:
      LabelCommand(app, decoded.byClick);
      break;
    case kInfo:
      InfoCommand(app, decoded.byClick);
      break;
    case kTimeDate:
      TimeDateCommand(app, decoded.byClick);
      break;
    case kClock:
      ClockCommand(app, decoded.byClick);
      break;
    case kDirectories:
      DirectoriesCommand(app, decoded.byClick);
      break;
    case kFind:
      FindCommand(app, decoded.byClick);
      break;
    case kPrint:
      PrintCommand(app, decoded.byClick);
      break;
    case kCompress:
      CompressCommand(app, decoded.byClick);
      break;
    case kUncompress:
      UncompressCommand(app, decoded.byClick);
      break;
    case kView:
      ViewCommand(app, decoded.byClick);
      break;
    case kEdit:
      EditCommand(app, decoded.byClick);
      break;
    case kArchiver:
      ArchiverCommand(app, decoded.byClick);
      break;
    case kToolSettings:
      ToolSettingsCommand(app, decoded.byClick);
      break;
    case kDropToDos:
      DropToDosCommand(app, decoded.byClick);
      break;
    // kNone, the answer for input that no table knows, ends up here and does nothing.
    default:
      break;
  }
  return Next::kContinue;
}

void SafetyToggle(App& app) {
  ui::Ui& ui = app.ui;
  // Refers to the setting itself, so the flip below changes it for the whole program. The question
  // names the opposite state: with the switch on it offers to turn it OFF.
  bool& on = app.settings.safetySwitch;
  ui::PlaySound(ui, ui::kClickSound);
  ui::PressSmallButton(ui, ui::FaceOf(ui::Button::kSafety));
  ui::CopyPage(ui, 0, 1);
  const std::string answer =
      ui::ConfirmDialog(ui, on ? "Turn OFF Safety Features" : "Turn ON Safety Features");
  // Restored before the answer is tested, so the dialog goes away on a refusal too.
  ui::CopyPage(ui, 1, 0);
  if (answer != "Continue") return;
  on = !on;
  // Has to follow the page copy, which brings back the light in its old colour.
  DrawSafetyIndicator(ui, on);
}

bool ConfirmLeave(App& app, bool byButton) {
  ui::Ui& ui = app.ui;
  // With the safety features off the button acts as the Esc key.
  if (byButton && app.settings.safetySwitch)
    PressEscButton(ui);
  else
    ui::PlaySound(ui, ui::kClickSound);
  ui::CopyPage(ui, 0, 1);
  // Asked whatever the safety switch says.
  if (ui::ConfirmDialog(ui, "Return to Tessaron") == "Continue") return true;
  // Only a refusal restores the screen; after Continue the dialog is still on page 0 when the loop
  // ends.
  ui::CopyPage(ui, 1, 0);
  return false;
}

void Help(App& app) {
  const filelist::ListPosition& pos = app.list.pos;
  try {
    HelpCommand(app.ui, HelpFilePath(app), pos.pointerX, pos.pointerY, app.list.tags.tagCount);
  } catch (const ui::HelpFileError& e) {
    // Only the message text is carried over. The new type lets a help file failure unwind to the
    // recovery point like the other run-time errors of the commands.
    throw filelist::RunTimeError(e.what());
  }
}

}  // namespace app
