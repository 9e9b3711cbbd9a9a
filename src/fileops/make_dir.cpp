/*
 * Runs a small menu that loops until the user leaves it, making directories or switching whether
 * the hidden directory is listed. DirectoriesCommand saves the screen to page 1 before the first
 * menu is drawn, and copying page 1 back to page 0 is how each window is removed. Both actions
 * feed one `changed` flag, which decides at the end whether the reminder to refresh appears. Typed
 * names pass through NewDirectoryName, whose empty result means refusal and ends the menu. Nothing
 * here updates the list itself.
 */
#include "fileops/make_dir.h"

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
constexpr char kEnter[] = "\r";
// Only the eight-character base name can be typed; NewDirectoryName refuses a dot, so no extension
// is possible.
constexpr int kDirNameLength = 8;

// Drawn afresh on each turn of the menu loop. The three button rectangles must match those given
// to PressAnimation in DirectoriesCommand, and the pointer is confined to the window until that
// command widens its range again.
void DrawMenu(ui::Ui& ui) {
  ui::FrameWindow(ui, 50, 180, 240, 262, 7, 7, 0);
  ui::MouseWindow(ui, 50, 180, 240, 264);
  ui::MouseMoveTo(ui, 80, 250);
  ui::SelectFont8x8(ui);
  ui::DrawText(ui, "Make Directory", 70, 196, 8, 7);
  ui::DrawText(ui, "View Directory", 70, 218, 8, 7);
  ui::DrawText(ui, "           Esc", 70, 240, 4, 7);
  ui::ButtonFace(ui, 200, 191, 225, 206, ui::kShadow, ui::kHighlight, 7);
  ui::ButtonFace(ui, 200, 214, 225, 229, ui::kShadow, ui::kHighlight, 7);
  ui::ButtonFace(ui, 200, 236, 225, 251, ui::kShadow, ui::kHighlight, 7);
}

// The two option bars of View Hidden Directory: the current state's bar sunk.
void DrawOptionBars(ui::Ui& ui, bool shown) {
  auto bar = [&](int y1, int y2, bool sunk) {
    if (sunk) {
      ui::FillRect(ui, 220, y1, 245, y2, 8);
      ui::SunkenBox(ui, 220, y1, 245, y2);
    } else {
      ui::FillRect(ui, 220, y1, 245, y2, 7);
      ui::RaisedBox(ui, 220, y1, 245, y2);
    }
  };
  bar(223, 237, shown);
  bar(243, 257, !shown);
}

// True when the answer changed whether the safety directory is listed.
bool ViewHiddenDirectory(filelist::ListContext ctx, const external::ProgramHost& host) {
  ui::Ui& ui = ctx.ui;
  ui::FrameWindow(ui, 107, 193, 329, 272, 7, 7, 0);
  ui::MouseWindow(ui, 107, 193, 329, 272);
  ui::SelectFont8x8(ui);
  ui::DrawText(ui, "View Hidden Directory", 135, 207, 14, 7);
  ui::DrawText(ui, "Yes", 180, 228, 8, 7);
  ui::DrawText(ui, " No", 180, 248, 8, 7);
  // A reference into the file table, so the assignment below changes the setting itself; `before`
  // keeps the old value for the return value.
  int& shown = ctx.list.table.showHiddenDir;
  const int before = shown;
  DrawOptionBars(ui, shown != 0);
  ui::PlaySound(ui, ui::kClickSound);
  // Any answer other than "Yes" counts as No, and the helper program below is run even when the
  // setting stays the same.
  shown = ui::PickYesNo(ui) == "Yes" ? 1 : 0;
  DrawOptionBars(ui, shown != 0);
  // The paths are fixed: the safety directory is always C:\THIDE.
  external::RunQuietly(host,
                       shown ? "C:\\TESSARON\\DSHOW C:\\THIDE" : "C:\\TESSARON\\DHIDE C:\\THIDE");
  ui.machine.Pause(1000);
  return shown != before;
}

