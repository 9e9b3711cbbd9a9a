#include "ui/screen_buttons.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace ui {
namespace {

using enum Button;

// A button picked, and explained, wherever it is drawn.
constexpr ScreenButton At(Button id, Rect face) {
  return {id, face, face, face};
}
// A button whose click and help areas are narrower than its face: the side buttons' areas
// start one column inside their outline, and the pointer stops at y 330, above the bottom of
// the directory panel's buttons.
constexpr ScreenButton At(Button id, Rect face, Rect click) {
  return {id, face, click, click};
}
constexpr ScreenButton At(Button id, Rect face, Rect click, Rect help) {
  return {id, face, click, help};
}
// An area with a help topic and no click of its own.
constexpr ScreenButton HelpOnly(Button id, Rect face, Rect help) {
  return {id, face, {}, help};
}

// Where rectangles touch or overlap, the earlier row's click wins.
constexpr ScreenButton kButtons[] = {
    At(kFileList, {15, 61, 470, 300}, {16, 69, 466, 291}),
    At(kHelp, {487, 59, 506, 73}),
    At(kDirectories, {8, 320, 116, 339}, {8, 320, 116, 330}),
    At(kTagAll, {488, 27, 555, 42}),
    At(kUntagAll, {558, 27, 628, 42}, {558, 27, 626, 42}),
    At(kSet, {520, 281, 551, 302}),
    At(kDos, {558, 281, 589, 302}),
    At(kEsc, {596, 281, 628, 302}),
    At(kPageUp, {487, 189, 506, 203}, {487, 189, 506, 203}, {}),
    At(kPageDown, {487, 288, 506, 302}, {487, 288, 506, 302}, {}),
    At(kFind, {428, 27, 485, 42}),
    At(kUndelete, {428, 7, 485, 22}),
    At(kCopy, {8, 7, 65, 22}),
    At(kRename, {68, 7, 125, 22}),
    At(kMove, {68, 27, 125, 42}),
    At(kLabel, {128, 7, 185, 22}),
    At(kInfo, {128, 27, 185, 42}),
    At(kView, {188, 7, 245, 22}),
    At(kEdit, {188, 27, 245, 42}),
    At(kCompress, {248, 7, 365, 22}),
    At(kUncompress, {248, 27, 365, 42}),
    At(kTag, {368, 7, 425, 22}),
    At(kUntag, {368, 27, 425, 42}),
    At(kDelete, {8, 27, 65, 42}),
    At(kChangeDrive, {488, 7, 628, 22}),
    At(kFileSpec, {119, 320, 227, 339}, {119, 320, 227, 330}),
    At(kSafety, {487, 79, 506, 93}, {488, 79, 506, 93}),
    At(kRefresh, {487, 99, 506, 113}, {488, 99, 506, 113}),
    At(kTimeDate, {487, 124, 506, 138}, {487, 124, 506, 138}, {488, 124, 506, 139}),
    At(kClock, {487, 144, 506, 158}, {488, 144, 506, 159}),
    At(kPrint, {487, 164, 506, 178}, {488, 164, 506, 178}, {488, 164, 506, 179}),
    At(kTrackTop, {487, 204, 506, 224}, {487, 204, 506, 224}, {}),
    At(kTrackMiddle, {488, 225, 506, 266}, {488, 225, 506, 266}, {}),
    At(kTrackBottom, {488, 267, 506, 287}, {488, 267, 506, 287}, {}),
    HelpOnly(kScrollTrack, {484, 204, 509, 287}, {484, 206, 509, 284}),
    HelpOnly(kDrivePanel, {516, 54, 633, 267}, {516, 54, 633, 267}),
    HelpOnly(kPathBar, {230, 320, 627, 339}, {230, 320, 627, 339}),
};

constexpr bool EveryButtonOnce() {
  std::array<int, std::size(kButtons)> seen{};
  for (const ScreenButton& b : kButtons) {
    const auto i = static_cast<size_t>(b.id);
    if (i >= seen.size() || seen[i]++ != 0) return false;
  }
  return true;
}
static_assert(EveryButtonOnce());

}  // namespace

std::span<const ScreenButton> ScreenButtons() {
  return kButtons;
}

const ScreenButton& ScreenButtonOf(Button id) {
  return *std::find_if(std::begin(kButtons), std::end(kButtons),
                       [id](const ScreenButton& b) { return b.id == id; });
}

}  // namespace ui
