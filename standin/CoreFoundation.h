#pragma once
// Stand-in for the CoreFoundation calls the program uses.
//
// Every object is reference counted: a Create/Copy call hands the caller one
// reference, CFRetain adds one, CFRelease drops one and frees the object at
// zero. Get calls hand out borrowed references. Every object made here (and
// every NSEvent, NSBundle, hot-key reference and key monitor of the other
// stand-in headers) is counted while it lives, so tests can check that a path
// released everything it took: see vn::standin::liveObjectCount().

#include <cstddef>
#include <cstdint>

typedef const void* CFTypeRef;
typedef unsigned long CFTypeID;
typedef long CFIndex;
typedef unsigned char Boolean;
typedef double CFTimeInterval;
typedef int32_t SInt32;
typedef uint32_t UInt32;
typedef int64_t SInt64;
typedef uint32_t CFStringEncoding;

typedef const struct VnCFAllocator* CFAllocatorRef;
typedef const struct VnCFString* CFStringRef;
typedef const struct VnCFArray* CFArrayRef;
typedef const struct VnCFDictionary* CFDictionaryRef;
typedef const struct VnCFNumber* CFNumberRef;
typedef const struct VnCFBoolean* CFBooleanRef;
typedef struct VnCFRunLoop* CFRunLoopRef;
typedef struct VnCFRunLoopSource* CFRunLoopSourceRef;
typedef struct VnCFMachPort* CFMachPortRef;  // an event tap
typedef CFStringRef CFRunLoopMode;

#define kCFAllocatorDefault ((CFAllocatorRef) nullptr)

inline constexpr CFStringEncoding kCFStringEncodingUTF8 = 0x08000100;

// CFNumber types; every number converts to every type (with C conversion).
typedef CFIndex CFNumberType;
inline constexpr CFNumberType kCFNumberSInt32Type = 3;
inline constexpr CFNumberType kCFNumberSInt64Type = 4;
inline constexpr CFNumberType kCFNumberDoubleType = 13;

// Retain callbacks for arrays and dictionaries (the stand-in always retains
// the values it stores; the argument exists so calls read as on macOS).
struct CFArrayCallBacks {
    int version;
};
struct CFDictionaryKeyCallBacks {
    int version;
};
struct CFDictionaryValueCallBacks {
    int version;
};
extern const CFArrayCallBacks kCFTypeArrayCallBacks;
extern const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks;
extern const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks;

// The two boolean objects are static (never freed, not counted).
extern const CFBooleanRef kCFBooleanTrue;
extern const CFBooleanRef kCFBooleanFalse;

// Run-loop mode names (static strings, not counted).
extern const CFRunLoopMode kCFRunLoopDefaultMode;
extern const CFRunLoopMode kCFRunLoopCommonModes;

// Results of CFRunLoopRunInMode.
typedef SInt32 CFRunLoopRunResult;
inline constexpr CFRunLoopRunResult kCFRunLoopRunFinished = 1;  // no source in the mode
inline constexpr CFRunLoopRunResult kCFRunLoopRunStopped = 2;
inline constexpr CFRunLoopRunResult kCFRunLoopRunTimedOut = 3;
inline constexpr CFRunLoopRunResult kCFRunLoopRunHandledSource = 4;

CFTypeRef CFRetain(CFTypeRef cf);  // null is a fatal error, as on macOS
void CFRelease(CFTypeRef cf);      // null is a fatal error, as on macOS
CFIndex CFGetRetainCount(CFTypeRef cf);
CFTypeID CFGetTypeID(CFTypeRef cf);
Boolean CFEqual(CFTypeRef a, CFTypeRef b);  // strings and numbers by value, others by identity

CFTypeID CFStringGetTypeID();
CFTypeID CFArrayGetTypeID();
CFTypeID CFDictionaryGetTypeID();
CFTypeID CFNumberGetTypeID();
CFTypeID CFBooleanGetTypeID();
CFTypeID CFRunLoopSourceGetTypeID();
CFTypeID CFMachPortGetTypeID();

