#include "src/macos/sequence_host.h"

#include "base/fd_io.h"

#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/key_classes.h"
#include "base/slices.h"
#include "native/vornacle_native.h"
#include "platform/macos.h"
#include "src/professional_sequence.h"

namespace vn {

namespace {

using Clock = std::chrono::steady_clock;
using CancelFlag = std::shared_ptr<std::atomic<bool>>;

constexpr auto kRunLimit = std::chrono::seconds(6);
constexpr auto kSlice = std::chrono::milliseconds(2);
constexpr uint32_t kHoldMs = 30;
constexpr uint32_t kSettleMs = 30;

struct HostState {
    CGEventSourceRef source = nullptr;
    std::map<uint32_t, std::pair<CGEventRef, CGEventRef>> prepared;
    std::set<uint32_t> held;
    uint64_t base_flags = 0;
    int64_t marker = 0;
    bool posted = false;
};

void release_prepared_events(HostState& state) {
    vn_sequence_release(state.source);
    state.source = nullptr;
    for (auto& [code, pair] : state.prepared) {
        vn_sequence_release(pair.first);
        vn_sequence_release(pair.second);
    }
    state.prepared.clear();
    state.held.clear();
}

Failure read_exact(void* buffer, std::size_t size) { return vn::read_exact(STDIN_FILENO, buffer, size); }

Failure read_plan_u32(uint32_t& out) {
    uint8_t bytes[4];
    if (auto e = read_exact(bytes, sizeof bytes)) return e;
    out = get_u32(bytes);
    return std::nullopt;
}

Failure write_all(const uint8_t* bytes, std::size_t size) { return vn::write_all(STDOUT_FILENO, bytes, size); }

// Each record goes out whole in one write, so the runner sees it at once.
Failure write_host_record(const HostRecord& record) {
    const auto bytes = record.encode();
    return write_all(bytes.data(), bytes.size());
}

bool parent_alive(uint32_t parent) { return vn_sequence_parent(int32_t(parent)) != 0; }

// True when the full time passed with the cancel flag clear and the parent alive.
bool host_wait_ms(uint32_t ms, const std::atomic<bool>& cancel, uint32_t parent) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    const auto stopped = [&] { return cancel.load() || !parent_alive(parent); };
    const auto sleep = [](Clock::duration slice) { std::this_thread::sleep_for(slice); };
    return run_slices_until(deadline, kSlice, stopped, sleep) && !stopped();
}

bool any_step_key_held(const SequencePlan& steps) {
    for (const SequenceStep& step : steps)
        if (step.action != StepAction::Wait && step.key_code != kCapsLockKey && vn_sequence_held(step.key_code))
            return true;
    return false;
}

Failure post_step_key(HostState& state, uint32_t key, bool down, bool end_of_run) {
    if (down) {
        state.held.insert(key);
        if (key == kCapsLockKey) state.base_flags ^= kCGEventFlagMaskAlphaShift;
    } else {
        state.held.erase(key);
    }
    uint64_t flags = state.base_flags | key_class_flags(key);
    for (uint32_t held : state.held) flags |= modifier_flag_bits(held);

    const auto pair = state.prepared.find(key);
    if (pair == state.prepared.end()) return std::string("no prepared event for key ") + std::to_string(key);
    const uint32_t before = vn_sequence_clock();
    vn_sequence_post(down ? pair->second.first : pair->second.second, flags, state.marker, key, down);
    state.posted = true;
    const uint32_t after = vn_sequence_clock();
    const uint32_t bits = (down ? kPostedDown : 0) | (end_of_run ? kPostedEndOfRun : 0);
    return write_host_record(HostRecord::key_posted({key, bits, before, after}));
}

// After a tap's key-down: hold, release, settle. False when cancelled or orphaned.
Result<bool> finish_tap_step(const std::atomic<bool>& cancel, uint32_t parent, HostState& state,
                             const SequenceStep& step) {
    if (!host_wait_ms(kHoldMs, cancel, parent)) return false;
    if (auto e = post_step_key(state, step.key_code, false, false)) return Result<bool>::failure(*e);
    return host_wait_ms(kSettleMs, cancel, parent);
}

// The host's cancel flag. A signal that would end the host (its process
// group's Ctrl+C, a session's end) cancels the run instead, so that the keys
// it holds are still released.
std::atomic<bool> g_cancelled{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void on_host_end_signal(int) { g_cancelled.store(true); }

void cancel_on_end_signals() {
    struct sigaction action {};
    action.sa_handler = on_host_end_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) sigaction(signal, &action, nullptr);
}

void watch_stdin_cancel(const CancelFlag& cancel) {
    uint8_t byte;
    ssize_t n;
    do n = ::read(STDIN_FILENO, &byte, 1);
    while (n < 0 && errno == EINTR);
    cancel->store(true);
}

bool modifier_or_fn_held() {
    using namespace keys;
    for (uint32_t code : {kVK_RightCommand, kVK_Command, kVK_Shift, kVK_Option, kVK_Control, kVK_RightShift,
                          kVK_RightOption, kVK_RightControl, kVK_Function})
        if (vn_sequence_held(code)) return true;
    return false;
}

// The source and the key-down and key-up events of every key the plan posts,
// all made before the handshake. False when one cannot be made.
bool prepare_step_events(HostState& state, const SequencePlan& steps) {
    state.source = vn_sequence_source();
    if (!state.source) return false;
    state.base_flags = vn_sequence_flags() & kCGEventFlagMaskAlphaShift;
    for (const SequenceStep& step : steps) {
        if (step.action == StepAction::Wait || state.prepared.contains(step.key_code)) continue;
        CGEventRef down = vn_sequence_event(state.source, step.key_code, 1);
        CGEventRef up = vn_sequence_event(state.source, step.key_code, 0);
        if (!down || !up) {
            vn_sequence_release(down);
            vn_sequence_release(up);
            return false;
        }
        state.prepared.emplace(step.key_code, std::make_pair(down, up));
    }
    return true;
}

// Handshake: the magic and the Ready record leave in one write.
Failure write_hello() {
    std::vector<uint8_t> hello;
    put_u32(hello, kHostMagic);
    const auto ready = HostRecord::ready().encode();
    hello.insert(hello.end(), ready.begin(), ready.end());
    return write_all(hello.data(), hello.size());
}

// Completed when the run may begin, else why it may not.
HostStatus status_at_start(bool started, HostState& state, const SequencePlan& steps) {
    if (!started) return HostStatus::Stopped;
    state.base_flags = vn_sequence_flags() & kCGEventFlagMaskAlphaShift;
    if (!AXIsProcessTrusted()) return HostStatus::NoAccessibility;
    if (any_step_key_held(steps) || modifier_or_fn_held()) return HostStatus::KeysHeld;
    return HostStatus::Completed;
}

// One step; false when the run was stopped or orphaned during it.
Result<bool> run_step(HostState& state, const SequenceStep& step, const std::atomic<bool>& cancel, uint32_t parent) {
    switch (step.action) {
    case StepAction::Tap:
        if (auto e = post_step_key(state, step.key_code, true, false)) return Result<bool>::failure(*e);
        return finish_tap_step(cancel, parent, state, step);
    case StepAction::KeyDown:
    case StepAction::KeyUp:
        if (auto e = post_step_key(state, step.key_code, step.action == StepAction::KeyDown, false))
            return Result<bool>::failure(*e);
        return host_wait_ms(kSettleMs, cancel, parent);
    default: return host_wait_ms(step.parameter, cancel, parent);
    }
}

// The steps in order, each reported when it finished, until one fails, the run
// is stopped or its time is up.
HostStatus run_steps(HostState& state, const SequencePlan& steps, const std::atomic<bool>& cancel, uint32_t parent) {
    const auto start = Clock::now();
    for (std::size_t index = 0; index < steps.size(); ++index) {
        if (!AXIsProcessTrusted()) return HostStatus::NoAccessibility;
        if (cancel.load() || !parent_alive(parent) || Clock::now() - start > kRunLimit) return HostStatus::Stopped;
        const Result<bool> finished = run_step(state, steps[index], cancel, parent);
        if (!finished) return HostStatus::SendFailed;
        if (!*finished) return HostStatus::Stopped;
        if (write_host_record(HostRecord::step_finished(uint32_t(index)))) return HostStatus::SendFailed;
    }
    return HostStatus::Completed;
}

// Releases what is still held, highest code first; each release carries the
// bits of the keys still held below it, never its own. False when one failed.
bool release_held_keys(HostState& state) {
    bool sent = true;
    const std::set<uint32_t> still_held = state.held;
    for (auto it = still_held.rbegin(); it != still_held.rend(); ++it)
        if (post_step_key(state, *it, false, true)) sent = false;
    return sent;
}

}  // namespace

