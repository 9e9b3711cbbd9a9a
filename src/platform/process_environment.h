#pragma once
// The environment this process was started with, as NAME=VALUE strings.

#include <string>
#include <vector>

namespace platform {

std::vector<std::string> ProcessEnvironment();

}  // namespace platform
