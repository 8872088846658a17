#pragma once
// Stand-in for the system's /usr/bin/open (which is never run here: on
// Debian that path may be another program).
//
// The opener program is a setting: $VORNACLE_OPENER when set (tests point it
// at a recording stub; it receives the macOS arguments unchanged), else
// xdg-open, which gets the folder holding the file for "-R FILE", the address
// itself for a web address, and nothing at all for the system settings
// address "x-apple.systempreferences:..." (that is logged to standard error).
// Arguments go as argv, never through a shell. The program inherits the
// standard streams and is detached (no zombie, never waited for).

#include <string>
#include <vector>

namespace vn::standin {
// Starts the opener with the arguments /usr/bin/open would get. Returns the
// empty text when it started, else the reason it could not be started.
std::string openWithSystem(const std::vector<std::string>& args);
}  // namespace vn::standin
