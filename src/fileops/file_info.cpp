/*
 * Runs three windows over the file list: a file's particulars with buttons that change its
 * attributes, a dialog that gives a file a new time stamp, and a running clock. Each copies page 0
 * to page 1 before drawing and back afterwards, which restores the list underneath. The two that
 * write to disk work on the entry under the cursor and, where they find it is no longer the file
 * listed, call ListChanged instead of writing. The helpers for attribute words, dates and times
 * take plain numbers and draw nothing, so their rules stand apart from the windows.
 */
#include "fileops/file_info.h"

#include <cmath>
#include <cstdlib>
#include <ctime>

#include "dos/names.h"
#include "filelist/list_view.h"
#include "fileops/entry_marks.h"
#include "fileops/file_type.h"
#include "ui/graphics.h"
#include "ui/input.h"
#include "ui/mouse.h"
#include "ui/pickers.h"
#include "ui/screen_buttons.h"
#include "ui/sound.h"
#include "ui/styled_text.h"
#include "ui/widgets.h"

namespace fileops {
namespace {

// The file bits (1 read-only, 2 hidden, 4 system) plus 16 for directories, so one search finds an
// entry of either sort.
constexpr int kInfoMask = 23;
constexpr char kEsc[] = "\x1b";
constexpr int kAreaColour = 3;
constexpr int kValueColour = 14;

const char* const kMonths[12] = {"January",   "February", "March",    "April",
                                 "May",       "June",     "July",     "August",
                                 "September", "October",  "November", "December"};

// The length test must come first: with a shorter s the subtraction would wrap round and substr
// would throw.
bool EndsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// Cuts at the first zero byte, then strips the blanks at both ends. Blanks alone give an empty
// string, which AskTimeDate takes as a field left empty.
std::string Trimmed(std::string text) {
  const size_t zero = text.find('\0');
  if (zero != std::string::npos) text.erase(zero);
  const size_t end = text.find_last_not_of(' ');
  text.erase(end == std::string::npos ? 0 : end + 1);
  const size_t start = text.find_first_not_of(' ');
  return start == std::string::npos ? "" : text.substr(start);
}

// Both edges count as inside, so a hit box takes the same corners as the button face drawn there.
bool Inside(int x, int y, int x1, int y1, int x2, int y2) {
  return x >= x1 && x <= x2 && y >= y1 && y <= y2;
}

// ---- Info ----

struct InfoEntry {
  std::string name;  // without its mark
  std::string path;
  bool directory = false;
  dos::HostFile host;  // the file the entry showed (no name: not checked)
};

void DrawInfoFrame(ui::Ui& ui) {
  ui::FrameWindow(ui, 80, 140, 540, 295, 7, 7, 0);
  ui::PlaySound(ui, ui::kClickSound);
  ui::BevelFrame(ui, 479, 153, 520, 173, ui::kShadow, ui::kHighlight);
  ui::TextStyle style = ui::LabelStyle();
  style.x = 488;
  style.y = 160;
  ui::DrawStyledText(ui, "Esc", style);
  ui::SelectFont8x8(ui);
  ui::DrawText(ui, "File Information", 239, 157, 15, 7);
  ui::FillBox(ui, 100, 180, 520, 259, 8, kAreaColour, 1, 1);
  // The headings set the columns of DrawInfoValues at 8 pixels a character: "Size" is character
  // 16, so 110 + 128 = 238; "Date" starts at 326 and "Time" at 470.
  ui::DrawText(ui, "File Name       Size       Date              Time", 110, 185, 15, kAreaColour);
  // These 17 characters end at 210 + 136 = 346, where DrawAttributeText puts the word.
  ui::DrawText(ui, "File Attribute : ", 210, 235, 15, kAreaColour);
  ui::DrawText(ui, "To Change", 108, 271, 8, 7);
  // ServeAttributeButtons tests clicks against these same x positions; move them together.
  const int buttons[3] = {200, 300, 400};
  const char* labels[3] = {"Archive", "Hidden", "Read Only"};
  for (int k = 0; k < 3; ++k) {
    ui::ButtonFace(ui, buttons[k], 267, buttons[k] + 20, 282, ui::kShadow, ui::kHighlight, 7);
    ui::DrawText(ui, labels[k], buttons[k] + 28, 271, kValueColour, 7);
  }
}

void DrawAttributeText(ui::Ui& ui, const std::string& text) {
  ui::SelectFont8x8(ui);
  // Sixteen blanks cover the longest text, "Hidden/Read Only", so nothing of an earlier word stays
  // behind a shorter one.
  ui::DrawText(ui, std::string(16, ' '), 346, 235, kValueColour, kAreaColour);
  ui::DrawText(ui, text, 346, 235, kValueColour, kAreaColour);
}

void DrawInfoValues(ui::Ui& ui, dos::Dos& dos, const filelist::FileTable& table,
                    const InfoEntry& entry) {
  dos::FileSearch search;
  dos::DirEntry found;
  if (dos.FindFirstIn(search, entry.path, kInfoMask) == dos::kOk) found = dos::Dos::EntryOf(search);
  ui::SelectFont8x8(ui);
  ui::DrawText(ui, entry.name, 110, 200, kValueColour, kAreaColour);
  std::string size;
  if (entry.directory) {
    // A negative count is shown as 0 Files.
    const int count = dos.CountFiles(entry.path + "\\*.*", kInfoMask);
    size = std::to_string(count < 0 ? 0 : count) + " Files";
  } else {
    // Ten characters end at 238 + 80 = 318, short of the date column at 326.
    size = filelist::FormatThousandsFitting(std::to_string(found.size), 10);
  }
  ui::DrawText(ui, size, 238, 200, kValueColour, kAreaColour);
  // A packed DOS date of 0 has month 0 and day 0, which is no date, so both columns stay blank.
  if (found.date != 0) {
    const dos::DosDateTime when = dos::UnpackDosStamp(found.date, found.time);
    ui::DrawText(ui, InfoDate(when.month, when.day, when.year), 326, 200, kValueColour,
                 kAreaColour);
    ui::DrawText(ui, InfoTime(when.hour, when.minute), 470, 200, kValueColour, kAreaColour);
  }
  if (table.findResults) {
    const size_t cut = entry.path.rfind('\\');
    std::string dir = entry.path.substr(2, cut == std::string::npos ? 0 : cut - 2);
    if (!dir.empty() && dir[0] == '\\') dir.erase(0, 1);
    if (dir.empty()) dir = "\\ROOT";
    ui::DrawText(ui, ("Path: " + dir).substr(0, 45), 110, 250, kValueColour, kAreaColour);
  }
  ui::DrawText(ui, InfoDescription(dos, entry.path, entry.name), 110, 220, 11, kAreaColour);
}

// The attribute buttons until Esc. A word that the disk does not take is reported. False when
// a press found the file no longer the one listed (and changed nothing).
bool ServeAttributeButtons(ui::Ui& ui, dos::Dos& dos, const InfoEntry& entry, int attr) {
  std::string previous;
  for (;;) {
    const ui::MarkedClick click = ui::WaitMarkedClick(ui, 499, 163);
    ui::PlaySound(ui, ui::kClickSound);
    if (click.key == kEsc) return true;
    if (Inside(click.x, click.y, 479, 153, 520, 173)) {
      ui::PressAnimation(ui, 479, 153, 520, 173);
      return true;
    }
    // Stands after the Esc tests so that the window can still be closed. The three words are those
    // AttributeText calls "System"; they and directories ignore the attribute buttons.
    if (entry.directory || attr == 4 || attr == 36 || attr == 39) continue;
    char button = 0;
    int x = 0;
    if (Inside(click.x, click.y, 200, 267, 220, 282)) button = 'A', x = 200;
    if (Inside(click.x, click.y, 300, 267, 320, 282)) button = 'H', x = 300;
    if (Inside(click.x, click.y, 400, 267, 420, 282)) button = 'R', x = 400;
    if (!button) continue;
    ui::PressAnimation(ui, x, 267, x + 20, 282);
    const int wanted = ToggledAttribute(attr, button);
    // ToggledAttribute hands back a word it has no rule for unchanged, and then nothing is
    // written.
    if (wanted == attr) continue;
    // Tested at each change, just before the write, because the disk may have changed while the
    // window stood open.
    if (!entry.host.name.empty() && !dos.IsHostFile(entry.path, entry.host)) return false;
    dos.SetAttributes(entry.path, wanted);
    // Read back rather than assumed, so the next press starts from what the disk holds even if the
    // write was refused.
    attr = dos.GetAttributes(entry.path);
    std::string text = AttributeText(attr, false);
    if (text.empty() || text == "System" || text == "Directory") text = previous;
    DrawAttributeText(ui, text);
    previous = text;
    if (attr != wanted) ui::ShowMessage(ui, "Attribute NOT changed!");
  }
}

// ---- Set NEW File Time & Date ----

const char* const kFieldLabels[6] = {"Month", "Day  ", "Year", "Hour", "Minute", "Seconds"};

// The numeric value of a field as BASIC's VAL reads it, rounded to the nearest integer.
int FieldValue(const std::string& text) {
  const char* start = text.c_str();
  char* end = nullptr;
  const double value = std::strtod(start, &end);
  // No number at all, an infinity or a NaN counts as 0.
  if (end == start || !std::isfinite(value)) return 0;
  // Bounds the value before the cast to int. The limits lie far outside each field's range, so a
  // clamped month, day, hour, minute or second is still refused.
  if (value > 1e6 || value < -1e6) return value > 0 ? 1000000 : -1000000;
  return static_cast<int>(std::lround(value));
}

// Reads the six fields; false when one of them ends the command. A value that a DOS time
// stamp cannot hold is refused with the chime and its field offered again.
bool AskTimeDate(ui::Ui& ui, TimeDateMemory& memory, std::array<int, 6>& values) {
  ui::FrameWindow(ui, 178, 207, 370, 270, 7, 7, 0);
  for (int k = 0; k < 6; ++k) {
    ui::SelectFont8x16(ui);
    ui::DrawText(ui, std::string("Enter New ") + kFieldLabels[k] + "  ", 214, 223, 15, 7);
    // The field and its cursor row: a glyph row of the 8x16 font from y 249 (the year's
    // cursor stands further right than the other fields' own blanks reach).
    ui::FillRect(ui, 262, 240, 302, 264, 7);
    std::string text = memory.fields[k];
    const ui::EditResult edit =
        ui::EditLine(ui, text, k == 2 ? 4 : 2, 266, 240, ui::kNumericField, 249);
    // Stored before the tests below, so the text is there again after a cancelled command and when
    // a refused field is offered once more.
    memory.fields[k] = text;
    if (edit.key == kEsc || Trimmed(text).empty()) return false;
    values[k] = FieldValue(Trimmed(text));
    // Must precede the range test: a typed 94 becomes 1994, which fits, while 94 itself would be
    // refused.
    if (k == 2) values[k] = StampYear(values[k]);
    if (!StampFieldFits(k, values[k])) {
      ui::PlaySound(ui, ui::kChimeSound);
      // Cancels the loop's ++k, so the same field is asked again.
      --k;
    }
  }
  return true;
}

std::string ClockText() {
  const time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  int hour = local.tm_hour;
  // Twelve-hour form: 15 becomes 3, 12 stays, and 0 becomes 12 in the next test.
  if (hour > 12) hour -= 12;
  if (hour == 0) hour = 12;
  char text[16];
  std::snprintf(text, sizeof text, "%d:%02d:%02d", hour, local.tm_min, local.tm_sec);
  return text;
}

}  // namespace

bool StampFieldFits(int field, int value) {
  // A DOS date keeps the year in seven bits counted from 1980, so 1980 + 127 = 2107 is the last
  // one.
  constexpr int kLow[6] = {1, 1, 1980, 0, 0, 0}, kHigh[6] = {12, 31, 2107, 23, 59, 59};
  return field >= 0 && field < 6 && value >= kLow[field] && value <= kHigh[field];
}

int StampYear(int typed) {
  // Two digits name a year of the century a DOS date can hold, as DOS's own DATE takes them.
  if (typed >= 0 && typed <= 79) return 2000 + typed;
  if (typed >= 80 && typed <= 99) return 1900 + typed;
  // Negative numbers end here too and become 1980. A year after 2107 passes unchanged and is left
  // for StampFieldFits to refuse.
  return typed < 1980 ? 1980 : typed;
}

bool StampDateExists(int month, int day, int year) {
  // February has 29 here; the last line takes the 29th away in common years. In 2100, which a
  // stamp can hold, 29 February is refused: the year divides by 100 but not by 400.
  static constexpr int kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1 || day > kDays[month - 1]) return false;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month != 2 || day <= 28 || leap;
}

