#pragma once
// How the window's outcomes reach the system's screen reader: which bridge of
// the toolkit the reader reads the window through, and the system's own
// request to speak a text.
#include <cstdint>
#include <string>

namespace vn::platform {

// The toolkit's accessibility bridge on this system.
enum class AccessibilityBridge {
    // Qt's AT-SPI bridge (Orca): a notification node that is shown is
    // spoken by its name.
    AtSpi,
    // Qt's Cocoa bridge (VoiceOver): before Qt 6.8 it has no notification
    // role and passes no show on, so such a node is a silent group.
    Cocoa,
};

AccessibilityBridge accessibility_bridge();

// How a request stands against what the reader is saying: a medium one waits
// for it, a high one cuts it off.
enum class AnnouncementPriority { Medium, High };

// Asks the system's screen reader to speak `text` (UTF-8) for the window
// whose native view is `view` (QWindow::winId(); 0 when it has none, and the
// application speaks). On a Mac: AppKit's announcement request, posted on the
// main thread. Elsewhere the stand-in records it.
void request_announcement(uintptr_t view, const std::string& text, AnnouncementPriority priority);

}  // namespace vn::platform
