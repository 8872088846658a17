#pragma once
// The normal check's page: the prompt for the target key, the application's
// key monitor that takes that key press out of the event flow, and the verdict
// written to the window.
#include <QString>
#include <cstdint>
#include <set>

#include "platform/key_monitor.h"
#include "src/macos/capture.h"
#include "ui/contract/AppWindow.h"

namespace vn {

// The note line of a verdict.
MessageText verdict_note_text(const CaptureOutcome& outcome);

// Writes the verdict of a captured combination to the page.
void show_capture_verdict(AppWindow* window, const CapturedCell& captured, const CaptureOutcome& outcome,
                          const QString& keyName, uint32_t modifiers, uint16_t keyCode);

// Handler of AppWindow::startCheck.
void start_normal_check(const WindowRef& window, const CapturedCell& captured, bool control, bool option, bool shift,
                        bool command);

// State of the key monitor's handler: the window, the shared cell and the key
// codes whose key-down it took (so their repeats and key-up are taken too).
struct CaptureMonitorState {
    WindowRef window;
    CapturedCell captured;
    std::set<uint16_t> held_keys;
};

// Handler of the application's local key monitor for key-down and key-up
// events: true passes the key on to the window, false takes it.
bool handle_capture_key_event(CaptureMonitorState& state, const platform::KeyPress& key);

}  // namespace vn
