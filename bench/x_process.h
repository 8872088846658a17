#pragma once
// Shared by the whole-process benchmarks: starting a program with a fresh
// world and home, watching its window appear on the X display through Xlib
// in 2 ms slices (so the watching costs the program next to nothing), and
// reading its /proc figures.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace vnbench {

using Clock = std::chrono::steady_clock;

// Both windows paint this background, so their first frame shows the same way.
inline constexpr unsigned long kBackground = 0xDCE2E5;

// Windows come and go while the tree is walked; a vanished one is no failure.
inline int ignoreXError(Display*, XErrorEvent*) { return 0; }

// The first window below `parent` whose name starts with `prefix`.
inline Window findWindow(Display* display, Window parent, const char* prefix) {
    Window root, up, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, parent, &root, &up, &children, &count)) return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) && name) {
            if (std::strncmp(name, prefix, std::strlen(prefix)) == 0) found = children[i];
            XFree(name);
        }
        if (!found) found = findWindow(display, children[i], prefix);
    }
    if (children) XFree(children);
    return found;
}

inline bool cornerShowsBackground(Display* display, Window window) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable) return false;
    XImage* image = XGetImage(display, window, 2, 2, 1, 1, AllPlanes, ZPixmap);
    if (!image) return false;
    const unsigned long value = XGetPixel(image, 0, 0) & 0xFFFFFF;
    XDestroyImage(image);
    return value == kBackground;
}

// Waits for the named window's first frame; 0 when none came in time.
inline Window waitForFirstFrame(Display* display, const char* prefix, Clock::duration limit) {
    const auto started = Clock::now();
    Window window = 0;
    while (Clock::now() - started < limit) {
        if (!window) window = findWindow(display, DefaultRootWindow(display), prefix);
        if (window && cornerShowsBackground(display, window)) return window;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return 0;
}

// A fresh home and world for one run, removed afterwards.
class TempHome {
public:
    TempHome() { dir_ = vn::test_support::make_temp_folder("vn-bench"); }
    ~TempHome() {
        std::error_code ignored;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
    }
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;
    std::vector<std::string> env() const {
        return {"VORNACLE_WORLD=" + dir_ + "/world", "HOME=" + dir_, "QT_QPA_PLATFORM=xcb"};
    }

private:
    std::string dir_;
};

// Starts a program with extra environment entries (they win over the
// inherited ones), its standard error discarded; nothing when it cannot start.
// It ends when its handle goes, also with the benchmark.
inline std::optional<vn::test_support::ChildProcess> start(const std::vector<std::string>& args,
                                                           const std::vector<std::string>& extraEnv,
                                                           const std::vector<std::string>& unset = {}) {
    using vn::test_support::Stream;
    try {
        return vn::test_support::ChildProcess(
            {.argv = args, .environment = extraEnv, .unset = unset, .error = Stream::Null});
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// One "Name:   value" field of /proc/PID/status or /proc/PID/task/TID/status.
inline long statusField(const std::string& path, const char* field) {
    std::ifstream status(path);
    std::string line;
    const std::size_t n = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':') return std::atol(line.c_str() + n + 1);
    return -1;
}

inline long residentKb(pid_t pid) { return statusField("/proc/" + std::to_string(pid) + "/status", "VmRSS"); }

// Voluntary context switches of every thread of a process: how often it went
// to sleep, so how often something woke it.
inline long voluntarySwitches(pid_t pid) {
    long total = 0;
    std::error_code ignored;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks, ignored)) {
        const long n = statusField(task.path().string() + "/status", "voluntary_ctxt_switches");
        if (n > 0) total += n;
    }
    return total;
}

}  // namespace vnbench
