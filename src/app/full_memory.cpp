#include "app/full_memory.h"

#include "app/startup.h"
#include "filelist/drive_panel.h"

namespace app {

void FullMemoryHandOver(App& app, external::HandOverKind kind, std::string_view commandLine) {
  // T6.BAT and the state record are the other running copy's: the program runs here instead.
  if (app.settings.sharedHome) return;
  dos::Dos& dos = app.dos;
  const filelist::Location here = filelist::CurrentLocation(dos);
  const Settings& s = app.settings;
  const std::string home = s.homeDir;
  std::string batch = home;
  batch.append("\\T6.BAT");
  if (dos.FileExists(batch)) dos.DeleteFile(batch);
  const char homeDrive[2] = {s.homeDrive, 0};
  if (here.drive[0] != s.homeDrive) dos.SetDrive(homeDrive);
  if (here.fullPath != home) dos.ChangeDir(home);
  external::WriteHandOverBatch(
      dos, home, external::HandOverBatchText(kind, here.fullPath, s.homeDrive, commandLine));
  if (app.stateFile.IsOpen()) {
    StateRecord record = StateRecord::Parse(app.stateFile.Read(1));
    record.resumeDir = ResumeDirFor(here.fullPath);
    record.fullMemory.assign(1, '1');
    record.soundOff.assign(1, '0');  // as the normal exit writes it: a blank digit reads as nothing
    app.stateFile.Write(1, record.Format());
    app.stateFile.Close();
  }
  throw HandedOver{};
}

}  // namespace app