// The caller must have checked i against the list, since the plain case indexes names directly.
std::string EntryPath(const filelist::FileTable& table, int i) {
  if (table.findResults && i >= 1 && i < static_cast<int>(table.names.size()))
    return table.location.drive + table.names[i].foundPath;
  return table.names[i].dosName;
}

// The word is a sum of DOS bits: 1 read-only, 2 hidden, 4 system, 16 directory, 32 archive. Most
// cases pair a value with the same value plus 32, so 3 and 35 read alike; archive shows only when
// it stands alone.
std::string AttributeText(int attr, bool directory) {
  if (directory || attr == 48) return "Directory";
  switch (attr) {
    case 32:
      return "Archive";
    case 0:
      return "Normal";
    case 1:
    case 33:
      return "Read Only";
    case 2:
    case 34:
      return "Hidden";
    case 3:
    case 35:
      return "Hidden/Read Only";
    case 4:
    case 36:
    case 39:
      return "System";
    default:
      return "";
  }
}

// Works on whole words, not single bits. 'H' and 'R' flip their own bit and drop archive: 'H'
// turns 33 into 3, and 'R' turns 35 into 2. 'A' sets the word to 32, or to 0 if it was 32, so
// hidden and read-only are lost.
int ToggledAttribute(int attr, char button) {
  switch (button) {
    case 'A':
      return attr == 32 ? 0 : 32;
    case 'H':
      switch (attr) {
        case 0:
        case 32:
          return 2;
        case 1:
        case 33:
          return 3;
        case 2:
        case 34:
          return 0;
        case 3:
        case 35:
          return 1;
        default:
          return attr;
      }
    case 'R':
      switch (attr) {
        case 0:
        case 32:
          return 1;
        case 1:
        case 33:
          return 0;
        case 2:
        case 34:
          return 3;
        case 3:
        case 35:
          return 2;
        default:
          return attr;
      }
    default:
      return attr;
  }
}

