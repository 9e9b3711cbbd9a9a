#include "app/commands.h"
#include "fileops/copy_move.h"
#include "fileops/delete.h"

namespace app {

// Copy, Move and Delete show their button's press for the key as well.
void CopyCommand(App& app, bool) {
  fileops::CopyMoveCommand(app.ListContext(), false);
}
void MoveCommand(App& app, bool) {
  fileops::CopyMoveCommand(app.ListContext(), true);
}
void DeleteCommand(App& app, bool) {
  fileops::DeleteCommand(app.ListContext(), app.undelete);
}
void UndeleteCommand(App& app, bool) {
  fileops::UndeleteCommand(app.ListContext(), app.undelete);
}
bool HiddenCopyPending(const App& app) {
  return !app.undelete.hiddenCopy.empty();
}

}  // namespace app