// Returns false when the name was refused, which leaves the menu; `made` is set when a
// directory was made.
bool MakeDirectory(filelist::ListContext ctx, bool& made) {
  ui::Ui& ui = ctx.ui;
  ui::CopyPage(ui, 1, 0);
  ui::CopyPage(ui, 0, 1);
  ui::KeyHelpPanel(ui);
  ui::FrameWindow(ui, 178, 107, 458, 160, 7, 7, 0);
  ui::PlaySound(ui, ui::kChimeSound);
  ui::SelectFont8x8(ui);
  ui::DrawText(ui, "Please see your DOS Manual", 206, 123, 1, 7);
  ui::DrawText(ui, "on correct DIRECTORY names!", 206, 138, 1, 7);
  ui::FrameWindow(ui, 130, 220, 440, 302, 7, 7, 0);
  ui::DrawText(ui, "Enter a Name for the NEW Directory", 149, 236, 15, 7);
  ui::DrawText(ui, "Use Refresh to view the Directory", 153, 284, 8, 7);
  std::string typed;
  const ui::EditResult edit = ui::EditLine(ui, typed, kDirNameLength, 248, 255, 0, 264);
  const std::string name = NewDirectoryName(typed, edit.key == kEsc);
  // The prompt is still on screen here; the caller's page copy after the loop removes it.
  if (name.empty()) return false;
  const int err = ctx.dos.MakeDir(name);
  ui::CopyPage(ui, 1, 0);
  if (err != dos::kOk) ui::ShowMessage(ui, "Can NOT make the Directory!");
  // Accumulates over several rounds: a failure after a success must not clear the flag. A DOS
  // error still returns true, so the menu comes back for another try.
  made = made || err == dos::kOk;
  return true;
}

}  // namespace

// Only trailing blanks are cut, so "GAMES  " gives "GAMES" while "MY DIR" keeps its inner blank. A
// field of blanks alone becomes empty and therefore counts as refused.
std::string NewDirectoryName(std::string_view typed, bool escaped) {
  std::string name(typed);
  const size_t end = name.find_last_not_of(' ');
  name.erase(end == std::string::npos ? 0 : end + 1);
  if (escaped || name == kEnter || name == kEsc) return "";
  if (name.find_first_of(".,") != std::string::npos) return "";
  return name;
}

void DirectoriesCommand(filelist::ListContext ctx, const external::ProgramHost& host) {
  // With tagged entries the command does nothing, not even the click.
  if (ctx.list.tags.tagCount > 0) return;
  ui::Ui& ui = ctx.ui;
  ui::PlaySound(ui, ui::kClickSound);
  ui::PressAnimation(ui, ui::FaceOf(ui::Button::kDirectories));
  ui::MouseHide(ui);
  ui::CopyPage(ui, 0, 1);
  bool changed = false;
  for (bool again = true; again;) {
    DrawMenu(ui);
    const std::string choice = ui::PickMakeView(ui);
    if (choice == "View") {
      ui::PlaySound(ui, ui::kClickSound);
      ui::PressAnimation(ui, 200, 214, 225, 229);
      // The call stands before `||` on purpose: the other way round, an earlier change would
      // short-circuit it and the window would not open.
      changed = ViewHiddenDirectory(ctx, host) || changed;
      ui::CopyPage(ui, 1, 0);
    } else if (choice == "Make") {
      ui::PlaySound(ui, ui::kClickSound);
      ui::PressAnimation(ui, 200, 191, 225, 206);
      // A refused name makes this false and ends the loop just as Esc does.
      again = MakeDirectory(ctx, changed);
    } else if (choice == "Esc" || choice == kEsc) {
      ui::PlaySound(ui, ui::kClickSound);
      ui::PressAnimation(ui, 200, 236, 225, 251);
      again = false;
    }
  }
  ui::CopyPage(ui, 1, 0);
  // The reminder to refresh only when the listing is out of date: its second would swallow
  // the user's next click after a menu left with nothing done.
  if (changed) {
    ui::ShowMessage(ui, "Use [R]efresh to view!");
    ui::CopyPage(ui, 1, 0);
  }
  // DrawMenu and the View window narrowed the pointer's range; it is widened before the pointer
  // returns to its place in the list.
  ui::MouseWindow(ui, 1, 1, 630, 330);
  ui::MouseMoveTo(ui, ctx.list.pos.pointerX, ctx.list.pos.pointerY);
}

}  // namespace fileops
