#pragma once
// The main loop's commands that live in units of their own, one unit per group of commands,
// so that each group grows without touching the others. Every command receives the whole
// program state; byClick tells a button from its key (some buttons show their press where the
// key shows none).

#include "app/app.h"

namespace app {

// Copy, move, delete and undelete (copy_delete_commands.cpp).
void CopyCommand(App& app, bool byClick);
void MoveCommand(App& app, bool byClick);
void DeleteCommand(App& app, bool byClick);
void UndeleteCommand(App& app, bool byClick);
// Whether a safety copy in C:\THIDE can still be undeleted (Refresh asks before it forgets).
bool HiddenCopyPending(const App& app);

// Rename, label, file information, time and date, the clock, make and view directory, find
// and print (file_commands.cpp).
void RenameCommand(App& app, bool byClick);
void LabelCommand(App& app, bool byClick);
void InfoCommand(App& app, bool byClick);
void TimeDateCommand(App& app, bool byClick);
void ClockCommand(App& app, bool byClick);
void DirectoriesCommand(App& app, bool byClick);
void FindCommand(App& app, bool byClick);
void PrintCommand(App& app, bool byClick);

// Compress and uncompress (compress_commands.cpp).
void CompressCommand(App& app, bool byClick);
void UncompressCommand(App& app, bool byClick);

// View, edit, the archiver, the tool settings and drop to DOS (outside_commands.cpp).
void ViewCommand(App& app, bool byClick);
void EditCommand(App& app, bool byClick);
void ArchiverCommand(App& app, bool byClick);
void ToolSettingsCommand(App& app, bool byClick);
void DropToDosCommand(App& app, bool byClick);

}  // namespace app
