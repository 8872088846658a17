// Posting through the simulated world: 4 listener processes hold 4
// listen-only taps each (16 taps, every location and placement) and drain
// them in 1 ms run-loop slices. Phase 1 posts paced marked key-downs and
// measures post-to-callback latency in one listener; phase 2 posts as fast
// as possible and measures posts per second.
//
//   bench_world_post [paced posts] [burst posts]
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "standin/macos.h"
#include "standin/world.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int kProcesses = 4;
constexpr int kTapsEach = 4;
constexpr int64_t kStop = -1;

uint64_t nowNs() { return mach_absolute_time(); }

struct ListenerState {
    bool measure = false;
    bool stop = false;
    uint64_t received = 0;
    std::vector<uint64_t> latencies;
};

CGEventRef onEvent(CGEventTapProxy, CGEventType type, CGEventRef event, void* info) {
    auto* s = static_cast<ListenerState*>(info);
    if (type != kCGEventKeyDown || !event) return event;
    int64_t marker = CGEventGetIntegerValueField(event, kCGEventSourceUserData);
    if (marker == kStop) {
        s->stop = true;
        return event;
    }
    ++s->received;
    if (s->measure && marker > 0) s->latencies.push_back(nowNs() - CGEventGetTimestamp(event));
    return event;
}

// Body of one listener process; writes "received median p99" to fd.
int listen(int index, int readyFd, int resultFd) {
    ListenerState state[kTapsEach];
    std::vector<CFMachPortRef> ports;
    std::vector<CFRunLoopSourceRef> sources;
    for (int t = 0; t < kTapsEach; ++t) {
        int k = index * kTapsEach + t;
        state[t].measure = k == 0;
        CFMachPortRef p =
            CGEventTapCreate(CGEventTapLocation(k % 3), CGEventTapPlacement((k / 3) % 2), kCGEventTapOptionListenOnly,
                             CGEventMaskBit(kCGEventKeyDown), onEvent, &state[t]);
        if (!p) return 1;
        CFRunLoopSourceRef s = CFMachPortCreateRunLoopSource(kCFAllocatorDefault, p, 0);
        CFRunLoopAddSource(CFRunLoopGetCurrent(), s, kCFRunLoopDefaultMode);
        ports.push_back(p);
        sources.push_back(s);
    }
    char ok = 1;
    if (write(readyFd, &ok, 1) != 1) return 1;
    close(readyFd);
    while (!std::all_of(state, state + kTapsEach, [](auto& s) { return s.stop; }))
        CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.001, false);
    uint64_t received = 0;
    for (auto& s : state) received += s.received;
    auto& lat = state[0].latencies;
    std::sort(lat.begin(), lat.end());
    double median = lat.empty() ? 0 : lat[lat.size() / 2] / 1000.0;
    double p99 = lat.empty() ? 0 : lat[std::min(lat.size() - 1, lat.size() * 99 / 100)] / 1000.0;
    std::string line = std::to_string(received) + " " + std::to_string(median) + " " + std::to_string(p99) + "\n";
    if (write(resultFd, line.data(), line.size()) < 0) return 1;
    for (auto s : sources) CFRelease(s);
    for (auto p : ports) {
        CFMachPortInvalidate(p);
        CFRelease(p);
    }
    return 0;
}

void post(CGEventRef e, int64_t marker) {
    CGEventSetIntegerValueField(e, kCGEventSourceUserData, marker);
    CGEventSetTimestamp(e, nowNs());
    CGEventPost(kCGHIDEventTap, e);
}

}  // namespace

// A benchmark's driver, read top to bottom as its report prints; a failure
// that throws ends it through terminate's own message, as a failed run should.
// NOLINTNEXTLINE(readability-function-size,bugprone-exception-escape)
int main(int argc, char** argv) {
    int paced = argc > 1 ? std::atoi(argv[1]) : 2000;
    int burst = argc > 2 ? std::atoi(argv[2]) : 100000;
    const std::string tmpl = vn::test_support::make_temp_folder("vn-bench-world");
    setenv("VORNACLE_WORLD", tmpl.c_str(), 1);
    vn::world::useLocation(tmpl);

    int ready[2], results[2];
    if (pipe(ready) != 0 || pipe(results) != 0) return 1;
    std::vector<vn::test_support::ChildProcess> children;
    for (int i = 0; i < kProcesses; ++i)
        children.push_back(vn::test_support::ChildProcess::fork_running([&, i] {
            close(ready[0]);
            close(results[0]);
            return listen(i, ready[1], results[1]);
        }));
    close(ready[1]);
    close(results[1]);
    for (int i = 0; i < kProcesses; ++i) {
        char c;
        if (read(ready[0], &c, 1) != 1) return 1;
    }
    std::printf("taps in the world: %zu\n", vn::world::taps().size());

    CGEventSourceRef source = CGEventSourceCreate(kCGEventSourceStatePrivate);
    CGEventRef down = CGEventCreateKeyboardEvent(source, 40, true);
    CGEventSetFlags(down, kCGEventFlagMaskControl | kCGEventFlagMaskAlternate);

    for (int i = 1; i <= paced; ++i) {
        post(down, i);
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    auto droppedNow = [] {
        uint64_t d = 0;
        for (auto& t : vn::world::taps()) d += t.dropped;
        return d;
    };
    // Sustained: 20,000 posts/s for one second, in 1 ms batches of 20.
    auto start = std::chrono::steady_clock::now();
    for (int ms = 0; ms < 1000; ++ms) {
        for (int i = 0; i < 20; ++i) post(down, 0);
        std::this_thread::sleep_until(start + std::chrono::milliseconds(ms + 1));
    }
    double sustainedSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    uint64_t sustainedDropped = droppedNow();
    // Burst: as fast as one poster can.
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < burst; ++i) post(down, 0);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    uint64_t received = 0, dropped = droppedNow() - sustainedDropped;
    post(down, kStop);

    double median = 0, p99 = 0;
    FILE* in = fdopen(results[0], "r");
    for (int i = 0; i < kProcesses; ++i) {
        unsigned long long r;
        double m, p;
        if (std::fscanf(in, "%llu %lf %lf", &r, &m, &p) == 3) {
            received += r;
            if (m > 0) {
                median = m;
                p99 = p;
            }
        }
    }
    for (auto& c : children) c.wait();
    std::printf("median post-to-callback latency: %.1f us (p99 %.1f us) over %d paced posts\n", median, p99, paced);
    std::printf("sustained: 20000 posts in %.3f s = %.0f posts/s with 16 taps, copies dropped: %llu\n",
                sustainedSeconds, 20000 / sustainedSeconds, (unsigned long long)sustainedDropped);
    std::printf("burst: %d posts in %.3f s = %.0f posts/s with 16 taps, copies dropped by full queues: %llu\n", burst,
                seconds, burst / seconds, (unsigned long long)dropped);
    std::printf("copies received in all: %llu\n", (unsigned long long)received);
    CFRelease(down);
    CFRelease(source);
    std::string rm = std::string(tmpl);
    std::remove((rm + "/world.bin").c_str());
    rmdir((rm + "/programs").c_str());
    rmdir(rm.c_str());
    return 0;
}
