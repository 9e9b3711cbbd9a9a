#pragma once
// The full-memory hand-over: the program writes T6.BAT and the state record and ends, so
// that the launcher runs what the user asked for with all of memory and starts the program
// again in the directory left.

#include <string_view>

#include "app/app.h"
#include "external/hand_over_batch.h"

namespace app {

// Thrown by FullMemoryHandOver once everything is written: the run ends at its top level
// without the normal exit (which would delete T6.BAT).
struct HandedOver {};

// Writes T6.BAT for the kind and the state record (resume directory = the current path,
// full memory on) with the home directory made current, closes the state file and ends the
// run (throws HandedOver). With a shared home (another running copy keeps it) it writes
// nothing and returns: the caller then runs the program itself.
void FullMemoryHandOver(App& app, external::HandOverKind kind, std::string_view commandLine);

}  // namespace app
