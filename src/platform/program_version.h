#pragma once
// The version of the programs, for their --version: the project's version and the revision of
// the sources the build came from.

#include <string>
#include <string_view>

namespace platform {

extern const char* const kProjectVersion;  // "1.0.0"
extern const char* const kSourceRevision;  // the git revision, "" for sources outside git

// "NAME 1.0.0 (git 0123456789ab)", or "NAME 1.0.0" without a revision.
std::string VersionLine(std::string_view program);

}  // namespace platform
