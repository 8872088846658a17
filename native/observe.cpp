// One marked combination, sent once and watched by six listen-only taps.
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <set>

#include "base/cf_ref.h"
#include "base/key_classes.h"
#include "base/slices.h"
#include "native/filter_records.h"
#include "native/marked_events.h"
#include "native/records.h"
#include "native/vornacle_native.h"
#include "platform/timing.h"

namespace vn::native {

using namespace filter_records;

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
    CFRef<CFMachPortRef> port;
    CFRef<CFRunLoopSourceRef> source;
};

constexpr auto kWindow = std::chrono::milliseconds(800);
constexpr auto kSlice = std::chrono::milliseconds(20);

constexpr CGEventMask kObserveMask = (CGEventMask(1) << kCGEventKeyDown) | (CGEventMask(1) << kSystemDefinedEvent);

const struct {
    CGEventTapLocation location;
    CGEventTapPlacement placement;
} kObservingTaps[] = {
    {kCGHIDEventTap, kCGHeadInsertEventTap},
    {kCGHIDEventTap, kCGTailAppendEventTap},
    {kCGSessionEventTap, kCGHeadInsertEventTap},
    {kCGSessionEventTap, kCGTailAppendEventTap},
    {kCGAnnotatedSessionEventTap, kCGHeadInsertEventTap},
    {kCGAnnotatedSessionEventTap, kCGTailAppendEventTap},
};

CGEventRef observe_tap_callback(CGEventTapProxy, CGEventType type, CGEventRef event, void* context) {
    auto* tap = static_cast<TapContext*>(context);
    ObservationState& state = *tap->state;
    const MarkedEvent seen = read_marked_event(type, event, state.marker);
    switch (seen.kind) {
    case MarkedEvent::Kind::TapSwitchedOff: state.incomplete = true; break;
    case MarkedEvent::Kind::KeyDown: state.mask |= 1u << tap->index; break;
    // Every receiver counts here, this process included.
    case MarkedEvent::Kind::HotKeyHandedOver: state.receivers.insert(seen.receiver); break;
    case MarkedEvent::Kind::Other: break;
    }
    return event;
}

bool key_is_held() {
    for (CGKeyCode code = 0; code <= vn::keys::kLastKeyCode; ++code)
        if (CGEventSourceKeyState(kCGEventSourceStateHIDSystemState, code)) return true;
    return false;
}

constexpr std::size_t kTapCount = std::size(kObservingTaps);

// The taps, each added to the run loop; false when one cannot be made. What
// was made is left in `taps` to be closed.
bool open_observing_taps(ObservationState& state, TapContext (&contexts)[kTapCount], ObservingTap (&taps)[kTapCount],
                         CFRunLoopRef runLoop) {
    for (uint32_t i = 0; i < kTapCount; ++i) {
        contexts[i] = {&state, i};
        taps[i].port.reset(CGEventTapCreate(kObservingTaps[i].location, kObservingTaps[i].placement,
                                            kCGEventTapOptionListenOnly, kObserveMask, observe_tap_callback,
                                            &contexts[i]));
        if (!taps[i].port) return false;
        taps[i].source.reset(CFMachPortCreateRunLoopSource(nullptr, taps[i].port.get(), 0));
        if (!taps[i].source) return false;
        CFRunLoopAddSource(runLoop, taps[i].source.get(), kCFRunLoopDefaultMode);
    }
    return true;
}

// Removes the taps from the run loop; true when the system switched one off.
bool close_observing_taps(ObservingTap (&taps)[kTapCount], CFRunLoopRef runLoop) {
    bool switchedOff = false;
    for (auto& tap : taps) {
        if (tap.port && !CGEventTapIsEnabled(tap.port.get())) switchedOff = true;
        if (tap.source) CFRunLoopRemoveSource(runLoop, tap.source.get(), kCFRunLoopDefaultMode);
        if (tap.port) CFMachPortInvalidate(tap.port.get());
    }
    return switchedOff;
}

// Posts the marked combination and runs the loop for the observation window,
// until `ask_cancel` says stop. False when nothing was sent.
template <typename AskCancel>
bool post_and_watch(uint32_t key_code, uint64_t flags, int64_t marker, const AskCancel& ask_cancel) {
    constexpr uint32_t kHoldMs = 20;
    const CFRef<CGEventSourceRef> source(CGEventSourceCreate(kCGEventSourceStatePrivate));
    const auto key = CGKeyCode(key_code);
    const CFRef<CGEventRef> down(source ? CGEventCreateKeyboardEvent(source.get(), key, true) : nullptr);
    const CFRef<CGEventRef> up(source ? CGEventCreateKeyboardEvent(source.get(), key, false) : nullptr);
    if (!source || !down || !up) return false;
    CGEventSetFlags(down.get(), CGEventFlags(flags));
    CGEventSetFlags(up.get(), CGEventFlags(0));
    CGEventSetIntegerValueField(down.get(), kCGEventSourceUserData, marker);
    CGEventSetIntegerValueField(up.get(), kCGEventSourceUserData, marker);
    // The gap and the window end as close to their deadlines as the system allows.
    const vn::platform::PreciseWaits precise;
    if (ask_cancel() || vn_post_key_pair(down.get(), up.get(), kHoldMs) != 0) return false;
    const auto deadline = std::chrono::steady_clock::now() + kWindow;
    vn::run_slices_until(deadline, kSlice, ask_cancel, [](auto slice) {
        CFRunLoopRunInMode(kCFRunLoopDefaultMode, vn::slice_seconds(slice), false);
    });
    return true;
}

}  // namespace

// Each receiver with a readable path, in ascending process-id order.
json receivers_json(const std::set<uint32_t>& receivers) {
    json out = json::array();
    for (const uint32_t pid : receivers) {
        char buffer[4096] = {};
        if (proc_pidpath(int(pid), buffer, sizeof buffer) <= 0) continue;
        out.push_back(json{{kPid, pid}, {kPath, lossy_utf8(std::string_view(buffer, strnlen(buffer, sizeof buffer)))}});
    }
    return out;
}

}  // namespace vn::native

using namespace vn::native;
using vn::CFRef;

extern "C" char* vn_filter_observe(uint32_t key_code, uint64_t flags, vn_cancel_fn cancelled, void* context) {
    try {
        AutoreleasePool pool;
        if (!AXIsProcessTrusted()) return json_c_string(native_error(kErrorPermission));
        if (IsSecureEventInputEnabled()) return json_c_string(native_error(kErrorSecure));
        if (key_is_held()) return json_c_string(native_error(kErrorKeys));

        // Once the callback has said stop, it is not asked again.
        bool stop = false;
        const auto ask_cancel = [&] {
            if (!stop && cancelled && cancelled(context) != 0) stop = true;
            return stop;
        };

        ObservationState state;
        state.marker = vn::make_event_marker();
        TapContext contexts[kTapCount];
        ObservingTap taps[kTapCount];
        CFRunLoopRef runLoop = CFRunLoopGetCurrent();
        const bool ready = open_observing_taps(state, contexts, taps, runLoop);
        const bool sent = ready && !ask_cancel() && post_and_watch(key_code, flags, state.marker, ask_cancel);
        const bool switchedOff = close_observing_taps(taps, runLoop);

        if (ask_cancel()) return json_c_string(native_error(kErrorCancelled));
        if (!sent || switchedOff || state.incomplete) return json_c_string(native_error(kErrorObservation));
        return json_c_string(json{{kMask, state.mask}, {kReceivers, receivers_json(state.receivers)}});
    } catch (...) {
        return nullptr;
    }
}
