#include "app/startup.h"

#include "app/full_memory.h"
#include "app/home_lock.h"

#include <ctime>
#include <iostream>
#include <stdexcept>

#include "app/main_loop.h"
#include "app/main_screen.h"
#include "filelist/drive_panel.h"
#include "filelist/list_view.h"
#include "ui/graphics.h"
#include "ui/mouse.h"
#include "ui/sound.h"
#include "ui/widgets.h"

namespace app {
namespace {

constexpr int kMonthRecordLength = 2;
constexpr int kToolRecordLength = 25;
constexpr const char* kHomeSubdir = "\\TESSARON";
constexpr const char* kReminder = "Time to ERASE the Hidden Directory Files!";

// Every machine this runs on is of the newest processor generation the calibration knows.
constexpr int kProcessorGeneration = 5;

int SystemMonth() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local.tm_mon + 1;
}

std::string TwoDigits(int month) {
  return std::string(1, static_cast<char>('0' + month / 10 % 10)) +
         static_cast<char>('0' + month % 10);
}

void ShowStartupNotice(App& app) {
  ui::SelectFont8x16(app.ui);
  ui::DeepFrameWindow(app.ui, 200, 158, 400, 200, 7, 8, 0);
  ui::DrawText(app.ui, "One Moment...", 262, 172, 9, 7);
}

void ShowReminder(App& app) {
  ui::Ui& u = app.ui;
  ui::CopyPage(u, 0, 1);
  ui::FrameWindow(u, 115, 50, 495, 100, 4, 8, 0);
  ui::SelectFont8x16(u);
  ui::DrawText(u, kReminder, 141, 68, 15, 4);
  app.machine.journal.messages.push_back(kReminder);
  // The reminder always chimes on the speaker: the sound device is chosen later.
  const ui::SoundDevice device = u.soundDevice;
  u.soundDevice = ui::SoundDevice::kSpeaker;
  ui::PlaySound(u, ui::kChimeSound);
  u.soundDevice = device;
  app.machine.Pause(3000);
}

// The start of a second running copy on the same home: said in a box over the main screen
// for a few seconds (a key ends it early), after which the user goes on.
void ShowSharedHomeNotice(App& app) {
  ui::Ui& u = app.ui;
  app.machine.journal.messages.push_back(kAlreadyRunning);
  app.machine.mouse.Hide();
  ui::CopyPage(u, 0, 1);
  ui::PlaySound(u, ui::kChimeSound);
  ui::SelectFont8x8(u);
  ui::FrameWindow(u, 96, 150, 544, 200, ui::kShadow, ui::kGrey, 0);
  const int halfWidth = static_cast<int>(std::string_view(kAlreadyRunning).size()) * 4;
  ui::DrawText(u, kAlreadyRunning, 320 - halfWidth, 173, 14, ui::kShadow);
  app.machine.Pause(3000, /*keyEnds=*/true);
  ui::CopyPage(u, 1, 0);
  ui::MouseShow(u);
}

void Calibrate(App& app) {
  const DelayCounts counts = CalibrationFor(kProcessorGeneration, 0);
  app.settings.pressDelay = counts.pressDelay;
  app.settings.pulseDelay = counts.pulseDelay;
  app.ui.pressDelayMs = PressDelayMs(counts.pressDelay);
  app.ui.pulseDelayMs = PulseDelayMs(counts.pulseDelay);
}

// Back to the directory saved by a full-memory hand-over; the record's resumeDir is consumed
// even when that directory has gone, in which case the listing starts where it would have.
void Resume(App& app, StateRecord& record) {
  dos::Dos& dos = app.dos;
  const std::string startDir = filelist::CurrentLocation(dos).fullPath;
  if (!GoToSavedDirectory(dos, record.resumeDir)) dos.SetLocation(startDir);
  record.resumeDir.clear();
  app.stateFile.Write(1, record.Format());
}

void SetViewState(App& app) {
  filelist::ListPosition& pos = app.list.pos;
  pos.cursor = 1;
  pos.hiliteX = 18;
  pos.hiliteY = 69;
  pos.thumbY = 206;
  app.list.table.reRead = 0;
  app.list.flags.copyMode = 0;
}

// The layout, the directory panel and the first page of the list, drawn again on the page
// being built.
void RedrawAfterFirstRead(App& app) {
  DrawMainScreen(app.ui);
  filelist::DrawDirectoryPanel(app.ui, app.list.table.location);
  filelist::FillListArea(app.ui);
  filelist::ListPosition& pos = app.list.pos;
  pos.nextToDraw = 1;
  filelist::DrawPageForward(app.ui, app.list.table, pos);
  pos.cursor = 1;
  pos.hiliteX = 18;
  pos.hiliteY = 69;
}

bool CurrentDirectoryReadable(dos::Dos& dos) {
  return dos.CountFiles("*.*", filelist::kListAttrMask) >= 0;
}

// When the current directory cannot be read (another program removed it, its drive's folder
// cannot be read), the recovery goes to the nearest parent that can, then to the drive's
// root, then to the home directory, so that the restart has a listing to show.
void MoveToReadableDirectory(App& app) {
  dos::Dos& dos = app.dos;
  if (CurrentDirectoryReadable(dos)) return;
  std::string path = filelist::CurrentLocation(dos).fullPath;
  while (path.size() > 3) {
    path.erase(path.rfind('\\'));
    if (path.size() == 2) path += '\\';
    if (dos.SetLocation(path) == dos::kOk && CurrentDirectoryReadable(dos)) return;
  }
  dos.SetLocation(app.settings.homeDir);
}

void EndInHomeDirectory(App& app) {
  app.dos.SetDrive(std::string(1, app.settings.homeDrive));
  app.dos.ChangeDir(kHomeSubdir);
  app.stateFile.Close();
}

}  // namespace

