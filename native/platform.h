#pragma once
// The platform calls of the native library, with the few Foundation and
// AppKit steps it takes wrapped as plain functions.
#include <cstring>
#include <optional>
#include <string>

#include "platform/tap_switch.h"
#include "standin/macos.h"

namespace vn::native {

using AutoreleasePool = NSAutoreleasePool;
using platform::tap_switch_library_path;

// The system's hand-over of a registered hot key to its owner.
inline constexpr short kHotKeySubtype = 6;

struct BundleInfo {
    std::optional<std::string> identifier;
    std::optional<std::string> displayName;
    std::optional<std::string> name;
};

inline std::optional<std::string> info_string(NSBundle* bundle, const char* key) {
    CFTypeRef value = bundle->objectForInfoDictionaryKey(key);
    if (!value || CFGetTypeID(value) != CFStringGetTypeID()) return std::nullopt;
    const auto text = static_cast<CFStringRef>(value);
    // At most three UTF-8 bytes for each UTF-16 unit, and the terminator.
    std::string buffer(std::size_t(CFStringGetLength(text)) * 3 + 1, '\0');
    if (!CFStringGetCString(text, buffer.data(), CFIndex(buffer.size()), kCFStringEncodingUTF8)) return std::nullopt;
    buffer.resize(std::strlen(buffer.c_str()));
    return buffer;
}

// The bundle directory's identifier and names; nothing when it does not open.
// Call inside an autorelease pool.
inline std::optional<BundleInfo> open_bundle(const std::string& directory) {
    NSBundle* bundle = NSBundle::bundleWithPath(directory);
    if (!bundle) return std::nullopt;
    return BundleInfo{bundle->bundleIdentifier(), info_string(bundle, "CFBundleDisplayName"),
                      info_string(bundle, "CFBundleName")};
}

// The subtype of a system-defined event; -1 when it cannot be read. Call
// inside an autorelease pool.
inline short system_event_subtype(CGEventRef event) {
    NSEvent* ns = NSEvent::eventWithCGEvent(event);
    return ns && ns->type() == NSEventTypeSystemDefined ? ns->subtype() : short(-1);
}

// A media-key event (system-defined, subtype 8) owned by the caller.
inline CGEventRef media_key_event(uint64_t modifierFlags, int64_t data1) {
    NSEvent* ns = NSEvent::otherEventWithType(NSEventTypeSystemDefined, NSZeroPoint, modifierFlags, 0, 0, nullptr, 8,
                                              long(data1), -1);
    if (!ns || !ns->CGEvent()) return nullptr;
    return static_cast<CGEventRef>(const_cast<void*>(CFRetain(ns->CGEvent())));
}

inline void become_accessory_application() {
    NSApplication* app = NSApplication::sharedApplication();
    app->setActivationPolicy(NSApplicationActivationPolicyAccessory);
    app->finishLaunching();
}

}  // namespace vn::native
