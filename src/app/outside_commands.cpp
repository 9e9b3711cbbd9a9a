#include "app/commands.h"

namespace app {

// Not part of the program yet: the keys and buttons do nothing.
void ViewCommand(App&, bool) {}
void EditCommand(App&, bool) {}
void ArchiverCommand(App&, bool) {}
void ToolSettingsCommand(App&, bool) {}
void DropToDosCommand(App&, bool) {}

}  // namespace app
