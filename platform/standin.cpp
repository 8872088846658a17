// The platform seam served by the stand-in layer. A macOS build replaces this
// file with one that calls the system (the headers stay).
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>

#include "platform/opener.h"
#include "platform/process.h"
#include "platform/tap_switch.h"
#include "platform/timing.h"
#include "standin/SkyLight.h"
#include "standin/opener.h"
#include "standin/precise_waits.h"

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

// The kernel lets a thread's timers run late by its timer slack (50 us unless
// set) to gather wake-ups; 1 ns is the least it takes. The stand-in watches
// the clock for the last stretch of each such wait, as a sleeping thread wakes
// late even then.
namespace {
uint64_t monotonic_ns(std::chrono::steady_clock::time_point at) {
    // The steady clock is the monotonic clock here.
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
    return ns > 0 ? uint64_t(ns) : 1;
}
}  // namespace

PreciseWaits::PreciseWaits() : PreciseWaits(std::chrono::steady_clock::time_point{}) {}

PreciseWaits::PreciseWaits(std::chrono::steady_clock::time_point deadline)
    : previous_(::prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0)) {
    const uint64_t onlyAt = deadline == std::chrono::steady_clock::time_point{} ? 0 : monotonic_ns(deadline);
    const standin::PreciseWaitsSetting before = standin::setPreciseWaits({true, onlyAt});
    wasOn_ = before.on;
    wasOnlyAtNs_ = before.onlyAtNs;
    if (previous_ > 1) ::prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
}

PreciseWaits::~PreciseWaits() {
    if (previous_ > 1) ::prctl(PR_SET_TIMERSLACK, static_cast<unsigned long>(previous_), 0, 0, 0);
    standin::setPreciseWaits({wasOn_, wasOnlyAtNs_});
}

void sleep_until(std::chrono::steady_clock::time_point deadline) {
    if (deadline.time_since_epoch().count() <= 0) return;
    standin::sleepUntilNs(monotonic_ns(deadline));
}

}  // namespace vn::platform
