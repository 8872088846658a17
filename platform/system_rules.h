#pragma once
// The decisions that differ by system, each a function of the system and of
// facts its build reads. Every build compiles all of them, so a test asks each
// one for every system, though a build runs only its own system's answers.
#include <sys/types.h>

#include <cstdint>

namespace vn::platform {

enum class System { Mac, Linux };

#if defined(__APPLE__)
inline constexpr System kThisSystem = System::Mac;
#else
inline constexpr System kThisSystem = System::Linux;
#endif

// What the toolkit opens the window on: an X display, another one (the Mac's
// own window server, Wayland, or a platform chosen by the environment or the
// command line), or none.
enum class WindowDisplay { None, X, Other };

// What the environment and the command line say of the display; null where
// a variable is unset.
struct DisplaySettings {
    bool platformArgument = false;         // -platform on the command line
    const char* display = nullptr;         // DISPLAY
    const char* waylandDisplay = nullptr;  // WAYLAND_DISPLAY
    const char* qpaPlatform = nullptr;     // QT_QPA_PLATFORM
};

DisplaySettings read_display_settings(int argc, char** argv);

WindowDisplay window_display(System system, const DisplaySettings& settings);

// Whether the window hears no release of a key let go while Command is down,
// so that Command's own release must end what was held under it.
bool key_ups_lost_under_command(System system);

// AppKit's event types (NSEventType) of the key events the toolkit makes.
inline constexpr uint64_t kAppKitKeyDown = 10, kAppKitKeyUp = 11, kAppKitFlagsChanged = 12;

// Whether the toolkit makes its key events from an AppKit event of this type
// (so that the key event comes from that event's source).
bool appkit_event_makes_key_events(uint64_t type);

// Whether the parent `given` has ended, from what the system answered when
// the watch on its end began (0, or the error that refused it) and the parent
// this process has now.
bool parent_ended(int watchError, pid_t given, pid_t now);

}  // namespace vn::platform
