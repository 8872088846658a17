#pragma once
// Stand-in for Quartz Event Services: event taps, event sources, keyboard
// events and posting. Taps and posted events live in the simulated world
// (standin/world.h), so they are shared by every process that uses it.
//
// Routing of a CGEventPost at kCGHIDEventTap: the event passes the enabled
// global taps whose mask holds its type, location by location (HID, session,
// annotated session) and within a location head-inserted taps (newest first)
// before tail-appended ones (oldest first). A listen-only tap gets a copy; an
// active tap of a simulated program applies its behaviour, and a drop ends the
// walk. A key-down that survives and matches hot-key registrations (key code
// and the four modifier flags) becomes, for each owner process, a
// system-defined event (type 14, subtype 6, field 40 = owner's process id,
// field 42 copied) that passes the taps with bit 14 in their mask. While
// secure event input is on, taps see no keyboard events (types 10-12).
// A process that is not trusted for Accessibility posts nothing and cannot
// create taps for keyboard events.

#include <sys/types.h>

#include "standin/CoreFoundation.h"

// The platform's own struct tags, so a header that names them builds on both.
typedef struct __CGEvent* CGEventRef;              // NOLINT(bugprone-reserved-identifier)
typedef struct __CGEventSource* CGEventSourceRef;  // NOLINT(bugprone-reserved-identifier)
typedef struct VnCGEventTapProxy* CGEventTapProxy;

typedef uint32_t CGEventType;
typedef uint64_t CGEventMask;
typedef uint64_t CGEventFlags;
typedef uint32_t CGEventField;
typedef uint32_t CGEventTapLocation;
typedef uint32_t CGEventTapPlacement;
typedef uint32_t CGEventTapOptions;
typedef int32_t CGEventSourceStateID;
typedef uint16_t CGKeyCode;
typedef int32_t CGError;
typedef uint64_t CGEventTimestamp;  // nanoseconds

inline constexpr CGError kCGErrorSuccess = 0;
inline constexpr CGError kCGErrorFailure = 1000;
inline constexpr CGError kCGErrorIllegalArgument = 1001;

// Event types.
inline constexpr CGEventType kCGEventNull = 0;
inline constexpr CGEventType kCGEventKeyDown = 10;
inline constexpr CGEventType kCGEventKeyUp = 11;
inline constexpr CGEventType kCGEventFlagsChanged = 12;
inline constexpr CGEventType kCGEventSystemDefined = 14;  // NSEventTypeSystemDefined
// Delivered to a tap's callback (with a null event) when the system switches
// the tap off.
inline constexpr CGEventType kCGEventTapDisabledByTimeout = 0xFFFFFFFEu;
inline constexpr CGEventType kCGEventTapDisabledByUserInput = 0xFFFFFFFFu;

#define CGEventMaskBit(eventType) ((CGEventMask)1 << (eventType))

// Tap locations, placements, options.
inline constexpr CGEventTapLocation kCGHIDEventTap = 0;
inline constexpr CGEventTapLocation kCGSessionEventTap = 1;
inline constexpr CGEventTapLocation kCGAnnotatedSessionEventTap = 2;
inline constexpr CGEventTapPlacement kCGHeadInsertEventTap = 0;
inline constexpr CGEventTapPlacement kCGTailAppendEventTap = 1;
inline constexpr CGEventTapOptions kCGEventTapOptionDefault = 0;  // active filter
inline constexpr CGEventTapOptions kCGEventTapOptionListenOnly = 1;

// Event source states.
inline constexpr CGEventSourceStateID kCGEventSourceStatePrivate = -1;
inline constexpr CGEventSourceStateID kCGEventSourceStateCombinedSessionState = 0;
inline constexpr CGEventSourceStateID kCGEventSourceStateHIDSystemState = 1;

// Integer fields that events carry; other fields read 0 and ignore writes.
inline constexpr CGEventField kCGKeyboardEventAutorepeat = 8;
inline constexpr CGEventField kCGKeyboardEventKeycode = 9;
inline constexpr CGEventField kCGEventTargetUnixProcessID = 40;
inline constexpr CGEventField kCGEventSourceUnixProcessID = 41;  // set by CGEventPost
inline constexpr CGEventField kCGEventSourceUserData = 42;

