// Quartz events, event sources, taps, run loops and the routing of posted events.
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <ctime>

#include "standin/ApplicationServices.h"
#include "standin/Carbon.h"
#include "standin/CoreGraphics.h"
#include "standin/internal.h"
#include "standin/mach_time.h"

using namespace vn::standin::detail;
using vn::world::Call;

// ---- Events and sources -------------------------------------------------------------

struct __CGEvent : VnObject {
    __CGEvent() : VnObject(kEvent) {}
    WireEvent w{};
};
struct __CGEventSource : VnObject {
    explicit __CGEventSource(CGEventSourceStateID s) : VnObject(kEventSource), state(s) {}
    CGEventSourceStateID state;
};

namespace vn::standin::detail {
CGEventRef makeEvent(const WireEvent& w) {
    auto* e = new __CGEvent;
    e->w = w;
    return e;
}
const WireEvent& wireOf(CGEventRef e) { return e->w; }
WireEvent& mutableWireOf(CGEventRef e) { return e->w; }
}  // namespace vn::standin::detail

CGEventSourceRef CGEventSourceCreate(CGEventSourceStateID stateID) {
    if (stateID < -1 || stateID > 1) return nullptr;
    if (faultFires(Call::CGEventSourceCreate)) return nullptr;
    return new __CGEventSource(stateID);
}

bool CGEventSourceKeyState(CGEventSourceStateID stateID, CGKeyCode key) {
    if (stateID != kCGEventSourceStateHIDSystemState && stateID != kCGEventSourceStateCombinedSessionState)
        return false;
    if (key > 127) return false;
    // Callers ask for many keys one after the other (every key code in turn).
    WorldData* w = recentWorldOrNull();
    if (!w) return false;
    return __atomic_load_n(&w->held[key], __ATOMIC_ACQUIRE) != 0;
}

CGEventFlags CGEventSourceFlagsState(CGEventSourceStateID stateID) {
    if (stateID != kCGEventSourceStateHIDSystemState && stateID != kCGEventSourceStateCombinedSessionState) return 0;
    WorldData* w = worldOrNull();
    if (!w) return 0;
    static const struct {
        uint8_t key;
        CGEventFlags bits;
    } table[] = {
        {54, 0x100010}, {55, 0x100008}, {56, 0x20002}, {57, 0x10000}, {58, 0x80020},
        {59, 0x40001},  {60, 0x20004},  {61, 0x80040}, {62, 0x42000}, {63, 0x800000},
    };
    CGEventFlags f = 0;
    for (const auto& e : table)
        if (__atomic_load_n(&w->held[e.key], __ATOMIC_ACQUIRE)) f |= e.bits;
    return f;
}

CGEventRef CGEventCreateKeyboardEvent(CGEventSourceRef, CGKeyCode virtualKey, bool keyDown) {
    if (faultFires(Call::CGEventCreateKeyboardEvent)) return nullptr;
    WireEvent w{};
    w.type = keyDown ? kCGEventKeyDown : kCGEventKeyUp;
    w.keycode = virtualKey;
    w.timestamp = monotonicNs();
    return makeEvent(w);
}

CGEventType CGEventGetType(CGEventRef event) { return event ? event->w.type : kCGEventNull; }
void CGEventSetType(CGEventRef event, CGEventType type) {
    if (event) event->w.type = type;
}
CGEventFlags CGEventGetFlags(CGEventRef event) { return event ? event->w.flags : 0; }
void CGEventSetFlags(CGEventRef event, CGEventFlags flags) {
    if (event) event->w.flags = flags;
}

int64_t CGEventGetIntegerValueField(CGEventRef event, CGEventField field) {
    if (!event) return 0;
    switch (field) {
    case kCGKeyboardEventAutorepeat: return event->w.autorepeat;
    case kCGKeyboardEventKeycode: return event->w.keycode;
    case kCGEventTargetUnixProcessID: return event->w.target;
    case kCGEventSourceUnixProcessID: return event->w.source;
    case kCGEventSourceUserData: return event->w.userData;
    default: return 0;
    }
}

void CGEventSetIntegerValueField(CGEventRef event, CGEventField field, int64_t value) {
    if (!event) return;
    switch (field) {
    case kCGKeyboardEventAutorepeat: event->w.autorepeat = value; break;
    case kCGKeyboardEventKeycode: event->w.keycode = uint16_t(value); break;
    case kCGEventTargetUnixProcessID: event->w.target = value; break;
    case kCGEventSourceUnixProcessID: event->w.source = value; break;
    case kCGEventSourceUserData: event->w.userData = value; break;
    default: break;
    }
}

