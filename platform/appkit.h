#pragma once
// The few Foundation and AppKit steps of the native library, as plain
// functions: on a Mac they are Objective-C (or CoreFoundation's C interface),
// which stays in the Mac's own files.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/macos.h"

namespace vn::platform {

// An autorelease pool for the objects the calls below make while it lives
// (the scope of an @autoreleasepool block).
class AutoreleasePool {
public:
    AutoreleasePool();
    ~AutoreleasePool();
    AutoreleasePool(const AutoreleasePool&) = delete;
    AutoreleasePool& operator=(const AutoreleasePool&) = delete;

private:
    void* pool_;
};

struct BundleInfo {
    std::optional<std::string> identifier;
    std::optional<std::string> displayName;
    std::optional<std::string> name;
};

// The bundle directory's identifier and names, read afresh from its
// Info.plist each time, without localised values; nothing when the directory
// does not open as a bundle. Call inside an autorelease pool.
std::optional<BundleInfo> read_bundle_info(const std::string& directory);

// The subtype of a system-defined event; -1 when it cannot be read. Call
// inside an autorelease pool.
short system_event_subtype(CGEventRef event);

// A media-key event (system-defined, subtype 8) owned by the caller; null
// when it cannot be made.
CGEventRef media_key_event(uint64_t modifierFlags, int64_t data1);

// Makes the process an accessory application (no Dock icon, no menu bar)
// that has finished launching.
void become_accessory_application();

}  // namespace vn::platform
