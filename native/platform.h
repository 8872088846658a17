#pragma once
// The platform calls of the native library: the frameworks' C interfaces,
// and the few Foundation and AppKit steps it takes as plain functions.
#include "platform/appkit.h"
#include "platform/macos.h"
#include "platform/tap_switch.h"

namespace vn::native {

using platform::AutoreleasePool;
using platform::become_accessory_application;
using platform::BundleInfo;
using platform::media_key_event;
using platform::system_event_subtype;
using platform::tap_switch_library_path;

// The system's hand-over of a registered hot key to its owner.
inline constexpr short kHotKeySubtype = 6;

// The bundle directory's identifier and names; nothing when it does not open.
// Call inside an autorelease pool.
inline std::optional<BundleInfo> open_bundle(const std::string& directory) {
    return platform::read_bundle_info(directory);
}

}  // namespace vn::native
