// The guardian: the whole body of a short-lived child that holds one
// program's active key taps off until it is released, then restores them.
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "native/records.h"
#include "native/vornacle_native.h"
#include "platform/process.h"

namespace vn::native {

using namespace filter_records;

namespace {

constexpr size_t kRequestLimit = 65535;  // stored bytes that end the read without a line end
constexpr double kRequestSeconds = 5.0;
constexpr double kHoldSeconds = 30.0;
constexpr int kSliceMs = 20;
// How long the restore goes on reading a process whose record cannot be read
// (a failed read of the tap list or of the process): well inside the 4 s the
// application waits for a released guardian.
constexpr double kRestoreSeconds = 2.0;
constexpr const char* kTapSwitchLibrary = "/System/Library/PrivateFrameworks/SkyLight.framework/Versions/A/SkyLight";

volatile sig_atomic_t g_stop = 0;

extern "C" void on_guardian_signal(int) { g_stop = 1; }

using TapSwitch = int32_t (*)(uint32_t tapId, int32_t enable);

// Seconds added to the monotonic clock, read from the file that
// VORNACLE_GUARDIAN_CLOCK names. Tests use it to let the hold deadline pass
// without waiting; it can only move the clock forward, so it can only
// shorten the time taps stay off.
double clock_advance() {
    // Asked once: the guardian's environment does not change.
    static const char* const file = std::getenv("VORNACLE_GUARDIAN_CLOCK");
    if (!file || !*file) return 0;
    const auto close_file = [](FILE* opened) { std::fclose(opened); };
    const std::unique_ptr<FILE, decltype(close_file)> f(std::fopen(file, "re"), close_file);
    if (!f) return 0;
    double seconds = 0;
    if (std::fscanf(f.get(), "%lf", &seconds) != 1 || !(seconds > 0)) seconds = 0;
    return seconds;
}

double monotonic_seconds() {
    constexpr double kNanosecondsPerSecond = 1e9;
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / kNanosecondsPerSecond + clock_advance();
}

void print_guardian_line(const json& line) {
    char* text = json_c_string(line);
    if (!text) return;
    std::puts(text);
    std::fflush(stdout);
    vn_filter_free(text);
}

// Bytes that came after the request line in the same read: input that
// arrived after the request, which releases the hold.
bool g_inputAfterRequest = false;

int poll_input(int timeoutMs) {
    if (g_inputAfterRequest) return 1;
    pollfd fd{STDIN_FILENO, POLLIN, 0};
    return poll(&fd, 1, timeoutMs);
}

enum class Request { Line, Failed };

// Reads what the pipe holds in blocks: a byte at a time, a request of the
// longest size can outlast the request deadline on a busy machine.
Request read_request(std::string& line) {
    const double deadline = monotonic_seconds() + kRequestSeconds;
    char buffer[4096];
    for (;;) {
        if (monotonic_seconds() >= deadline || g_stop) return Request::Failed;
        if (poll_input(kSliceMs) <= 0) continue;
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return Request::Failed;
        const auto* end = static_cast<const char*>(std::memchr(buffer, '\n', size_t(n)));
        const size_t length = end ? size_t(end - buffer) : size_t(n);
        line.append(buffer, std::min(length, kRequestLimit - line.size()));
        if (line.size() >= kRequestLimit) return Request::Failed;
        if (end) {
            g_inputAfterRequest = size_t(n) > length + 1;
            return Request::Line;
        }
    }
}

// A process that no longer exists has nothing to wait for. Any other answer
// (one not ours to signal included) proves nothing: the read is tried again
// until the deadline.
bool process_gone(int32_t pid) { return kill(pid, 0) != 0 && errno == ESRCH; }

// The live session of `pid`. A read that fails while the process exists is
// tried again in slices until `deadline`: one failed read must not leave
// another program's taps switched off.
std::optional<ProcessRecord> reread_session(int32_t pid, double deadline) {
    for (;;) {
        if (auto fresh = read_session(pid)) return fresh;
        if (process_gone(pid) || monotonic_seconds() >= deadline) return std::nullopt;
        poll(nullptr, 0, kSliceMs);
    }
}

// Switches `taps` back on one by one in the process the request was taken
// from, proven by its pid and start time, whatever became of its files (an
// app renamed, moved or updated during the hold gets its taps back). A
// process that is gone or another one on the same pid is not touched; in the
// right process a tap gone or changed is left alone while the others still go
// back on. Then checks that the process reads with every tap as in the
// request, so a tap added or removed meanwhile fails it too. True when the
// restore failed in any of these ways; which one is not kept, since the
// application shows one message for every failed restore.
bool restore_failed(const ProcessRecord& request, const std::vector<TapRecord>& taps, TapSwitch tapSwitch) {
    const double deadline = monotonic_seconds() + kRestoreSeconds;
    const auto fresh = reread_session(request.pid, deadline);
    if (!fresh || !same_process(*fresh, request)) return true;
    bool failed = false;
    for (const auto& tap : taps)
        if (!holds_tap(*fresh, tap) || tapSwitch(tap.id, 1) != 0) failed = true;
    const auto after = reread_session(request.pid, deadline);
    return failed || !after || !session_describes(request, *after, true);
}

// The tap switch, its library loaded once and kept for the process's life: a
// library may set up process-wide state (a signal handler, a mapping) that
// must not outlive it, nor be set up again at every restore.
TapSwitch open_tap_switch() {
    // Never destroyed: the application's restore after a late guardian may run while it exits.
    static std::mutex m;
    static std::map<std::string, void*>& kept = *new std::map<std::string, void*>;
    const std::string path = tap_switch_library_path(kTapSwitchLibrary);
    const std::lock_guard<std::mutex> lock(m);
    void*& library = kept[path];
    if (!library) library = dlopen(path.c_str(), RTLD_LAZY);
    return library ? reinterpret_cast<TapSwitch>(dlsym(library, "SLEventTapIDEnable")) : nullptr;
}

// Switches off the active taps in order, each put in `touched` before it is
// switched; false when a stop, input or a failed switch cut that short.
bool switch_off_active_taps(const std::vector<TapRecord>& taps, TapSwitch tapSwitch, std::vector<TapRecord>& touched) {
    for (const auto& tap : taps) {
        if (!tap.active()) continue;
        if (g_stop || poll_input(0) != 0) return false;
        touched.push_back(tap);
        if (tapSwitch(tap.id, 0) != 0) return false;
    }
    return true;
}

// A hold pass's wait for input, up to one slice, as poll_input. The watch of
// the program's Info.plist wakes it too: the change is taken in and the wait
// goes on for the rest of the slice, so the pass after it looks at the file.
int wait_input(WatchedIdentity& watched) {
    const int watch = watched.descriptor();
    if (g_inputAfterRequest || watch < 0) return poll_input(kSliceMs);
    const double end = monotonic_seconds() + kSliceMs / 1e3;
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {watch, POLLIN, 0}};
    const int polled = poll(fds, 2, kSliceMs);
    if (polled <= 0 || fds[0].revents != 0) return polled;
    watched.woke();
    return poll_input(std::max(0, int((end - monotonic_seconds()) * 1e3)));
}

// Holds the taps off until the deadline, a signal, the application's word or
// lost pipe, or a change of the record; the reason the hold ended. `own`:
// this process and its parent, read once; the parent's end signals the hold.
const char* hold_until_released(const ProcessRecord& request, double start, BundleCache& bundles,
                                WatchedIdentity& watched, const OwnIds& own) {
    while (monotonic_seconds() < start + kHoldSeconds) {
        if (g_stop) return kReasonSignal;
        const int polled = wait_input(watched);
        if (polled > 0) return kReasonReleased;
        if (polled < 0 && !g_stop) return kReasonPipe;
        if (!record_matches(request, true, &bundles, &own)) return kReasonChanged;
    }
    return kReasonDeadline;
}

int32_t guardian() {
    std::signal(SIGTERM, on_guardian_signal);
    std::signal(SIGINT, on_guardian_signal);
    std::signal(SIGHUP, on_guardian_signal);
    std::signal(SIGPIPE, SIG_IGN);
    // The application's death ends the hold as a hang-up does, without waiting
    // for its input to close.
    vn::platform::signal_when_parent_ends(SIGHUP);

    const int outFlags = fcntl(STDOUT_FILENO, F_GETFL);
    if (outFlags == -1 || fcntl(STDOUT_FILENO, F_SETFL, outFlags | O_NONBLOCK) == -1) return VN_GUARDIAN_NO_OUTPUT;

    std::string line;
    if (read_request(line) != Request::Line) return VN_GUARDIAN_NO_REQUEST;
    // A NUL inside the line would cut the text short; such a line is no record.
    const auto parsed = line.find('\0') == std::string::npos ? parse_json_c_string(line.c_str()) : std::nullopt;
    // Read into plain data once; every pass compares field by field.
    const auto request = parsed ? stored_record(*parsed) : std::nullopt;

    become_accessory_application();

    // Every pass reads the whole record again; the program's Info.plist is
    // looked at again only after its watch told of a change, and parsed again
    // only when the file changed.
    WatchedIdentity watched;
    BundleCache bundles([&watched](const std::string& file) { return watched(file); });
    const OwnIds own = OwnIds::now();
    if (!AXIsProcessTrusted() || !request || !record_matches(*request, false, &bundles, &own)) {
        print_guardian_line(guardian_error(kErrorChanged));
        return VN_GUARDIAN_CHANGED;
    }
    // A signal before anything was switched off ends it as one while the
    // request came: nothing changed, and "changed" would send the user to
    // refresh a list that is right.
    if (g_stop) return VN_GUARDIAN_NO_REQUEST;

    const TapSwitch tapSwitch = open_tap_switch();
    if (!tapSwitch) {
        print_guardian_line(guardian_error(kErrorUnsupported));
        return VN_GUARDIAN_UNSUPPORTED;
    }

    const double start = monotonic_seconds();
    std::vector<TapRecord> touched;
    const bool completed = switch_off_active_taps(request->taps, tapSwitch, touched);
    // Reads outside the hold take in what the watch saw meanwhile.
    watched.woke();
    const bool ready = completed && !touched.empty() && record_matches(*request, true, &bundles, &own);
    print_guardian_line(json{
        {kKind, ready ? kKindReady : kKindError},
        {kError, kErrorControl},
        {kPid, own.self},
        {kMutated, touched.empty() ? 0 : 1},
    });

    // A switching cut short by a signal is told as one, not as a control
    // failure the application would blame on the program.
    const char* reason = ready    ? hold_until_released(*request, start, bundles, watched, own)
                         : g_stop ? kReasonSignal
                                  : kReasonControl;

    const bool ok = !restore_failed(*request, touched, tapSwitch);
    print_guardian_line(json{{kKind, kKindRestored}, {kOk, ok}, {kReason, reason}});
    return ok ? VN_GUARDIAN_RESTORED : VN_GUARDIAN_NOT_RESTORED;
}

}  // namespace

}  // namespace vn::native

