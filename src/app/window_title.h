#pragma once
// The window's title names the host file under the list cursor with its full host path, so
// that a long name the 8.3 list cannot show, and the folder of each found file, can be read
// at a glance while the picture stays as it is.

#include <string>

#include "app/app.h"

namespace app {

// "Tessaron - /home/me/Documents/My Long Report.txt" for the entry under the cursor (for Find
// File results the found file); "Tessaron" when the list is empty or the entry is no longer
// there (or deleted). Bytes of the host name that are not UTF-8 are shown as U+FFFD.
std::string WindowTitle(App& app);

// Sets the title of the entry under the cursor; the back end hears of it only when it changes.
void ShowEntryInTitle(App& app);

}  // namespace app
