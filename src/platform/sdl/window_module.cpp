// The window module's entry point, the one name the program looks up in it (see
// platform/window.cpp); everything else of the module is reached through what it returns.

#include "platform/sdl/display_check.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/window.h"

extern "C" __attribute__((visibility("default"))) const platform::WindowModule*
tessaron_window_module() {
  static const platform::WindowModule module{platform::kWindowModuleVersion,
                                             sizeof(platform::WindowOptions),
                                             &platform::MakeWindowBackend, &platform::CheckDisplay};
  return &module;
}