// Strings. Creation fails (null) for text that is not valid UTF-8, or under
// the fault switch vn::world::Call::CFStringCreateWithCString.
CFStringRef CFStringCreateWithCString(CFAllocatorRef alloc, const char* cStr, CFStringEncoding encoding);
CFIndex CFStringGetLength(CFStringRef s);  // in UTF-16 units
// Copies the UTF-8 text with its NUL; false when it does not fit.
Boolean CFStringGetCString(CFStringRef s, char* buffer, CFIndex bufferSize, CFStringEncoding encoding);

// Arrays and dictionaries (immutable; values are retained).
CFArrayRef CFArrayCreate(CFAllocatorRef alloc, const void** values, CFIndex numValues,
                         const CFArrayCallBacks* callBacks);
CFIndex CFArrayGetCount(CFArrayRef array);
const void* CFArrayGetValueAtIndex(CFArrayRef array, CFIndex idx);  // borrowed
CFDictionaryRef CFDictionaryCreate(CFAllocatorRef alloc, const void** keys, const void** values, CFIndex numValues,
                                   const CFDictionaryKeyCallBacks* keyCallBacks,
                                   const CFDictionaryValueCallBacks* valueCallBacks);
CFIndex CFDictionaryGetCount(CFDictionaryRef dict);
// Fills CFDictionaryGetCount entries of each (borrowed); either may be null.
void CFDictionaryGetKeysAndValues(CFDictionaryRef dict, const void** keys, const void** values);
const void* CFDictionaryGetValue(CFDictionaryRef dict, const void* key);  // borrowed; keys compare with CFEqual

// Numbers and booleans.
CFNumberRef CFNumberCreate(CFAllocatorRef alloc, CFNumberType theType, const void* valuePtr);
// False when the value does not fit the asked type exactly (a fraction or out of range).
Boolean CFNumberGetValue(CFNumberRef number, CFNumberType theType, void* valuePtr);
Boolean CFBooleanGetValue(CFBooleanRef boolean);

// Run loops: one per thread. Event-tap callbacks run only inside
// CFRunLoopRunInMode on the thread whose run loop holds the tap's source, in
// the mode the source was added with (kCFRunLoopCommonModes counts as the
// default mode). A slice sleeps on a wake-up shared with posting processes,
// it never polls.
CFRunLoopRef CFRunLoopGetCurrent();  // borrowed
void CFRunLoopAddSource(CFRunLoopRef rl, CFRunLoopSourceRef source, CFRunLoopMode mode);
void CFRunLoopRemoveSource(CFRunLoopRef rl, CFRunLoopSourceRef source, CFRunLoopMode mode);
// Runs the current thread's run loop. Returns kCFRunLoopRunFinished at once
// when no source is in the mode; kCFRunLoopRunHandledSource after the first
// delivered event when returnAfterSourceHandled is true; otherwise
// kCFRunLoopRunTimedOut when the time is up.
CFRunLoopRunResult CFRunLoopRunInMode(CFRunLoopMode mode, CFTimeInterval seconds, Boolean returnAfterSourceHandled);

// Event-tap ports (made by CGEventTapCreate). The source keeps the port alive.
// Null under the fault switch vn::world::Call::CFMachPortCreateRunLoopSource.
CFRunLoopSourceRef CFMachPortCreateRunLoopSource(CFAllocatorRef alloc, CFMachPortRef port, CFIndex order);
// Removes the tap from the world at once; its callback is not called again.
void CFMachPortInvalidate(CFMachPortRef port);
Boolean CFMachPortIsValid(CFMachPortRef port);

namespace vn::standin {
// Number of stand-in objects alive in this process (CF objects, events,
// sources, taps, run-loop sources, NSEvents, NSBundles, hot-key references,
// key monitors). Static objects and per-thread run loops are not counted.
long liveObjectCount();
// Key comparisons made by dictionaries in this process so far (building and
// looking up), to count the work of reading another program's property list.
uint64_t keyComparisonCount();
}  // namespace vn::standin
