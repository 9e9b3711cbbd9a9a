/*
 * Runs the settings dialog and stores its outcome in two files: the full-memory switch in the
 * state record, the PKZIP switch and the tool names in one record of Viewedit.fhw.
 * ToolSettingsDialog saves the screen on page 1, draws on page 0, hands the picked choice to its
 * handler and at the end copies page 1 back. The handlers update app.settings as well, so a change
 * holds in memory and on disk.
 */
#include "app/tool_settings.h"

#include "app/record_file.h"
#include "ui/graphics.h"
#include "ui/input.h"
#include "ui/mouse.h"
#include "ui/pickers.h"
#include "ui/screen_buttons.h"
#include "ui/sound.h"
#include "ui/widgets.h"

namespace app {
namespace {

constexpr int kToolRecordLength = 25;

std::string ViewEditPath(const App& app) {
  return app.settings.homeDir + "\\Viewedit.fhw";
}

// Lays out the 25 characters as viewer at 0, editor at 8, archiver at 16 and the PKZIP flag at 24.
// EditToolNames cuts the record at these same offsets, so they must change together with
// kToolRecordLength.
std::string ToolRecord(const Tools& t, std::string_view flag) {
  return Field(t.viewer, 8) + Field(t.editor, 8) + Field(t.archiver, 8) + Field(flag, 1);
}

// A switch button: pressed in (dark) when on, raised when off.
void SwitchButton(ui::Ui& ui, int y1, bool on) {
  if (on)
    ui::ButtonFace(ui, 145, y1, 165, y1 + 20, ui::kGrey, ui::kBlack, ui::kShadow);
  else
    ui::ButtonFace(ui, 145, y1, 165, y1 + 20, ui::kShadow, ui::kHighlight, ui::kGrey);
}

// The switch tops 226 and 250 are repeated in ToggleFull and ToggleZpp, which redraw the buttons
// in place.
void DrawDialog(App& app, bool fullOn) {
  ui::Ui& ui = app.ui;
  ui::FrameWindow(ui, 110, 190, 520, 306, 7, 8, 0);
  ui::BevelFrame(ui, 145, 202, 165, 222, ui::kShadow, ui::kHighlight);
  SwitchButton(ui, 226, fullOn);
  SwitchButton(ui, 250, app.settings.tools.pkzip == 1);
  ui::BevelFrame(ui, 145, 274, 165, 294, ui::kShadow, ui::kHighlight);
  ui::SelectFont8x16(ui);
  ui::DrawText(ui, "Change Editor, Viewer or Archiver", 173, 205, 8, 7);
  ui::DrawText(ui, "Use ALL Memory for Editor, Programs & DOS", 173, 230, 8, 7);
  ui::DrawText(ui, "Use PKZIP for Compression (tagged)", 173, 255, 8, 7);
  ui::DrawText(ui, "Esc", 173, 280, 4, 7);
  ui::SelectFont8x8(ui);
}

void ToggleFull(App& app, const std::string& oldField) {
  ui::Ui& ui = app.ui;
  ui::PlaySound(ui, ui::kClickSound);
  const bool on = oldField != "1";
  SwitchButton(ui, 226, on);
  ui::PressPause(ui);
  app.settings.fullMemory = on ? 1 : 0;
  // The record is read again and only this field changed, so the other fields of the state file
  // are carried over.
  StateRecord record = StateRecord::Parse(app.stateFile.Read(1));
  record.fullMemory = on ? "1" : "0";
  app.stateFile.Write(1, record.Format());
}

void ToggleZpp(App& app) {
  ui::Ui& ui = app.ui;
  Tools& tools = app.settings.tools;
  const bool on = tools.pkzip != 1;
  SwitchButton(ui, 250, on);
  ui::PlaySound(ui, ui::kClickSound);
  ui::PressPause(ui);
  RecordFile file(app.dos, ViewEditPath(app), kToolRecordLength, app.StateFileAccess());
  tools.pkzip = on ? 1 : 0;
  // The whole record is rewritten, with the names taken from memory and not from the file.
  file.Write(1, ToolRecord(tools, on ? "1" : "0"));
  file.Close();
}

// One name step: the name edited in its field; "" when it is refused.
std::string AskName(App& app, const std::string& preset) {
  std::string text = TrimRight(preset);
  const ui::EditResult r = ui::EditLine(app.ui, text, 8, 290, 267, 0, 276);
  // A lone Enter or Esc character left in the text counts as no name. A field of blanks also ends
  // as "" through the trim below.
  if (r.key == "\x1b" || text.find('.') != std::string::npos || text == "\r" || text == "\x1b")
    return "";
  return TrimRight(text);
}

}  // namespace

void EditToolNames(App& app) {
  ui::Ui& ui = app.ui;
  RecordFile file(app.dos, ViewEditPath(app), kToolRecordLength, app.StateFileAccess());
  const std::string record = file.Read(1);
  ui::CopyPage(ui, 0, 1);
  ui::KeyHelpPanel(ui);
  ui::FrameWindow(ui, 171, 212, 464, 315, 7, 8, 0);
  ui::DrawText(ui, "Enter the Name of your EDITOR", 200, 227, 15, 7);
  ui::DrawText(ui, "without the .EXTention added.", 204, 240, 8, 7);
  ui::DrawText(ui, "Press ENTER to Accept!", 228, 296, 14, 7);
  ui::PlaySound(ui, ui::kClickSound);
  Tools& tools = app.settings.tools;
  struct Step {
    const char* word;  // drawn over EDITOR in the prompt
    size_t offset;     // of the name in the record
    std::string* name;
  } const steps[] = {
      {nullptr, 8, &tools.editor}, {"VIEWER", 0, &tools.viewer}, {"ARCHIVER", 16, &tools.archiver}};
  for (const Step& step : steps) {
    if (step.word) {
      ui::PlaySound(ui, ui::kClickSound);
      // The prompt starts at 200 and 23 characters of 8 pixels precede EDITOR, so the word goes at
      // 200 + 23 * 8 = 384.
      ui::DrawText(ui, step.word, 384, 227, 15, 7);
    }
    const std::string answer = AskName(app, record.substr(step.offset, 8));
    if (answer.empty()) {
      ui::MouseHide(ui);
      ui::PlaySound(ui, ui::kChimeSound);
      file.Close();
      return;
    }
    *step.name = answer;
  }
  // Character 24 comes from the record read at the start, which keeps the PKZIP flag as stored.
  file.Write(1, ToolRecord(tools, record.substr(24, 1)));
  file.Close();
}

void ToolSettingsDialog(App& app) {
  ui::Ui& ui = app.ui;
  ui::PlaySound(ui, ui::kClickSound);
  ui::PressAnimation(ui, ui::FaceOf(ui::Button::kSet));
  ui::CopyPage(ui, 0, 1);
  ui::PlaySound(ui, ui::kClickSound);
  const std::string fullField = TrimRight(StateRecord::Parse(app.stateFile.Read(1)).fullMemory);
  DrawDialog(app, fullField == "1");
  const platform::MouseStatus before = ui::MouseState(ui);
  ui::MouseMoveTo(ui, 154, 286);
  const std::string choice = ui::PickEditFullZpp(ui, 154, 286);
  ui::MouseHide(ui);
  ui::MouseWindow(ui, 1, 1, 630, 330);
  ui::MouseMoveTo(ui, before.x, before.y);
  if (choice == "Full") {
    ToggleFull(app, fullField);
  } else if (choice == "Zpp") {
    ToggleZpp(app);
  } else if (choice == "Edit") {
    // EditToolNames saves page 0 to page 1 itself; if the screen were not restored first, the
    // dialog would be saved and come back with the last copy below.
    ui::CopyPage(ui, 1, 0);
    ui::CopyPage(ui, 0, 1);
    EditToolNames(app);
    ui::MouseHide(ui);
  } else {
    ui::PlaySound(ui, ui::kBuzzSound);
    ui::BevelFrame(ui, 145, 274, 165, 294, ui::kHighlight, ui::kShadow);
    ui::PressPause(ui);
    ui::BevelFrame(ui, 145, 274, 165, 294, ui::kShadow, ui::kHighlight);
  }
  ui::CopyPage(ui, 1, 0);
}

}  // namespace app
