// A marked key-down and its key-up, posted with a child of this program
// standing by. The system keeps a posted key down until its key-up comes, for
// every program, whoever posted it: a poster that dies between the two would
// leave the key down. The child outlives such a death long enough to post the
// key-up in its place: it learns of it from the end of its input, or sooner,
// when the poster's thread has ended while the dying process still holds the
// input open. One child stands by for every pair a thread posts, started with
// its first or before it: starting a process costs milliseconds, which no
// timed observation may pay.
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <csignal>
#include <cstdio>
#include <limits>
#include <string>

#include "base/cf_ref.h"
#include "base/child_process.h"
#include "base/fd_io.h"
#include "native/vornacle_native.h"
#include "platform/macos.h"
#include "platform/process.h"
#include "platform/timing.h"

namespace {

// The child's input, for each pair in turn: the key-up as
// "KEY FLAGS MARKER\n", then kPressing just before the key-down is posted and
// kReleased once the key-up is posted. An end of input after kPressing without
// kReleased means the poster died.
constexpr char kPressing = 'p';
constexpr char kReleased = 'u';
constexpr size_t kLineLimit = 256;
// Sent when the poster's thread ends.
constexpr int kPosterEnded = SIGUSR1;

// The child standing by for the pairs of one thread. Its input closes with
// the thread (or the process), which ends it.
struct StandingGuard {
    vn::UniqueFd input;

    // Starts the child unless it stands by already.
    bool stand_by() { return input || start(); }

    // Hands the child `bytes`; a child that has gone is replaced once.
    bool send(const char* bytes, size_t size) {
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (!input && !start()) return false;
            if (!vn::write_all(input.get(), bytes, size)) return true;
            input.reset();
        }
        return false;
    }

private:
    bool start() {
        const std::string self = vn::platform::own_executable_path();
        if (self.empty()) return false;
        // Blocked until the child has set them aside: a signal to the poster's
        // whole group right after the key-down must not end the child too.
        auto child = vn::spawn_piped_child(self, {VN_KEY_GUARD_FLAG}, {SIGINT, SIGTERM, SIGHUP});
        if (!child) return false;
        child->output.reset();
        // Reaped by its own id once it ends, which it does at the end of its input.
        vn::reap_when_ended(child->pid, {});
        input = std::move(child->input);
        return true;
    }
};

thread_local StandingGuard t_guard;

}  // namespace

extern "C" int32_t vn_post_key_pair(CGEventRef down, CGEventRef up, uint32_t gap_ms) {
    try {
        if (!down || !up) return 1;
        // Three numbers of at most 20 digits and a sign each, their spaces, the newline and the byte.
        constexpr std::size_t kRequestSize = 96;
        char request[kRequestSize];
        const int length =
            std::snprintf(request, sizeof request, "%" PRId64 " %" PRIu64 " %" PRId64 "\n%c",
                          CGEventGetIntegerValueField(up, kCGKeyboardEventKeycode), uint64_t(CGEventGetFlags(up)),
                          CGEventGetIntegerValueField(up, kCGEventSourceUserData), kPressing);
        if (length <= 0 || size_t(length) >= sizeof request || !t_guard.send(request, size_t(length))) return 1;
        const vn::platform::PreciseWaits precise;
        CGEventPost(kCGHIDEventTap, down);
        vn::platform::sleep_until(std::chrono::steady_clock::now() + std::chrono::milliseconds(gap_ms));
        CGEventPost(kCGHIDEventTap, up);
        (void)t_guard.send(&kReleased, 1);
        return 0;
    } catch (...) {
        return 1;
    }
}

extern "C" int32_t vn_key_pair_stand_by(void) {
    try {
        return t_guard.stand_by() ? 0 : 1;
    } catch (...) {
        return 1;
    }
}

namespace {

volatile sig_atomic_t g_posterEnded = 0;

extern "C" void on_poster_ended(int) { g_posterEnded = 1; }

// What the child knows of the poster's pairs: the key-up of the latest one,
// and whether its key is down.
struct PairState {
    std::string line;       // the latest key-up line, or the part of one read so far
    bool complete = false;  // `line` is whole
    bool pressing = false;
    bool broken = false;  // a line past its bound: nothing more is understood
};

void take_input(PairState& state, const char* bytes, size_t size) {
    for (size_t i = 0; i < size && !state.broken; ++i) {
        const char c = bytes[i];
        if (!state.complete) {
            if (c == '\n')
                state.complete = true;
            else if (state.line.size() < kLineLimit)
                state.line.push_back(c);
            else
                state.broken = true;
        } else if (c == kPressing) {
            state.pressing = true;
        } else if (c == kReleased) {
            state.pressing = false;
            state.line.clear();
            state.complete = false;
        } else {
            // A new pair's line starts.
            state.pressing = false;
            state.line.assign(1, c);
            state.complete = false;
        }
    }
}

// Reads the poster's input until its end, or until the poster's thread has
// ended (it writes nothing more then, even while its process is still being
// torn down). The poster's end is only let in while the child waits, so it
// waits without a timeout and wakes for nothing else.
PairState read_input(const sigset_t& waiting) {
    PairState state;
    char buffer[kLineLimit];
    while (!state.broken) {
        // After the poster ended: only what is already there.
        const bool drain = g_posterEnded != 0;
        const int ready = vn::wait_readable(STDIN_FILENO, drain, waiting);
        if (ready < 0 && errno != EINTR) break;
        if (ready <= 0) {
            if (drain) break;
            continue;
        }
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        take_input(state, buffer, size_t(n));
    }
    return state;
}

}  // namespace

extern "C" int32_t vn_key_guard(void) {
    // Whatever ends the poster (a signal to its whole process group included)
    // must not end this child before it has posted the key-up.
    // They come blocked from the poster; ignored, any that is pending is dropped.
    sigset_t ended;
    sigemptyset(&ended);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        std::signal(signal, SIG_IGN);
        sigaddset(&ended, signal);
    }
    sigprocmask(SIG_UNBLOCK, &ended, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    // Held back outside the wait: a signal that came between a check of the
    // flag and the wait would otherwise be missed until the input ends.
    sigset_t posterEnded;
    sigemptyset(&posterEnded);
    sigaddset(&posterEnded, kPosterEnded);
    sigset_t waiting;
    sigprocmask(SIG_BLOCK, &posterEnded, &waiting);
    sigdelset(&waiting, kPosterEnded);
    std::signal(kPosterEnded, on_poster_ended);
    vn::platform::signal_when_parent_ends(kPosterEnded);
    const PairState state = read_input(waiting);
    if (state.broken) return 1;
    if (!state.complete || !state.pressing) return 0;
    int64_t key = -1;
    uint64_t flags = 0;
    int64_t marker = 0;
    if (std::sscanf(state.line.c_str(), "%" SCNd64 " %" SCNu64 " %" SCNd64, &key, &flags, &marker) != 3 || key < 0 ||
        key > std::numeric_limits<CGKeyCode>::max())
        return 1;
    try {
        const vn::CFRef<CGEventSourceRef> source(CGEventSourceCreate(kCGEventSourceStatePrivate));
        const vn::CFRef<CGEventRef> event(source ? CGEventCreateKeyboardEvent(source.get(), CGKeyCode(key), false)
                                                 : nullptr);
        if (!event) return 1;
        CGEventSetFlags(event.get(), CGEventFlags(flags));
        CGEventSetIntegerValueField(event.get(), kCGEventSourceUserData, marker);
        CGEventPost(kCGHIDEventTap, event.get());
        return 0;
    } catch (...) {
        return 1;
    }
}