std::string ResumeDirFor(const std::string& fullPath) {
  std::string dir = fullPath;
  while (dir.size() > StateRecord::kResumeLength && dir.size() > 3) {
    dir.erase(dir.rfind('\\'));
    if (dir.size() == 2) dir += '\\';
  }
  return dir;
}

bool GoToSavedDirectory(dos::Dos& dos, const std::string& fullPath) {
  // One folder at a time from the root: a saved path may be longer than a path the DOS
  // services take whole.
  if (fullPath.size() < 3 || fullPath[1] != ':' || fullPath[2] != '\\') return false;
  const std::string saved = filelist::CurrentLocation(dos).fullPath;
  bool ok = dos.SetLocation(fullPath.substr(0, 3)) == dos::kOk;
  for (size_t at = 3; ok && at < fullPath.size();) {
    size_t end = fullPath.find('\\', at);
    if (end == std::string::npos) end = fullPath.size();
    const std::string part = fullPath.substr(at, end - at);
    ok = !part.empty() && part != "." && part != ".." && dos.ChangeDir(part) == dos::kOk;
    at = end + 1;
  }
  if (!ok) dos.SetLocation(saved);
  return ok;
}

std::optional<char> FindHomeDrive(dos::Dos& dos) {
  for (char letter : {'C', 'D', 'E'})
    if (dos.FileExists(std::string(1, letter) + ":\\TESSARON\\TSFILE.EXE")) return letter;
  return std::nullopt;
}

bool FindHome(App& app) {
  const std::optional<char> home = FindHomeDrive(app.dos);
  if (!home) return false;
  app.settings.homeDrive = *home;
  app.settings.homeDir = std::string(1, *home) + ":" + kHomeSubdir;
  return true;
}

std::string MissingHomeMessage(const dos::Config& config) {
  dos::Dos dos(config);
  if (FindHomeDrive(dos)) return "";
  std::string where;
  for (char letter : {'C', 'D', 'E'}) {
    const auto drive = config.drives.find(letter);
    where += where.empty() ? "" : ", ";
    where += std::string(1, letter) + ": (" +
             (drive == config.drives.end() ? "not mapped" : drive->second) + ")";
  }
  return "tsfile: no home directory: TESSARON\\TSFILE.EXE is on none of " + where + "\n" +
         "tsfile: run tsfile once without --drive and --config to lay out drive C:, or make "
         "the empty file TESSARON/TSFILE.EXE in the folder of drive C:\n";
}

DelayCounts CalibrationFor(int generation, int speed) {
  struct Rule {
    int low, high, press, pulse;
  };
  static constexpr Rule kRules[] = {
      {0, 5, 40, 8},     {6, 11, 155, 16},  {12, 16, 350, 18},   {17, 27, 650, 55},
      {28, 35, 750, 70}, {36, 43, 850, 90}, {44, 80, 1950, 210},
  };
  DelayCounts counts{0, 0};
  for (const Rule& r : kRules)
    if (speed >= r.low && speed <= r.high) counts = {r.press, r.pulse};
  if (speed == 0 || generation == 5) counts = {1950, 210};
  return counts;
}

int PressDelayMs(int pressDelay) {
  if (pressDelay <= 0) return 0;
  return std::max(1, (pressDelay * 40 + 975) / 1950);
}