CGEventTimestamp CGEventGetTimestamp(CGEventRef event) { return event ? event->w.timestamp : 0; }
void CGEventSetTimestamp(CGEventRef event, CGEventTimestamp timestamp) {
    if (event) event->w.timestamp = timestamp;
}

// ---- Trust, secure input, clock ---------------------------------------------------------

bool AXIsProcessTrusted() {
    WorldData* w = worldOrNull();
    return w && __atomic_load_n(&w->trusted, __ATOMIC_ACQUIRE) != 0;
}

Boolean IsSecureEventInputEnabled() {
    WorldData* w = worldOrNull();
    return w && __atomic_load_n(&w->secureInput, __ATOMIC_ACQUIRE) != 0;
}

bool CGRequestPostEventAccess() {
    WorldData* w = worldOrNull();
    if (!w) return false;
    Locked lock(*w, kNoThrow, Checked::byCaller);
    if (!lock) return false;
    ++w->accessRequests;
    return w->trusted != 0;
}

namespace {
uint64_t sleptNs() {
    WorldData* w = recentWorldOrNull();
    return w ? __atomic_load_n(&w->sleptNs, __ATOMIC_ACQUIRE) : 0;
}
}  // namespace

bool CGPreflightListenEventAccess() {
    WorldData* w = worldOrNull();
    return w && __atomic_load_n(&w->listenGranted, __ATOMIC_ACQUIRE) != 0;
}

bool CGRequestListenEventAccess() { return CGPreflightListenEventAccess(); }

uint64_t mach_absolute_time() {
    const uint64_t now = monotonicNs(), slept = sleptNs();
    return now > slept ? now - slept : 0;
}

kern_return_t mach_wait_until(uint64_t deadline) {
    // In slices, so that sleep the world is told of while waiting counts.
    constexpr uint64_t kSliceNs = 100000000;
    for (;;) {
        const uint64_t now = monotonicNs(), slept = sleptNs();
        const uint64_t at = deadline > UINT64_MAX - slept ? UINT64_MAX : deadline + slept;
        if (now >= at) return KERN_SUCCESS;
        const uint64_t until = std::min(at, now + kSliceNs);
        const timespec ts{time_t(until / 1000000000ull), long(until % 1000000000ull)};
        if (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) return KERN_ABORTED;
    }
}

kern_return_t mach_timebase_info(mach_timebase_info_t info) {
    if (!info) return KERN_FAILURE;
    int32_t status = -1;
    bool fault = faultFires(Call::MachTimebaseInfo, &status);
    if (fault && status != 0) return KERN_FAILURE;
    info->numer = 1;
    info->denom = fault ? 0 : 1;  // a fault with status 0 gives a zero denominator
    return KERN_SUCCESS;
}

// ---- Taps -----------------------------------------------------------------------------

struct VnCFMachPort : VnObject {
    VnCFMachPort() : VnObject(kMachPort) {}
    ~VnCFMachPort() override { invalidate(); }
    void invalidate() {
        if (!valid.exchange(false) || !world) return;
        // The world it was made in: a world left behind keeps its own slots.
        Locked lock(*world, kNoThrow);
        if (lock) removeTap(*world, slot, id);
    }
    int slot = -1;
    uint32_t id = 0;
    CGEventTapCallBack callback = nullptr;
    void* userInfo = nullptr;
    std::atomic<bool> valid{true};
    WorldData* world = nullptr;
};

struct VnCFRunLoopSource : VnObject {
    explicit VnCFRunLoopSource(CFMachPortRef p) : VnObject(kRunLoopSource), port(p) { CFRetain(p); }
    ~VnCFRunLoopSource() override { CFRelease(port); }
    CFMachPortRef port;
};

