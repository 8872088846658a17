// One marked combination, sent once and watched by six listen-only taps.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>
#include <set>
#include <thread>
#include <unistd.h>

#include "native/records.h"
#include "native/vornacle_native.h"

namespace vn::native {

namespace {

struct ObservationState {
    int64_t marker = 0;
    uint32_t mask = 0;
    bool incomplete = false;
    std::set<uint32_t> receivers;
};

struct TapContext {
    ObservationState* state = nullptr;
    uint32_t index = 0;
};

struct ObservingTap {
    CFMachPortRef port = nullptr;
    CFRunLoopSourceRef source = nullptr;
};

constexpr CGEventMask kObserveMask = (CGEventMask(1) << kCGEventKeyDown) | (CGEventMask(1) << 14);

const struct {
    CGEventTapLocation location;
    CGEventTapPlacement placement;
} kObservingTaps[6] = {
    {kCGHIDEventTap, kCGHeadInsertEventTap},
    {kCGHIDEventTap, kCGTailAppendEventTap},
    {kCGSessionEventTap, kCGHeadInsertEventTap},
    {kCGSessionEventTap, kCGTailAppendEventTap},
    {kCGAnnotatedSessionEventTap, kCGHeadInsertEventTap},
    {kCGAnnotatedSessionEventTap, kCGTailAppendEventTap},
};

int64_t monotonic_ns() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// The process id in the upper bits keeps processes apart; the clock and a
// counter keep one process's calls apart.
int64_t make_event_marker() {
    static std::atomic<uint32_t> counter{0};
    const uint64_t pid = uint64_t(uint32_t(getpid()));
    const uint64_t low = (uint64_t(monotonic_ns()) + (uint64_t(counter.fetch_add(1)) << 20)) & 0xFFFFFFFFFFull;
    return int64_t((pid << 40) | low);
}

bool is_disable_event(CGEventType type) {
    return uint32_t(type) == uint32_t(kCGEventTapDisabledByTimeout) ||
           uint32_t(type) == uint32_t(kCGEventTapDisabledByUserInput);
}

CGEventRef observe_tap_callback(CGEventTapProxy, CGEventType type, CGEventRef event, void* context) {
    auto* tap = static_cast<TapContext*>(context);
    ObservationState& state = *tap->state;
    if (is_disable_event(type)) {
        state.incomplete = true;
        return event;
    }
    if (!event || CGEventGetIntegerValueField(event, kCGEventSourceUserData) != state.marker) return event;
    if (uint32_t(type) == 14) {
        if (system_event_subtype(event) == kHotKeySubtype) {
            const int64_t target = CGEventGetIntegerValueField(event, kCGEventTargetUnixProcessID);
            if (target >= 1 && target <= INT32_MAX) state.receivers.insert(uint32_t(target));
        }
    } else if (type == kCGEventKeyDown) {
        state.mask |= 1u << tap->index;
    }
    return event;
}

bool key_is_held() {
    for (CGKeyCode code = 0; code <= 127; ++code)
        if (CGEventSourceKeyState(kCGEventSourceStateHIDSystemState, code)) return true;
    return false;
}

}  // namespace

// Each receiver with a readable path, in ascending process-id order.
json receivers_json(const std::set<uint32_t>& receivers) {
    json out = json::array();
    for (const uint32_t pid : receivers) {
        char buffer[4096] = {};
        if (proc_pidpath(int(pid), buffer, sizeof buffer) <= 0) continue;
        out.push_back(json{{"pid", pid}, {"path", lossy_utf8(std::string_view(buffer, strnlen(buffer, sizeof buffer)))}});
    }
    return out;
}

}  // namespace vn::native

using namespace vn::native;

extern "C" char* vn_filter_observe(uint32_t key_code, uint64_t flags, vn_cancel_fn cancelled, void* context) {
    try {
        AutoreleasePool pool;
        if (!AXIsProcessTrusted()) return json_c_string(native_error("permission"));
        if (IsSecureEventInputEnabled()) return json_c_string(native_error("secure"));
        if (key_is_held()) return json_c_string(native_error("keys"));

        // Once the callback has said stop, it is not asked again.
        bool stop = false;
        const auto ask_cancel = [&] {
            if (!stop && cancelled && (cancelled(context) & 0xFF)) stop = true;
            return stop;
        };

        ObservationState state;
        state.marker = make_event_marker();
        TapContext contexts[6];
        ObservingTap taps[6];
        CFRunLoopRef runLoop = CFRunLoopGetCurrent();
        bool ready = true;
        for (uint32_t i = 0; i < 6 && ready; ++i) {
            contexts[i] = {&state, i};
            taps[i].port = CGEventTapCreate(kObservingTaps[i].location, kObservingTaps[i].placement,
                                            kCGEventTapOptionListenOnly, kObserveMask, observe_tap_callback, &contexts[i]);
            if (!taps[i].port) { ready = false; break; }
            taps[i].source = CFMachPortCreateRunLoopSource(nullptr, taps[i].port, 0);
            if (!taps[i].source) { ready = false; break; }
            CFRunLoopAddSource(runLoop, taps[i].source, kCFRunLoopDefaultMode);
        }

        bool sent = false;
        if (ready && !ask_cancel()) {
            CGEventSourceRef source = CGEventSourceCreate(kCGEventSourceStatePrivate);
            CGEventRef down = source ? CGEventCreateKeyboardEvent(source, CGKeyCode(key_code & 0xFFFF), true) : nullptr;
            CGEventRef up = source ? CGEventCreateKeyboardEvent(source, CGKeyCode(key_code & 0xFFFF), false) : nullptr;
            if (source && down && up) {
                CGEventSetFlags(down, CGEventFlags(flags));
                CGEventSetFlags(up, CGEventFlags(0));
                CGEventSetIntegerValueField(down, kCGEventSourceUserData, state.marker);
                CGEventSetIntegerValueField(up, kCGEventSourceUserData, state.marker);
                if (!ask_cancel()) {
                    CGEventPost(kCGHIDEventTap, down);
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    CGEventPost(kCGHIDEventTap, up);
                    sent = true;
                    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(800);
                    while (std::chrono::steady_clock::now() < deadline) {
                        if (ask_cancel()) break;
                        CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.02, false);
                    }
                }
            }
            if (up) CFRelease(up);
            if (down) CFRelease(down);
            if (source) CFRelease(source);
        }

        bool switchedOff = false;
        for (auto& tap : taps) {
            if (tap.port && !CGEventTapIsEnabled(tap.port)) switchedOff = true;
            if (tap.source) {
                CFRunLoopRemoveSource(runLoop, tap.source, kCFRunLoopDefaultMode);
                CFRelease(tap.source);
            }
            if (tap.port) {
                CFMachPortInvalidate(tap.port);
                CFRelease(tap.port);
            }
        }

        if (ask_cancel()) return json_c_string(native_error("cancelled"));
        if (!sent || switchedOff || state.incomplete) return json_c_string(native_error("observation"));
        return json_c_string(json{{"mask", state.mask}, {"receivers", receivers_json(state.receivers)}});
    } catch (...) {
        return nullptr;
    }
}
