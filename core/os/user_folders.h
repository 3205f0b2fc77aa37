#pragma once

#include <string>

namespace tarnwick::os {

// The folder for temporary files: $TEMP when set, else the platform's.
std::string TemporaryFolder();

} // namespace tarnwick::os
