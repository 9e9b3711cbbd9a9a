#include "app/commands.h"

namespace app {

// Not part of the program yet: the keys and buttons do nothing.
void CopyCommand(App&, bool) {}
void MoveCommand(App&, bool) {}
void DeleteCommand(App&, bool) {}
void UndeleteCommand(App&, bool) {}
bool HiddenCopyPending(const App&) {
  return false;
}

}  // namespace app
