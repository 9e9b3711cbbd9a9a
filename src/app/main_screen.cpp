#include "app/main_screen.h"

#include <cctype>

#include "ui/graphics.h"
#include "ui/help.h"
#include "ui/mouse.h"
#include "ui/sound.h"
#include "ui/styled_text.h"
#include "ui/widgets.h"

namespace app {
namespace {

using ui::kGrey;
using ui::kHighlight;
using ui::kShadow;

// Tested in this order: where rectangles touch or overlap, the earlier one wins.
constexpr ClickRegion kClickRegions[] = {
    {{16, 69, 466, 291}, Command::kSelectEntry},
    {{487, 59, 506, 73}, Command::kHelp},
    {{8, 320, 116, 330}, Command::kDirectories},
    {{488, 27, 555, 42}, Command::kTagAll},
    {{558, 27, 626, 42}, Command::kUntagAll},
    {{520, 281, 551, 302}, Command::kToolSettings},
    {{558, 281, 589, 302}, Command::kDropToDos},
    {{596, 281, 628, 302}, Command::kLeave},
    {{487, 189, 506, 203}, Command::kPageUp},
    {{487, 288, 506, 302}, Command::kPageDown},
    {{428, 27, 485, 42}, Command::kFind},
    {{428, 7, 485, 22}, Command::kUndelete},
    {{8, 7, 65, 22}, Command::kCopy},
    {{68, 7, 125, 22}, Command::kRename},
    {{68, 27, 125, 42}, Command::kMove},
    {{128, 7, 185, 22}, Command::kLabel},
    {{128, 27, 185, 42}, Command::kInfo},
    {{188, 7, 245, 22}, Command::kView},
    {{188, 27, 245, 42}, Command::kEdit},
    {{248, 7, 365, 22}, Command::kCompress},
    {{248, 27, 365, 42}, Command::kUncompress},
    {{368, 7, 425, 22}, Command::kTag},
    {{368, 27, 425, 42}, Command::kUntag},
    {{8, 27, 65, 42}, Command::kDelete},
    {{488, 7, 628, 22}, Command::kChangeDrive},
    {{119, 320, 227, 330}, Command::kFileSpec},
    {{488, 79, 506, 93}, Command::kSafetyToggle},
    {{488, 99, 506, 113}, Command::kRefresh},
    {{487, 124, 506, 138}, Command::kTimeDate},
    {{488, 144, 506, 159}, Command::kClock},
    {{488, 164, 506, 178}, Command::kPrint},
    {{487, 204, 506, 224}, Command::kTrackTop},
    {{488, 225, 506, 266}, Command::kTrackMiddle},
    {{488, 267, 506, 287}, Command::kTrackBottom},
};

struct ScanEntry {
  int scan;
  Command command;
};

constexpr ScanEntry kScanTable[] = {
    {80, Command::kCursorDown}, {72, Command::kCursorUp},   {77, Command::kCursorRight},
    {75, Command::kCursorLeft}, {81, Command::kPageDown},   {73, Command::kPageUp},
    {32, Command::kDropToDos},  {33, Command::kFileSpec},   {59, Command::kChangeDrive},
    {46, Command::kCompress},   {22, Command::kUncompress}, {19, Command::kRefresh},
};

struct KeyEntry {
  char key;
  Command command;
};

constexpr KeyEntry kKeyTable[] = {
    {'A', Command::kArchiver},  {'C', Command::kCopy},     {'D', Command::kDelete},
    {'N', Command::kRename},    {'M', Command::kMove},     {'L', Command::kLabel},
    {'I', Command::kInfo},      {'V', Command::kView},     {'E', Command::kEdit},
    {'T', Command::kTag},       {'U', Command::kUntag},    {'F', Command::kFind},
    {'P', Command::kPrint},     {'+', Command::kTagAll},   {'-', Command::kUntagAll},
    {4, Command::kDirectories}, {21, Command::kUndelete},  {'S', Command::kSafetyToggle},
    {27, Command::kLeave},      {13, Command::kOpenEntry},
};

constexpr std::string_view kCommandNames[] = {
    "None",     "CursorDown",     "CursorUp",    "CursorRight",  "CursorLeft",  "PageDown",
    "PageUp",   "PageDownSilent", "SelectEntry", "TrackTop",     "TrackMiddle", "TrackBottom",
    "Tag",      "Untag",          "TagAll",      "UntagAll",     "Help",        "Directories",
    "FileSpec", "Refresh",        "ChangeDrive", "SafetyToggle", "Copy",        "Move",
    "Delete",   "Undelete",       "Rename",      "Label",        "Info",        "TimeDate",
    "Clock",    "Find",           "Print",       "View",         "Edit",        "OpenEntry",
    "Archiver", "Compress",       "Uncompress",  "ToolSettings", "DropToDos",   "Leave",
};
static_assert(std::size(kCommandNames) == static_cast<size_t>(Command::kLeave) + 1);

// --- Drawing helpers -------------------------------------------------------------------------

void Filled(ui::Ui& ui, int x1, int y1, int x2, int y2, int colour) {
  ui::FillRect(ui, x1, y1, x2, y2, colour);
}

// A box filled with one colour and outlined in another, both on the same rectangle.
void FramedBox(ui::Ui& ui, int x1, int y1, int x2, int y2, int fill, int frame) {
  ui::FillRect(ui, x1, y1, x2, y2, fill);
  ui::DrawBox(ui, x1, y1, x2, y2, frame);
}

void Label(ui::Ui& ui, std::string_view text, int x, int y) {
  ui::TextStyle style = ui::LabelStyle();
  style.x = x;
  style.y = y;
  ui::DrawStyledText(ui, text, style);
}

void RaisedButton(ui::Ui& ui, int x1, int y1, int x2, int y2) {
  ui::ButtonFace(ui, x1, y1, x2, y2, kShadow, kHighlight, kGrey);
}

void DrawPanels(ui::Ui& ui) {
  ui::RaisedPanel(ui, 3, 3, 633, 46, kGrey);
  ui::DeepFrameWindow(ui, 1, 51, 480, 310, kGrey, kShadow, 0);
  ui::RaisedPanel(ui, 484, 54, 509, 307, kGrey);
  ui::RaisedPanel(ui, 516, 54, 633, 267, kGrey);
  ui::RaisedPanel(ui, 516, 274, 633, 307, kGrey);
}

void DrawCommandButtons(ui::Ui& ui) {
  for (int y1 : {7, 27})
    for (int x1 = 8; x1 <= 428; x1 += 60) RaisedButton(ui, x1, y1, x1 + 57, y1 + 15);
}

void DrawScrollButtons(ui::Ui& ui) {
  ui::SelectFont8x8(ui);
  ui::FlatPanel(ui, 487, 189, 506, 203);
  ui::DrawText(ui, "\x1e", 493, 193, 0, kGrey);
  ui::FlatPanel(ui, 487, 288, 506, 302);
  ui::DrawText(ui, "\x1f", 493, 292, 0, kGrey);
}

void DrawCalendarIcon(ui::Ui& ui) {
  Filled(ui, 492, 127, 501, 136, 15);
  Filled(ui, 492, 127, 501, 129, 11);
  ui::DrawLine(ui, 492, 126, 501, 126, 13);
  ui::DrawLine(ui, 501, 126, 501, 136, 13);
  ui::DrawLine(ui, 492, 127, 492, 136, 5);
  for (int y : {130, 132, 134, 136}) ui::DrawLine(ui, 492, y, 500, y, 5);
  for (int x : {495, 498}) ui::DrawLine(ui, x, 131, x, 136, 5);
}

void DrawClockIcon(ui::Ui& ui) {
  ui::DrawCircle(ui, 496, 151, 9, 0);
  ui::FloodFill(ui, 496, 151, 0, 0);
  ui::DrawCircle(ui, 496, 151, 9, 15);
  ui::DrawLine(ui, 491, 151, 495, 151, 14);
  ui::DrawLine(ui, 496, 146, 496, 151, 14);
  ui::DrawLine(ui, 497, 151, 500, 147, 4);
  ui::SetPixel(ui, 495, 151, 4);
  ui::SetPixel(ui, 496, 151, 4);
  for (auto [x, y] : {std::pair{489, 151}, {503, 151}, {496, 146}, {496, 156}})
    ui::SetPixel(ui, x, y, 15);
}

void DrawPrinterIcon(ui::Ui& ui) {
  FramedBox(ui, 493, 166, 499, 170, 15, 8);
  ui::DrawBox(ui, 492, 171, 500, 171, 8);
  FramedBox(ui, 490, 172, 502, 175, 14, 8);
  ui::DrawLine(ui, 491, 173, 494, 173, 0);
  ui::DrawLine(ui, 490, 174, 502, 174, 8);
  Filled(ui, 503, 172, 505, 174, 8);
}

void DrawSideButtons(ui::Ui& ui) {
  ui::FlatPanel(ui, 487, 59, 506, 73);
  Label(ui, "?", 493, 62);
  ui::FlatPanel(ui, 487, 79, 506, 93);
  Label(ui, "+", 493, 83);
  DrawSafetyIndicator(ui, true);
  ui::FlatPanel(ui, 487, 99, 506, 113);
  Label(ui, "R", 492, 103);
  ui::FlatPanel(ui, 487, 124, 506, 138);
  DrawCalendarIcon(ui);
  ui::FlatPanel(ui, 487, 144, 506, 158);
  DrawClockIcon(ui);
  ui::FlatPanel(ui, 487, 164, 506, 178);
  DrawPrinterIcon(ui);
}

void DrawWideButtons(ui::Ui& ui) {
  RaisedButton(ui, 488, 7, 628, 22);
  RaisedButton(ui, 248, 7, 365, 22);
  RaisedButton(ui, 248, 27, 365, 42);
  RaisedButton(ui, 488, 27, 555, 42);
  RaisedButton(ui, 558, 27, 628, 42);
}

void DrawDriveIcon(ui::Ui& ui) {
  ui::FlatPanel(ui, 493, 11, 518, 18);
  ui::DrawLine(ui, 499, 15, 512, 15, 8);
  ui::DrawBox(ui, 503, 14, 508, 16, 8);
  Filled(ui, 513, 12, 516, 13, 2);
  ui::DrawLine(ui, 513, 12, 516, 12, 10);
}

void DrawSystemButtons(ui::Ui& ui) {
  RaisedButton(ui, 520, 281, 551, 302);
  RaisedButton(ui, 558, 281, 589, 302);
  ui::ButtonFace(ui, 596, 281, 628, 302, kShadow, 12, 4);
}

struct LabelAt {
  std::string_view text;
  int x, y;
};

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
  return kClickRegions;
}

Command CommandForScan(int scanCode) {
  for (const ScanEntry& e : kScanTable)
    if (e.scan == scanCode) return e.command;
  return Command::kNone;
}

Command CommandForClick(int x, int y) {
  for (const ClickRegion& r : kClickRegions)
    if (r.rect.Contains(x, y)) return r.command;
  return Command::kNone;
}

Command CommandForKey(std::string_view key) {
  if (key == "Forward") return Command::kPageDownSilent;
  if (key.size() != 1) return Command::kNone;
  const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(key[0])));
  for (const KeyEntry& e : kKeyTable)
    if (e.key == upper) return e.command;
  return Command::kNone;
}

