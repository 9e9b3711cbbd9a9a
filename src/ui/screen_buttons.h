#pragma once
// The buttons and areas of the main screen, in one table: where each is drawn (and shows its
// press), where a click on the main screen picks it and where a click names its help topic.
// The main screen's drawing, its click table, the help viewer and the commands' presses all
// read their rectangles from here.

#include <span>

#include "ui/rect.h"

namespace ui {

enum class Button {
  kFileList,  // the list area inside the file list window
  kHelp,
  kDirectories,
  kTagAll,
  kUntagAll,
  kSet,
  kDos,
  kEsc,
  kPageUp,
  kPageDown,
  kFind,
  kUndelete,
  kCopy,
  kRename,
  kMove,
  kLabel,
  kInfo,
  kView,
  kEdit,
  kCompress,
  kUncompress,
  kTag,
  kUntag,
  kDelete,
  kChangeDrive,
  kFileSpec,
  kSafety,
  kRefresh,
  kTimeDate,
  kClock,
  kPrint,
  kTrackTop,  // the three zones of the scroll track
  kTrackMiddle,
  kTrackBottom,
  kScrollTrack,  // the whole track, for its help topic
  kDrivePanel,
  kPathBar,
};

struct ScreenButton {
  Button id;
  Rect face;   // drawn, and drawn pressed
  Rect click;  // picks it in the main loop; empty for areas a click there does not act on
  Rect help;   // names its help topic; empty for none
};

// Every button and area, one row each, in the order the main loop tests its clicks (the areas
// without a click come last).
std::span<const ScreenButton> ScreenButtons();
const ScreenButton& ScreenButtonOf(Button id);
inline Rect FaceOf(Button id) {
  return ScreenButtonOf(id).face;
}

}  // namespace ui
