#pragma once
// Enter and the right mouse button: the entry under the cursor opened by its type.

#include "app/app.h"

namespace app {

// Opens the entry under the cursor: a directory is entered and listed from its first entry,
// a GIF picture is shown by the picture viewer over the saved main screen. Other pictures,
// programs, archives and text files are not opened yet: for them, as for every other file
// and for a deleted entry, nothing happens. No press, sound or question comes first.
void OpenByType(App& app);

}  // namespace app
