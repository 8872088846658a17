// The stand-in private tap switch, loaded at run time like the real framework.
#include <cstdint>

#include "standin/world.h"

extern "C" __attribute__((visibility("default"))) int32_t SLEventTapIDEnable(uint32_t tapID, int32_t enable) {
    try {
        return vn::world::setTapEnabled(tapID, enable != 0) ? 0 : 1;
    } catch (const vn::world::WorldError&) {
        return 2;
    }
}
