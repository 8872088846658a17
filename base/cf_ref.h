#pragma once
// An owned CoreFoundation reference, released when its owner goes. It adopts
// what a Create or Copy call hands over (the caller's one reference); a
// borrowed (Get) reference is never put in one.
#include "base/unique_handle.h"
#include "platform/macos.h"

namespace vn {

template <typename T>
struct CFReleaseTraits {
    static constexpr T none() noexcept { return nullptr; }
    static bool valid(T ref) noexcept { return ref != nullptr; }
    static void close(T ref) noexcept { CFRelease(ref); }
};

template <typename T>
using CFRef = UniqueHandle<T, CFReleaseTraits<T>>;

}  // namespace vn
