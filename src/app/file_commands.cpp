#include "app/commands.h"

namespace app {

// Not part of the program yet: the keys and buttons do nothing.
void RenameCommand(App&, bool) {}
void LabelCommand(App&, bool) {}
void InfoCommand(App&, bool) {}
void TimeDateCommand(App&, bool) {}
void ClockCommand(App&, bool) {}
void DirectoriesCommand(App&, bool) {}
void FindCommand(App&, bool) {}
void PrintCommand(App&, bool) {}

}  // namespace app
