#pragma once
// Opening an address or revealing a file with the system's opener
// (/usr/bin/open on macOS).
#include <string>
#include <vector>

#include "base/result.h"

namespace vn::platform {

// Starts the opener with the arguments /usr/bin/open takes ("-R FILE" to
// reveal a file, or an address) and does not wait for it. Nothing when it
// started, else the reason it could not be started.
Failure open_with_system(const std::vector<std::string>& args);

}  // namespace vn::platform
