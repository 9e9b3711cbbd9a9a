#include "app/tsfile_main.h"

#include <iostream>
#include <memory>

#include "platform/headless/headless_backend.h"
#include "platform/machine.h"

namespace app {

int TsfileMain(int argc, char** argv) {
  (void)argc;
  (void)argv;
  // Placeholder until the command line lands.
  platform::Machine machine(std::make_unique<platform::HeadlessBackend>());
  std::cout << "tsfile\n";
  return 0;
}

}  // namespace app
