/*
 * Builds each widget from overlapping fills and lines, so the order of the calls decides which
 * colour a shared corner or edge pixel ends up with. The press effects redraw only a button's
 * border, pause and redraw it raised, which leaves the label alone. The message boxes take their
 * text from the Ui, note it in the journal, play a sound and draw a framed window. ShowMessage
 * keeps the screen in page 1 and puts it back, while ShowStatus and ShowPrompt leave their window
 * for the caller to clear away.
 */
#include "ui/widgets.h"

#include "ui/graphics.h"
#include "ui/sound.h"

namespace ui {
namespace {

// The one-pixel ring just outside the rectangle.
void Outline(Ui& ui, int x1, int y1, int x2, int y2, int colour) {
  // For (100,50)-(120,60) the ring runs through (99,49) and (121,61), so a widget needs a free
  // pixel on each side.
  FillBox(ui, x1, y1, x2, y2, colour, -1, 1, 1);
}

void Fill(Ui& ui, int x1, int y1, int x2, int y2, int colour) {
  FillBox(ui, x1, y1, x2, y2, 0, colour, 0, 0);
}

// The two-pixel bevel of the bevelled buttons: A at the bottom and left, B (three pixels on
// the right) at the top and right.
void Bevel(Ui& ui, int x1, int y1, int x2, int y2, int a, int b) {
  // A is drawn first, so B takes the shared top left and bottom right corners. The three right
  // columns each stop one row higher than the one outside them, which cuts the bottom right corner
  // diagonally.
  DrawLine(ui, x1, y2, x2, y2, a);
  DrawLine(ui, x1, y2 - 1, x2 - 1, y2 - 1, a);
  DrawLine(ui, x1, y1, x1, y2, a);
  DrawLine(ui, x1 + 1, y1 + 1, x1 + 1, y2, a);
  DrawLine(ui, x1, y1, x2, y1, b);
  DrawLine(ui, x1 + 1, y1 + 1, x2, y1 + 1, b);
  DrawLine(ui, x2, y1 + 2, x2, y2, b);
  DrawLine(ui, x2 - 1, y1 + 2, x2 - 1, y2 - 1, b);
  DrawLine(ui, x2 - 2, y1 + 2, x2 - 2, y2 - 2, b);
}

// The 1-pixel edges of RaisedBox and SunkenBox inside their dark grey outline.
void BoxEdges(Ui& ui, int x1, int y1, int x2, int y2, int topRight, int leftBottom) {
  DrawBox(ui, x1 - 1, y1 - 1, x2 + 1, y2 + 1, kShadow);
  // The left line starts one row down and the bottom line stops one column short, so topRight
  // keeps the corners it shares with them.
  DrawLine(ui, x1, y1, x2, y1, topRight);
  DrawLine(ui, x2, y1, x2, y2, topRight);
  DrawLine(ui, x1, y1 + 1, x1, y2, leftBottom);
  DrawLine(ui, x1, y2, x2 - 1, y2, leftBottom);
}

// The message boxes centre their text on the length without trailing blanks.
int HalfWidth(std::string_view text) {
  // Half of an 8-pixel character is 4, so "Done" with two trailing blanks gives 16 and ShowMessage
  // starts it at 250 - 16 = 234. Empty or blank text gives 0.
  const size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? 0 : 4 * static_cast<int>(end + 1);
}

}  // namespace

void BevelFrame(Ui& ui, int x1, int y1, int x2, int y2, int colourA, int colourB) {
  Outline(ui, x1, y1, x2, y2, kBlack);
  Bevel(ui, x1, y1, x2, y2, colourA, colourB);
}

void ButtonFace(Ui& ui, int x1, int y1, int x2, int y2, int colourA, int colourB, int fill) {
  Outline(ui, x1, y1, x2, y2, kBlack);
  // The fill runs under the inner part of the bevel, so the bevel has to follow it.
  Fill(ui, x1 + 1, y1 + 1, x2 - 2, y2 - 1, fill);
  Bevel(ui, x1, y1, x2, y2, colourA, colourB);
}

void RaisedBox(Ui& ui, int x1, int y1, int x2, int y2) {
  BoxEdges(ui, x1, y1, x2, y2, kHighlight, kShadow);
}

void SunkenBox(Ui& ui, int x1, int y1, int x2, int y2) {
  BoxEdges(ui, x1, y1, x2, y2, kShadow, kHighlight);
}

void FlatPanel(Ui& ui, int x1, int y1, int x2, int y2) {
  Outline(ui, x1, y1, x2, y2, kShadow);
  Fill(ui, x1, y1, x2, y2, kGrey);
  DrawLine(ui, x1, y1, x2, y1, kHighlight);
  DrawLine(ui, x2, y1, x2, y2, kHighlight);
  DrawLine(ui, x1, y1 + 1, x1, y2, kShadow);
  DrawLine(ui, x1, y2, x2 - 1, y2, kShadow);
}

void RaisedPanel(Ui& ui, int x1, int y1, int x2, int y2, int fill) {
  Fill(ui, x1, y1, x2, y2, fill);
  // The bevel grows outwards, so the panel covers three pixels more on each side than its
  // coordinates say. The dark left and bottom lines come last and take the diagonal pixels at the
  // top left and bottom right corners.
  for (int k = 1; k <= 3; ++k) DrawLine(ui, x2 + k, y1 - k, x2 + k, y2 + k, kHighlight);
  for (int k = 1; k <= 3; ++k) DrawLine(ui, x1 - k, y1 - k, x2 + 3, y1 - k, kHighlight);
  for (int k = 1; k <= 3; ++k) DrawLine(ui, x1 - k, y1 - k, x1 - k, y2 + 3, kShadow);
  for (int k = 1; k <= 3; ++k) DrawLine(ui, x1 - 3, y2 + k, x2 + k, y2 + k, kShadow);
}

void FrameWindow(Ui& ui, int x1, int y1, int x2, int y2, int fill, int edgeColour, int noFill) {
  // Any noFill other than 1 fills. The interior of ShowMessage's window (100,150)-(400,200) is
  // (108,157)-(392,193), which holds 35 characters of centred text.
  if (noFill != 1) Fill(ui, x1 + 8, y1 + 7, x2 - 8, y2 - 7, fill);
  Outline(ui, x1, y1, x2, y2, kBlack);
  // The band also covers pixels of the outer edges, so the edge lines must be drawn after it.
  FillBox(ui, x1 + 7, y1 + 7, x2 - 8, y2 - 7, kGrey, -1, 7, 7);
  DrawLine(ui, x1, y1, x2, y1, kHighlight);
  DrawLine(ui, x2, y1, x2, y2, kHighlight);
  DrawLine(ui, x1, y1 + 1, x1, y2, edgeColour);
  DrawLine(ui, x1, y2, x2 - 1, y2, edgeColour);
  // On a dark grey interior a dark grey inner edge would vanish: it becomes black there.
  const int c = fill == kShadow ? kBlack : kShadow;
  DrawLine(ui, x1 + 7, y1 + 6, x2 - 7, y1 + 6, c);
  DrawLine(ui, x2 - 7, y1 + 7, x2 - 7, y2 - 6, c);
  DrawLine(ui, x1 + 7, y2 - 6, x2 - 8, y2 - 6, kHighlight);
  DrawLine(ui, x1 + 7, y1 + 7, x1 + 7, y2 - 7, kHighlight);
}

void DeepFrameWindow(Ui& ui, int x1, int y1, int x2, int y2, int fill, int edgeColour, int noFill) {
  for (int k = 0; k <= 2; ++k) DrawLine(ui, x1, y2 - k, x2 - k, y2 - k, edgeColour);
  for (int k = 0; k <= 2; ++k) DrawLine(ui, x1 + k, y1 + k, x1 + k, y2, edgeColour);
  for (int k = 0; k <= 2; ++k) DrawLine(ui, x1 + k, y1 + k, x2, y1 + k, kHighlight);
  for (int k = 0; k <= 2; ++k) DrawLine(ui, x2 - k, y1 + 2, x2 - k, y2 - k, kHighlight);
  FillBox(ui, x1 + 8, y1 + 7, x2 - 8, y2 - 7, kGrey, -1, 4, 5);
  // Only the two outer lines of the dark inner edge switch to black on a dark grey fill; the
  // innermost one stays kShadow.
  const int c = fill == kShadow ? kBlack : kShadow;
  DrawLine(ui, x1 + 10, y1 + 9, x2 - 9, y1 + 9, kShadow);
  DrawLine(ui, x1 + 9, y1 + 8, x2 - 9, y1 + 8, c);
  DrawLine(ui, x1 + 8, y1 + 7, x2 - 9, y1 + 7, c);
  DrawLine(ui, x2 - 10, y1 + 7, x2 - 10, y2 - 9, kShadow);
  DrawLine(ui, x2 - 9, y1 + 7, x2 - 9, y2 - 8, c);
  DrawLine(ui, x2 - 8, y1 + 7, x2 - 8, y2 - 7, c);
  // Light at the bottom and left, the reverse of the dark top and right, makes the interior look
  // sunk; drawn later, these lines win at the shared corners.
  DrawLine(ui, x1 + 8, y2 - 9, x2 - 10, y2 - 9, kHighlight);
  DrawLine(ui, x1 + 8, y2 - 8, x2 - 9, y2 - 8, kHighlight);
  DrawLine(ui, x1 + 8, y2 - 7, x2 - 8, y2 - 7, kHighlight);
  DrawLine(ui, x1 + 8, y1 + 8, x1 + 8, y2 - 8, kHighlight);
  DrawLine(ui, x1 + 9, y1 + 9, x1 + 9, y2 - 8, kHighlight);
  DrawLine(ui, x1 + 10, y1 + 10, x1 + 10, y2 - 8, kHighlight);
  // Starts just inside the inner bevel: a window at (1,1)-(137,61) is filled from (12,11) to
  // (126,51).
  if (noFill != 1) Fill(ui, x1 + 11, y1 + 10, x2 - 11, y2 - 10, fill);
}

void PressPause(Ui& ui) {
  ui.machine.Pause(ui.pressDelayMs);
}

void PressAnimation(Ui& ui, int x1, int y1, int x2, int y2) {
  // The swapped colours look pressed. The button ends up raised whatever its state was before.
  BevelFrame(ui, x1, y1, x2, y2, kHighlight, kShadow);
  PressPause(ui);
  BevelFrame(ui, x1, y1, x2, y2, kShadow, kHighlight);
}

void PressSmallButton(Ui& ui, int x1, int y1, int x2, int y2) {
  SunkenBox(ui, x1, y1, x2, y2);
  PressPause(ui);
  RaisedBox(ui, x1, y1, x2, y2);
}

void ShowMessage(Ui& ui) {
  platform::Machine& m = ui.machine;
  m.journal.messages.push_back(ui.message);
  m.mouse.Hide();
  // This replaces whatever page 1 held, so a caller that keeps its own screen there loses it. The
  // pointer is hidden first and is not shown again here.
  CopyPage(ui, 0, 1);
  PlaySound(ui, kChimeSound);
  SelectFont8x8(ui);
  const int w = HalfWidth(ui.message);
  FrameWindow(ui, 100, 150, 400, 200, kShadow, kGrey, 0);
  DrawText(ui, ui.message, 250 - w, 173, 14, kShadow);
  m.Pause(1000, /*keyEnds=*/true);
  if (ui.longMessage) {
    m.Pause(1000, /*keyEnds=*/true);
    // Cleared so that the extra second applies to this message only.
    ui.longMessage = false;
  }
  CopyPage(ui, 1, 0);
}

void ShowMessage(Ui& ui, std::string_view text) {
  // The text stays in ui.message afterwards, so a later call without text shows it again.
  ui.message = text;
  ShowMessage(ui);
}

void ShowStatus(Ui& ui) {
  platform::Machine& m = ui.machine;
  m.journal.messages.push_back(ui.message);
  SelectFont8x8(ui);
  PlaySound(ui, kChimeSound);
  m.mouse.Hide();
  const int w = HalfWidth(ui.message);
  FrameWindow(ui, 150, 155, 340, 200, kGrey, kShadow, 0);
  // 245 is the middle of the window from 150 to 340.
  DrawText(ui, ui.message, 245 - w, 175, 1, kGrey);
  m.mouse.Show();
}

void ShowStatus(Ui& ui, std::string_view text) {
  ui.message = text;
  ShowStatus(ui);
}

void ShowPrompt(Ui& ui) {
  platform::Machine& m = ui.machine;
  m.journal.messages.push_back(ui.prompt);
  SelectFont8x8(ui);
  PlaySound(ui, kClickSound);
  m.mouse.Hide();
  FrameWindow(ui, 180, 155, 430, 200, kGrey, kShadow, 0);
  // Prompts start at a fixed x instead of being centred, so trailing blanks do not shift them.
  DrawText(ui, ui.prompt, 200, 175, 1, kGrey);
  m.mouse.Show();
}

void ShowPrompt(Ui& ui, std::string_view text) {
  ui.prompt = text;
  ShowPrompt(ui);
}

}  // namespace ui
