#pragma once
// Start-up: from an empty screen to the main loop. Finds the home directory, opens the state
// and settings files, reminds the user once a month to purge the hidden directory, returns to
// the directory left before a full-memory exit, calibrates the delays and reads the first
// directory. Also the one recovery point for run-time errors, and the normal exit.

#include <functional>
#include <optional>
#include <string>

#include "app/app.h"

namespace app {

struct StartupOptions {
  // The command tail: "A" (any case, leading blanks allowed) selects the FM synthesizer.
  std::string commandTail;
  // The host working directory the process was started in; the program starts there when it
  // lies on a mapped drive, else in the home directory.
  std::string hostCwd;
  // The current month, 1..12 (the system date's unless a test sets it).
  std::function<int()> currentMonth;
};

// The first of C:, D:, E: whose \TESSARON holds TSFILE.EXE.
std::optional<char> FindHomeDrive(dos::Dos& dos);
// Sets homeDrive and homeDir from the home search; false when there is no home.
bool FindHome(App& app);
// "" when the drives of `config` hold a home; else the lines for standard error that say
// where it was looked for and how to make one.
std::string MissingHomeMessage(const dos::Config& config);

// The loop counts of the button press and of a marker step for a processor generation
// (1 = 8086 ... 5 = 80486 or later) and a speed index.
struct DelayCounts {
  int pressDelay, pulseDelay;
};
DelayCounts CalibrationFor(int generation, int speed);
// A loop count as a pause: the largest count is a press of a few tens of milliseconds (or a
// marker step of about 30 ms); 0 is no pause; the order of the counts is kept.
int PressDelayMs(int pressDelay);
int PulseDelayMs(int pulseDelay);

// Where the program starts: the host working directory when it lies on a mapped drive, else
// the home directory. Throws std::runtime_error when the working directory lies in a drive's
// folder but cannot be read there.
void GoToStartLocation(App& app, const std::string& hostCwd);
// The purge reminder: shown when Delcheck.fhw holds another month than `month`.
void MonthCheck(App& app, int month);
// TSMP.FHW: opened for the run; after a full-memory exit, back to the directory left.
void OpenStateRecord(App& app);
// Viewedit.fhw: defaults written on the first run, then read.
void ReadToolSettings(App& app);

// Runs the program: start-up, then the main loop until the user leaves (or the script ends),
// the home search fails (silently, status 0) or the third run-time error ends it.
// Returns the exit status.
int Run(App& app, const StartupOptions& options);

// Start-up after the home search: the main screen built unseen on page 1 over the start-up
// notice, then revealed. Throws filelist::RunTimeError like any command, once the screen is
// complete.
void Startup(App& app, const StartupOptions& options);
// Its two halves. The first draws everything but the cursor on page 1 while page 0 shows the
// notice; a run-time error of a data file or of the first read is put off and returned, so
// that the start-up always ends with a whole screen. The second copies page 1 onto page 0,
// draws on page 0 from then on and hilites the cursor.
std::optional<filelist::RunTimeError> StartupUnseen(App& app, const StartupOptions& options);
void RevealMainScreen(App& app);

// The recovery of a run-time error: page 0 restored, an empty table, the error counted.
// The deletion of a directory's contents catches its own errors where it runs (there an error
// only means that nothing was left to delete), so those never come here.
// Returns false when this was the third error: the program has then been put back in its home
// directory with its files closed and must end. Otherwise RestartAfterError completes it.
bool RecoverFromError(App& app);
// "Error! Restarting!", the directory read again and the cursor hilited.
void RestartAfterError(App& app);

// The directory a full-memory hand-over saves in the state record: the current one, or the
// nearest parent that fits the record when it is longer (never a cut path).
std::string ResumeDirFor(const std::string& fullPath);
// Makes a saved "X:\DIR\..." current, one folder at a time (any length); false, with the
// location unchanged, when some folder of it is no longer there.
bool GoToSavedDirectory(dos::Dos& dos, const std::string& fullPath);

// The state record written for a clean end (resume directory blank), the home directory made
// current and T6.BAT removed.
void NormalExit(App& app);

}  // namespace app