int PulseDelayMs(int pulseDelay) {
  if (pulseDelay <= 0) return 0;
  return std::max(1, (pulseDelay * 30 + 105) / 210);
}

// Whether a host folder lies in the folder of a mapped drive, by its path alone.
bool InDriveFolder(const dos::Dos& dos, const std::string& hostDir) {
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string root = dos.DriveRoot(letter);
    if (!root.empty() && hostDir.starts_with(root) &&
        (hostDir.size() == root.size() || root.back() == '/' || hostDir[root.size()] == '/'))
      return true;
  }
  return false;
}

void GoToStartLocation(App& app, const std::string& hostCwd) {
  const std::string here = hostCwd.empty() ? "" : app.dos.DosPathOfHost(hostCwd);
  if (!here.empty() && app.dos.SetLocation(here) == dos::kOk) return;
  // A folder of a drive that could not be read or entered: the list would show another
  // folder than the one the program was started in, and its commands would act there.
  if (!hostCwd.empty() && InDriveFolder(app.dos, hostCwd))
    throw std::runtime_error("cannot read the folder it was started in, " + hostCwd);
  app.dos.SetLocation(app.settings.homeDir);
}

void MonthCheck(App& app, int month) {
  RecordFile file(app.dos, app.settings.homeDir + "\\Delcheck.fhw", kMonthRecordLength,
                  app.StateFileAccess());
  if (file.RecordCount() == 0) file.Write(1, TwoDigits(month));
  if (ValueOf(file.Read(1)) != month) {
    ShowReminder(app);
    file.Write(1, TwoDigits(month));
    ui::CopyPage(app.ui, 1, 0);
  }
  file.Close();
}

void OpenStateRecord(App& app) {
  app.stateFile = RecordFile(app.dos, app.settings.homeDir + "\\TSMP.FHW", StateRecord::kLength,
                             app.StateFileAccess());
  StateRecord record = StateRecord::Parse(app.stateFile.Read(1));
  app.settings.fullMemory = ValueOf(record.fullMemory);
  // A directory saved by a hand-over belongs to the copy that made it.
  if (app.settings.fullMemory == 1 && !record.resumeDir.empty() && !app.settings.sharedHome)
    Resume(app, record);
}

void ReadToolSettings(App& app) {
  RecordFile file(app.dos, app.settings.homeDir + "\\Viewedit.fhw", kToolRecordLength,
                  app.StateFileAccess());
  if (file.RecordCount() == 0)
    file.Write(1, Field("LIST", 8) + Field("EDIT", 8) + Field("SHEZ", 8) + "0");
  const std::string record = file.Read(1);
  Tools& tools = app.settings.tools;
  tools.viewer = TrimRight(record.substr(0, 8));
  tools.editor = TrimRight(record.substr(8, 8));
  tools.archiver = TrimRight(record.substr(16, 8));
  tools.pkzip = ValueOf(record.substr(24, 1));
  file.Close();
}

std::optional<filelist::RunTimeError> StartupUnseen(App& app, const StartupOptions& options) {
  // A data file that cannot be used is a run-time error like any other; the start-up still
  // goes on to a complete screen first, so that the recovery has a main screen to restore.
  std::optional<filelist::RunTimeError> failure;
  auto guarded = [&failure](auto&& step) {
    try {
      step();
      return true;
    } catch (const filelist::RunTimeError& e) {
      if (!failure) failure = e;
      return false;
    }
  };

  GoToStartLocation(app, options.hostCwd);
  ui::MouseInit(app.ui);

  ui::SetScreenMode(app.ui, 0, 0);
  ui::SelectFont8x8(app.ui);
  guarded([&] { MonthCheck(app, options.currentMonth ? options.currentMonth() : SystemMonth()); });
  ShowStartupNotice(app);
  ui::SetDrawPage(app.ui, 1);  // everything up to the reveal is drawn unseen

  Calibrate(app);
  guarded([&] { OpenStateRecord(app); });
  app.ui.soundDevice = ui::SoundDeviceForTail(options.commandTail);
  guarded([&] { ReadToolSettings(app); });

  SetViewState(app);
  DrawMainScreen(app.ui);
  filelist::DrawDirectoryPanel(app.ui, filelist::CurrentLocation(app.dos));
  app.list.table.fileSpec = "*.*";
  const size_t messages = app.machine.journal.messages.size();
  const bool listed = guarded([&] { filelist::ReadDirectory(app.ListContext()); });
  // A message box of the first read ("None Found!") keeps its background on page 1, where
  // the screen is being built: the layout is drawn again over it.
  if (app.machine.journal.messages.size() != messages) RedrawAfterFirstRead(app);
  filelist::DrawDrivePanelFrame(app.ui);
  if (listed) filelist::DrawStatusFields(app.ui, app.dos, app.list.table);
  filelist::DrawScrollBar(app.ui, app.list.pos);
  return failure;
}

