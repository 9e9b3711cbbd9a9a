#pragma once
// The drive panel on the right of the main screen (drive, directory, counts, disk space,
// volume name) and the directory panel at the bottom (the full path between the
// "Directories" and "File Spec" buttons).

#include <string>

#include "dos/dos.h"
#include "filelist/file_table.h"
#include "ui/ui.h"

namespace filelist {

// The current drive ("C:"), full path ("C:\WORK", "C:\" in the root) and directory ("WORK").
Location CurrentLocation(dos::Dos& dos);

// The path field of the directory panel: cleared, then the first 48 characters of the path.
void DrawPathField(ui::Ui& ui, const std::string& fullPath);
// The whole directory panel; redrawing it is also how the tag statistics line is removed.
void DrawDirectoryPanel(ui::Ui& ui, const Location& location);

// The seven labels and value fields of the drive panel (once, at start-up).
void DrawDrivePanelFrame(ui::Ui& ui);
// The values of the drive panel for the current listing; also sets table.dirTotalText.
void DrawStatusFields(ui::Ui& ui, dos::Dos& dos, FileTable& table);

// Change Drive: the drive list, a probe of a floppy drive (a drive without a readable disk is
// reported for three seconds and nothing changes), then the chosen drive's current directory
// listed from its first entry (its root instead of the hidden directory C:\THIDE).
void ChangeDrive(ListContext ctx);

}  // namespace filelist
