#pragma once
// The private tap switch. On macOS it is SLEventTapIDEnable inside the
// SkyLight framework, loaded at run time:
//   void* h = dlopen(SkyLightFrameworkPath(), RTLD_LAZY);
//   auto fn = (SLEventTapIDEnableFn) dlsym(h, "SLEventTapIDEnable");
// Here the framework is a small stand-in shared library. Its path is a
// setting: $VORNACLE_SKYLIGHT when set, else the library built with the
// project. The world's tap-switch state (vn::world::setTapSwitch,
// `vornacle-world set tap-switch on|off|no-symbol`) makes the path name a
// missing file (off) or a library without the symbol (no-symbol).
//
// SLEventTapIDEnable(tap id, 0 off / 1 on) returns 0 when the world's tap
// list shows the new state at once, 1 when no such tap exists, 2 when the
// world cannot be opened.

#include <cstdint>

inline constexpr const char* kSkyLightMacPath =
    "/System/Library/PrivateFrameworks/SkyLight.framework/Versions/A/SkyLight";

typedef int32_t (*SLEventTapIDEnableFn)(uint32_t tapID, int32_t enable);

// The stand-in's library also exports this attach point (void (*)(switch)):
// the process's own stand-in hands it the switch of the process's world when
// SkyLightFrameworkPath() names the library, and keeps the library loaded.
// A library never attached serves from a world of its own.
inline constexpr const char* kSkyLightAttachSymbol = "VNSkyLightUseWorldOf";

// The file to dlopen in place of kSkyLightMacPath.
const char* SkyLightFrameworkPath();
