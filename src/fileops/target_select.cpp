#include "fileops/target_select.h"

#include <sys/stat.h>

#include <algorithm>
#include <set>
#include <utility>

#include "filelist/drive_list.h"
#include "platform/keys.h"
#include "ui/graphics.h"
#include "ui/input.h"
#include "ui/mouse.h"
#include "ui/pickers.h"
#include "ui/sound.h"
#include "ui/widgets.h"

namespace fileops {
namespace {

constexpr char kEsc[] = "\x1b";
constexpr int kPageLines = 12;
constexpr int kFirstLineY = 64, kLineStep = 14;
constexpr int kListX1 = 60, kListX2 = 575;
constexpr size_t kShownChars = (kListX2 - kListX1 + 1) / 8;
// The rows of the page, each a line step high from its text's top.
constexpr ui::Rect kRows{kListX1, kFirstLineY, kListX2, kFirstLineY + kPageLines* kLineStep - 1};

std::string WithoutTrailingBlanks(std::string text) {
  const size_t nul = text.find('\0');
  if (nul != std::string::npos) text.erase(nul);
  const size_t end = text.find_last_not_of(' ');
  text.erase(end == std::string::npos ? 0 : end + 1);
  return text;
}

// ---- Manual or automatic ----

void DrawChoice(ui::Ui& ui) {
  ui::FrameWindow(ui, 50, 180, 240, 241, ui::kGrey, ui::kShadow, 0);
  ui::MouseWindow(ui, 50, 180, 240, 241);
  ui::MouseMoveTo(ui, 212, 223);
  ui::SelectFont8x16(ui);
  ui::DrawText(ui, "Enter Manually", 70, 193, 14, 8);
  ui::DrawText(ui, "Automatic", 70, 215, 14, 8);
  ui::BevelFrame(ui, 200, 191, 225, 206, ui::kShadow, ui::kHighlight);
  ui::BevelFrame(ui, 200, 214, 225, 229, ui::kShadow, ui::kHighlight);
}

// True for Enter Manually.
bool AskManual(ui::Ui& ui) {
  ui::PlaySound(ui, ui::kClickSound);
  DrawChoice(ui);
  const std::string answer = ui::PickMakeView(ui);
  ui::MouseHide(ui);
  if (answer == "Make") return true;
  if (answer == "View") ui::PressAnimation(ui, 200, 214, 225, 229);
  return false;
}

// The typed path: the directory, or nothing after Esc.
std::optional<std::string> AskPath(ui::Ui& ui, dos::Dos& dos, const std::string& drive) {
  ui::PressAnimation(ui, 200, 191, 225, 206);
  ui::KeyHelpPanel(ui);
  ui::FlatPanel(ui, 10, 220, 627, 292);
  ui::SelectFont8x8(ui);
  ui::DrawText(ui, "Enter PATH:    ENTER=ROOT    Example:  TESSARON\\PHOTOS", 134, 236, 15,
               ui::kGrey);
  std::string text;
  for (;;) {
    const ui::EditResult edit = ui::EditLine(ui, text, 73, 25, 255, 0, 264);
    if (edit.key == kEsc) return std::nullopt;
    std::string path = WithoutTrailingBlanks(text);
    // "\GAMES" names the same directory as "GAMES": the path is always from the root.
    while (!path.empty() && path[0] == '\\') path.erase(0, 1);
    const std::string dir = drive + "\\" + path;
    if (dos.DirExists(dir)) return dir;
  }
}

// ---- The picker ----

void DrawPickerFrame(ui::Ui& ui, bool move) {
  ui::FrameWindow(ui, 35, 20, 595, 270, ui::kGrey, ui::kShadow, 0);
  ui::SelectFont8x16(ui);
  ui::DrawText(ui, move ? "Select Directory to MOVE to" : "Select Directory to COPY to", 197, 33,
               15, ui::kGrey);
  // FillBox draws its frame outside the rectangle.
  ui::FillBox(ui, 52, 58, 578, 232, ui::kShadow, -1, 1, 1);
  ui::FillBox(ui, 53, 59, 577, 231, ui::kHighlight, ui::kGrey, 1, 1);
  ui::SelectFont8x8(ui);
  ui::DrawText(ui, "\x19 \x18 to Select - ENTER Accepts - ESC Aborts", 225, 247, 14, ui::kGrey);
  const struct {
    int x1, x2;
    const char* caption;
    int captionX, colour;
  } buttons[] = {{52, 72, "\x1f", 58, 0},
                 {77, 97, "\x1e", 83, 0},
                 {102, 160, "Accept", 108, 8},
                 {165, 198, "Esc", 170, 4}};
  for (const auto& b : buttons) {
    ui::ButtonFace(ui, b.x1, 242, b.x2, 258, ui::kShadow, ui::kHighlight, ui::kGrey);
    ui::DrawText(ui, b.caption, b.captionX, 247, b.colour, ui::kGrey);
  }
  // The pointer was held in the smaller window of the choice before; the buttons lie below it.
  ui::MouseWindow(ui, 35, 20, 595, 270);
  ui::MouseMoveTo(ui, 62, 250);
}

// A button's press with its caption white while it is down.
void PressButton(ui::Ui& ui, int x1, int x2, const char* caption, int captionX, int colour) {
  ui::SelectFont8x8(ui);
  ui::DrawText(ui, caption, captionX, 247, 15, ui::kGrey);
  ui::PressAnimation(ui, x1, 242, x2, 258);
  ui::SelectFont8x8(ui);
  ui::DrawText(ui, caption, captionX, 247, colour, ui::kGrey);
}

// The Accept button's press, for the entry it takes.
std::string Accept(ui::Ui& ui, const std::string& entry) {
  ui::PlaySound(ui, ui::kClickSound);
  PressButton(ui, 102, 160, "Accept", 108, 8);
  return entry;
}

std::string Shown(const std::string& entry) {
  std::string text = entry;
  if (!text.empty() && text[0] == '\\') text.erase(0, 1);
  if (text.size() > kShownChars) text.resize(kShownChars);
  return text;
}

// The page from entry `first` (0-based) and the highlight on entry `current`.
void DrawPage(ui::Ui& ui, const std::vector<std::string>& list, size_t first, size_t current) {
  ui::FillRect(ui, kListX1, kFirstLineY, kListX2, 230, ui::kGrey);
  ui::SelectFont8x8(ui);
  for (size_t k = 0; k < kPageLines && first + k < list.size(); ++k) {
    const int y = kFirstLineY + static_cast<int>(k) * kLineStep;
    if (first + k == current) {
      ui::FillRect(ui, kListX1, y, kListX2, y + 7, ui::kShadow);
      ui::DrawText(ui, Shown(list[first + k]), kListX1, y, 15, ui::kShadow);
    } else {
      ui::DrawText(ui, Shown(list[first + k]), kListX1, y, ui::kShadow, ui::kGrey);
    }
  }
}

// ---- The drive ----

std::optional<std::string> AskDrive(ui::Ui& ui, dos::Dos& dos, bool move) {
  ui::CopyPage(ui, 0, 1);
  ui::ShowPrompt(ui, move ? " Select Drive to Move to!" : " Select Drive to Copy to!");
  ui::PlaySound(ui, ui::kClickSound);
  std::optional<std::string> drive = filelist::PickDrive(ui, dos);
  ui::CopyPage(ui, 1, 0);
  return drive;
}

void ShowCount(ui::Ui& ui, int count) {
  ui::SelectFont8x8(ui);
  ui::DrawText(ui, std::to_string(count), 326, 180, 14, ui::kGrey);
}

}  // namespace

namespace {

// One walk of the directory tree for the picker. A link to a folder is only noted where it
// stands: the folders themselves are listed first, under their own names, so that a link met
// before the folder it points to cannot take the folder's place. The links are walked
// afterwards, and only those reaching a folder not yet seen (a link to a folder outside the
// drive that the configuration allows) are listed.
class DirectoryScan {
 public:
  DirectoryScan(dos::Dos& dos, const std::function<void(int)>& onCount)
      : dos_(dos), onCount_(onCount) {}

