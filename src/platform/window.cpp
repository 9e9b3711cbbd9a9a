#include "platform/window.h"

#include <dlfcn.h>

#include <filesystem>
#include <string>
#include <vector>

#ifndef TS_WINDOW_MODULE_DIR
#define TS_WINDOW_MODULE_DIR "../lib/tessaron"
#endif

namespace platform {
namespace {

namespace fs = std::filesystem;

// Where the module may be: beside the binary in a build tree, in the program's library folder
// (given relative to the binaries' folder) in an installed one.
std::vector<fs::path> ModulePlaces() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  const fs::path dir = exe.parent_path();
  return {dir / kWindowModuleFile,
          (dir / TS_WINDOW_MODULE_DIR / kWindowModuleFile).lexically_normal()};
}

// The module's table, or why it could not be had.
const WindowModule* Load(const fs::path& place, std::string& why) {
  // The module is never unloaded: the backend it made, SDL's threads and handlers live in it.
  void* lib = dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    const char* error = dlerror();
    why = error ? error : place.string() + " does not load";
    return nullptr;
  }
  using Entry = const WindowModule* (*)();
  const auto entry = reinterpret_cast<Entry>(dlsym(lib, kWindowModuleEntry));
  const WindowModule* module = entry ? entry() : nullptr;
  if (!module || module->version != kWindowModuleVersion ||
      module->optionsSize != sizeof(WindowOptions)) {
    why = place.string() + " is the window module of another build";
    return nullptr;
  }
  return module;
}

const WindowModule& TheModule() {
  static const WindowModule* module = nullptr;
  if (module) return *module;
  std::string why;
  for (const fs::path& place : ModulePlaces()) {
    std::error_code ec;
    if (!fs::exists(place, ec)) continue;
    if ((module = Load(place, why))) return *module;
  }
  throw WindowError(why.empty() ? std::string("no window: the window module ") + kWindowModuleFile +
                                      " is not installed"
                                : "no window: " + why);
}

}  // namespace

std::unique_ptr<Backend> OpenWindow(const WindowOptions& options) {
  return TheModule().open(options);
}

void CheckWindowDisplay() {
  TheModule().checkDisplay();
}

}  // namespace platform
