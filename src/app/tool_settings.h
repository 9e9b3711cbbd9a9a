#pragma once
// The tool settings dialog of the Set button: the full-memory and PKZIP switches, and the
// three-step dialog that names the viewer, editor and archiver.

#include "app/app.h"

namespace app {

// The dialog: Edit leads to EditToolNames, Full and Zpp toggle their switch and write it to
// its file (TSMP.FHW and Viewedit.fhw), Esc leaves. The screen is restored afterwards.
void ToolSettingsDialog(App& app);

// The editor, viewer and archiver asked for in turn, each preset from Viewedit.fhw. Each
// accepted name takes effect at once; the file is written only when all three are accepted.
// A name with a dot, an empty one or Esc cancels with the chime.
void EditToolNames(App& app);

}  // namespace app
