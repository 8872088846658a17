#include "src/macos/owner_probe.h"

#include <unistd.h>
#include <chrono>
#include <cstdio>

#include "base/cf_ref.h"
#include "base/slices.h"
#include "native/marked_events.h"
#include "native/vornacle_native.h"
#include "platform/macos.h"
#include "src/key_names.h"

namespace vn {

namespace {

constexpr auto kKeyGap = std::chrono::milliseconds(20);
constexpr auto kObservation = std::chrono::milliseconds(900);
constexpr auto kSlice = std::chrono::milliseconds(25);

// Right Command, Command, Shift, Option, Control, right Shift, right Option,
// right Control; Caps Lock and fn are deliberately not asked.
constexpr uint16_t kModifierKeyCodes[] = {54, 55, 56, 58, 59, 60, 61, 62};

// What the tap callback fills in; touched only on the worker thread, inside
// its own run-loop slices.
struct ProbeTapState {
    int64_t marker = 0;
    std::set<uint32_t> receivers;
    bool switched_off = false;
};

CGEventRef owner_probe_tap_callback(CGEventTapProxy, CGEventType type, CGEventRef event, void* context) {
    auto* state = static_cast<ProbeTapState*>(context);
    const MarkedEvent seen = read_marked_event(type, event, state->marker);
    if (seen.kind == MarkedEvent::Kind::TapSwitchedOff) state->switched_off = true;
    // A hand-over to this process is not an owner the user looks for.
    if (seen.kind == MarkedEvent::Kind::HotKeyHandedOver && seen.receiver != uint32_t(getpid()))
        state->receivers.insert(seen.receiver);
    return event;
}

}  // namespace

QString app_display_name(const QByteArray& path) {
    QList<QByteArray> components = path.split('/');
    while (!components.isEmpty() && components.last().isEmpty()) components.removeLast();
    if (components.isEmpty()) return {};
    for (auto it = components.crbegin(); it != components.crend(); ++it) {
        const QByteArray& part = *it;
        if (part == "..") continue;
        const qsizetype dot = part.lastIndexOf('.');
        if (dot > 0 && part.mid(dot + 1) == "app") return QString::fromUtf8(part.left(dot));
    }
    return QString::fromUtf8(components.last());
}

QString app_display_name(const QString& path) { return app_display_name(path.toUtf8()); }

std::vector<ProcessRef> process_paths(const std::set<uint32_t>& pids) {
    std::vector<ProcessRef> refs;
    refs.reserve(pids.size());
    for (uint32_t pid : pids) {
        char buffer[4096] = {};
        const int length = proc_pidpath(int(pid), buffer, sizeof buffer);
        // Invalid UTF-8 is replaced by QString::fromUtf8.
        refs.push_back({length > 0 ? QString::fromUtf8(buffer, qstrnlen(buffer, sizeof buffer)) : QString(), pid});
    }
    return refs;
}

OwnerProbeOutcome probe_receivers(const OwnerProbeJob& job) {
    if (job.cancel->load()) return {OwnerProbeOutcome::Cancelled{}};
    if (!AXIsProcessTrusted()) return {OwnerProbeOutcome::NoPermission{}};
    for (uint16_t key : kModifierKeyCodes)
        if (CGEventSourceKeyState(kCGEventSourceStateHIDSystemState, key))
            return {OwnerProbeOutcome::Failed{Message::ReleaseKeysBeforeLocating}};
    if (CGEventSourceKeyState(kCGEventSourceStateHIDSystemState, job.keyCode))
        return {OwnerProbeOutcome::Failed{Message::ReleaseKeysBeforeLocating}};

    ProbeTapState state;
    state.marker = make_event_marker();

    const CFRef<CFMachPortRef> tap(CGEventTapCreate(kCGAnnotatedSessionEventTap, kCGTailAppendEventTap,
                                                    kCGEventTapOptionListenOnly, CGEventMaskBit(kSystemDefinedEvent),
                                                    owner_probe_tap_callback, &state));
    if (!tap) return {OwnerProbeOutcome::Failed{Message::CannotObserveShortcutEvents}};
    const CFRef<CFRunLoopSourceRef> source(CFMachPortCreateRunLoopSource(kCFAllocatorDefault, tap.get(), 0));
    if (!source) {
        CFMachPortInvalidate(tap.get());
        return {OwnerProbeOutcome::Failed{Message::CannotCreateObserver}};
    }
    CFRunLoopRef runLoop = CFRunLoopGetCurrent();
    CFRunLoopAddSource(runLoop, source.get(), kCFRunLoopDefaultMode);

    OwnerProbeOutcome outcome;
    const CFRef<CGEventSourceRef> eventSource(CGEventSourceCreate(kCGEventSourceStatePrivate));
    const CFRef<CGEventRef> down(eventSource ? CGEventCreateKeyboardEvent(eventSource.get(), job.keyCode, true)
                                             : nullptr);
    const CFRef<CGEventRef> up(down ? CGEventCreateKeyboardEvent(eventSource.get(), job.keyCode, false) : nullptr);
    if (!eventSource || !down || !up) {
        outcome = {OwnerProbeOutcome::Failed{Message::CannotCreateShortcutInput}};
    } else {
        CGEventSetFlags(down.get(), CGEventFlags(hotkey_event_flags(job.modifiers, job.keyCode)));
        CGEventSetIntegerValueField(down.get(), kCGEventSourceUserData, state.marker);
        CGEventSetFlags(up.get(), CGEventFlags(0));
        CGEventSetIntegerValueField(up.get(), kCGEventSourceUserData, state.marker);

        if (job.cancel->load()) {
            outcome = {OwnerProbeOutcome::Cancelled{}};
        } else if (vn_post_key_pair(down.get(), up.get(), uint32_t(kKeyGap.count())) != 0) {
            outcome = {OwnerProbeOutcome::Failed{Message::CannotCreateShortcutInput}};
        } else {
            const auto deadline = std::chrono::steady_clock::now() + kObservation;
            run_slices_until(
                deadline, kSlice, [&] { return job.cancel->load(); },
                [](auto slice) { CFRunLoopRunInMode(kCFRunLoopDefaultMode, slice_seconds(slice), false); });

            if (job.cancel->load())
                outcome = {OwnerProbeOutcome::Cancelled{}};
            else if (state.switched_off)
                outcome = {OwnerProbeOutcome::Failed{Message::ObservationInterrupted}};
            else if (state.receivers.empty())
                outcome = {OwnerProbeOutcome::NothingObserved{}};
            else
                outcome = {OwnerProbeOutcome::Found{process_paths(state.receivers)}};
        }
    }
    CFRunLoopRemoveSource(runLoop, source.get(), kCFRunLoopDefaultMode);
    CFMachPortInvalidate(tap.get());
    return outcome;
}

}  // namespace vn