std::string InfoDate(int month, int day, int year) {
  // The four month bits of a stamp can also hold 0 and 13 to 15, which would index outside
  // kMonths.
  if (month < 1 || month > 12) return "";
  return std::string(kMonths[month - 1]) + " " + std::to_string(day) + " " + std::to_string(year);
}

std::string InfoTime(int hour, int minute) {
  char text[16];
  // Noon and midnight must not read alike: 12:xx is p.m., 0:xx is 12:xx a.m.
  const char* half = hour >= 12 ? "p" : "a";
  const int shown = hour > 12 ? hour - 12 : hour == 0 ? 12 : hour;
  std::snprintf(text, sizeof text, "%d:%02d%s", shown, minute, half);
  return text;
}

// The name is tested first, so these endings are described without opening the file; other names
// go to FileTypeText.
std::string InfoDescription(dos::Dos& dos, std::string_view path, std::string_view name) {
  const std::string upper = dos::UpperDos(name);
  if (EndsWith(upper, ".FHW")) return "Fernhollow Software File";
  for (const char* picture : {".GIF", ".PCX", ".TIF", ".BMP"})
    if (EndsWith(upper, picture)) return "Graphic Picture";
  // From x 110, 51 characters of 8 pixels end at 518, just inside the box that ends at 520.
  std::string text = FileTypeText(dos, path).substr(0, 51);
  if (!text.empty()) text[0] = static_cast<char>(dos::UpperCp437(static_cast<uint8_t>(text[0])));
  return text;
}

