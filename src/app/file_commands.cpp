/*
 * Routes the file commands to fileops, passing parts of the App. The click flag is dropped, so
 * button and key take the same path. Rename, time stamp and find also receive their record in
 * fileMemory, which outlives the call.
 */
#include "app/commands.h"
#include "fileops/file_info.h"
#include "fileops/find_file.h"
#include "fileops/make_dir.h"
#include "fileops/print_file.h"
#include "fileops/rename.h"

namespace app {
namespace {

external::ProgramHost Host(App& app) {
  return {app.ui, app.dos, app.config};
}

}  // namespace

void RenameCommand(App& app, bool) {
  fileops::RenameCommand(app.ListContext(), app.fileMemory.rename);
}

// Needs a ProgramHost besides the list context, as DirectoriesCommand does.
void LabelCommand(App& app, bool) {
  fileops::LabelCommand(app.ListContext(), Host(app));
}

void InfoCommand(App& app, bool) {
  fileops::InfoCommand(app.ListContext());
}

void TimeDateCommand(App& app, bool) {
  fileops::TimeDateCommand(app.ListContext(), app.fileMemory.timeDate);
}

void ClockCommand(App& app, bool) {
  fileops::ClockCommand(app.ListContext());
}

void DirectoriesCommand(App& app, bool) {
  fileops::DirectoriesCommand(app.ListContext(), Host(app));
}

void FindCommand(App& app, bool) {
  fileops::FindCommand(app.ListContext(), app.fileMemory.find);
}

void PrintCommand(App& app, bool) {
  fileops::PrintCommand(app.ListContext());
}

}  // namespace app
