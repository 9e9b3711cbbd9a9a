/*
 * Draws the fixed parts of the main screen and translates keys and clicks into commands.
 * DecodeInput picks one of three lookups by the kind of event, and each gives kNone when nothing
 * matches. The click regions are joined from the ui button table and the command table here, once,
 * on first use. DrawMainScreen lays down panels, then buttons and icons, then labels, since later
 * steps paint over earlier ones. Button faces come from the button table, but labels and icons
 * have coordinates of their own here.
 */
#include "app/main_screen.h"

#include <cctype>
#include <vector>

#include "ui/graphics.h"
#include "ui/help.h"
#include "ui/mouse.h"
#include "ui/screen_buttons.h"
#include "ui/sound.h"
#include "ui/styled_text.h"
#include "ui/widgets.h"

namespace app {
namespace {

using ui::kGrey;
using ui::kHighlight;
using ui::kShadow;

// The command of each button a click acts on; the button table gives their order and areas.
struct ButtonCommand {
  ui::Button button;
  Command command;
};

// The order of the rows has no effect, as CommandOf searches by button. Each button should appear
// once, because the first match wins.
constexpr ButtonCommand kButtonCommands[] = {
    {ui::Button::kFileList, Command::kSelectEntry},
    {ui::Button::kHelp, Command::kHelp},
    {ui::Button::kDirectories, Command::kDirectories},
    {ui::Button::kTagAll, Command::kTagAll},
    {ui::Button::kUntagAll, Command::kUntagAll},
    {ui::Button::kSet, Command::kToolSettings},
    {ui::Button::kDos, Command::kDropToDos},
    {ui::Button::kEsc, Command::kLeave},
    {ui::Button::kPageUp, Command::kPageUp},
    {ui::Button::kPageDown, Command::kPageDown},
    {ui::Button::kFind, Command::kFind},
    {ui::Button::kUndelete, Command::kUndelete},
    {ui::Button::kCopy, Command::kCopy},
    {ui::Button::kRename, Command::kRename},
    {ui::Button::kMove, Command::kMove},
    {ui::Button::kLabel, Command::kLabel},
    {ui::Button::kInfo, Command::kInfo},
    {ui::Button::kView, Command::kView},
    {ui::Button::kEdit, Command::kEdit},
    {ui::Button::kCompress, Command::kCompress},
    {ui::Button::kUncompress, Command::kUncompress},
    {ui::Button::kTag, Command::kTag},
    {ui::Button::kUntag, Command::kUntag},
    {ui::Button::kDelete, Command::kDelete},
    {ui::Button::kChangeDrive, Command::kChangeDrive},
    {ui::Button::kFileSpec, Command::kFileSpec},
    {ui::Button::kSafety, Command::kSafetyToggle},
    {ui::Button::kRefresh, Command::kRefresh},
    {ui::Button::kTimeDate, Command::kTimeDate},
    {ui::Button::kClock, Command::kClock},
    {ui::Button::kPrint, Command::kPrint},
    {ui::Button::kTrackTop, Command::kTrackTop},
    {ui::Button::kTrackMiddle, Command::kTrackMiddle},
    {ui::Button::kTrackBottom, Command::kTrackBottom},
};

Command CommandOf(ui::Button button) {
  for (const ButtonCommand& b : kButtonCommands)
    if (b.button == button) return b.command;
  // A button with a click area but no row above still gets a region. That region takes the click
  // and answers kNone, so regions after it are not tried.
  return Command::kNone;
}

// The click regions in the button table's order.
std::vector<ClickRegion> MakeClickRegions() {
  std::vector<ClickRegion> regions;
  // Buttons with an empty click area get no region. The order of the table is kept because
  // CommandForClick stops at the first hit.
  for (const ui::ScreenButton& b : ui::ScreenButtons())
    if (!b.click.Empty()) regions.push_back({b.click, CommandOf(b.id)});
  return regions;
}

struct ScanEntry {
  int scan;
  Command command;
};

// Searched from the top by CommandForScan; several codes may share a command, but a code listed
// twice would only reach its first row.
constexpr ScanEntry kScanTable[] = {
    {80, Command::kCursorDown},
    {72, Command::kCursorUp},
    {77, Command::kCursorRight},
    {75, Command::kCursorLeft},
    {81, Command::kPageDown},
    {73, Command::kPageUp},
    {32, Command::kDropToDos},
    {33, Command::kFileSpec},
    {59, Command::kChangeDrive},
    {46, Command::kCompress},
    {22, Command::kUncompress},
    {19, Command::kRefresh},
    // Home and End go to the ends of the list, with Ctrl as without.
    {71, Command::kFirstEntry},
    {119, Command::kFirstEntry},
    {79, Command::kLastEntry},
    {117, Command::kLastEntry},
};

struct KeyEntry {
  // Letters must be given in upper case: CommandForKey raises the typed key before it compares, so
  // a lower-case entry would never match.
  char key;
  Command command;
};

// The numeric entries are control characters, which have no upper case and so are compared
// unchanged.
constexpr KeyEntry kKeyTable[] = {
    {'A', Command::kArchiver},  {'C', Command::kCopy},     {'D', Command::kDelete},
    {'N', Command::kRename},    {'M', Command::kMove},     {'L', Command::kLabel},
    {'I', Command::kInfo},      {'V', Command::kView},     {'E', Command::kEdit},
    {'T', Command::kTag},       {'U', Command::kUntag},    {'F', Command::kFind},
    {'P', Command::kPrint},     {'+', Command::kTagAll},   {'-', Command::kUntagAll},
    {4, Command::kDirectories}, {21, Command::kUndelete},  {'S', Command::kSafetyToggle},
    {27, Command::kLeave},      {13, Command::kOpenEntry},
};

// Indexed by the value of Command, so the names must stand in the order of the enumerators. A new
// command needs its name at the same place.
constexpr std::string_view kCommandNames[] = {
    "None",        "CursorDown",  "CursorUp", "CursorRight",    "CursorLeft",  "FirstEntry",
    "LastEntry",   "PageDown",    "PageUp",   "PageDownSilent", "SelectEntry", "TrackTop",
    "TrackMiddle", "TrackBottom", "Tag",      "Untag",          "TagAll",      "UntagAll",
    "Help",        "Directories", "FileSpec", "Refresh",        "ChangeDrive", "SafetyToggle",
    "Copy",        "Move",        "Delete",   "Undelete",       "Rename",      "Label",
    "Info",        "TimeDate",    "Clock",    "Find",           "Print",       "View",
    "Edit",        "OpenEntry",   "Archiver", "Compress",       "Uncompress",  "ToolSettings",
    "DropToDos",   "Leave",
};
// Checks the number of names, not their order, and relies on kLeave being the last enumerator.
static_assert(std::size(kCommandNames) == static_cast<size_t>(Command::kLeave) + 1);

// --- Drawing helpers -------------------------------------------------------------------------

void Filled(ui::Ui& ui, int x1, int y1, int x2, int y2, int colour) {
  ui::FillRect(ui, x1, y1, x2, y2, colour);
}

// A box filled with one colour and outlined in another, both on the same rectangle.
void FramedBox(ui::Ui& ui, int x1, int y1, int x2, int y2, int fill, int frame) {
  // The fill comes first; on the same rectangle it would otherwise wipe out the outline.
  ui::FillRect(ui, x1, y1, x2, y2, fill);
  ui::DrawBox(ui, x1, y1, x2, y2, frame);
}

void Label(ui::Ui& ui, std::string_view text, int x, int y) {
  // Starts from the common label style and changes only the position, so the labels look alike.
  ui::TextStyle style = ui::LabelStyle();
  style.x = x;
  style.y = y;
  ui::DrawStyledText(ui, text, style);
}

void RaisedButton(ui::Ui& ui, ui::Rect face) {
  ui::ButtonFace(ui, face, kShadow, kHighlight, kGrey);
}

// The side buttons lie on the narrow panel at x 484 to 509, and Set, DOS and Esc on the lowest one
// at y 274 to 307. The panel above that one stays empty here.
void DrawPanels(ui::Ui& ui) {
  ui::RaisedPanel(ui, 3, 3, 633, 46, kGrey);
  ui::DeepFrameWindow(ui, 1, 51, 480, 310, kGrey, kShadow, 0);
  ui::RaisedPanel(ui, 484, 54, 509, 307, kGrey);
  ui::RaisedPanel(ui, 516, 54, 633, 267, kGrey);
  ui::RaisedPanel(ui, 516, 274, 633, 307, kGrey);
}

using ui::Button;
using ui::FaceOf;

// The bar and system buttons in the order they are drawn; the three wide buttons of the top
// row take the places of two narrow ones each.
constexpr Button kRaisedButtons[] = {
    Button::kCopy,   Button::kRename,     Button::kLabel,  Button::kView, Button::kCompress,
    Button::kTag,    Button::kUndelete,   Button::kDelete, Button::kMove, Button::kInfo,
    Button::kEdit,   Button::kUncompress, Button::kUntag,  Button::kFind, Button::kChangeDrive,
    Button::kTagAll, Button::kUntagAll,   Button::kSet,    Button::kDos,
};

void DrawRaisedButtons(ui::Ui& ui) {
  for (Button b : kRaisedButtons) RaisedButton(ui, FaceOf(b));
  // Drawn apart from the loop because it takes colours 12 and 4 where the other buttons take the
  // highlight and grey.
  ui::ButtonFace(ui, FaceOf(Button::kEsc), kShadow, 12, 4);
}

void DrawScrollButtons(ui::Ui& ui) {
  ui::SelectFont8x8(ui);
  // Only the first element names the pair type; the others are converted to it. The glyph is
  // placed relative to the face, so it moves with the button.
  for (auto [button, glyph] : {std::pair{Button::kPageUp, "\x1e"}, {Button::kPageDown, "\x1f"}}) {
    const ui::Rect r = FaceOf(button);
    ui::FlatPanel(ui, r);
    ui::DrawText(ui, glyph, r.x0 + 6, r.y0 + 4, 0, kGrey);
  }
}

void DrawCalendarIcon(ui::Ui& ui) {
  Filled(ui, 492, 127, 501, 136, 15);
  Filled(ui, 492, 127, 501, 129, 11);
  ui::DrawLine(ui, 492, 126, 501, 126, 13);
  ui::DrawLine(ui, 501, 126, 501, 136, 13);
  ui::DrawLine(ui, 492, 127, 492, 136, 5);
  // The lines end at x 500 to spare the right edge at 501. Together with the uprights at 495 and
  // 498 they leave three rows (131, 133, 135) of three cells, each two pixels wide.
  for (int y : {130, 132, 134, 136}) ui::DrawLine(ui, 492, y, 500, y, 5);
  for (int x : {495, 498}) ui::DrawLine(ui, x, 131, x, 136, 5);
}

void DrawClockIcon(ui::Ui& ui) {
  // This first outline closes the area for the flood fill, which would otherwise spread over the
  // panel. The circle is then drawn again in 15 at the same radius.
  ui::DrawCircle(ui, 496, 151, 9, 0);
  ui::FloodFill(ui, 496, 151, 0, 0);
  ui::DrawCircle(ui, 496, 151, 9, 15);
  ui::DrawLine(ui, 491, 151, 495, 151, 14);
  ui::DrawLine(ui, 496, 146, 496, 151, 14);
  ui::DrawLine(ui, 497, 151, 500, 147, 4);
  ui::SetPixel(ui, 495, 151, 4);
  ui::SetPixel(ui, 496, 151, 4);
  // Drawn last, so the mark at (496, 146) replaces the end pixel of the upright hand.
  for (auto [x, y] : {std::pair{489, 151}, {503, 151}, {496, 146}, {496, 156}})
    ui::SetPixel(ui, x, y, 15);
}

void DrawPrinterIcon(ui::Ui& ui) {
  FramedBox(ui, 493, 166, 499, 170, 15, 8);
  ui::DrawBox(ui, 492, 171, 500, 171, 8);
  FramedBox(ui, 490, 172, 502, 175, 14, 8);
  ui::DrawLine(ui, 491, 173, 494, 173, 0);
  // Joins the frame's bottom row 175 into an edge two pixels high. Of the inside only row 173
  // remains, with 0 from x 491 to 494 and 14 from 495 to 501.
  ui::DrawLine(ui, 490, 174, 502, 174, 8);
  Filled(ui, 503, 172, 505, 174, 8);
}

void DrawSideButtons(ui::Ui& ui) {
  ui::FlatPanel(ui, FaceOf(Button::kHelp));
  Label(ui, "?", 493, 62);
  ui::FlatPanel(ui, FaceOf(Button::kSafety));
  Label(ui, "+", 493, 83);
  // The settings are not known here, so the light is drawn as on. After drawing the screen with
  // the switch off, the caller has to call DrawSafetyIndicator itself.
  DrawSafetyIndicator(ui, true);
  ui::FlatPanel(ui, FaceOf(Button::kRefresh));
  Label(ui, "R", 492, 103);
  ui::FlatPanel(ui, FaceOf(Button::kTimeDate));
  DrawCalendarIcon(ui);
  ui::FlatPanel(ui, FaceOf(Button::kClock));
  DrawClockIcon(ui);
  ui::FlatPanel(ui, FaceOf(Button::kPrint));
  DrawPrinterIcon(ui);
}

void DrawDriveIcon(ui::Ui& ui) {
  ui::FlatPanel(ui, 493, 11, 518, 18);
  ui::DrawLine(ui, 499, 15, 512, 15, 8);
  ui::DrawBox(ui, 503, 14, 508, 16, 8);
  Filled(ui, 513, 12, 516, 13, 2);
  ui::DrawLine(ui, 513, 12, 516, 12, 10);
}

struct LabelAt {
  std::string_view text;
  int x, y;
};

// The positions are not derived from the button faces: a button moved in the button table needs
// its label moved here as well.
constexpr LabelAt kLabels[] = {
    {"Copy", 20, 11},        {"Delete", 14, 31}, {"ReName", 74, 11},
    {"Move", 82, 31},        {"Label", 137, 11}, {"Info", 140, 31},
    {"View", 200, 11},       {"Edit", 200, 31},  {"Compress File", 254, 11},
    {"UnCompress", 267, 31}, {"Tag", 384, 11},   {"UnTag", 377, 31},
    {"Undel", 437, 11},      {"Find", 441, 31},  {"Change Drive", 525, 11},
    {"Tag +", 502, 31},      {"Set", 523, 288},  {"Tag -", 572, 31},
    {"DOS", 562, 288},       {"Esc", 600, 288},
};

}  // namespace

std::string_view CommandName(Command command) {
  return kCommandNames[static_cast<size_t>(command)];
}

std::span<const ClickRegion> ClickRegions() {
  // Built on the first call and never changed afterwards, so the returned span stays valid until
  // the program ends.
  static const std::vector<ClickRegion> regions = MakeClickRegions();
  return regions;
}

Command CommandForScan(int scanCode) {
  for (const ScanEntry& e : kScanTable)
    if (e.scan == scanCode) return e.command;
  return Command::kNone;
}

Command CommandForClick(int x, int y) {
  for (const ClickRegion& r : ClickRegions())
    if (r.rect.Contains(x, y)) return r.command;
  return Command::kNone;
}

Command CommandForKey(std::string_view key) {
  // Tested before the length, since this name has more than one character and would be turned away
  // by the next line.
  if (key == "Forward") return Command::kPageDownSilent;
  // Also turns away an empty key, so key[0] below exists.
  if (key.size() != 1) return Command::kNone;
  // The cast to unsigned char is needed because toupper is undefined for negative values, which a
  // plain char above 127 can have.
  const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(key[0])));
  for (const KeyEntry& e : kKeyTable)
    if (e.key == upper) return e.command;
  return Command::kNone;
}

