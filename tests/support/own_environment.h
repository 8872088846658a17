#pragma once
// What a test or benchmark process sets in its own environment before it
// starts anything, for itself and every process it starts: GoogleTest's own
// temporary files (captured output) go where TMPDIR says, as every other
// temporary file of a run does; a window started without a session bus of
// its own gets none, instead of one that the bus library would start, with
// its socket in /tmp and living on after the run; and where no runtime folder
// is given, one under TMPDIR stands in, so that neither the toolkit's fallback
// folder nor the stand-in's default world lands in the shared /tmp.
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace vn::test_support {

// A session bus address that no bus answers: the window runs without one.
inline constexpr const char* kNoSessionBus = "disabled:";

namespace detail {
inline std::string& ownRuntime() {
    static std::string folder;
    return folder;
}
inline pid_t& ownRuntimeMaker() {
    static pid_t pid = 0;
    return pid;
}
// Only the process that made the folder removes it: a forked child that
// leaves through exit() must not take it from its parent.
inline void removeOwnRuntime() {
    if (ownRuntime().empty() || ::getpid() != ownRuntimeMaker()) return;
    std::error_code ignored;
    std::filesystem::remove_all(ownRuntime(), ignored);
}
}  // namespace detail

inline void keep_to_own_environment() {
    const char* tmp = ::getenv("TMPDIR");
    if (tmp && *tmp)
        ::setenv("TEST_TMPDIR", tmp, 1);
    else
        ::unsetenv("TEST_TMPDIR");
    const char* bus = ::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!bus || !*bus) ::setenv("DBUS_SESSION_BUS_ADDRESS", kNoSessionBus, 1);
    const char* runtime = ::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime == '/') return;
    // mkdtemp makes it 0700, as a runtime folder must be.
    std::string folder = std::string(tmp && *tmp == '/' ? tmp : "/tmp") + "/vn-runtime-XXXXXX";
    if (!::mkdtemp(folder.data())) return;
    detail::ownRuntime() = folder;
    detail::ownRuntimeMaker() = ::getpid();
    ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    ::atexit(detail::removeOwnRuntime);
}

}  // namespace vn::test_support
