// Where the private tap switch is loaded from, as the world's switch says.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "standin/SkyLight.h"
#include "standin/internal.h"

using namespace vn::standin::detail;

const char* SkyLightFrameworkPath() {
    static thread_local std::string path;
    if (const char* p = std::getenv("VORNACLE_SKYLIGHT"); p && *p) {
        path = p;
        return path.c_str();
    }
    uint32_t state = uint32_t(vn::world::TapSwitch::present);
    if (WorldData* w = worldOrNull()) state = __atomic_load_n(&w->tapSwitch, __ATOMIC_ACQUIRE);
    switch (vn::world::TapSwitch(state)) {
    case vn::world::TapSwitch::missingLibrary: path = worldFolder() + "/no-tap-switch/SkyLight"; break;
    case vn::world::TapSwitch::missingSymbol:
        path = projectFile(VORNACLE_INSTALLED_SKYLIGHT_NOSYM_LIB, VORNACLE_SKYLIGHT_NOSYM_LIB);
        break;
    default: path = projectFile(VORNACLE_INSTALLED_SKYLIGHT_LIB, VORNACLE_SKYLIGHT_LIB); break;
    }
    return path.c_str();
}