extern "C" int32_t vn_filter_restore(const char* record) {
    using namespace vn::native;
    try {
        AutoreleasePool pool;
        const auto parsed = parse_json_c_string(record);
        const auto request = parsed ? stored_record(*parsed) : std::nullopt;
        if (!request || request->pid <= 0) return 1;
        // What a guardian switches off: the active taps of the record.
        std::vector<TapRecord> active;
        for (const auto& tap : request->taps)
            if (tap.active()) active.push_back(tap);
        const TapSwitch tapSwitch = open_tap_switch();
        if (!tapSwitch) return 1;
        return restore_failed(*request, active, tapSwitch) ? 1 : 0;
    } catch (...) {
        return 1;
    }
}

extern "C" int32_t vn_filter_verify_restored(const char* records, uint32_t count) {
    using namespace vn::native;
    try {
        AutoreleasePool pool;
        const auto parsed = parse_json_c_string(records);
        if (!parsed || !parsed->is_array() || parsed->size() != count) return 1;
        const auto list = read_tap_list();
        if (!list) return 1;
        for (const auto& record : *parsed) {
            const auto stored = stored_record(record);
            const auto fresh = stored ? read_session(stored->pid, *list) : std::nullopt;
            if (!fresh || !session_describes(*stored, *fresh, true)) return 1;
        }
        return 0;
    } catch (...) {
        return 1;
    }
}

extern "C" int32_t vn_filter_guardian(void) {
    try {
        vn::native::AutoreleasePool pool;
        return vn::native::guardian();
    } catch (...) {
        return VN_GUARDIAN_NOT_RESTORED;
    }
}
