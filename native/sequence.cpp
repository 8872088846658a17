// Key events, posting and the response observer of the sequence test.
#include <unistd.h>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>

#include "base/cf_ref.h"
#include "base/key_classes.h"
#include "base/result.h"
#include "native/marked_events.h"
#include "native/records.h"
#include "native/vornacle_native.h"

static_assert(sizeof(ReceiverRecord) == VN_RECEIVER_RECORD_SIZE, "ReceiverRecord is a fixed 4,104-byte record");

struct SequenceObserver {
    vn::CFRef<CFMachPortRef> tap;
    vn::CFRef<CFRunLoopSourceRef> source;
    CFRunLoopRef runLoop = nullptr;
    int64_t marker = 0;
    bool active = false;
    bool incomplete = false;
    uint32_t written = 0;
    uint32_t taken = 0;
    ReceiverRecord records[256] = {};
};

namespace vn::native {

namespace {

using keys::kMediaKeyBase;
// A media key's state, in the second byte of its event's flags and data: 0xA down, 0xB up.
constexpr uint64_t kMediaKeyDown = 0xA00;
constexpr uint64_t kMediaKeyUp = 0xB00;
constexpr uint32_t kObserverRecords = 256;

struct ClockScale {
    uint32_t numer = 0;
    uint32_t denom = 0;
};

// The process-wide time base, numerator in the high half and denominator in the
// low half; 0 until a reading succeeds, then written once.
std::atomic<uint64_t> g_timeBase{0};

ClockScale load_time_base() {
    const uint64_t packed = g_timeBase.load(std::memory_order_acquire);
    return {uint32_t(packed >> 32), uint32_t(packed)};
}

// Reads the time base when it is not known yet.
vn::Failure fill_time_base() {
    if (load_time_base().denom != 0) return std::nullopt;
    mach_timebase_info_data_t info{};
    if (mach_timebase_info(&info) != KERN_SUCCESS || info.denom == 0) return std::string("no time base");
    uint64_t expected = 0;
    g_timeBase.compare_exchange_strong(expected, (uint64_t(info.numer) << 32) | info.denom, std::memory_order_acq_rel);
    return std::nullopt;
}

bool is_media_key(uint32_t code) { return code >= kMediaKeyBase; }

CGEventRef observer_tap_callback(CGEventTapProxy, CGEventType type, CGEventRef event, void* context) {
    auto* observer = static_cast<SequenceObserver*>(context);
    const MarkedEvent seen = read_marked_event(type, event, observer->marker);
    if (seen.kind == MarkedEvent::Kind::TapSwitchedOff) {
        observer->incomplete = true;
        return event;
    }
    // Only hand-overs to other processes while the run is on are recorded.
    if (seen.kind != MarkedEvent::Kind::HotKeyHandedOver || !observer->active) return event;
    const uint32_t target = seen.receiver;
    if (target == uint32_t(getpid())) return event;
    if (observer->written >= kObserverRecords) {
        observer->incomplete = true;
        return event;
    }
    ReceiverRecord& record = observer->records[observer->written];
    std::memset(&record, 0, sizeof record);
    record.pid = target;
    record.ms = vn_sequence_clock();
    if (proc_pidpath(int(target), record.path, sizeof record.path) <= 0) record.path[0] = '\0';
    record.path[sizeof record.path - 1] = '\0';
    ++observer->written;
    return event;
}

}  // namespace

}  // namespace vn::native

using namespace vn::native;

extern "C" {

uint32_t vn_sequence_clock(void) {
    constexpr uint64_t kNanosecondsPerMs = 1000000;
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint32_t(uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec / kNanosecondsPerMs));
}

vn_bool vn_sequence_parent(int32_t pid) { return pid == int32_t(getppid()) ? 1 : 0; }

void vn_sequence_release(const void* object) {
    if (object) CFRelease(object);
}

CGEventSourceRef vn_sequence_source(void) {
    if (fill_time_base()) return nullptr;
    return CGEventSourceCreate(kCGEventSourceStatePrivate);
}

uint64_t vn_sequence_flags(void) { return uint64_t(CGEventSourceFlagsState(kCGEventSourceStateHIDSystemState)); }

vn_bool vn_sequence_held(uint32_t key_code) {
    if (key_code > vn::keys::kLastKeyCode) return 0;
    return CGEventSourceKeyState(kCGEventSourceStateHIDSystemState, CGKeyCode(key_code)) ? 1 : 0;
}

