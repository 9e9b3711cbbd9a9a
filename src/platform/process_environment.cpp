/*
 * Copies the null-terminated `environ` array in order; a null array gives an empty list.
 */
#include "platform/process_environment.h"

extern char** environ;

namespace platform {

std::vector<std::string> ProcessEnvironment() {
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) env.emplace_back(*e);
  return env;
}

}  // namespace platform
