// Where the private tap switch is loaded from, as the world's switch says.
#include <dlfcn.h>

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>

#include "standin/SkyLight.h"
#include "standin/internal.h"

using namespace vn::standin::detail;

namespace {
// What the stand-in's tap-switch library calls once attached: this process's
// world, so the process maps the world once, however often the library is
// loaded, and the library keeps no world state of its own to outlive it.
int32_t switchTapInThisWorld(uint32_t tapID, int32_t enable) {
    try {
        return vn::world::setTapEnabled(tapID, enable != 0) ? 0 : 1;
    } catch (const vn::world::WorldError&) {
        return 2;
    }
}

// Loads the library at `path` once, keeps it for the process's life and
// attaches it to this process's world (a library without the attach point,
// such as another tap switch named by the setting, is only kept).
void attachTapSwitch(const std::string& path) {
    // Never destroyed: a restore may still load the switch while the process exits.
    static std::mutex m;
    static std::set<std::string>& attached = *new std::set<std::string>;
    std::lock_guard<std::mutex> lock(m);
    if (attached.count(path)) return;
    void* library = dlopen(path.c_str(), RTLD_LAZY);
    if (!library) return;  // tried again at the next look-up
    attached.insert(path);
    using Attach = void (*)(SLEventTapIDEnableFn);
    if (auto attach = reinterpret_cast<Attach>(dlsym(library, kSkyLightAttachSymbol))) attach(&switchTapInThisWorld);
}
}  // namespace

const char* SkyLightFrameworkPath() {
    static thread_local std::string path;
    if (const char* p = std::getenv("VORNACLE_SKYLIGHT"); p && *p) {
        path = p;
        attachTapSwitch(path);
        return path.c_str();
    }
    uint32_t state = uint32_t(vn::world::TapSwitch::present);
    if (WorldData* w = worldOrNull()) state = __atomic_load_n(&w->tapSwitch, __ATOMIC_ACQUIRE);
    switch (vn::world::TapSwitch(state)) {
    case vn::world::TapSwitch::missingLibrary: path = worldFolder() + "/no-tap-switch/SkyLight"; break;
    case vn::world::TapSwitch::missingSymbol:
        path = projectFile(VORNACLE_INSTALLED_SKYLIGHT_NOSYM_LIB, VORNACLE_SKYLIGHT_NOSYM_LIB);
        break;
    default:
        path = projectFile(VORNACLE_INSTALLED_SKYLIGHT_LIB, VORNACLE_SKYLIGHT_LIB);
        attachTapSwitch(path);
        break;
    }
    return path.c_str();
}
