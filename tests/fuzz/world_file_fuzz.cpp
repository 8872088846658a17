// A world file written by someone else: its first bytes, the header, the
// lock's words and the tables, are replaced in a world of the fuzzer's own,
// then the world is read whole, as `vornacle-world status` does.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "standin/internal.h"
#include "tests/support/temp_dir.h"

namespace {
// The fuzzer's world, its folder removed when the run ends.
struct FuzzWorld {
    FuzzWorld() : folder(vn::test_support::make_temp_folder("vn-fuzz-world")) {
        const std::string location = folder + "/world";
        setenv("VORNACLE_WORLD", location.c_str(), 1);
        vn::world::useLocation(location);
        data = &vn::standin::detail::world();
    }
    ~FuzzWorld() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::string folder;
    vn::standin::detail::WorldData* data = nullptr;
};

vn::standin::detail::WorldData& world() {
    static FuzzWorld w;
    return *w.data;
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