CGEventRef vn_sequence_event(CGEventSourceRef source, uint32_t key_code, vn_bool down) {
    try {
        AutoreleasePool pool;
        const bool press = down != 0;
        if (!is_media_key(key_code)) {
            CGEventRef event = CGEventCreateKeyboardEvent(source, CGKeyCode(key_code), press);
            // The modifier keys but fn post as a change of flags.
            if (event && vn::keys::is_modifier_key(key_code) && key_code != vn::keys::kVK_Function)
                CGEventSetType(event, kCGEventFlagsChanged);
            return event;
        }
        const uint64_t state = press ? kMediaKeyDown : kMediaKeyUp;
        const int64_t data1 = (int64_t(key_code - kMediaKeyBase) << 16) + int64_t(state);
        return media_key_event(state, data1);
    } catch (...) {
        return nullptr;
    }
}

void vn_sequence_post(CGEventRef event, uint64_t flags, int64_t marker, uint32_t key_code, vn_bool down) {
    if (!event) return;
    // Without a time base the event keeps the stamp it was made with rather
    // than dividing by zero.
    (void)fill_time_base();
    const ClockScale base = load_time_base();
    if (base.denom != 0) {
        const unsigned __int128 ns = (unsigned __int128)mach_absolute_time() * base.numer / base.denom;
        CGEventSetTimestamp(event, CGEventTimestamp(uint64_t(ns)));
    }
    if (is_media_key(key_code)) flags |= down != 0 ? kMediaKeyDown : kMediaKeyUp;
    CGEventSetFlags(event, CGEventFlags(flags));
    CGEventSetIntegerValueField(event, kCGEventSourceUserData, marker);
    CGEventPost(kCGHIDEventTap, event);
}

SequenceObserver* vn_sequence_observer(int64_t marker) {
    std::unique_ptr<SequenceObserver> observer(new (std::nothrow) SequenceObserver{});
    if (!observer) return nullptr;
    observer->marker = marker;
    observer->tap.reset(CGEventTapCreate(kCGAnnotatedSessionEventTap, kCGTailAppendEventTap,
                                         kCGEventTapOptionListenOnly, CGEventMask(1) << vn::kSystemDefinedEvent,
                                         observer_tap_callback, observer.get()));
    if (!observer->tap) return nullptr;
    observer->source.reset(CFMachPortCreateRunLoopSource(nullptr, observer->tap.get(), 0));
    if (!observer->source) {
        CFMachPortInvalidate(observer->tap.get());
        return nullptr;
    }
    observer->runLoop = CFRunLoopGetCurrent();
    CFRunLoopAddSource(observer->runLoop, observer->source.get(), kCFRunLoopDefaultMode);
    return observer.release();
}

void vn_sequence_activate(SequenceObserver* observer) {
    if (observer) observer->active = true;
}

void vn_sequence_pump(SequenceObserver* observer) {
    // After stop there is no tap left to pump.
    if (!observer || !observer->tap) return;
    constexpr CFTimeInterval kPumpSeconds = 0.001;  // only what is queued already
    CFRunLoopRunInMode(kCFRunLoopDefaultMode, kPumpSeconds, false);
    if (observer->tap && !CGEventTapIsEnabled(observer->tap.get())) observer->incomplete = true;
}

vn_bool vn_sequence_take(SequenceObserver* observer, void* out) {
    if (!observer || !out || observer->taken >= observer->written) return 0;
    std::memcpy(out, &observer->records[observer->taken], sizeof(ReceiverRecord));
    ++observer->taken;
    return 1;
}

vn_bool vn_sequence_incomplete(SequenceObserver* observer) { return observer && observer->incomplete ? 1 : 0; }

void vn_sequence_observer_stop(SequenceObserver* observer) {
    if (!observer || !observer->tap) return;
    observer->active = false;
    CFRunLoopRemoveSource(observer->runLoop, observer->source.get(), kCFRunLoopDefaultMode);
    CFMachPortInvalidate(observer->tap.get());
    observer->source.reset();
    observer->tap.reset();
}

void vn_sequence_observer_free(SequenceObserver* observer) {
    if (!observer) return;
    // Freeing a running observer would leave its tap calling into freed memory.
    vn_sequence_observer_stop(observer);
    delete observer;
}
}
