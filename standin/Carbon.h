#pragma once
// Stand-in for the Carbon hot-key calls. Registrations live in the world and
// are shared by every process; a dead process's registrations are dropped.
//
// RegisterEventHotKey gives eventHotKeyExistsErr (-9878) when this process
// already holds the same key code and modifiers, or when the call is
// exclusive and another process holds the combination exclusively; otherwise
// it succeeds (several processes may share a combination without the
// exclusive option).

#include "standin/CoreFoundation.h"

typedef int32_t OSStatus;
typedef uint32_t OSType;
typedef uint32_t OptionBits;

inline constexpr OSStatus noErr = 0;
inline constexpr OSStatus paramErr = -50;
inline constexpr OSStatus eventInternalErr = -9868;
inline constexpr OSStatus eventHotKeyExistsErr = -9878;
inline constexpr OSStatus eventHotKeyInvalidErr = -9879;

// Carbon modifier bits.
inline constexpr UInt32 cmdKey = 0x100;
inline constexpr UInt32 shiftKey = 0x200;
inline constexpr UInt32 alphaLock = 0x400;
inline constexpr UInt32 optionKey = 0x800;
inline constexpr UInt32 controlKey = 0x1000;

// Registration options.
inline constexpr OptionBits kEventHotKeyNoOptions = 0;
inline constexpr OptionBits kEventHotKeyExclusive = 1;

struct EventHotKeyID {
    OSType signature;
    UInt32 id;
};

typedef struct VnEventHotKey* EventHotKeyRef;
typedef struct VnEventTarget* EventTargetRef;

// Four-character code from a four-byte text, e.g. FourCC("VNrh").
constexpr OSType FourCC(const char (&s)[5]) {  // NOLINT(readability-magic-numbers): four letters and the NUL
    return (OSType(uint8_t(s[0])) << 24) | (OSType(uint8_t(s[1])) << 16) | (OSType(uint8_t(s[2])) << 8) |
           OSType(uint8_t(s[3]));
}

EventTargetRef GetApplicationEventTarget();  // static, never null
// paramErr without outRef or target; the fault switch
// vn::world::Call::RegisterEventHotKey returns its status. On success *outRef
// is a counted reference that UnregisterEventHotKey frees.
OSStatus RegisterEventHotKey(UInt32 inHotKeyCode, UInt32 inHotKeyModifiers, EventHotKeyID inHotKeyID,
                             EventTargetRef inTarget, OptionBits inOptions, EventHotKeyRef* outRef);
// Removes the registration and frees the reference. Under the fault switch
// vn::world::Call::UnregisterEventHotKey it returns that status and keeps both.
OSStatus UnregisterEventHotKey(EventHotKeyRef inHotKey);

// The system shortcut table: a new CFArray (the caller releases it) of
// CFDictionaries with "kHISymbolicHotKeyCode" (CFNumber), "kHISymbolicHotKeyModifiers"
// (CFNumber, Carbon bits, possibly with extra high bits) and
// "kHISymbolicHotKeyEnabled" (CFBoolean). Malformed entries and other result
// shapes can be set up with vn::world (see Shortcut::malformed and
// vn::world::setShortcutTableShape).
OSStatus CopySymbolicHotKeys(CFArrayRef* outHotKeyArray);

// The world's secure-event-input switch, read afresh on every call.
Boolean IsSecureEventInputEnabled();
