/*
 * Puts a modal question about one list entry on the screen and returns the answer as text.
 * ConfirmOperation first decides from the entry's mark whether to ask at all, and may change the
 * title and the caller's mode string. Ask then draws the dialog, waits for the answer and puts the
 * screen back. The mode string goes both ways, so a caller has to set it again before each
 * question.
 */
#include "fileops/confirm_operation.h"

#include "ui/graphics.h"
#include "ui/mouse.h"
#include "ui/pickers.h"
#include "ui/sound.h"
#include "ui/styled_text.h"
#include "ui/widgets.h"

namespace fileops {
namespace {

constexpr char kEsc[] = "\x1b";

// The result is a view into the argument, which must outlive it; text of blanks alone gives an
// empty view.
std::string_view TrimRight(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

void DrawCaption(ui::Ui& ui, std::string_view text, int x, int y) {
  ui::TextStyle style = ui::LabelStyle();
  style.x = x;
  style.y = y;
  ui::DrawStyledText(ui, text, style);
}

// The dialog itself, the entry's name already without its marks.
std::string Ask(ui::Ui& ui, std::string_view title, std::string_view mode, std::string_view name) {
  ui::CopyPage(ui, 0, 1);
  ui::SelectFont8x8(ui);
  ui::FrameWindow(ui, 163, 150, 408, 240, ui::kGrey, ui::kShadow, 0);
  const bool deletes = title.starts_with("Delete");
  const int fill = deletes ? 4 : 3;
  ui::ButtonFace(ui, 177, 165, 394, 182, ui::kShadow, deletes ? 12 : 11, fill);
  ui::PlaySound(ui, ui::kChimeSound);

  const bool titleOnly = mode == kModeTitleOnly || mode == kModeNoYes || mode == kModeRenameDir;
  std::string text(title);
  if (!titleOnly) text += " " + std::string(name);
  const std::string_view shown = TrimRight(text);
  // Centres the title at 8 pixels a character: "Copy A.TXT" has 10, so it starts at 285 - 40 =
  // 245. Trailing blanks would shift it left.
  ui::DrawText(ui, shown, 285 - 4 * static_cast<int>(shown.size()), 171, 15, fill);

  ui::BevelFrame(ui, 194, 197, 274, 217, ui::kShadow, ui::kHighlight);
  ui::BevelFrame(ui, 296, 197, 376, 217, ui::kShadow, ui::kHighlight);
  // Only the captions change: the left box, now "No", is still the one pressed for "Continue".
  const bool noYes = mode == kModeNoYes;
  DrawCaption(ui, noYes ? "   No" : "Continue", 203, 204);
  DrawCaption(ui, noYes ? " Yes" : "Abort", 318, 204);
  ui::PlaySound(ui, ui::kClickSound);

  const std::string answer = ui::PickContinueAbort(ui, 243, 214);
  ui::MouseHide(ui);
  if (answer == "Continue") {
    ui::PressAnimation(ui, 194, 197, 274, 217);
    ui::PlaySound(ui, ui::kClickSound);
  } else if (answer == "Abort" || answer == kEsc) {
    ui::PressAnimation(ui, 296, 197, 376, 217);
    ui::PlaySound(ui, ui::kClickSound);
  }
  ui::CopyPage(ui, 1, 0);
  ui::MouseWindow(ui, 1, 1, 649, 330);
  return answer;
}

}  // namespace

std::string ConfirmOperation(ui::Ui& ui, filelist::FileTable& table, std::string_view title,
                             std::string& mode, int index) {
  // Entries count from 1.
  if (index < 1 || index > table.n) return "";
  filelist::FileEntry& entry = table.names[index];
  if (entry.Is(filelist::Mark::kGone)) return "Abort";
  std::string shownTitle(title);
  if (entry.Is(filelist::Mark::kDir)) {
    // "." and ".." (stored "..", "...") are never asked about for the tagged files.
    if (entry.dosName.starts_with(".") && mode == kModeTitleOnly) return "";
    if (title == "Rename") {
      shownTitle = "Rename Directory";
      // This mode also makes Ask leave the name out of the title.
      mode = kModeRenameDir;
    } else if (title != "Delete Dir / With Files") {
      return "";
    }
  }
  const filelist::Mark mark = entry.mark;
  const std::string name = entry.dosName;
  entry.mark = filelist::Mark::kNone;  // the marks come off while the question is up
  std::string answer;
  // An exception must not cost the entry its mark, so it is put back before the exception travels
  // on.
  try {
    answer = Ask(ui, shownTitle, mode, name);
  } catch (...) {
    entry.mark = mark;
    throw;
  }
  entry.mark = mark;
  if (mode != kModeRenameDir) mode.clear();
  return answer;
}

}  // namespace fileops
