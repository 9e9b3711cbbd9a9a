#include "ui/help.h"

#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "ui/graphics.h"
#include "ui/input.h"
#include "ui/mouse.h"
#include "ui/pickers.h"
#include "ui/sound.h"

namespace ui {
namespace {

using enum TagRule;

// In the order the viewer tests them; the two rows of the path bar are told apart by the
// tag count.
constexpr HelpTopic kTopics[] = {
    {Button::kFileList, 1, 10, 85},
    {Button::kDirectories, 12, 15, 115},
    {Button::kTagAll, 17, 20, 115},
    {Button::kUntagAll, 22, 25, 115},
    {Button::kCopy, 27, 28, 130},
    {Button::kDelete, 30, 34, 130},
    {Button::kRename, 36, 46, 85},
    {Button::kMove, 48, 50, 130},
    {Button::kLabel, 52, 55, 130},
    {Button::kInfo, 57, 59, 130},
    {Button::kView, 61, 70, 85},
    {Button::kEdit, 72, 84, 70},
    {Button::kCompress, 86, 94, 100},
    {Button::kUncompress, 96, 98, 130},
    {Button::kTag, 100, 109, 85},
    {Button::kUntag, 111, 113, 130},
    {Button::kUndelete, 115, 125, 70},
    {Button::kFind, 127, 132, 100},
    {Button::kChangeDrive, 134, 138, 100},
    {Button::kFileSpec, 140, 146, 100},
    {Button::kSet, 148, 149, 130},
    {Button::kDos, 151, 153, 100},
    {Button::kEsc, 155, 155, 130},
    {Button::kDrivePanel, 157, 162, 100},
    {Button::kPathBar, 164, 166, 100, kNoneTagged},
    {Button::kPathBar, 168, 172, 100, kSomeTagged},  // the tag statistics in the path bar
    {Button::kSafety, 174, 184, 70},
    {Button::kRefresh, 186, 188, 130},
    {Button::kTimeDate, 190, 190, 140},
    {Button::kClock, 192, 192, 140},
    {Button::kPrint, 194, 194, 140},
    {Button::kScrollTrack, 196, 199, 140},
    {Button::kHelp, 201, 215, 55},
};

constexpr int kTextX = 25, kLineStep = 15;
constexpr int kTextColour = 8, kAreaColour = 7;

bool Applies(TagRule rule, int tagCount) {
  switch (rule) {
    case kNoneTagged:
      return tagCount < 1;
    case kSomeTagged:
      return tagCount >= 1;
    case kAny:
      break;
  }
  return true;
}

// Selects the 8x8 font again however the viewer is left.
struct NormalFontOnExit {
  Ui& ui;
  ~NormalFontOnExit() { SelectFont8x8(ui); }
};

// A line longer than the panel could ever show is kept only this far, the rest passed over:
// a help file that is not one (a single line of gigabytes) cannot fill the memory.
constexpr size_t kMaxHelpLine = 256;

// One line of the help text, without its line feed; false at the end of the text.
bool ReadHelpLine(std::istream& in, std::string& line) {
  line.clear();
  bool any = false;
  for (int c; (c = in.get()) != std::char_traits<char>::eof();) {
    any = true;
    if (c == '\n') return true;
    if (line.size() < kMaxHelpLine) line += static_cast<char>(c);
  }
  return any;
}

// The lines firstLine..lastLine of the help text, read from its start, trailing blanks
// removed.
std::vector<std::string> ReadTopic(std::istream& in, const std::string& path,
                                   const HelpTopic& topic) {
  std::vector<std::string> lines;
  std::string line;
  for (int n = 1; n <= topic.lastLine; ++n) {
    if (!ReadHelpLine(in, line))
      throw HelpFileError(path + ": the help text ends before line " + std::to_string(n));
    if (n < topic.firstLine) continue;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    line.erase(line.find_last_not_of(' ') + 1);
    lines.push_back(line);
  }
  return lines;
}

bool IsCaution(std::string_view line) {
  return line.starts_with("CAUTION");
}

void ShowTopic(Ui& ui, std::istream& in, const std::string& path, const HelpTopic& topic) {
  const std::vector<std::string> lines = ReadTopic(in, path, topic);
  PlaySound(ui, kClickSound);
  for (size_t k = 1; k <= lines.size(); ++k) {
    const std::string& line = lines[k - 1];
    DrawText(ui, line, kTextX, topic.firstY + kLineStep * static_cast<int>(k), kTextColour,
             kAreaColour);
    if (IsCaution(line)) PlaySound(ui, kBuzzSound);
  }
}

}  // namespace

std::span<const HelpTopic> HelpTopics() {
  return kTopics;
}

const HelpTopic* HelpTopicAt(int x, int y, int tagCount) {
  for (const HelpTopic& t : kTopics)
    if (t.Area().Contains(x, y) && Applies(t.rule, tagCount)) return &t;
  return nullptr;
}

void ShowHelp(Ui& ui, const std::string& helpFile, std::string& key, int& scanCode, int pointerX,
              int pointerY, int tagCount) {
  // Only a click picks the subject; a key gives a position that lies on no element.
  const InputResult subject = InputEvent(ui, pointerX, pointerY);
  key = subject.key;
  scanCode = subject.scanCode;
  MouseHide(ui);
  std::ifstream in(helpFile, std::ios::binary);
  if (!in) throw HelpFileError(helpFile + ": the help text cannot be opened");

  NormalFontOnExit font{ui};
  FillBox(ui, 15, 61, 470, 300, 0, kAreaColour, 0, 0);
  PlaySound(ui, kChimeSound);
  SelectFont8x16(ui);
  const HelpTopic* topic = HelpTopicAt(subject.clickX, subject.clickY, tagCount);
  if (topic == nullptr) return;
  ShowTopic(ui, in, helpFile, *topic);
  key = WaitMarkedKey(ui, pointerX, pointerY, ui.pulseDelayMs);
}

}  // namespace ui
