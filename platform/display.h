#pragma once
// What the scene-graph choice asks of the display, where the system answers
// it its own way: whether OpenGL can reach a GPU of its own.

#include <string_view>

namespace vn::platform {

struct DisplayFacts {
    // Every window of this system draws on a GPU (macOS): nothing else is asked.
    bool alwaysGpu = false;
    // The window goes to an X server, which offers direct rendering through
    // DRI3 or DRI2, or NVIDIA's own GLX.
    bool x11 = false;
    bool xDri = false;
    bool xNvGlx = false;
    // A GPU render node (/dev/dri/renderD*) exists.
    bool renderNode = false;
};

// Whether the user forced software OpenGL where Mesa draws: its
// LIBGL_ALWAYS_SOFTWARE set to a true value, as Mesa reads it. A Mac has no
// Mesa: never. Read first, since it settles the choice without the X server.
bool software_gl_forced();

// Needs the application object (its X connection, one round trip) and must
// run before the window exists.
DisplayFacts read_display_facts();

// Whether the X display that DISPLAY names cannot be reached: asked only once
// the toolkit failed to start, so a start that works pays nothing for it.
// False where this system has no such display.
bool x_display_unreachable();

#if !defined(__APPLE__)
// How Mesa reads a boolean variable: "1", "true", "yes" or "y", in any case.
bool mesa_true(std::string_view value);
#endif

}  // namespace vn::platform
