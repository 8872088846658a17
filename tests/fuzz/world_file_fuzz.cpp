// A world file written by someone else: the bytes after the header and the
// lock (which stay valid, or every call would only wait for the lock) are
// replaced, then the world is read whole, as `vornacle-world status` does.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "standin/internal.h"

namespace {
vn::standin::detail::WorldData& world() {
    static vn::standin::detail::WorldData* w = [] {
        char pattern[] = "/tmp/vn-fuzz-world-XXXXXX";
        const char* folder = mkdtemp(pattern);
        if (!folder) std::abort();
        const std::string location = std::string(folder) + "/world";
        setenv("VORNACLE_WORLD", location.c_str(), 1);
        vn::world::useLocation(location);
        return &vn::standin::detail::world();
    }();
    return *w;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using vn::standin::detail::WorldData;
    WorldData& w = world();
    constexpr size_t from = offsetof(WorldData, trusted);
    constexpr size_t tables = offsetof(WorldData, programPaths) - from;
    auto* bytes = reinterpret_cast<unsigned char*>(&w) + from;
    const size_t n = size < tables ? size : tables;
    std::memcpy(bytes, data, n);
    std::memset(bytes + n, 0, tables - n);
    try {
        (void)vn::world::statusJson();
    } catch (const vn::world::WorldError&) {
    }
    return 0;
}
