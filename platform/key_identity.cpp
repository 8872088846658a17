// Which key a toolkit key event is, on each system.
#include <QKeyEvent>

#include "platform/key_event.h"

namespace vn::platform {

std::optional<uint16_t> key_code_on(System system, const QKeyEvent& event, std::optional<uint16_t> scanCodeKey) {
    if (system != System::Mac) return scanCodeKey;
    // Qt's Cocoa platform gives every key event it makes from an NSEvent that
    // event's virtual key code, and 0 is a position (kVK_ANSI_A) whatever the
    // layout types there; an event a program made itself has no code.
    const quint32 code = event.nativeVirtualKey();
    if (code == 0 && !event.spontaneous()) return std::nullopt;
    return uint16_t(code);
}

}  // namespace vn::platform
