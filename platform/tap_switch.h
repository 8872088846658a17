#pragma once
// Where the private tap switch is loaded from.

namespace vn::platform {

// The file to dlopen for the framework at `systemPath` (the path itself on
// macOS).
const char* tap_switch_library_path(const char* systemPath);

}  // namespace vn::platform
