#pragma once
// The list of existing drives that Change Drive, Copy and Move pick a drive from: "Esc"
// first, then A:, B: (unless the machine has exactly one floppy drive) and every hard drive
// from C: on, in a small window at the right of the screen.

#include <optional>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "ui/ui.h"

namespace filelist {

// The entries of the list: "Esc", "A", "B", "C", ... (at most 18).
std::vector<std::string> DriveListEntries(dos::Dos& dos);

// Draws the list and lets the user pick with the mouse (the highlight follows the pointer, a
// click chooses) or the keys (Down, Up, Enter; Esc or any other key chooses "Esc"). Returns
// the drive string ("C:"), or nothing when "Esc" was chosen. The screen behind the list is
// the caller's to restore; the pointer is left hidden.
std::optional<std::string> PickDrive(ui::Ui& ui, dos::Dos& dos);

// The message of a floppy probe (the status of Dos::DriveStatus): "" when the drive is ready
// or for a status that shows nothing.
std::string FloppyProbeMessage(int status);

}  // namespace filelist
