#pragma once
// The fixed layout of the main screen and the three tables that turn a key or a click on it
// into one command: extended keys by scan code, click regions tested in a fixed order, and
// plain keys compared in upper case.

#include <span>
#include <string>
#include <string_view>

#include "ui/rect.h"
#include "ui/ui.h"

namespace app {

// Everything the main loop can do in answer to one input event.
enum class Command {
  kNone,
  kCursorDown,
  kCursorUp,
  kCursorRight,
  kCursorLeft,
  kFirstEntry,      // Home, Ctrl+Home
  kLastEntry,       // End, Ctrl+End
  kPageDown,        // with the "End of Files" message
  kPageUp,          // with the "Top of Files" message
  kPageDownSilent,  // the middle button: no message
  kSelectEntry,     // a click in the file list area
  kTrackTop,
  kTrackMiddle,
  kTrackBottom,
  kTag,
  kUntag,
  kTagAll,
  kUntagAll,
  kHelp,
  kDirectories,  // make / view directory; only while no file is tagged
  kFileSpec,
  kRefresh,
  kChangeDrive,
  kSafetyToggle,
  kCopy,
  kMove,
  kDelete,
  kUndelete,
  kRename,
  kLabel,
  kInfo,
  kTimeDate,
  kClock,
  kFind,
  kPrint,
  kView,
  kEdit,
  kOpenEntry,  // Enter or the right button: open the entry by its type
  kArchiver,   // start the archiver at once, without a file
  kCompress,
  kUncompress,
  kToolSettings,
  kDropToDos,
  kLeave,  // the question before leaving the program
};

// A readable name of a command, for logs and test messages.
std::string_view CommandName(Command command);

struct ClickRegion {
  ui::Rect rect;
  Command command;
};

// The click regions in the order they are tested; the first that holds the click decides.
std::span<const ClickRegion> ClickRegions();

// Extended keys: the scan code of a two-character key. Codes not in the table give kNone.
Command CommandForScan(int scanCode);
// A left click at (x, y); kNone when it lies in no region.
Command CommandForClick(int x, int y);
// A plain key: "Forward" (middle button), or one character, letters in either case.
Command CommandForKey(std::string_view key);

// One input event of the main loop decoded as the loop does it: an extended key first, then
// a click, then the plain key. byClick tells a button's command from its key's, since some
// buttons show their press where the key shows none.
struct Decoded {
  Command command = Command::kNone;
  bool byClick = false;
};
Decoded DecodeInput(std::string_view key, int scanCode, int clickX, int clickY);

// The whole fixed layout of the main screen on the drawing page: panels, the file list
// window, the command buttons with their labels, the small side buttons with their icons and
// the system buttons. The list, the scroll track and the directory panel are drawn by the
// file list.
void DrawMainScreen(ui::Ui& ui);

// The light on the safety button: green while the safety features are on, red when off.
void DrawSafetyIndicator(ui::Ui& ui, bool on);

// The "?" button: its press, the prompt to click on a subject and the help viewer over the
// main screen with the help text at the host path helpFile; the screen is as before
// afterwards. The pointer is placed at (pointerX, pointerY) for the waits.
void HelpCommand(ui::Ui& ui, const std::string& helpFile, int pointerX, int pointerY, int tagCount);

}  // namespace app
