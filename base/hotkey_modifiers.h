#pragma once
// The modifier bits of a hot-key combination (the system's Carbon bits) and
// the Quartz event flags a posted key of that combination carries: one
// mapping for the checks and the world tool alike.
#include <cstdint>

#include "platform/macos.h"

namespace vn {

// The system's hotkey modifier bits; other bits carry no meaning and are ignored.
using HotkeyModifiers = std::uint32_t;
inline constexpr HotkeyModifiers kHotkeyControl = controlKey;
inline constexpr HotkeyModifiers kHotkeyOption = optionKey;
inline constexpr HotkeyModifiers kHotkeyShift = shiftKey;
inline constexpr HotkeyModifiers kHotkeyCommand = cmdKey;

// The four modifier flags of the combination's modifiers.
constexpr CGEventFlags modifier_event_flags(HotkeyModifiers modifiers) {
    CGEventFlags flags = 0;
    if (modifiers & kHotkeyControl) flags |= kCGEventFlagMaskControl;
    if (modifiers & kHotkeyShift) flags |= kCGEventFlagMaskShift;
    if (modifiers & kHotkeyOption) flags |= kCGEventFlagMaskAlternate;
    if (modifiers & kHotkeyCommand) flags |= kCGEventFlagMaskCommand;
    return flags;
}

}  // namespace vn
