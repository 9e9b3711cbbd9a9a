#pragma once
// Where Copy and Move put their files: a drive from the drive list, then either a path typed
// in ("Enter Manually") or a directory picked from every directory of that drive
// ("Automatic"). Floppy drives are probed before their tree is read.

#include <optional>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "filelist/file_table.h"
#include "ui/ui.h"

namespace fileops {

struct Target {
  std::string dir;         // "D:\WORK" or the root "D:\"
  bool sameDrive = false;  // the drive of the listed directory
};

// Every directory below `root` (a path ending with "\"), depth first, each as a full path
// ("C:\GAMES\CHESS"); `onCount` hears the running count. A folder is listed under its own
// name, never under a link to it; a link is listed (after the folders) only when it reaches a
// folder met nowhere else, and a folder reached again is not walked again, so a link loop ends.
std::vector<std::string> ScanDirectories(dos::Dos& dos, const std::string& root,
                                         const std::function<void(int)>& onCount = {});

// The root followed by every directory of the drive, sorted without regard to case (the root
// first).
std::vector<std::string> TargetList(dos::Dos& dos, const std::string& drive,
                                    const std::function<void(int)>& onCount = {});

// The picker over a target list: 12 entries a page, Down and Up (keys and buttons) move the
// highlight and scroll by one entry, PgDn and PgUp by a page, Home and End go to the first and
// the last entry; Enter or Accept take the
// highlighted entry, Esc (key, button or the middle button) gives nothing.
std::optional<std::string> PickDirectory(ui::Ui& ui, const std::vector<std::string>& list);

// The whole choice, from the drive list to the directory; nothing when the user gave up
// (Esc in the drive list, the path field or the picker). `listedDrive` is the drive of the
// listing ("C:"); `move` selects the Move texts.
std::optional<Target> ChooseTarget(ui::Ui& ui, dos::Dos& dos, const std::string& listedDrive,
                                   bool move);

}  // namespace fileops