// Each branch returns at once: a scan code without an entry gives kNone, and neither the click nor
// the key is looked at. For example, key "c" alone gives kCopy with byClick false, while a click
// on the Copy button gives kCopy with byClick true.
Decoded DecodeInput(std::string_view key, int scanCode, int clickX, int clickY) {
  // An extended key outside its table falls through to the plain keys, where a two-character
  // key matches nothing.
  if (scanCode != 0) return {CommandForScan(scanCode), false};
  // Zero in clickX means that there was no click. A click outside the regions still returns here,
  // as kNone with byClick true.
  if (clickX != 0) return {CommandForClick(clickX, clickY), true};
  return {CommandForKey(key), false};
}

void DrawMainScreen(ui::Ui& ui) {
  DrawPanels(ui);
  DrawRaisedButtons(ui);
  DrawScrollButtons(ui);
  DrawSideButtons(ui);
  DrawDriveIcon(ui);
  for (const LabelAt& l : kLabels) Label(ui, l.text, l.x, l.y);
}

// One light row at y 81 over two dark ones, in 10 and 2 when on and 12 and 4 when off. Both states
// cover the same pixels, so nothing has to be erased first.
void DrawSafetyIndicator(ui::Ui& ui, bool on) {
  const int light = on ? 10 : 12, dark = on ? 2 : 4;
  ui::DrawLine(ui, 500, 81, 503, 81, light);
  ui::DrawLine(ui, 500, 82, 503, 82, dark);
  ui::DrawLine(ui, 500, 83, 503, 83, dark);
}

