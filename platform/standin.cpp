// The platform seam served by the stand-in layer. A macOS build replaces this
// file with one that calls the system (the headers stay).
#include <malloc.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>

#include "platform/appkit.h"
#include "platform/cf_text.h"
#include "platform/opener.h"
#include "platform/process.h"
#include "platform/reader.h"
#include "platform/tap_switch.h"
#include "platform/timing.h"
#include "standin/AppKit.h"
#include "standin/Foundation.h"
#include "standin/SkyLight.h"
#include "standin/announcements.h"
#include "standin/opener.h"

namespace vn::platform {

Failure open_with_system(const std::vector<std::string>& args) {
    std::string error = standin::openWithSystem(args);
    if (error.empty()) return std::nullopt;
    return error;
}

// Orca hears the window's own voices here; the stand-in records the request
// for the tests.
void request_announcement(uintptr_t, const std::string& text, AnnouncementPriority priority) {
    standin::requestAnnouncement(text, priority == AnnouncementPriority::High ? "high" : "medium");
}

std::string own_executable_path() {
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return {};
    return std::string(buffer, std::size_t(n));
}

// The kernel signals when the thread that started this process ends.
int watch_parent_end(pid_t, int signal) { return ::prctl(PR_SET_PDEATHSIG, signal) == 0 ? 0 : errno; }

// glibc keeps freed memory in its arenas; trimming returns their whole free
// pages as well as the free top.
void release_free_heap() { ::malloc_trim(0); }

const char* tap_switch_library_path(const char* systemPath) {
    return std::strcmp(systemPath, kSkyLightMacPath) == 0 ? SkyLightFrameworkPath() : systemPath;
}

// The kernel lets a thread's timers run late by its timer slack (50 us unless
// set) to gather wake-ups; 1 ns is the least it takes.
PreciseWaits::PreciseWaits() : previous_(::prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0)) {
    if (previous_ > 1) ::prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
}

PreciseWaits::~PreciseWaits() {
    if (previous_ > 1) ::prctl(PR_SET_TIMERSLACK, static_cast<unsigned long>(previous_), 0, 0, 0);
}

AutoreleasePool::AutoreleasePool() : pool_(new NSAutoreleasePool) {}

AutoreleasePool::~AutoreleasePool() { delete static_cast<NSAutoreleasePool*>(pool_); }

std::optional<BundleInfo> read_bundle_info(const std::string& directory) {
    NSBundle* bundle = NSBundle::bundleWithPath(directory);
    if (!bundle) return std::nullopt;
    return BundleInfo{bundle->bundleIdentifier(), cf_text(bundle->objectForInfoDictionaryKey("CFBundleDisplayName")),
                      cf_text(bundle->objectForInfoDictionaryKey("CFBundleName"))};
}

short system_event_subtype(CGEventRef event) {
    NSEvent* ns = NSEvent::eventWithCGEvent(event);
    return ns && ns->type() == NSEventTypeSystemDefined ? ns->subtype() : short(-1);
}

CGEventRef media_key_event(uint64_t modifierFlags, int64_t data1) {
    constexpr short kMediaKeySubtype = 8;
    NSEvent* ns = NSEvent::otherEventWithType(NSEventTypeSystemDefined, NSZeroPoint, modifierFlags, 0, 0, nullptr,
                                              kMediaKeySubtype, long(data1), -1);
    if (!ns || !ns->CGEvent()) return nullptr;
    return static_cast<CGEventRef>(const_cast<void*>(CFRetain(ns->CGEvent())));
}

void become_accessory_application() {
    NSApplication* app = NSApplication::sharedApplication();
    app->setActivationPolicy(NSApplicationActivationPolicyAccessory);
    app->finishLaunching();
}

}  // namespace vn::platform
