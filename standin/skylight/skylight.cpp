// The stand-in private tap switch, loaded at run time like the real framework.
#include <atomic>
#include <cstdint>

#include "standin/SkyLight.h"
#include "standin/world.h"

namespace {
// The switch of the loading process's world, once its stand-in attached it.
std::atomic<SLEventTapIDEnableFn> gAttached{nullptr};
}  // namespace

extern "C" __attribute__((visibility("default"))) void VNSkyLightUseWorldOf(SLEventTapIDEnableFn tapSwitch) {
    gAttached.store(tapSwitch, std::memory_order_release);
}

extern "C" __attribute__((visibility("default"))) int32_t SLEventTapIDEnable(uint32_t tapID, int32_t enable) {
    if (SLEventTapIDEnableFn attached = gAttached.load(std::memory_order_acquire)) return attached(tapID, enable);
    try {
        return vn::world::setTapEnabled(tapID, enable != 0) ? 0 : 1;
    } catch (const vn::world::WorldError&) {
        return 2;
    }
}
