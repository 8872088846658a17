#pragma once
// What a test or benchmark process sets in its own environment before it
// starts anything, for itself and every process it starts: GoogleTest's own
// temporary files (captured output) go where TMPDIR says, as every other
// temporary file of a run does, and a window started without a session bus
// of its own gets none, instead of one that the bus library would start,
// with its socket in /tmp and living on after the run.
#include <stdlib.h>

namespace vn::test_support {

// A session bus address that no bus answers: the window runs without one.
inline constexpr const char* kNoSessionBus = "disabled:";

inline void keep_to_own_environment() {
    const char* tmp = ::getenv("TMPDIR");
    if (tmp && *tmp)
        ::setenv("TEST_TMPDIR", tmp, 1);
    else
        ::unsetenv("TEST_TMPDIR");
    const char* bus = ::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!bus || !*bus) ::setenv("DBUS_SESSION_BUS_ADDRESS", kNoSessionBus, 1);
}

}  // namespace vn::test_support
