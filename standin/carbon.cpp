// Carbon hot keys and the system shortcut table.
#include "standin/Carbon.h"
#include "standin/internal.h"

using namespace vn::standin::detail;
using vn::world::Call;

struct VnEventHotKey {
    VnEventHotKey() { countObject(1); }
    ~VnEventHotKey() { countObject(-1); }
    uint64_t token = 0;
    WorldData* world = nullptr;
};
struct VnEventTarget {
    int unused;
};

EventTargetRef GetApplicationEventTarget() {
    static VnEventTarget target{};
    return &target;
}

OSStatus RegisterEventHotKey(UInt32 inHotKeyCode, UInt32 inHotKeyModifiers, EventHotKeyID inHotKeyID,
                             EventTargetRef inTarget, OptionBits inOptions, EventHotKeyRef* outRef) {
    if (!outRef || !inTarget) return paramErr;
    *outRef = nullptr;
    WorldData* w = worldOrNull();
    if (!w) return eventInternalErr;
    uint64_t token = 0;
    OSStatus status;
    {
        Locked lock(*w, kNoThrow, Checked::byCaller);
        if (!lock) return eventInternalErr;
        int32_t fault = eventInternalErr;
        if (takeFault(*w, Call::RegisterEventHotKey, &fault)) return fault;
        status = registerHotkey(*w, selfIdentity(), inHotKeyCode, inHotKeyModifiers,
                                (inOptions & kEventHotKeyExclusive) != 0, inHotKeyID.signature, inHotKeyID.id, &token);
    }
    if (status != noErr) return status;
    auto* ref = new VnEventHotKey;
    ref->token = token;
    ref->world = w;
    *outRef = ref;
    return noErr;
}

OSStatus UnregisterEventHotKey(EventHotKeyRef inHotKey) {
    if (!inHotKey) return paramErr;
    bool found = false;
    {
        Locked lock(*inHotKey->world, kNoThrow);
        if (!lock) return eventInternalErr;
        int32_t fault = eventInternalErr;
        if (takeFault(*inHotKey->world, Call::UnregisterEventHotKey, &fault)) return fault;
        for (auto& h : inHotKey->world->hotkeys) {
            if (h.used && h.token == inHotKey->token) {
                h.used = 0;
                found = true;
            }
        }
    }
    delete inHotKey;
    return found ? noErr : eventHotKeyInvalidErr;
}

OSStatus CopySymbolicHotKeys(CFArrayRef* outHotKeyArray) {
    if (!outHotKeyArray) return paramErr;
    *outHotKeyArray = nullptr;
    WorldData* w = worldOrNull();
    if (!w) return eventInternalErr;
    std::vector<ShortcutSlot> table;
    vn::world::ShortcutTableShape shape;
    {
        Locked lock(*w, kNoThrow, Checked::byCaller);
        if (!lock) return eventInternalErr;
        int32_t fault = eventInternalErr;
        if (takeFault(*w, Call::CopySymbolicHotKeys, &fault)) return fault;
        table.assign(w->shortcuts, w->shortcuts + std::min<uint32_t>(w->shortcutCount, kMaxShortcuts));
        shape = vn::world::ShortcutTableShape(w->shape);
    }
    if (shape == vn::world::ShortcutTableShape::missing) return noErr;
    if (shape == vn::world::ShortcutTableShape::notArray) {
        *outHotKeyArray =
            reinterpret_cast<CFArrayRef>(CFDictionaryCreate(nullptr, nullptr, nullptr, 0, nullptr, nullptr));
        return noErr;
    }
    CFStringRef kCode = makeString("kHISymbolicHotKeyCode");
    CFStringRef kMods = makeString("kHISymbolicHotKeyModifiers");
    CFStringRef kEnabled = makeString("kHISymbolicHotKeyEnabled");
    if (!kCode || !kMods || !kEnabled) {
        for (CFStringRef k : {kCode, kMods, kEnabled})
            if (k) CFRelease(k);
        return eventInternalErr;
    }
    std::vector<CFTypeRef> entries;
    for (const auto& s : table) {
        int64_t code = s.keyCode, mods = s.modifiers, one = 1;
        CFNumberRef nCode = CFNumberCreate(nullptr, kCFNumberSInt64Type, &code);
        CFNumberRef nMods = CFNumberCreate(nullptr, kCFNumberSInt64Type, &mods);
        CFTypeRef enabled = s.malformed ? CFTypeRef(CFNumberCreate(nullptr, kCFNumberSInt64Type, &one))
                                        : CFRetain(s.enabled ? kCFBooleanTrue : kCFBooleanFalse);
        const void* keys[] = {kCode, kMods, kEnabled};
        const void* values[] = {nCode, nMods, enabled};
        entries.push_back(CFDictionaryCreate(nullptr, keys, values, 3, &kCFTypeDictionaryKeyCallBacks,
                                             &kCFTypeDictionaryValueCallBacks));
        CFRelease(nCode);
        CFRelease(nMods);
        CFRelease(enabled);
    }
    *outHotKeyArray = CFArrayCreate(nullptr, entries.data(), CFIndex(entries.size()), &kCFTypeArrayCallBacks);
    for (auto e : entries) CFRelease(e);
    CFRelease(kCode);
    CFRelease(kMods);
    CFRelease(kEnabled);
    return noErr;
}