CFMachPortRef CGEventTapCreate(CGEventTapLocation tap, CGEventTapPlacement place, CGEventTapOptions options,
                               CGEventMask eventsOfInterest, CGEventTapCallBack callback, void* userInfo) {
    if (tap > 2 || place > 1 || options > 1 || !callback) return nullptr;
    WorldData* w = worldOrNull();
    if (!w) return nullptr;
    Locked lock(*w, kNoThrow, Checked::byCaller);
    if (!lock || takeFault(*w, Call::CGEventTapCreate, nullptr)) return nullptr;
    constexpr CGEventMask keyboard = (1ull << 10) | (1ull << 11) | (1ull << 12);
    if ((eventsOfInterest & keyboard) && !w->trusted) return nullptr;
    cleanupDead(*w);
    int slot = addTap(*w, selfIdentity(), tap, place, options, eventsOfInterest, 0, true);
    if (slot < 0) {
        logProblem("CGEventTapCreate: " + noRoomFor(Table::taps));
        return nullptr;
    }
    auto* port = new VnCFMachPort;
    port->slot = slot;
    port->id = w->taps[slot].id;
    port->callback = callback;
    port->userInfo = userInfo;
    port->world = w;
    return port;
}

bool CGEventTapIsEnabled(CFMachPortRef tap) {
    if (!tap || !tap->valid || !intact(*tap->world)) return false;
    // Read without the world's lock, as the tap's run loop reads its queue:
    // the words that say whose the slot is and whether it is on are atomic.
    const TapSlot& t = tap->world->taps[tap->slot];
    return t.used.load(std::memory_order_acquire) && t.id.load(std::memory_order_acquire) == tap->id &&
           __atomic_load_n(&t.enabled, __ATOMIC_ACQUIRE) != 0;
}

CFRunLoopSourceRef CFMachPortCreateRunLoopSource(CFAllocatorRef, CFMachPortRef port, CFIndex) {
    if (!port) return nullptr;
    if (faultFires(Call::CFMachPortCreateRunLoopSource)) return nullptr;
    return new VnCFRunLoopSource(port);
}

void CFMachPortInvalidate(CFMachPortRef port) {
    if (port) port->invalidate();
}
Boolean CFMachPortIsValid(CFMachPortRef port) { return port && port->valid; }

CGError CGGetEventTapList(uint32_t maxNumberOfTaps, CGEventTapInformation* tapList, uint32_t* eventTapCount) {
    if (!eventTapCount) return kCGErrorIllegalArgument;
    WorldData* w = worldOrNull();
    if (!w) return kCGErrorFailure;
    // On the stack, with room for every slot: a guardian asks many times a
    // second, and a list grown on the heap each time is a run of allocations
    // for a few entries.
    CGEventTapInformation list[kMaxTaps];
    size_t listed = 0;
    int64_t forced;
    {
        Locked lock(*w, kNoThrow, Checked::byCaller);
        if (!lock) return kCGErrorFailure;
        int32_t status = kCGErrorFailure;
        if (takeFault(*w, Call::CGGetEventTapList, &status)) return status == -1 ? kCGErrorFailure : status;
        // A guardian asks many times a second: only the taps, what the list shows, are walked.
        cleanupDead(*w, Tables::taps);
        for (const auto& t : w->taps) {
            if (!t.used) continue;
            CGEventTapInformation i{};
            i.eventTapID = t.id;
            i.tapPoint = t.location;
            i.options = t.options;
            i.eventsOfInterest = t.mask;
            i.tappingProcess = t.owner.pid;
            i.processBeingTapped = t.target;
            i.enabled = t.enabled != 0;
            list[listed++] = i;
        }
        forced = w->tapListCount;
    }
    std::sort(list, list + listed, [](auto& a, auto& b) { return a.eventTapID < b.eventTapID; });
    // A forced count cuts the list short or pads it with empty entries.
    const size_t total = forced >= 0 ? size_t(forced) : listed;
    if (!tapList) {
        *eventTapCount = uint32_t(total);
        return kCGErrorSuccess;
    }
    uint32_t n = uint32_t(std::min<size_t>(maxNumberOfTaps, total));
    const size_t copied = std::min<size_t>(n, listed);
    std::copy(list, list + copied, tapList);
    std::fill(tapList + copied, tapList + n, CGEventTapInformation{});
    *eventTapCount = n;
    return kCGErrorSuccess;
}

// ---- Run loops ------------------------------------------------------------------------

struct VnCFRunLoop : VnObject {
    VnCFRunLoop() : VnObject(kRunLoop, false) {}
    ~VnCFRunLoop() override {
        for (auto& e : entries) {
            detach(e.source);
            CFRelease(e.source);
            CFRelease(e.mode);
        }
        entries.clear();
        freeBell();
    }
    struct Entry {
        CFRunLoopSourceRef source;
        CFRunLoopMode mode;
        bool common;
    };
    std::vector<Entry> entries;
    WorldData* world = nullptr;
    int bell = -1;

