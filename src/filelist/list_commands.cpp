// The two commands that change what is listed without changing the drive: File Spec and
// Refresh.

#include "filelist/file_table.h"
#include "filelist/list_view.h"
#include "ui/graphics.h"
#include "ui/input.h"
#include "ui/mouse.h"
#include "ui/pickers.h"
#include "ui/screen_buttons.h"
#include "ui/sound.h"
#include "ui/widgets.h"

namespace filelist {
namespace {

// Room for a full 8.3 pattern: eight characters, the dot and three more.
constexpr int kMaxSpecLength = 12;
constexpr int kNormalField = 0;

// Text of blanks alone has no last character to find and is erased from index 0, so it comes back
// empty.
std::string WithoutTrailingBlanks(std::string text) {
  const size_t end = text.find_last_not_of(' ');
  text.erase(end == std::string::npos ? 0 : end + 1);
  return text;
}

// The File Spec button's own press: its edge drawn pressed and raised again.
void PressFileSpecButton(ui::Ui& ui) {
  ui::PlaySound(ui, ui::kClickSound);
  ui::BevelFrame(ui, ui::FaceOf(ui::Button::kFileSpec), 15, 8);
  ui::PressPause(ui);
  ui::BevelFrame(ui, ui::FaceOf(ui::Button::kFileSpec), 8, 15);
}

// Returns the pattern to apply, or an empty string when the field was left blank; FileSpecCommand
// then keeps the old pattern.
std::string AskFileSpec(ui::Ui& ui, const std::string& current) {
  ui::FrameWindow(ui, 178, 207, 370, 270, 7, 7, 0);
  ui::KeyHelpPanel(ui);
  ui::SelectFont8x8(ui);
  ui::DrawText(ui, "Enter File Spec.", 212, 223, 15, 7);
  std::string pattern = current;
  // Esc applies the edited text just as Enter does.
  ui::EditLine(ui, pattern, kMaxSpecLength, 226, 240, kNormalField, 249);
  // The blanks go first, so that "* " is also recognised as one of the short forms below.
  pattern = WithoutTrailingBlanks(pattern);
  if (pattern == "*." || pattern == "*" || pattern == ".") pattern = "*.*";
  return pattern;
}

}  // namespace

void FileSpecCommand(ListContext ctx) {
  if (ctx.list.tags.tagCount > 0) return;
  ui::Ui& ui = ctx.ui;
  PressFileSpecButton(ui);
  ui::MouseHide(ui);
  // Page 1 keeps the screen from before the dialog; the empty-pattern branch copies it back.
  ui::CopyPage(ui, 0, 1);
  const std::string pattern = AskFileSpec(ui, ctx.list.table.fileSpec);
  if (pattern.empty()) {
    ui::MouseMoveTo(ui, ctx.list.pos.pointerX, ctx.list.pos.pointerY);
    ui::CopyPage(ui, 1, 0);
    return;
  }
  // Stored before Relist, because the read takes its pattern from the table.
  ctx.list.table.fileSpec = pattern;
  Relist(ctx);
}

void RefreshCommand(ListContext ctx, bool undeletePending) {
  ui::Ui& ui = ctx.ui;
  ui::PlaySound(ui, ui::kClickSound);
  ui::PressSmallButton(ui, ui::FaceOf(ui::Button::kRefresh));
  // Preset so that the command goes on when the safety switch is off and no question is asked.
  std::string answer = "Continue";
  if (ctx.safetySwitch) {
    ui::CopyPage(ui, 0, 1);
    answer = ui::ConfirmDialog(ui, "Refresh Directory");
    ui::CopyPage(ui, 1, 0);
  }
  if (answer != "Continue") return;
  Relist(ctx);
  // Set after Relist: each read clears the list flags and would lose the value.
  ctx.list.flags.refreshedAfterDelete = undeletePending;
  ctx.list.tags.taggedBytes = 0;
  ctx.list.tags.untaggedBytes = 0;
}

}  // namespace filelist
