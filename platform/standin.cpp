// The platform seam served by the stand-in layer. A macOS build replaces this
// file with one that calls the system (the headers stay).
#include <sys/prctl.h>
#include <unistd.h>

#include <climits>
#include <cstring>

#include "platform/opener.h"
#include "platform/process.h"
#include "platform/tap_switch.h"
#include "standin/SkyLight.h"
#include "standin/opener.h"

namespace vn::platform {

Failure open_with_system(const std::vector<std::string>& args) {
    std::string error = standin::openWithSystem(args);
    if (error.empty()) return std::nullopt;
    return error;
}

std::string own_executable_path() {
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return {};
    return std::string(buffer, std::size_t(n));
}

void signal_when_parent_ends(int signal) { ::prctl(PR_SET_PDEATHSIG, signal); }

const char* tap_switch_library_path(const char* systemPath) {
    return std::strcmp(systemPath, kSkyLightMacPath) == 0 ? SkyLightFrameworkPath() : systemPath;
}

}  // namespace vn::platform
