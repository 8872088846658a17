#pragma once
// How the window's outcomes reach the system's screen reader: the system's
// own request to speak a text (the bridge it reads the window through is
// platform/accessibility.h's).
#include <cstdint>
#include <string>

#include "platform/accessibility.h"

namespace vn::platform {

// How a request stands against what the reader is saying: a medium one waits
// for it, a high one cuts it off.
enum class AnnouncementPriority { Medium, High };

// Asks the system's screen reader to speak `text` (UTF-8) for the window
// whose native view is `view` (QWindow::winId(); 0 when it has none, and the
// application speaks). On a Mac: AppKit's announcement request, posted on the
// main thread. Elsewhere the stand-in records it.
void request_announcement(uintptr_t view, const std::string& text, AnnouncementPriority priority);

}  // namespace vn::platform
