#include "ui/help.h"

#include <fstream>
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

constexpr HelpTopic kTopics[] = {
    {16, 69, 466, 291, 1, 10, 85},                     // file list area
    {8, 320, 116, 330, 12, 15, 115},                   // "Directories"
    {488, 27, 555, 42, 17, 20, 115},                   // "Tag +"
    {558, 27, 626, 42, 22, 25, 115},                   // "Tag -"
    {8, 7, 65, 22, 27, 28, 130},                       // "Copy"
    {8, 27, 65, 42, 30, 34, 130},                      // "Delete"
    {68, 7, 125, 22, 36, 46, 85},                      // "ReName"
    {68, 27, 125, 42, 48, 50, 130},                    // "Move"
    {128, 7, 185, 22, 52, 55, 130},                    // "Label"
    {128, 27, 185, 42, 57, 59, 130},                   // "Info"
    {188, 7, 245, 22, 61, 70, 85},                     // "View"
    {188, 27, 245, 42, 72, 84, 70},                    // "Edit"
    {248, 7, 365, 22, 86, 94, 100},                    // "Compress File"
    {248, 27, 365, 42, 96, 98, 130},                   // "UnCompress"
    {368, 7, 425, 22, 100, 109, 85},                   // "Tag"
    {368, 27, 425, 42, 111, 113, 130},                 // "UnTag"
    {428, 7, 485, 22, 115, 125, 70},                   // "Undel"
    {428, 27, 485, 42, 127, 132, 100},                 // "Find"
    {488, 7, 628, 22, 134, 138, 100},                  // "Change Drive"
    {119, 320, 227, 330, 140, 146, 100},               // "File Spec"
    {520, 281, 551, 302, 148, 149, 130},               // "Set"
    {558, 281, 589, 302, 151, 153, 100},               // "DOS"
    {596, 281, 628, 302, 155, 155, 130},               // "Esc"
    {516, 54, 633, 267, 157, 162, 100},                // drive panel
    {230, 320, 627, 339, 164, 166, 100, kNoneTagged},  // path bar
    {230, 320, 627, 339, 168, 172, 100, kSomeTagged},  // tag statistics in the path bar
    {488, 79, 506, 93, 174, 184, 70},                  // safety button
    {488, 99, 506, 113, 186, 188, 130},                // "R" refresh button
    {488, 124, 506, 139, 190, 190, 140},               // time-and-date button
    {488, 144, 506, 159, 192, 192, 140},               // clock button
    {488, 164, 506, 179, 194, 194, 140},               // print button
    {484, 206, 509, 284, 196, 199, 140},               // scroll track
    {487, 59, 506, 73, 201, 215, 55},                  // "?" help button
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

// The lines firstLine..lastLine of the help text, read from its start, trailing blanks
// removed.
std::vector<std::string> ReadTopic(std::istream& in, const std::string& path,
                                   const HelpTopic& topic) {
  std::vector<std::string> lines;
  std::string line;
  for (int n = 1; n <= topic.lastLine; ++n) {
    if (!std::getline(in, line))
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
    if (x >= t.x1 && x <= t.x2 && y >= t.y1 && y <= t.y2 && Applies(t.rule, tagCount)) return &t;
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