    // The tap of `s` no longer rings this loop's bell; with `last` (the loop
    // has no source left) the bell is given back too. Neither takes the
    // world's lock: only this thread writes its tap's bell and gives its own
    // bell back, and a poster that rings it once more meanwhile only wakes a
    // loop for nothing.
    void detach(CFRunLoopSourceRef s, bool last = false) {
        CFMachPortRef p = s->port;
        if (p->valid && p->world) {
            TapSlot& t = p->world->taps[p->slot];
            if (t.used.load(std::memory_order_acquire) && t.id.load(std::memory_order_acquire) == p->id)
                __atomic_store_n(&t.bell, -1, __ATOMIC_RELEASE);
        }
        if (last) freeBell();
    }
    void freeBell() {
        if (bell < 0 || !world) return;
        Bell& b = world->bells[bell];
        if (__atomic_load_n(&b.used, __ATOMIC_ACQUIRE) && b.owner == selfIdentity())
            __atomic_store_n(&b.used, 0u, __ATOMIC_RELEASE);
        bell = -1;
    }
};

namespace {
thread_local VnCFRunLoop tRunLoop;

// How often a loop without a bell looks at its taps' queues.
constexpr uint64_t kUnattachedLookNs = 50000000ull;

// A source added for the common modes runs in the default mode too.
bool runsIn(const VnCFRunLoop::Entry& e, CFRunLoopMode running) {
    return CFEqual(e.mode, running) || (e.common && CFEqual(running, kCFRunLoopDefaultMode));
}

// Whether the loop holds a bell of its own in its world; no lock is needed to
// know: only the bell's owner gives it back.
bool holdsBell(const VnCFRunLoop& rl) {
    if (rl.bell < 0 || !rl.world) return false;
    const Bell& b = rl.world->bells[rl.bell];
    return __atomic_load_n(&b.used, __ATOMIC_ACQUIRE) && b.owner == selfIdentity();
}

// Has every tap of the loop's sources in its world ring the loop's bell,
// taking a bell (under the world's lock) when it holds none. False when no
// bell can be had: the lock stays held elsewhere, or every bell is taken. The
// taps' events still queue and every run reads them, and the next run tries
// again; a loop that gave up here would read nothing and sleep through them.
bool attach(VnCFRunLoop& rl) {
    WorldData& w = *rl.world;
    if (!holdsBell(rl)) {
        Locked lock(w, kNoThrow);
        if (!lock) return false;
        rl.bell = -1;
        for (int i = 0; i < kMaxBells; ++i) {
            if (__atomic_load_n(&w.bells[i].used, __ATOMIC_ACQUIRE)) continue;
            w.bells[i].owner = selfIdentity();
            __atomic_store_n(&w.bells[i].used, 1u, __ATOMIC_RELEASE);
            rl.bell = i;
            break;
        }
        if (rl.bell < 0) return false;
    }
    // A tap's bell is written by the tap's owner alone, so without the lock.
    // Posters read it after they queue an event, the loop reads the queue
    // after this store: one of them sees the other.
    for (auto& e : rl.entries) {
        CFMachPortRef p = e.source->port;
        if (!p->valid || p->world != &w) continue;
        TapSlot& t = w.taps[p->slot];
        if (t.used.load(std::memory_order_acquire) && t.id.load(std::memory_order_acquire) == p->id)
            __atomic_store_n(&t.bell, rl.bell, __ATOMIC_SEQ_CST);
    }
    return true;
}
}  // namespace

CFRunLoopRef CFRunLoopGetCurrent() { return &tRunLoop; }

void CFRunLoopAddSource(CFRunLoopRef rl, CFRunLoopSourceRef source, CFRunLoopMode mode) {
    if (!rl || !source || !mode) return;
    for (auto& e : rl->entries)
        if (e.source == source) return;
    CFMachPortRef p = source->port;
    rl->entries.push_back({static_cast<CFRunLoopSourceRef>(const_cast<void*>(CFRetain(source))),
                           static_cast<CFRunLoopMode>(CFRetain(mode)), bool(CFEqual(mode, kCFRunLoopCommonModes))});
    if (!p->valid || !p->world) return;
    if (rl->world != p->world) {
        rl->freeBell();
        rl->world = p->world;
    }
    (void)attach(*rl);  // failing, it is tried again at every run of the loop
}