uint64_t modifier_flag_bits(uint32_t key_code) {
    // The device-dependent bit of the left or right key, beside its modifier flag.
    constexpr uint64_t kLeftControl = 0x1, kLeftShift = 0x2, kRightShift = 0x4, kLeftCommand = 0x8,
                       kRightCommand = 0x10, kLeftOption = 0x20, kRightOption = 0x40, kRightControl = 0x2000;
    switch (key_code) {
    case keys::kVK_RightCommand: return kCGEventFlagMaskCommand | kRightCommand;
    case keys::kVK_Command: return kCGEventFlagMaskCommand | kLeftCommand;
    case keys::kVK_Shift: return kCGEventFlagMaskShift | kLeftShift;
    case keys::kVK_Option: return kCGEventFlagMaskAlternate | kLeftOption;
    case keys::kVK_Control: return kCGEventFlagMaskControl | kLeftControl;
    case keys::kVK_RightShift: return kCGEventFlagMaskShift | kRightShift;
    case keys::kVK_RightOption: return kCGEventFlagMaskAlternate | kRightOption;
    case keys::kVK_RightControl: return kCGEventFlagMaskControl | kRightControl;
    default: return 0;  // Caps Lock lives in the base flags
    }
}

uint64_t key_class_flags(uint32_t key_code) {
    uint64_t flags = 0;
    if (keys::is_secondary_function_key(key_code)) flags |= kCGEventFlagMaskSecondaryFn;
    if (keys::is_keypad_key(key_code) || keys::is_arrow_key(key_code)) flags |= kCGEventFlagMaskNumericPad;
    if (key_code == keys::kVK_Help) flags |= kCGEventFlagMaskHelp;
    return flags;
}

