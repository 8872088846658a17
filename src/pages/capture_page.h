#pragma once
// The normal check's page: the prompt for the target key, the application's
// key monitor that takes that key press out of the event flow, and the verdict
// written to the window.
#include <QString>
#include <cstdint>
#include <memory>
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

// State of the key monitor's handler: the window, the shared cell, the key
// codes whose key-down it took (so their repeats and key-up are taken too),
// and the keys it saw go down and not yet up, whoever took them.
struct CaptureMonitorState {
    WindowRef window;
    CapturedCell captured;
    std::set<uint16_t> held_keys;
    std::set<uint16_t> down_keys;
};

// Handler of the application's local key monitor for key-down and key-up
// events: true passes the key on to the window, false takes it.
bool handle_capture_key_event(CaptureMonitorState& state, const platform::KeyPress& key);

// The application lost the keyboard: a key released meanwhile sends no key-up here.
void forget_keys_down(CaptureMonitorState& state);

// The handler's state for the window, which forgets the keys down each time
// the application loses the keyboard. After the application object exists.
std::shared_ptr<CaptureMonitorState> make_capture_monitor_state(const WindowRef& window, const CapturedCell& captured);

}  // namespace vn
