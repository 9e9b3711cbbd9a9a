// Composition speed of a whole screen of widgets, and the page copy of every dialog against a
// plain memcpy of the same bytes. Prints the median of many runs of each.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/headless/headless_backend.h"
#include "platform/machine.h"
#include "ui/graphics.h"
#include "ui/styled_text.h"
#include "ui/widgets.h"

namespace {

using Clock = std::chrono::steady_clock;

// A file manager's main screen: button bar, drive panel, a list of 48 entries with icons,
// scroll bar, side buttons and the directory panel. Returns the number of drawing calls.
int ComposeMainScreen(ui::Ui& ui) {
  // Tallied by hand beside each call: a widget made of several drawing calls adds its own number,
  // such as 12 for ButtonFace, so a change to a widget must be followed here or the printed count
  // goes wrong.
  int calls = 0;
  ui::ClearPage(ui), ++calls;
  ui::FillBox(ui, 0, 0, 639, 349, 0, 7, 0, 0), ++calls;
  ui::TextStyle label = ui::LabelStyle();
  static const char* const kButtons[] = {"Copy", "Move", "Delete", "Rename", "Info", "Find",
                                         "View", "Edit", "Zip",    "UnZip",  "Tag",  "Esc"};
  for (int i = 0; i < 12; ++i) {
    // Faces are 46 wide on a pitch of 52: the last, i = 11, spans x 580 to 626 and still fits the
    // 640 columns.
    const int x = 8 + i * 52;
    ui::ButtonFace(ui, x, 6, x + 46, 22, 8, 15, 7), calls += 12;
    label.x = x + 6, label.y = 10;
    ui::DrawStyledText(ui, kButtons[i], label), ++calls;
  }
  ui::FrameWindow(ui, 470, 30, 632, 210, 7, 8, 0), calls += 14;
  ui::SelectFont8x8(ui);
  for (int i = 0; i < 8; ++i) ui::DrawText(ui, "Free: 12,345,678", 490, 50 + i * 18, 1, 7), ++calls;
  ui::SunkenBox(ui, 10, 30, 460, 300), calls += 5;
  ui::FillBox(ui, 11, 31, 459, 299, 0, 0, 0, 0), ++calls;
  for (int i = 0; i < 48; ++i) {
    // Three columns of 16 rows, filled downwards: i = 47 gives column 2, row 15, so x = 320 and y
    // = 276.
    const int x = 40 + (i / 16) * 140, y = 36 + (i % 16) * 16;
    ui::FillBox(ui, x - 20, y + 3, x - 13, y + 10, 8, 3, 1, 1), ++calls;
    ui::DrawLine(ui, x - 19, y + 4, x - 14, y + 4, 11), ++calls;
    ui::DrawLine(ui, x - 14, y + 5, x - 14, y + 9, 11), ++calls;
    ui::DrawText(ui, "FILENAME.EXT", x, y + 3, 15, 0), ++calls;
  }
  for (int i = 0; i < 6; ++i) {
    const int y = 79 + i * 20;
    ui::FlatPanel(ui, 487, y + 140, 506, y + 154), calls += 6;
    ui::RaisedBox(ui, 487, y + 140, 506, y + 154), calls += 5;
  }
  ui::RaisedPanel(ui, 20, 312, 620, 340, 1), calls += 13;
  label.x = 30, label.y = 322;
  ui::DrawStyledText(ui, "Directories", label), ++calls;
  ui::DrawText(ui, "C:\\TESSARON\\SAMPLES", 150, 322, 14, 1), ++calls;
  ui::DeepFrameWindow(ui, 200, 158, 400, 200, 7, 8, 0), calls += 28;
  return calls;
}

// Times f run by run and takes the element at runs / 2 as the median. nth_element puts just that
// element in its sorted place, which costs less than a full sort. With an even count it is the
// upper of the two middle times: index 1000 of 2000. runs must be at least 1, since an empty
// vector has no element to return.
template <typename F>
double MedianMicros(int runs, F&& f) {
  std::vector<double> times;
  times.reserve(runs);
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    f();
    times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  std::nth_element(times.begin(), times.begin() + runs / 2, times.end());
  return times[runs / 2];
}

}  // namespace

int main() {
  platform::Machine machine(std::make_unique<platform::HeadlessBackend>());
  ui::Ui ui(machine);
  // The screen is composed on page 1, which leaves it there as the source for the CopyPage runs
  // into page 0 below.
  ui::SetDrawPage(ui, 1);
  int calls = 0;
  const double compose = MedianMicros(2000, [&] { calls = ComposeMainScreen(ui); });
  ui::SetDrawPage(ui, 0);

  constexpr size_t kPageBytes = 640 * 350;
  std::vector<uint8_t> from(kPageBytes, 3), to(kPageBytes);
  // Reading one byte of the target into a volatile after each copy keeps the compiler from
  // dropping the memcpy, whose result nothing else uses.
  volatile uint8_t sink = 0;
  const double copyPage = MedianMicros(20000, [&] {
    ui::CopyPage(ui, 1, 0);
    sink = sink + machine.display.Page(0)[kPageBytes / 2];
  });
  const double memcpyTime = MedianMicros(20000, [&] {
    std::memcpy(to.data(), from.data(), kPageBytes);
    sink = sink + to[kPageBytes / 2];
  });

  std::printf("whole screen (%d drawing calls): %.1f us\n", calls, compose);
  std::printf("CopyPage: %.2f us, memcpy of %zu bytes: %.2f us, ratio %.2f\n", copyPage, kPageBytes,
              memcpyTime, copyPage / memcpyTime);
  return 0;
}
