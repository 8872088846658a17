// A world file written by someone else: its first bytes, the header, the
// lock's words and the tables, are replaced in a world of the fuzzer's own,
// then the world is read whole, as `vornacle-world status` does.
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
    constexpr size_t kTables = offsetof(WorldData, programPaths);
    auto* bytes = reinterpret_cast<unsigned char*>(&w);
    const size_t n = size < kTables ? size : kTables;
    std::memcpy(bytes, data, n);
    std::memset(bytes + n, 0, kTables - n);
    try {
        (void)vn::world::statusJson();
    } catch (const vn::world::WorldError&) {
    }
    return 0;
}