Decoded DecodeInput(std::string_view key, int scanCode, int clickX, int clickY) {
  // An extended key outside its table falls through to the plain keys, where a two-character
  // key matches nothing.
  if (scanCode != 0) return {CommandForScan(scanCode), false};
  if (clickX != 0) return {CommandForClick(clickX, clickY), true};
  return {CommandForKey(key), false};
}

void DrawMainScreen(ui::Ui& ui) {
  DrawPanels(ui);
  DrawCommandButtons(ui);
  DrawScrollButtons(ui);
  DrawSideButtons(ui);
  DrawWideButtons(ui);
  DrawDriveIcon(ui);
  DrawSystemButtons(ui);
  for (const LabelAt& l : kLabels) Label(ui, l.text, l.x, l.y);
}

void DrawSafetyIndicator(ui::Ui& ui, bool on) {
  const int light = on ? 10 : 12, dark = on ? 2 : 4;
  ui::DrawLine(ui, 500, 81, 503, 81, light);
  ui::DrawLine(ui, 500, 82, 503, 82, dark);
  ui::DrawLine(ui, 500, 83, 503, 83, dark);
}

void HelpCommand(ui::Ui& ui, const std::string& helpFile, int pointerX, int pointerY,
                 int tagCount) {
  ui::PlaySound(ui, ui::kClickSound);
  ui::PressSmallButton(ui, 487, 59, 506, 73);
  ui::CopyPage(ui, 0, 1);
  ui::FrameWindow(ui, 155, 185, 445, 232, kShadow, kGrey, 0);
  ui::PlaySound(ui, ui::kChimeSound);
  ui::SelectFont8x8(ui);
  ui::DrawText(ui, "Click on Subject of interest!", 185, 206, 14, kShadow);
  ui::MouseShow(ui);
  std::string key;
  int scanCode = 0;
  ui::ShowHelp(ui, helpFile, key, scanCode, pointerX, pointerY, tagCount);
  ui::MouseHide(ui);
  ui::CopyPage(ui, 1, 0);
}

}  // namespace app