void InfoCommand(filelist::ListContext ctx) {
  ui::Ui& ui = ctx.ui;
  filelist::FileTable& table = ctx.list.table;
  ui::PlaySound(ui, ui::kClickSound);
  ui::PressAnimation(ui, ui::FaceOf(ui::Button::kInfo));
  const int i = ctx.list.pos.cursor;
  // Entries are numbered from 1 to n.
  if (i < 1 || i > table.n) return;
  const filelist::FileEntry& listed = table.names[i];
  if (listed.dosName.empty() || listed.Is(filelist::Mark::kGone) ||
      (listed.Is(filelist::Mark::kDir) && listed.dosName.starts_with(".")))
    return;
  InfoEntry entry;
  entry.directory = listed.Is(filelist::Mark::kDir);
  if (entry.directory && table.findResults) return;
  entry.name = listed.dosName;
  entry.path = EntryPath(table, i);
  // Copied along with the name and path, so the window works on the file as it was listed.
  entry.host = listed.host;

  ui::MouseHide(ui);
  ui::CopyPage(ui, 0, 1);
  const int attr = ctx.dos.GetAttributes(entry.path);
  DrawInfoFrame(ui);
  DrawInfoValues(ui, ctx.dos, table, entry);
  DrawAttributeText(ui, AttributeText(attr, entry.directory));
  // Keeps the pointer within the frame until the window closes; the later call gives it back the
  // whole 640 by 350 screen.
  ui::MouseWindow(ui, 80, 140, 540, 295);
  const bool same = ServeAttributeButtons(ui, ctx.dos, entry, attr);
  ui::CopyPage(ui, 1, 0);
  ui::MouseWindow(ui, 0, 0, 639, 349);
  // Comes after the page is copied back, which would otherwise cover whatever this draws.
  if (!same) ListChanged(ctx);
  ui::MouseMoveTo(ui, ctx.list.pos.pointerX, ctx.list.pos.pointerY);
}

