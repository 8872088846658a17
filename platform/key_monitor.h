#pragma once
// The application's local key monitor: it sees each key-down and key-up of
// the application's windows before they do, as a plain key press, and may
// take it out of the event flow. On a Mac it is AppKit's local event monitor.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace vn::platform {

// What the monitor hands on of a key event.
struct KeyPress {
    std::u16string characters;   // charactersIgnoringModifiers; empty when the key has none
    uint64_t modifierFlags = 0;  // the Quartz event flags' bits
    uint16_t keyCode = 0;        // the macOS virtual key code
    bool keyUp = false;
    bool repeat = false;
};

// Returns true to pass the key event on to the window, false to take it.
using KeyPressHandler = std::function<bool(const KeyPress&)>;

class LocalKeyMonitor {
public:
    // Installs the monitor on the UI thread, after the application object
    // exists; nothing when the system refuses it.
    static std::unique_ptr<LocalKeyMonitor> install(KeyPressHandler handler);
    // Uninstalls it.
    ~LocalKeyMonitor();
    LocalKeyMonitor(const LocalKeyMonitor&) = delete;
    LocalKeyMonitor& operator=(const LocalKeyMonitor&) = delete;

    struct Installed;
    explicit LocalKeyMonitor(std::unique_ptr<Installed> installed);

private:
    std::unique_ptr<Installed> installed_;
};

}  // namespace vn::platform
