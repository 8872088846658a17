/* A tap switch whose second switch-off fails; every other call goes to the
   stand-in's switch named by VN_REAL_SKYLIGHT. */
#include <dlfcn.h>
#include <stdint.h>
#include <stdlib.h>

typedef int32_t (*TapSwitch)(uint32_t, int32_t);

// NOLINTNEXTLINE(readability-identifier-naming): the platform function it stands in for
int32_t SLEventTapIDEnable(uint32_t id, int32_t enable) {
    static TapSwitch real;
    static int offCalls;
    if (!real) {
        const char* path = getenv("VN_REAL_SKYLIGHT");
        void* handle = path ? dlopen(path, RTLD_LAZY) : NULL;
        real = handle ? (TapSwitch)dlsym(handle, "SLEventTapIDEnable") : NULL;
        if (!real) return 2;
    }
    if (enable == 0 && ++offCalls == 2) return 1;
    return real(id, enable);
}