void CFRunLoopRemoveSource(CFRunLoopRef rl, CFRunLoopSourceRef source, CFRunLoopMode) {
    if (!rl || !source) return;
    auto it = std::find_if(rl->entries.begin(), rl->entries.end(), [&](auto& e) { return e.source == source; });
    if (it == rl->entries.end()) return;
    CFRelease(it->mode);
    rl->entries.erase(it);
    rl->detach(source, rl->entries.empty());
    CFRelease(source);
}

namespace {
struct Pending {
    WireEvent event;
    CFMachPortRef port;
};

// Takes every queued event of the loop's taps in the mode, oldest first.
// Each tap's queue has one reader (this thread) and writers that hold the
// world's lock, so reading needs no lock: the writer publishes `tail` after
// the slot, the reader frees slots by publishing `head`.
std::vector<Pending> takeQueued(VnCFRunLoop& rl, CFRunLoopMode mode) {
    std::vector<Pending> out;
    if (!rl.world) return out;
    for (auto& e : rl.entries) {
        if (!runsIn(e, mode)) continue;
        CFMachPortRef p = e.source->port;
        if (!p->valid || p->world != rl.world) continue;
        TapSlot& t = rl.world->taps[p->slot];
        if (!t.used.load(std::memory_order_acquire) || t.id.load(std::memory_order_acquire) != p->id) continue;
        uint64_t head = t.head.load(std::memory_order_acquire);
        uint64_t tail = t.tail.load(std::memory_order_acquire);
        if (tail - head > kRing) continue;  // being reset under us
        size_t first = out.size();
        const WireEvent* ring = ringOf(*rl.world, t);
        for (; head < tail; ++head) out.push_back({ring[head % kRing], p});
        t.head.store(head, std::memory_order_release);
        // The slot may have been given to another tap meanwhile: not ours then.
        if (!t.used.load(std::memory_order_acquire) || t.id.load(std::memory_order_acquire) != p->id) out.resize(first);
    }
    std::stable_sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.event.seq < b.event.seq; });
    return out;
}
}  // namespace

CFRunLoopRunResult CFRunLoopRunInMode(CFRunLoopMode mode, CFTimeInterval seconds, Boolean returnAfterSourceHandled) {
    VnCFRunLoop& rl = tRunLoop;
    if (!mode) return kCFRunLoopRunFinished;
    bool any = std::any_of(rl.entries.begin(), rl.entries.end(), [&](auto& e) { return runsIn(e, mode); });
    if (!any) return kCFRunLoopRunFinished;
    uint64_t deadline = monotonicNs() + uint64_t(std::max(0.0, seconds) * 1e9);
    for (;;) {
        // A loop whose sources could not be given a bell when added tries
        // again; until it has one it looks at its queues every 50 ms.
        const bool unattached = rl.world && !holdsBell(rl) && !attach(rl);
        uint32_t* word = (rl.world && !unattached) ? &rl.world->bells[rl.bell].word : nullptr;
        uint32_t seen = word ? __atomic_load_n(word, __ATOMIC_ACQUIRE) : 0;
        std::vector<Pending> queued = takeQueued(rl, mode);
        for (auto& q : queued) {
            if (!q.port->valid) continue;
            CFRetain(q.port);
            bool disable =
                q.event.type == kCGEventTapDisabledByTimeout || q.event.type == kCGEventTapDisabledByUserInput;
            CGEventRef ev = disable ? nullptr : makeEvent(q.event);
            CGEventRef back = q.port->callback(nullptr, q.event.type, ev, q.port->userInfo);
            (void)back;  // listen-only copies: what the callback returns does not travel on
            if (ev) CFRelease(ev);
            CFRelease(q.port);
        }
        if (!queued.empty() && returnAfterSourceHandled) return kCFRunLoopRunHandledSource;
        if (monotonicNs() >= deadline) return kCFRunLoopRunTimedOut;
        // Against the deadline itself: a wake-up that comes early or is
        // interrupted does not move the end.
        const uint64_t until = unattached ? std::min(deadline, monotonicNs() + kUnattachedLookNs) : deadline;
        const timespec at{time_t(until / 1000000000ull), long(until % 1000000000ull)};
        if (word) {
            uint32_t* sleeping = &rl.world->bells[rl.bell].sleeping;
            __atomic_store_n(sleeping, 1u, __ATOMIC_SEQ_CST);
            if (__atomic_load_n(word, __ATOMIC_SEQ_CST) == seen)
                syscall(SYS_futex, word, FUTEX_WAIT_BITSET, seen, &at, nullptr, FUTEX_BITSET_MATCH_ANY);
            __atomic_store_n(sleeping, 0u, __ATOMIC_SEQ_CST);
        } else {
            clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr);
        }
    }
}

