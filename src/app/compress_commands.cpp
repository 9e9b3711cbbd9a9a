#include "app/commands.h"

namespace app {

// Not part of the program yet: the keys and buttons do nothing.
void CompressCommand(App&, bool) {}
void UncompressCommand(App&, bool) {}

}  // namespace app
