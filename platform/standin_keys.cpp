// The platform seam's key events, served by the stand-in's windowing half
// (kept apart from standin.cpp so the child modes link no toolkit).
#include <cstdlib>
#include <string_view>

#include "platform/accessibility.h"
#include "platform/key_event.h"
#include "platform/key_monitor.h"
#include "standin/AppKit.h"
#include "standin/keymap.h"
#include "standin/posted_key.h"

namespace vn::platform {

std::optional<uint16_t> mac_key_code(const QKeyEvent& event) {
    return key_code_on(System::Linux, event, standin::macKeyCode(event));
}

int64_t source_user_data(const QKeyEvent& event) { return standin::sourceUserData(event); }

void request_key_repeats_as_presses() { standin::requestDetectableAutoRepeat(); }

// The stand-in's monitor object: one counted reference of ours, released
// after the monitor is removed.
struct LocalKeyMonitor::Installed {
    NSEventMonitorRef monitor = nullptr;
};

std::unique_ptr<LocalKeyMonitor> LocalKeyMonitor::install(KeyPressHandler handler) {
    NSEventMonitorRef monitor = NSEvent::addLocalMonitorForEventsMatchingMask(
        NSEventMaskKeyDown | NSEventMaskKeyUp, [handler = std::move(handler)](NSEvent* event) -> NSEvent* {
            const KeyPress key{event->charactersIgnoringModifiers(), event->modifierFlags(), event->keyCode(),
                               event->type() == NSEventTypeKeyUp, event->isARepeat()};
            return handler(key) ? event : nullptr;
        });
    if (!monitor) return nullptr;
    return std::make_unique<LocalKeyMonitor>(std::make_unique<Installed>(Installed{monitor}));
}

LocalKeyMonitor::LocalKeyMonitor(std::unique_ptr<Installed> installed) : installed_(std::move(installed)) {}

LocalKeyMonitor::~LocalKeyMonitor() {
    NSEvent::removeMonitor(installed_->monitor);
    CFRelease(installed_->monitor);
}

// No VoiceOver here: the setting stands in for it, for a walk of the window
// as a VoiceOver user has it.
bool voice_over_running() {
    const char* setting = std::getenv("VORNACLE_VOICEOVER");
    return setting && std::string_view(setting) == "1";
}

}  // namespace vn::platform