// ---- Posting --------------------------------------------------------------------------

namespace {
uint32_t carbonOf(CGEventFlags f) {
    uint32_t m = 0;
    if (f & kCGEventFlagMaskControl) m |= controlKey;
    if (f & kCGEventFlagMaskAlternate) m |= optionKey;
    if (f & kCGEventFlagMaskShift) m |= shiftKey;
    if (f & kCGEventFlagMaskCommand) m |= cmdKey;
    return m;
}
constexpr uint32_t kFourMods = controlKey | optionKey | shiftKey | cmdKey;

// Walks the taps from `from` on; false when a tap dropped the event.
bool walk(WorldData& w, WireEvent& e, uint32_t from, std::vector<uint32_t*>& wake) {
    int order[kMaxTaps];
    int n = 0;
    bool keyboard = e.type == kCGEventKeyDown || e.type == kCGEventKeyUp || e.type == kCGEventFlagsChanged;
    if (keyboard && w.secureInput) return true;
    uint64_t bit = e.type < 64 ? (1ull << e.type) : 0;
    for (int i = 0; i < kMaxTaps; ++i) {
        const TapSlot& t = w.taps[i];
        if (t.used && t.enabled && t.target == 0 && t.location >= from && (t.mask & bit)) order[n++] = i;
    }
    std::sort(order, order + n, [&](int a, int b) {
        const TapSlot& x = w.taps[a];
        const TapSlot& y = w.taps[b];
        return x.location != y.location ? x.location < y.location : x.order < y.order;
    });
    // Without the listen grant a listen-only tap at the HID level gets no keyboard event.
    const bool unheard = keyboard && !w.listenGranted;
    for (int k = 0; k < n; ++k) {
        TapSlot& t = w.taps[order[k]];
        if (unheard && t.location == kCGHIDEventTap && t.options == kCGEventTapOptionListenOnly) continue;
        recordDelivery(w, t, e);
        if (t.options == kCGEventTapOptionListenOnly || !t.simulated) {
            deliverCopy(w, t, e, wake);
            continue;
        }
        bool applies = !t.hasCombo || (keyboard && uint32_t(e.keycode) == t.comboKey &&
                                       carbonOf(e.flags) == (t.comboMods & kFourMods));
        if (!applies) continue;
        if (t.action == uint32_t(vn::world::TapRule::Action::drop)) {
            if (alive(t.owner)) return false;
            t.used = 0;  // its program is gone
            continue;
        }
        if (t.action == uint32_t(vn::world::TapRule::Action::strip)) e.userData = 0;
    }
    return true;
}
}  // namespace

void CGEventPost(CGEventTapLocation tap, CGEventRef event) {
    if (!event || tap > 2) return;
    WorldData* w = worldOrNull();
    if (!w) return;
    std::vector<uint32_t*> wake;
    {
        Locked lock(*w, kNoThrow, Checked::byCaller);
        if (!lock || !w->trusted) return;
        cleanupThrottled(*w);
        WireEvent e = event->w;
        e.source = getpid();
        e.seq = ++w->nextSeq;
        if (walk(*w, e, tap, wake) && e.type == kCGEventKeyDown) {
            // The system hands a pressed registered hot key to each owner.
            uint32_t mods = carbonOf(e.flags);
            std::vector<int32_t> owners;
            for (const auto& h : w->hotkeys) {
                if (!h.used || h.keyCode != uint32_t(e.keycode) || (h.modifiers & kFourMods) != mods) continue;
                if (std::find(owners.begin(), owners.end(), h.owner.pid) != owners.end()) continue;
                if (!alive(h.owner)) continue;
                owners.push_back(h.owner.pid);
            }
            std::sort(owners.begin(), owners.end());
            for (int32_t pid : owners) {
                WireEvent h{};
                h.seq = ++w->nextSeq;
                h.type = kCGEventSystemDefined;
                h.subtype = 6;
                h.flags = e.flags;
                h.timestamp = e.timestamp;
                h.target = pid;
                h.source = e.source;
                h.userData = e.userData;
                walk(*w, h, kCGHIDEventTap, wake);
            }
        }
    }
    wakeBells(wake);
}
