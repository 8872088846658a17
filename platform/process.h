#pragma once
// Facts about the running program that each system answers its own way.
#include <string>

namespace vn::platform {

// The full path of the running executable; empty when it cannot be found.
std::string own_executable_path();

}  // namespace vn::platform
