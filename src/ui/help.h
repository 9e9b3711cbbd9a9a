#pragma once
// The help viewer: the user clicks any element of the main screen and reads its topic, a few
// lines of the help text THelp.fhw drawn over the file list until a key or a click.
//
// The help text is a plain CP437 text of CR LF lines. Each topic is a fixed range of lines,
// with one line between topics that is never shown; a line beginning with "CAUTION" is a
// warning and sounds the buzz when it is shown.

#include <span>
#include <stdexcept>
#include <string>

#include "ui/screen_buttons.h"
#include "ui/ui.h"

namespace ui {

// Which tag counts a topic is meant for (two topics share the path bar).
enum class TagRule { kAny, kNoneTagged, kSomeTagged };

struct HelpTopic {
  Button element;           // the screen element it explains
  int firstLine, lastLine;  // lines of the help text, numbered from 1
  int firstY;               // line k of the topic (from 1) is drawn at y = firstY + 15k
  TagRule rule = TagRule::kAny;

  Rect Area() const { return ScreenButtonOf(element).help; }
};

// The topics in the order their elements are tested.
std::span<const HelpTopic> HelpTopics();
// The topic for a click at (x, y) with tagCount files tagged; nullptr for none.
const HelpTopic* HelpTopicAt(int x, int y, int tagCount);

// The help text cannot be opened, or ends before the lines of the topic asked for.
struct HelpFileError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Waits for a click on the subject with the pointer at (pointerX, pointerY), fills the list
// area with grey and shows the topic of the element clicked from the help text at the host
// path helpFile, then waits for a key or a click. A key instead of a click on the subject,
// or a click on no element, returns at once over the empty grey area. key and scanCode
// receive what the waits read. The topic is left on the drawing page: the caller restores
// the screen behind it. Throws HelpFileError; the 8x8 font is current again on return.
void ShowHelp(Ui& ui, const std::string& helpFile, std::string& key, int& scanCode, int pointerX,
              int pointerY, int tagCount);

}  // namespace ui
