// The decisions that differ by system (see system_rules.h).
#include "platform/system_rules.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace vn::platform {

namespace {

bool set(const char* value) { return value && *value; }

}  // namespace

DisplaySettings read_display_settings(int argc, char** argv) {
    DisplaySettings settings{.display = std::getenv("DISPLAY"),
                             .waylandDisplay = std::getenv("WAYLAND_DISPLAY"),
                             .qpaPlatform = std::getenv("QT_QPA_PLATFORM")};
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strncmp(argv[i], "-platform=", 10) == 0)
            settings.platformArgument = true;
    return settings;
}

WindowDisplay window_display(System system, const DisplaySettings& settings) {
    // A Mac's toolkit opens its windows on the system's own window server,
    // which needs no variable; a DISPLAY there is XQuartz's, never the window's.
    if (system == System::Mac || settings.platformArgument) return WindowDisplay::Other;
    if (set(settings.waylandDisplay) || (set(settings.qpaPlatform) && std::strcmp(settings.qpaPlatform, "xcb") != 0))
        return WindowDisplay::Other;
    if (set(settings.display)) return WindowDisplay::X;
    return set(settings.qpaPlatform) ? WindowDisplay::Other : WindowDisplay::None;
}

// AppKit hands the window no key-up while Command is down; X11 and Wayland
// deliver every release.
bool key_ups_lost_under_command(System system) { return system == System::Mac; }

// Flags changed becomes the press or release of the modifier it changed.
bool appkit_event_makes_key_events(uint64_t type) {
    return type == kAppKitKeyDown || type == kAppKitKeyUp || type == kAppKitFlagsChanged;
}

// A refusal for want of the process (ESRCH) is the parent's end: xnu makes an
// exiting process unfindable before it hands its children to another parent,
// so the parent id may still be the parent's then.
bool parent_ended(int watchError, pid_t given, pid_t now) { return watchError == ESRCH || now != given; }

}  // namespace vn::platform