  std::vector<std::string> Run(const std::string& root) {
    if (!FirstVisit(root)) return {};
    Walk(root);
    // A link found while walking another link's folder joins the queue.
    for (size_t next = 0; next < links_.size(); ++next) {
      const std::string path = links_[next];
      if (!FirstVisit(path)) continue;
      Found(path);
      Walk(path + "\\");
    }
    return std::move(found_);
  }

 private:
  // The directory search with its record saved at each level, as a recursion would keep it;
  // the levels live in a vector, so a deep tree cannot exhaust the program's stack.
  struct Level {
    std::string path;  // ends with "\"
    std::string hostDir;
    dos::FileSearch search;
    bool started = false;
  };

  // Whether the folder is met for the first time (by its host identity, so that a link loop
  // ends).
  bool FirstVisit(const std::string& dir) {
    struct stat st {};
    const dos::Resolved r = dos_.Resolve(dir);
    if (r.error != dos::kOk || stat(r.hostPath.c_str(), &st) != 0) return false;
    return visited_.insert({st.st_dev, st.st_ino}).second;
  }

  void Found(const std::string& path) {
    found_.push_back(path);
    if (onCount_) onCount_(static_cast<int>(found_.size()));
  }

  bool IsLink(const std::string& hostDir, const std::string& hostName) const {
    struct stat st {};
    return lstat((hostDir + "/" + hostName).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
  }

  // Lists every folder below `top` (a path ending with "\"), depth first, and queues the
  // links it passes.
  void Walk(const std::string& top) {
    std::vector<Level> stack;
    stack.push_back({top, dos_.Resolve(top).hostPath, {}, false});
    while (!stack.empty()) {
      Level& level = stack.back();
      int err;
      if (!level.started) {
        level.started = true;
        err = dos_.FindFirstDir(level.path + "*.*", dos::kAttrDirectory);
      } else {
        dos_.RestoreSearch(level.search);
        err = dos_.FindNext();
      }
      dos_.SaveSearch(level.search);
      if (err != 0) {
        stack.pop_back();
        continue;
      }
      const std::string name = dos_.FoundName();
      if (name.empty() || name[0] == '.' || !(dos_.FoundAttr() & dos::kAttrDirectory)) continue;
      const std::string path = level.path + name;
      if (IsLink(level.hostDir, dos_.FoundHost().name)) {
        links_.push_back(path);
        continue;
      }
      if (!FirstVisit(path)) continue;
      Found(path);
      const std::string hostDir = level.hostDir + "/" + dos_.FoundHost().name;
      stack.push_back({path + "\\", hostDir, {}, false});
    }
  }

  dos::Dos& dos_;
  const std::function<void(int)>& onCount_;
  std::vector<std::string> found_;
  std::vector<std::string> links_;
  std::set<std::pair<dev_t, ino_t>> visited_;
};

}  // namespace

std::vector<std::string> ScanDirectories(dos::Dos& dos, const std::string& root,
                                         const std::function<void(int)>& onCount) {
  return DirectoryScan(dos, onCount).Run(root);
}

std::vector<std::string> TargetList(dos::Dos& dos, const std::string& drive,
                                    const std::function<void(int)>& onCount) {
  std::vector<std::string> list = {drive + "\\"};
  std::vector<std::string> dirs = ScanDirectories(dos, drive + "\\", onCount);
  list.insert(list.end(), dirs.begin(), dirs.end());
  // The file list's sort, entries from 1.
  std::vector<std::string> sorted(1);
  sorted.insert(sorted.end(), list.begin(), list.end());
  filelist::SortEntries(sorted, 1, static_cast<int>(list.size()));
  return {sorted.begin() + 1, sorted.end()};
}

std::optional<std::string> PickDirectory(ui::Ui& ui, const std::vector<std::string>& list) {
  if (list.empty()) return std::nullopt;
  const std::string down = platform::ExtendedKey(platform::scan::kDown);
  const std::string up = platform::ExtendedKey(platform::scan::kUp);
  const std::string pageDown = platform::ExtendedKey(platform::scan::kPgDn);
  const std::string pageUp = platform::ExtendedKey(platform::scan::kPgUp);
  const std::string home = platform::ExtendedKey(platform::scan::kHome);
  const std::string end = platform::ExtendedKey(platform::scan::kEnd);
  const size_t last = list.size() - 1;
  size_t first = 0, current = 0;
  DrawPage(ui, list, first, current);
  for (;;) {
    int rowY = 0;
    const std::string answer = ui::PickDownUp(ui, kRows, rowY);
    ui::MouseHide(ui);
    if (answer == ui::kRowAnswer || answer == ui::kRowTwiceAnswer) {
      // A click on a row highlights it; Accept or Enter then takes it, as a double click does.
      const size_t row = first + static_cast<size_t>((rowY - kFirstLineY) / kLineStep);
      if (row > last) continue;
      if (row != current) DrawPage(ui, list, first, current = row);
      if (answer == ui::kRowTwiceAnswer) return Accept(ui, list[current]);
    } else if (answer == "Down" || answer == down || answer == pageDown) {
      if (current == last) {
        ui::PlaySound(ui, ui::kBuzzSound);
        continue;
      }
      if (answer == pageDown) {
        current = std::min(last, current + kPageLines);
      } else {
        PressButton(ui, 52, 72, "\x1f", 58, 0);
        ++current;
      }
      // The highlight stays within the page: the page scrolls under it.
      if (current >= first + kPageLines) first = current - (kPageLines - 1);
      DrawPage(ui, list, first, current);
    } else if (answer == "Up" || answer == up || answer == pageUp) {
      if (current == 0) {
        ui::PlaySound(ui, ui::kBuzzSound);
        continue;
      }
      if (answer == pageUp) {
        current = current >= kPageLines ? current - kPageLines : 0;
      } else {
        PressButton(ui, 77, 97, "\x1e", 83, 0);
        --current;
      }
      if (current < first) first = current;
      DrawPage(ui, list, first, current);
    } else if (answer == home || answer == end) {
      current = answer == home ? 0 : last;
      first = answer == home ? 0 : (last >= kPageLines - 1 ? last - (kPageLines - 1) : 0);
      DrawPage(ui, list, first, current);
    } else if (answer == "\r") {
      return Accept(ui, list[current]);
    } else if (answer == kEsc) {
      ui::PlaySound(ui, ui::kClickSound);
      PressButton(ui, 165, 198, "Esc", 170, 4);
      return std::nullopt;
    }
  }
}

std::optional<Target> ChooseTarget(ui::Ui& ui, dos::Dos& dos, const std::string& listedDrive,
                                   bool move) {
  for (;;) {
    const std::optional<std::string> drive = AskDrive(ui, dos, move);
    if (!drive) return std::nullopt;
    const bool sameDrive = *drive == listedDrive;
    ui::CopyPage(ui, 0, 1);
    if (AskManual(ui)) {
      const std::optional<std::string> dir = AskPath(ui, dos, *drive);
      ui::CopyPage(ui, 1, 0);
      if (!dir) return std::nullopt;
      return Target{*dir, sameDrive};
    }
    DrawPickerFrame(ui, move);
    if (*drive == "A:" || *drive == "B:") {
      if (const int status = dos.DriveStatus(*drive); status != 0) {
        const std::string message = filelist::FloppyProbeMessage(status);
        if (!message.empty()) ui::ShowPrompt(ui, message);
        ui.machine.Pause(3000);
        ui::CopyPage(ui, 1, 0);
        continue;
      }
    }
    ui::FrameWindow(ui, 210, 168, 430, 206, ui::kGrey, ui::kShadow, 0);
    ui::SelectFont8x8(ui);
    ui::DrawText(ui, "Directories:", 235, 180, 14, ui::kGrey);
    uint64_t shownAt = ui.machine.NowMs();
    const std::vector<std::string> list = TargetList(dos, *drive, [&](int count) {
      ShowCount(ui, count);
      // The count is shown as it runs, a few times a second.
      if (count % 64 == 0 && ui.machine.NowMs() - shownAt >= 100) {
        ui.machine.Present();
        shownAt = ui.machine.NowMs();
      }
    });
    const std::optional<std::string> chosen = PickDirectory(ui, list);
    ui::CopyPage(ui, 1, 0);
    if (!chosen) return std::nullopt;
    return Target{*chosen, sameDrive};
  }
}

}  // namespace fileops
