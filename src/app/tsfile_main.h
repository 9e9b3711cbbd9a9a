#pragma once

namespace app {
// The file manager's command line and run; returns the exit status.
int TsfileMain(int argc, char** argv);
}  // namespace app
