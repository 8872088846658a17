// The Foundation and AppKit steps of the native library on a Mac.
#import <AppKit/AppKit.h>

#include "platform/appkit.h"

// The runtime's pool calls behind @autoreleasepool (the Objective-C runtime's
// documented support for automatic reference counting), so that a pool can
// span a C++ scope.
extern "C" void* objc_autoreleasePoolPush(void);
extern "C" void objc_autoreleasePoolPop(void* pool);

namespace vn::platform {

AutoreleasePool::AutoreleasePool() : pool_(objc_autoreleasePoolPush()) {}

AutoreleasePool::~AutoreleasePool() { objc_autoreleasePoolPop(pool_); }

short system_event_subtype(CGEventRef event) {
    NSEvent* ns = event ? [NSEvent eventWithCGEvent:event] : nil;
    return ns && ns.type == NSEventTypeSystemDefined ? ns.subtype : short(-1);
}

CGEventRef media_key_event(uint64_t modifierFlags, int64_t data1) {
    constexpr short kMediaKeySubtype = 8;
    NSEvent* ns = [NSEvent otherEventWithType:NSEventTypeSystemDefined
                                     location:NSZeroPoint
                                modifierFlags:NSEventModifierFlags(modifierFlags)
                                    timestamp:0
                                 windowNumber:0
                                      context:nil
                                      subtype:kMediaKeySubtype
                                        data1:NSInteger(data1)
                                        data2:-1];
    CGEventRef event = ns ? ns.CGEvent : nullptr;
    return event ? static_cast<CGEventRef>(const_cast<void*>(CFRetain(event))) : nullptr;
}

void become_accessory_application() {
    NSApplication* app = [NSApplication sharedApplication];
    [app setActivationPolicy:NSApplicationActivationPolicyAccessory];
    [app finishLaunching];
}

}  // namespace vn::platform
