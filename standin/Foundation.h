#pragma once
// Stand-in for the Foundation pieces the program uses: autorelease pools and
// NSBundle (read from the bundle's Contents/Info.plist).

#include <optional>
#include <string>

#include "standin/CoreFoundation.h"

// The stand-in's @autoreleasepool: objects handed out "autoreleased"
// (NSEvent, NSBundle) belong to the innermost pool of the thread and are
// freed when it is destroyed. Without a pool they live until the thread ends
// (and stay in vn::standin::liveObjectCount() until then).
class NSAutoreleasePool {
public:
    NSAutoreleasePool();
    ~NSAutoreleasePool();
    NSAutoreleasePool(const NSAutoreleasePool&) = delete;
    NSAutoreleasePool& operator=(const NSAutoreleasePool&) = delete;

private:
    size_t mark_;
};

// Base of the autoreleased stand-in objects.
class NSObject {
public:
    NSObject();
    virtual ~NSObject();
    NSObject(const NSObject&) = delete;
    NSObject& operator=(const NSObject&) = delete;
    // Hands the object to the innermost pool of this thread; returns it.
    NSObject* autorelease();
};

class NSBundle : public NSObject {
public:
    // An autoreleased bundle for an existing directory, or null. The Info.plist
    // (XML or binary) is read now; a missing or unreadable one gives a bundle
    // with an empty info dictionary.
    static NSBundle* bundleWithPath(const std::string& path);

    const std::string& bundlePath() const { return path_; }
    // CFBundleIdentifier when it is a string, else nothing.
    std::optional<std::string> bundleIdentifier() const;
    // The Info.plist value for the key, borrowed from the bundle (it lives as
    // long as the bundle): CFString, CFNumber, CFBoolean, CFArray or
    // CFDictionary; null when absent. Localised values are not read.
    CFTypeRef objectForInfoDictionaryKey(const std::string& key) const;

    ~NSBundle() override;

private:
    NSBundle(std::string path, CFDictionaryRef info) : path_(std::move(path)), info_(info) {}
    std::string path_;
    CFDictionaryRef info_;
};

namespace vn::standin {
// The UTF-8 text of a CFString (a convenience; CFStringGetCString works too).
std::string stringFromCF(CFStringRef s);
}  // namespace vn::standin