void TimeDateCommand(filelist::ListContext ctx, TimeDateMemory& memory) {
  ui::Ui& ui = ctx.ui;
  filelist::FileTable& table = ctx.list.table;
  ui::PlaySound(ui, ui::kClickSound);
  ui::PressSmallButton(ui, ui::FaceOf(ui::Button::kTimeDate));
  ui::MouseHide(ui);
  if (ctx.safetySwitch) {
    ui::CopyPage(ui, 0, 1);
    const std::string answer = ui::ConfirmDialog(ui, "Set NEW File Time & Date");
    ui::CopyPage(ui, 1, 0);
    if (answer != "Continue") return;
  }
  const int i = ctx.list.pos.cursor;
  if (i < 1 || i > table.n || table.names[i].dosName.empty() ||
      table.names[i].Is(filelist::Mark::kGone) || table.names[i].Is(filelist::Mark::kDir)) {
    ui::PlaySound(ui, ui::kChimeSound);
    return;
  }
  ui::CopyPage(ui, 0, 1);
  std::array<int, 6> v{};
  const bool typed = AskTimeDate(ui, memory, v);
  ui::CopyPage(ui, 1, 0);
  // Each field fits by itself, yet 30 February gets this far, so the date is judged as a whole.
  if (typed && !StampDateExists(v[0], v[1], v[2])) {
    ui::ShowMessage(ui, "No such Date!");
  } else if (typed && !StillListed(ctx.dos, table, i)) {
    // The dialog may have stood open for long, so the entry is checked again before the stamp is
    // written.
    ListChanged(ctx);
  } else if (typed) {
    // Passed as a variable because the call reports failure through it: the typed month is 1 to
    // 12, so a negative value can only come from SetFileDateTime.
    int month = v[0];
    ctx.dos.SetFileDateTime(EntryPath(table, i), month, v[1], v[2], v[3], v[4], v[5]);
    if (month < 0) ui::ShowMessage(ui, "Can NOT set Time & Date!");
  }
  ui::MouseMoveTo(ui, ctx.list.pos.pointerX, ctx.list.pos.pointerY);
}

void ClockCommand(filelist::ListContext ctx) {
  ui::Ui& ui = ctx.ui;
  ui::PlaySound(ui, ui::kClickSound);
  ui::PressSmallButton(ui, ui::FaceOf(ui::Button::kClock));
  ui::MouseHide(ui);
  ui::CopyPage(ui, 0, 1);
  ui::FlatPanel(ui, 231, 126, 374, 177);
  ui::FillRect(ui, 235, 129, 370, 174, 0);
  platform::Machine& m = ui.machine;
  ui::SelectFont8x16(ui);
  for (;;) {
    const std::string text = ClockText();
    // Wide enough for eight characters, so 12:59:59 leaves nothing behind when 1:00:00 is drawn.
    ui::FillRect(ui, 264, 145, 350, 160, 0);
    // Both starts centre the text on x 304: 276 + 28 for seven characters, 272 + 32 for eight.
    ui::DrawText(ui, text, text.size() == 7 ? 276 : 272, 145, 4, 0);
    const platform::MouseStatus mouse = ui::MouseState(ui);
    if (ui::FreshPress(ui, mouse)) {
      ui::TakePress(ui, mouse.buttons);
      break;
    }
    if (m.keyboard.Available()) {
      // Taken off the queue so that the key which closes the clock does not reach the list.
      m.keyboard.Read();
      break;
    }
    // Waits out the rest of the current second: at 250 ms past, 750 ms remain. The result is 1 to
    // 1000, never 0, so the loop does not spin.
    m.WaitInput(1000 - static_cast<int64_t>(m.NowMs() % 1000));
  }
  ui::CopyPage(ui, 1, 0);
  ui::MouseMoveTo(ui, ctx.list.pos.pointerX, ctx.list.pos.pointerY);
}

}  // namespace fileops