void RevealMainScreen(App& app) {
  ui::CopyPage(app.ui, 1, 0);
  ui::SetDrawPage(app.ui, 0);
  filelist::Hilite(app.ui, app.list.table, app.list.pos);
  ui::MouseShow(app.ui);
  app.list.pos.pointerX = 250;
  app.list.pos.pointerY = 150;
}

void Startup(App& app, const StartupOptions& options) {
  const std::optional<filelist::RunTimeError> failure = StartupUnseen(app, options);
  RevealMainScreen(app);
  if (app.settings.sharedHome) ShowSharedHomeNotice(app);
  if (failure) throw *failure;
}

bool RecoverFromError(App& app) {
  ui::CopyPage(app.ui, 1, 0);
  MoveToReadableDirectory(app);
  const int count = app.dos.CountFiles("*.*", filelist::kListAttrMask);
  filelist::FileList& list = app.list;
  list.table.Reset(count);
  list.table.findResults = 0;
  list.pos.cursor = 1;
  list.pos.nextToDraw = 1;
  list.pos.hiliteX = 18;
  list.pos.hiliteY = 69;
  filelist::FillListArea(app.ui);
  list.table.reRead = 1;
  app.machine.mouse.MoveTo(list.pos.pointerX, list.pos.pointerY);
  if (++app.settings.errorCount >= 3) {
    EndInHomeDirectory(app);
    return false;
  }
  return true;
}

void RestartAfterError(App& app) {
  ui::ShowMessage(app.ui, "Error! Restarting!");
  filelist::ReadDirectory(app.ListContext());
  filelist::Hilite(app.ui, app.list.table, app.list.pos);
}

void NormalExit(App& app) {
  dos::Dos& dos = app.dos;
  // The record is only a convenience of the next start: a failure to update it must not keep
  // the exit from going home and removing T6.BAT.
  try {
    if (app.stateFile.IsOpen()) {
      StateRecord record = StateRecord::Parse(app.stateFile.Read(1));
      record.resumeDir.clear();
      record.soundOff = "0";
      if (app.settings.fullMemory == 1) record.fullMemory = "1";
      app.stateFile.Write(1, record.Format());
    }
  } catch (const filelist::RunTimeError& e) {
    std::cerr << "tsfile: the state record was not updated: " << e.what() << "\n";
  }
  dos.SetDrive(std::string(1, app.settings.homeDrive));
  dos.ChangeDir(app.settings.homeDir);
  const std::string batch = app.settings.homeDir + "\\T6.BAT";
  if (!app.settings.sharedHome && dos.FileExists(batch)) dos.DeleteFile(batch);
  app.stateFile.Close();
}

int Run(App& app, const StartupOptions& options) {
  // The PC starts in the text mode; a missing home ends the run before any screen change.
  app.machine.display.SetMode(platform::kModeText);
  if (!FindHome(app)) {
    std::cerr << MissingHomeMessage(app.config);
    return 1;
  }
  // Held to the end of the run: a copy started meanwhile on this home finds it taken.
  const std::string homeHost = app.dos.Resolve(app.settings.homeDir).hostPath;
  const HomeLock lock(homeHost);
  app.settings.sharedHome = !lock.Held();
  if (app.settings.sharedHome)
    std::cerr << "tsfile: " << kAlreadyRunning << " (" << homeHost
              << "): its state files are left as they are\n";

  bool started = false, restarting = false;
  for (;;) {
    try {
      if (restarting) {
        restarting = false;
        RestartAfterError(app);
      }
      if (!started) {
        started = true;
        Startup(app, options);
      }
      MainLoop(app);
      NormalExit(app);
      return 0;
    } catch (const platform::QuitRequested&) {
      NormalExit(app);
      return 0;
    } catch (const HandedOver&) {
      return 0;  // T6.BAT and the state record are written; the launcher takes over
    } catch (const filelist::RunTimeError& e) {
      if (!RecoverFromError(app)) {
        std::cerr << "tsfile: ended after a third error: " << e.what() << "\n";
        return 1;
      }
      restarting = true;
    }
  }
}

}  // namespace app
