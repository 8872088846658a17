#pragma once
// Stand-in for the AppKit pieces the program uses: NSEvent (conversion of
// Quartz events, system-defined events, the application's local key monitor)
// and NSApplication (the accessory application of the guardian).
//
// The local key monitor is an application-wide Qt event filter (install it
// on the UI thread after the QGuiApplication exists) that hooks each window
// its key events reach: it sees a key event at the window level before any
// QML item and after Qt's accessibility bridge, so a key a screen reader
// consumes never reaches the handler. It turns the event into an NSEvent
// (type 10 or 11; keyCode = macOS virtual key code from the X11 scan code,
// see standin/keymap.h; modifierFlags with the macOS flag bits and the
// function key flag; isARepeat; charactersIgnoringModifiers with AppKit's
// private-use characters for function keys) and swallows it when the handler
// returns null. Qt offers a key to its shortcuts before the bridge has it, so
// the monitor never answers a ShortcutOverride: a window that waits for a key
// accepts the override on its focused item. X11 auto-repeat key releases are
// not AppKit events: they follow the key press that started them.

#include <functional>
#include <string>

#include "standin/CoreGraphics.h"
#include "standin/Foundation.h"

typedef uint64_t NSEventMask;
typedef uint64_t NSEventModifierFlags;
typedef unsigned long NSEventType;
typedef double NSTimeInterval;

inline constexpr NSEventType NSEventTypeKeyDown = 10;
inline constexpr NSEventType NSEventTypeKeyUp = 11;
inline constexpr NSEventType NSEventTypeFlagsChanged = 12;
inline constexpr NSEventType NSEventTypeSystemDefined = 14;

inline constexpr NSEventMask NSEventMaskKeyDown = 1ull << 10;
inline constexpr NSEventMask NSEventMaskKeyUp = 1ull << 11;

inline constexpr NSEventModifierFlags NSEventModifierFlagCapsLock = 0x10000;
inline constexpr NSEventModifierFlags NSEventModifierFlagShift = 0x20000;
inline constexpr NSEventModifierFlags NSEventModifierFlagControl = 0x40000;
inline constexpr NSEventModifierFlags NSEventModifierFlagOption = 0x80000;
inline constexpr NSEventModifierFlags NSEventModifierFlagCommand = 0x100000;
inline constexpr NSEventModifierFlags NSEventModifierFlagNumericPad = 0x200000;
inline constexpr NSEventModifierFlags NSEventModifierFlagHelp = 0x400000;
inline constexpr NSEventModifierFlags NSEventModifierFlagFunction = 0x800000;

struct NSPoint {
    double x;
    double y;
};
inline constexpr NSPoint NSZeroPoint{0, 0};

// The monitor object returned by addLocalMonitorForEventsMatchingMask: a
// counted object; AppKit keeps it while installed, the caller owns one
// reference (free it with CFRelease after removeMonitor).
typedef struct VnEventMonitor* NSEventMonitorRef;

class NSEvent : public NSObject {
public:
    // Handler of a local monitor: return the event (or another) to pass it on,
    // nullptr to swallow it.
    using Handler = std::function<NSEvent*(NSEvent*)>;

    // An autoreleased NSEvent for a Quartz event, or null for a null event or
    // under the fault switch vn::world::Call::NSEventWithCGEvent.
    static NSEvent* eventWithCGEvent(CGEventRef cgEvent);
    // An autoreleased system-defined event (only NSEventTypeSystemDefined is
    // supported; context must be null). Null under the fault switch
    // vn::world::Call::NSEventOtherEventWithType.
    static NSEvent* otherEventWithType(NSEventType type, NSPoint location, NSEventModifierFlags flags,
                                       NSTimeInterval time, long windowNumber, void* context, short subtype, long data1,
                                       long data2);

    // Installs a local monitor for the event types in mask (0xC00: key down
    // and key up). Null when no QGuiApplication exists or on another thread
    // than the application's, or under the fault switch
    // vn::world::Call::NSEventAddLocalMonitor.
    static NSEventMonitorRef addLocalMonitorForEventsMatchingMask(NSEventMask mask, Handler handler);
    // Uninstalls it (AppKit's reference goes); the caller still releases its own.
    static void removeMonitor(NSEventMonitorRef monitor);

    NSEventType type() const;
    // subtype, data1 and data2 exist only for system-defined events; asking any
    // other event is a programming error and aborts, as AppKit raises.
    short subtype() const;
    long data1() const;
    long data2() const;
    // Key attributes (key events only; others abort like AppKit).
    unsigned short keyCode() const;
    bool isARepeat() const;
    // UTF-16, empty when the event has no characters.
    std::u16string charactersIgnoringModifiers() const;
    NSEventModifierFlags modifierFlags() const;
    NSTimeInterval timestamp() const;  // seconds
    // The Quartz event, borrowed (retain it to keep it beyond the NSEvent).
    CGEventRef CGEvent() const;

    ~NSEvent() override;

protected:
    // Events are made by the calls above, or by the system from its input.
    explicit NSEvent(CGEventRef event) : event_(event) {}
    CGEventRef event_;  // owned reference
    bool repeat_ = false;
    std::u16string characters_;
};

typedef long NSApplicationActivationPolicy;
inline constexpr NSApplicationActivationPolicy NSApplicationActivationPolicyRegular = 0;
inline constexpr NSApplicationActivationPolicy NSApplicationActivationPolicyAccessory = 1;
inline constexpr NSApplicationActivationPolicy NSApplicationActivationPolicyProhibited = 2;

// The process's application object; it opens no window and runs no loop.
class NSApplication {
public:
    static NSApplication* sharedApplication();
    bool setActivationPolicy(NSApplicationActivationPolicy policy);
    NSApplicationActivationPolicy activationPolicy() const { return policy_; }
    void finishLaunching() { launched_ = true; }
    bool isLaunched() const { return launched_; }

private:
    NSApplicationActivationPolicy policy_ = NSApplicationActivationPolicyRegular;
    bool launched_ = false;
};
