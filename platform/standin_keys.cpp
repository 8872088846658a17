// The platform seam's key events, served by the stand-in's windowing half
// (kept apart from standin.cpp so the child modes link no toolkit).
#include "platform/key_event.h"
#include "standin/keymap.h"
#include "standin/posted_key.h"

namespace vn::platform {

std::optional<uint16_t> mac_key_code(const QKeyEvent& event) { return standin::macKeyCode(event); }

int64_t source_user_data(const QKeyEvent& event) { return standin::sourceUserData(event); }

void request_key_repeats_as_presses() { standin::requestDetectableAutoRepeat(); }

}  // namespace vn::platform
