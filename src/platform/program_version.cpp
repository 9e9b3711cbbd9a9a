/*
 * Builds the version line, leaving out the git part when the revision is empty.
 */
#include "platform/program_version.h"

namespace platform {

std::string VersionLine(std::string_view program) {
  std::string line = std::string(program) + " " + kProjectVersion;
  if (*kSourceRevision) line += std::string(" (git ") + kSourceRevision + ")";
  return line;
}

}  // namespace platform
