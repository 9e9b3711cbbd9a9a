#pragma once
// Enter and the right mouse button: the entry under the cursor opened by its type.

#include "app/app.h"

namespace app {

// Opens the entry under the cursor, testing in this order: a GIF picture is shown by the
// picture viewer over the saved main screen, a PCX
// picture drawn at the top left until a key is pressed, a program (.EXE, .COM), batch file
// or archive run (an archive as the archiver alone), a text file viewed, a directory entered
// and listed from its first entry. Anything else, and a deleted entry, does nothing. No
// press, sound or question comes first. In full-memory mode programs are handed over.
void OpenByType(App& app);

}  // namespace app
