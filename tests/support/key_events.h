#pragma once
// The one recorder of posted key events: every key-down, key-up and flag
// change posted into the world, seen through a listen-only tap at the HID
// location of this process (as any other program could watch them), on a
// thread of its own with its own run loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "standin/macos.h"
#include "tests/support/waits.h"

namespace vn::test_support {

class KeyEventRecorder {
public:
    struct Event {
        CGEventType type;
        int64_t key;
        CGEventFlags flags;
        int64_t marker;  // the poster's source user data
    };

    // Returns once the tap is in place (a failed tap fails the test).
    KeyEventRecorder() {
        thread_ = std::thread([this] { run(); });
        wait_for("the key event recorder's tap", [this] { return started_.load(); });
        EXPECT_TRUE(tapped_) << "the key event recorder could not make its tap";
    }
    ~KeyEventRecorder() { stop(); }
    KeyEventRecorder(const KeyEventRecorder&) = delete;
    KeyEventRecorder& operator=(const KeyEventRecorder&) = delete;

    // What has arrived so far, in order; with a marker, only the events it marked.
    std::vector<Event> events() const {
        std::lock_guard lock(mutex_);
        return events_;
    }
    std::vector<Event> events(int64_t marker) const {
        std::vector<Event> marked;
        for (const Event& e : events())
            if (e.marker == marker) marked.push_back(e);
        return marked;
    }
    // Key-downs minus key-ups per key code; a modifier goes down and comes up
    // as two flag changes.
    std::map<int64_t, int> balance() const {
        std::map<int64_t, int> open;
        for (const Event& e : events()) {
            int& count = open[e.key];
            count += e.type == kCGEventKeyDown || (e.type == kCGEventFlagsChanged && count == 0) ? 1 : -1;
        }
        return open;
    }
    // Every key that went down came up again.
    bool released() const {
        const auto open = balance();
        return std::all_of(open.begin(), open.end(), [](const auto& entry) { return entry.second == 0; });
    }
    bool sawDown(int64_t key) const {
        const auto seen = events();
        return std::any_of(seen.begin(), seen.end(), [&](const Event& e) {
            return e.key == key && (e.type == kCGEventKeyDown || e.type == kCGEventFlagsChanged);
        });
    }

    // Ends the tap; what arrived stays readable.
    void stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }

private:
    void run() {
        CFMachPortRef tap = CGEventTapCreate(
            kCGHIDEventTap, kCGHeadInsertEventTap, kCGEventTapOptionListenOnly,
            CGEventMaskBit(kCGEventKeyDown) | CGEventMaskBit(kCGEventKeyUp) | CGEventMaskBit(kCGEventFlagsChanged),
            &KeyEventRecorder::callback, this);
        CFRunLoopSourceRef source = tap ? CFMachPortCreateRunLoopSource(kCFAllocatorDefault, tap, 0) : nullptr;
        if (source) CFRunLoopAddSource(CFRunLoopGetCurrent(), source, kCFRunLoopDefaultMode);
        tapped_ = source != nullptr;
        started_ = true;
        while (source && !stop_) CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.01, false);
        if (source) {
            CFRunLoopRemoveSource(CFRunLoopGetCurrent(), source, kCFRunLoopDefaultMode);
            CFRelease(source);
        }
        if (tap) {
            CFMachPortInvalidate(tap);
            CFRelease(tap);
        }
    }
    static CGEventRef callback(CGEventTapProxy, CGEventType type, CGEventRef event, void* self) {
        if (!event) return event;
        auto* me = static_cast<KeyEventRecorder*>(self);
        std::lock_guard lock(me->mutex_);
        me->events_.push_back({type, CGEventGetIntegerValueField(event, kCGKeyboardEventKeycode),
                               CGEventGetFlags(event), CGEventGetIntegerValueField(event, kCGEventSourceUserData)});
        return event;
    }

    mutable std::mutex mutex_;
    std::vector<Event> events_;
    std::atomic<bool> started_{false}, tapped_{false}, stop_{false};
    std::thread thread_;
};

}  // namespace vn::test_support