void run_sequence_host(int argc, char** argv) {
    cancel_on_end_signals();
    std::vector<std::string_view> after_flag;
    for (int i = 2; i < argc; ++i) after_flag.emplace_back(argv[i]);
    const auto arguments = parse_host_arguments(after_flag);
    if (!arguments) std::exit(1);
    const uint32_t parent = arguments->parent;
    if (!parent_alive(parent)) std::exit(1);

    auto plan = read_plan_record(read_plan_u32);
    if (!plan) std::exit(1);
    const SequencePlan& steps = *plan;

    HostState state;
    state.marker = arguments->marker;
    if (!prepare_step_events(state, steps) || write_hello()) {
        release_prepared_events(state);
        std::exit(1);
    }

    // The flag outlives this function: the watcher is detached and may still be
    // blocked in its read when the process exits.
    const CancelFlag cancel(std::shared_ptr<void>(), &g_cancelled);
    uint8_t start_byte = 0;
    const bool started = !read_exact(&start_byte, 1) && start_byte == kStartByte && parent_alive(parent);
    std::thread(watch_stdin_cancel, cancel).detach();

    HostStatus status = status_at_start(started, state, steps);
    if (status == HostStatus::Completed) status = run_steps(state, steps, *cancel, parent);
    if (!release_held_keys(state)) status = HostStatus::SendFailed;
    if (state.posted && !AXIsProcessTrusted()) status = HostStatus::AccessibilityLost;

    const bool ended = !write_host_record(HostRecord::end(status));
    release_prepared_events(state);
    std::exit(ended ? 0 : 1);
}

}  // namespace vn