// Modifier flags.
inline constexpr CGEventFlags kCGEventFlagMaskAlphaShift = 0x10000;
inline constexpr CGEventFlags kCGEventFlagMaskShift = 0x20000;
inline constexpr CGEventFlags kCGEventFlagMaskControl = 0x40000;
inline constexpr CGEventFlags kCGEventFlagMaskAlternate = 0x80000;
inline constexpr CGEventFlags kCGEventFlagMaskCommand = 0x100000;
inline constexpr CGEventFlags kCGEventFlagMaskNumericPad = 0x200000;
inline constexpr CGEventFlags kCGEventFlagMaskHelp = 0x400000;
inline constexpr CGEventFlags kCGEventFlagMaskSecondaryFn = 0x800000;

// One entry of the system's tap list.
struct CGEventTapInformation {
    uint32_t eventTapID;  // system-wide id
    CGEventTapLocation tapPoint;
    CGEventTapOptions options;
    CGEventMask eventsOfInterest;
    pid_t tappingProcess;
    pid_t processBeingTapped;  // 0 for a global tap
    bool enabled;
    float minUsecLatency;
    float avgUsecLatency;
    float maxUsecLatency;
};

typedef CGEventRef (*CGEventTapCallBack)(CGEventTapProxy proxy, CGEventType type, CGEventRef event, void* userInfo);

// Fills up to maxNumberOfTaps entries of every process's taps (ascending id)
// and sets *eventTapCount to the number filled; with a null list it counts
// all taps. kCGErrorIllegalArgument without a count pointer; kCGErrorFailure
// when the world cannot be opened or under the fault switch
// vn::world::Call::CGGetEventTapList. The world's tap-list count override
// (vn::world::setTapListCount) pads or cuts the answer to that count.
CGError CGGetEventTapList(uint32_t maxNumberOfTaps, CGEventTapInformation* tapList, uint32_t* eventTapCount);

// Creates a global tap owned by this process; null when not trusted (for a
// mask with keyboard events), on bad arguments or under the fault switch.
// The callback runs only on the thread whose run loop holds the port's source.
CFMachPortRef CGEventTapCreate(CGEventTapLocation tap, CGEventTapPlacement place, CGEventTapOptions options,
                               CGEventMask eventsOfInterest, CGEventTapCallBack callback, void* userInfo);
bool CGEventTapIsEnabled(CFMachPortRef tap);  // false once the tap is gone from the world

// Event sources. Null under the fault switch.
CGEventSourceRef CGEventSourceCreate(CGEventSourceStateID stateID);
// kCGEventSourceStateHIDSystemState reads the world's hardware key state (keys
// held with vn::world::holdKey / `vornacle-world hold`); posted events never
// change it. Codes above 127 read up.
bool CGEventSourceKeyState(CGEventSourceStateID stateID, CGKeyCode key);
// Modifier flags of the held keys (plus Caps Lock when held).
CGEventFlags CGEventSourceFlagsState(CGEventSourceStateID stateID);

// Events. Null under the fault switch vn::world::Call::CGEventCreateKeyboardEvent.
CGEventRef CGEventCreateKeyboardEvent(CGEventSourceRef source, CGKeyCode virtualKey, bool keyDown);
CGEventType CGEventGetType(CGEventRef event);
void CGEventSetType(CGEventRef event, CGEventType type);
CGEventFlags CGEventGetFlags(CGEventRef event);
void CGEventSetFlags(CGEventRef event, CGEventFlags flags);
int64_t CGEventGetIntegerValueField(CGEventRef event, CGEventField field);
void CGEventSetIntegerValueField(CGEventRef event, CGEventField field, int64_t value);
CGEventTimestamp CGEventGetTimestamp(CGEventRef event);
void CGEventSetTimestamp(CGEventRef event, CGEventTimestamp timestamp);

// Posts a copy of the event into the world (see the routing above). Only
// kCGHIDEventTap routes through every location; the event stays the caller's.
void CGEventPost(CGEventTapLocation tap, CGEventRef event);

// Asks the user for posting access: records the request in the world
// (vn::world::Status::accessRequests) and returns the current answer, which
// it does not change.
bool CGRequestPostEventAccess();
// The listen grant (Input Monitoring), which the world holds apart from trust:
// without it listen-only taps at the HID level see no keyboard event. The
// request asks the user and returns the current answer, which it does not change.
bool CGPreflightListenEventAccess();
bool CGRequestListenEventAccess();