void HelpCommand(ui::Ui& ui, const std::string& helpFile, int pointerX, int pointerY,
                 int tagCount) {
  ui::PlaySound(ui, ui::kClickSound);
  ui::PressSmallButton(ui, FaceOf(Button::kHelp));
  // Keeps the main screen on page 1 while the prompt and the viewer draw over it; the last line
  // brings it back.
  ui::CopyPage(ui, 0, 1);
  ui::FrameWindow(ui, 155, 185, 445, 232, kShadow, kGrey, 0);
  ui::PlaySound(ui, ui::kChimeSound);
  ui::SelectFont8x8(ui);
  // The 29 characters of 8 pixels take 232, from x 185 to 416, which centres the text in the
  // window from 155 to 445. A new text needs a new x.
  ui::DrawText(ui, "Click on Subject of interest!", 185, 206, 14, kShadow);
  ui::MouseShow(ui);
  // Both are local and dropped on return, so the key that ended the help is not run as a command.
  std::string key;
  int scanCode = 0;
  ui::ShowHelp(ui, helpFile, key, scanCode, pointerX, pointerY, tagCount);
  // Hidden before the page is copied back, so the pointer is off the screen while page 0 is
  // replaced.
  ui::MouseHide(ui);
  ui::CopyPage(ui, 1, 0);
}

}  // namespace app
