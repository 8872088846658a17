#pragma once
// The macOS virtual key code of a toolkit key event.
#include <cstdint>
#include <optional>

#include "platform/system_rules.h"

class QKeyEvent;

namespace vn::platform {

// Nothing for keys a Mac keyboard does not have and for synthetic events
// that carry no physical key.
std::optional<uint16_t> mac_key_code(const QKeyEvent& event);

// The rule behind mac_key_code for a key event the toolkit made on `system`.
// `scanCodeKey` is the code that the stand-in's key map gives the event's X11
// scan code; a Mac's toolkit gives every key one scan code.
std::optional<uint16_t> key_code_on(System system, const QKeyEvent& event, std::optional<uint16_t> scanCodeKey);

// The source user data (kCGEventSourceUserData) of the event a key event came
// from: what the program that posted it set there; 0 for a key typed on the keyboard.
int64_t source_user_data(const QKeyEvent& event);

// Makes a held key's repeats arrive as presses without releases in between,
// as macOS sends them. Anything that reads held keys calls it first.
void request_key_repeats_as_presses();

}  // namespace vn::platform
