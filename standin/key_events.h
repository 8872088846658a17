#pragma once
// Key events as the stand-in's local key monitor makes them from the
// toolkit's own: on macOS the system makes them, so there is no framework
// call for it, and tests feed a monitor's handler the same way.
#include <string>

#include "standin/AppKit.h"

namespace vn::standin {

// An autoreleased key event (NSEventTypeKeyDown or NSEventTypeKeyUp) with its
// key code, modifier flags, repeat state and characters ignoring modifiers.
NSEvent* makeKeyEvent(NSEventType type, unsigned short keyCode, NSEventModifierFlags flags, bool repeat,
                      std::u16string characters);

}  // namespace vn::standin
