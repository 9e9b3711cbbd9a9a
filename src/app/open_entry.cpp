/*
 * Chooses what to do with the entry under the cursor from its stored name. OpenByType gets the
 * names from CursorEntry and leaves at the first test that fits, so the order of the tests
 * matters. Programs and archives go through RunOrHandOver and so depend on the memory mode, while
 * the text viewer is run directly in either mode.
 */
#include "app/open_entry.h"

#include <string>

#include "app/outside_program.h"
#include "external/gif_viewer.h"
#include "external/pcx_picture.h"
#include "filelist/file_table.h"
#include "ui/graphics.h"
#include "ui/mouse.h"
#include "ui/sound.h"

namespace app {
namespace {

// The screen saved for a picture and put back when it is closed.
class PictureScreen {
 public:
  explicit PictureScreen(ui::Ui& ui) : ui_(ui) {
    ui::MouseHide(ui);
    ui::SaveScreen(ui, a_, b_);
  }
  ~PictureScreen() { ui::RestoreScreen(ui_, a_, b_); }
  PictureScreen(const PictureScreen&) = delete;
  PictureScreen& operator=(const PictureScreen&) = delete;

 private:
  ui::Ui& ui_;
  ui::ScreenBuffer a_, b_;
};

void WaitForKey(ui::Ui& ui) {
  // The keyboard is tested again after each wait, so a wake-up without a key does not end it.
  // Reading the key keeps it from reaching the main loop as a command.
  platform::Machine& m = ui.machine;
  while (!m.keyboard.Available()) m.WaitInput(-1);
  m.keyboard.Read();
}

void ShowPcxPicture(App& app, const std::string& fileName) {
  // Must come before ClearPage. Its destructor puts the screen back on return and also when an
  // exception passes through.
  PictureScreen saved(app.ui);
  ui::ClearPage(app.ui);
  external::ShowPcx(app.ui, app.dos, fileName, 0, 0);  // a failure draws nothing
  WaitForKey(app.ui);
}

}  // namespace

void OpenByType(App& app) {
  const auto e = CursorEntry(app);
  if (!e) return;
  const std::string& stored = e->stored;
  const bool dirEntry = stored[0] == filelist::kDirMark;
  // A deleted entry's file is gone.
  if (stored[0] == filelist::kGoneMark) return;
  if (!dirEntry && stored.ends_with("GIF"))
    return external::ShowGifPicture(app.ui, app.dos, e->fileName);
  if (!dirEntry && stored.ends_with("PCX")) return ShowPcxPicture(app, e->fileName);
  const bool archive = external::IsArchiveName(stored);
  const Tools& tools = app.settings.tools;
  const bool program =
      stored.ends_with("EXE") || stored.ends_with("COM") || stored.ends_with("BAT");
  if (!dirEntry && (program || archive)) {
    // A program runs by its plain name but is handed over by its absolute one.
    const std::string line = archive ? tools.archiver : e->fileName;
    RunOrHandOver(app, line, external::HandOverKind::kProgram,
                  archive ? tools.archiver : e->absoluteName);
    return;
  }
  if (!dirEntry && external::IsTextName(e->name)) {
    external::RunProgram(HostOf(app), tools.viewer + " " + e->fileName);
    return;
  }
  if (dirEntry) filelist::EnterDirectory(app.ListContext(), stored);
}

}  // namespace app
