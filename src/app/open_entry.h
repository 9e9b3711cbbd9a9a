#pragma once
// Enter and the right mouse button: the entry under the cursor opened by its type.

#include "app/app.h"

namespace app {

// Opens the entry under the cursor: a directory is entered and listed from its first entry.
// Pictures, programs, archives and text files are not opened yet: for them, as for every
// other file and for a deleted entry, nothing happens. No press, sound or question comes
// first.
void OpenByType(App& app);

}  // namespace app
