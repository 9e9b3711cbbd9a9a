#pragma once
// The program's whole state in one object: the machine it runs on, the drawing context, the
// DOS services, the file list and the settings of the run. Commands receive it (or the parts
// they need) by reference; nothing lives in globals.

#include <string>

#include <nlohmann/json.hpp>

#include "app/record_file.h"
#include "dos/config.h"
#include "dos/dos.h"
#include "filelist/file_table.h"
#include "fileops/delete.h"
#include "fileops/file_info.h"
#include "fileops/find_file.h"
#include "fileops/rename.h"
#include "platform/machine.h"
#include "ui/ui.h"

namespace app {

// The outside programs of View, Edit and the archiver key, and whether PKZIP is used.
struct Tools {
  std::string viewer, editor, archiver;
  int pkzip = 0;
};

struct Settings {
  char homeDrive = 0;   // 'C', 'D' or 'E': where TESSARON\TSFILE.EXE was found
  std::string homeDir;  // homeDrive + ":\TESSARON"; every data file lives there
  int fullMemory = 0;   // 1: outside programs get all of memory (a hand-over and a restart)
  Tools tools;
  bool safetySwitch = true;  // off: confirmations skipped, single deletions not kept
  int errorCount = 0;        // recoveries in this run; the third ends the program
  // The calibrated loop counts of the button press and of a marker step (0: not held).
  int pressDelay = 0, pulseDelay = 0;
  // Another running copy of the program keeps this home: its state files are read, never
  // written, and there is no full-memory hand-over (its T6.BAT would be the other's).
  bool sharedHome = false;
};

// What the file commands remember from one use to the next during a run: the search word,
// the last directory name typed at a rename, the fields of the last time stamp.
struct FileCommandMemory {
  fileops::FindMemory find;
  fileops::RenameMemory rename;
  fileops::TimeDateMemory timeDate;
};

// Record 1 of TSMP.FHW: soundOff (1), fullMemory (1), resumeDir (80).
struct StateRecord {
  std::string soundOff = "0";
  std::string fullMemory = " ";
  std::string resumeDir;  // trailing blanks removed; "" = none

  static constexpr int kLength = 82;
  static constexpr size_t kResumeLength = 80;
  static StateRecord Parse(std::string_view bytes);
  std::string Format() const;
};

class App {
 public:
  App(platform::Machine& machine, dos::Dos& dos);

  platform::Machine& machine;
  ui::Ui ui;
  dos::Dos& dos;
  // The configuration of the run: outside programs read its [programs] table and search path.
  dos::Config config;
  filelist::FileList list;
  Settings settings;
  FileCommandMemory fileMemory;
  // The last single deletion that kept a safety copy, for Undelete Last File.
  fileops::UndeleteMemory undelete;
  // TSMP.FHW in the home directory, open from start-up to the end of the run.
  RecordFile stateFile;
  // The last name typed at Compress's ZIP name prompt, offered again the next time.
  std::string zipName;

  // How this run opens the state files of its home.
  RecordAccess StateFileAccess() const {
    return settings.sharedHome ? RecordAccess::kPrivateCopy : RecordAccess::kOnDisk;
  }

  filelist::ListContext ListContext() {
    return {ui, dos, list, settings.homeDrive, settings.safetySwitch};
  }
  // The fields of the headless state JSON that the program keeps (the machine adds the
  // screen mode and what happened since the previous dump).
  nlohmann::json State();
};

}  // namespace app
