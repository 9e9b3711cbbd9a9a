#pragma once
// What the outside-program commands share: the host of a run, the entry under the cursor,
// and the run for editing that View, Edit, the archiver key and Enter end in.

#include <optional>

#include "app/app.h"
#include "external/hand_over_batch.h"
#include "external/open_by_type.h"
#include "external/run_program.h"

namespace app {

external::ProgramHost HostOf(App& app);
// The names of the entry under the cursor; nothing when the list is empty.
std::optional<external::EntryNames> CursorEntry(App& app);
// In normal mode runs the command line; in full-memory mode hands `handOverLine` over in a
// batch of the kind (and does not return).
void RunOrHandOver(App& app, const std::string& commandLine, external::HandOverKind kind,
                   const std::string& handOverLine);

}  // namespace app
