#pragma once
// The batch file T6.BAT of a full-memory hand-over: what the launcher runs once the file
// manager has ended, ending in the home directory from which it starts the program again.

#include <string>
#include <string_view>

#include "dos/dos.h"

namespace external {

enum class HandOverKind {
  kDropToDos,  // an interactive command interpreter in the directory left
  kEditor,     // the editor on a file named by its whole path
  kArchiver,   // the archiver in the directory left
  kProgram,    // a program, batch file or archive opened by its type, in the directory left
};

// The lines, each ended by CR LF. `fullPath` is the directory left ("D:\WORK", "C:\"),
// `homeDrive` the home drive's letter, `commandLine` what runs (unused for kDropToDos).
std::string HandOverBatchText(HandOverKind kind, std::string_view fullPath, char homeDrive,
                              std::string_view commandLine);

// Replaces homeDir\T6.BAT with the text; returns the DOS error number (0 when written).
int WriteHandOverBatch(dos::Dos& dos, std::string_view homeDir, std::string_view text);

}  // namespace external
