#pragma once
// Shared by the whole-process benchmarks: starting a program with a fresh
// world and home, watching its own window (the one it says it owns) appear
// on the X display through Xlib in 2 ms slices (so the watching costs the
// program next to nothing), and reading its /proc figures.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace vnbench {

using Clock = std::chrono::steady_clock;

// Both windows paint this background, so their first frame shows the same way.
inline constexpr unsigned long kBackground = 0xDCE2E5;

// Windows come and go while the tree is walked; a vanished one is no failure.
inline int ignoreXError(Display*, XErrorEvent*) { return 0; }

// The process that says it owns a window (_NET_WM_PID, which Qt sets on each
// of its windows), 0 when the window names none.
inline pid_t windowPid(Display* display, Window window) {
    const Atom property = XInternAtom(display, "_NET_WM_PID", True);
    if (property == None) return 0;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    pid_t pid = 0;
    if (XGetWindowProperty(display, window, property, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success &&
        data && format == 32 && count == 1)
        pid = pid_t(*reinterpret_cast<unsigned long*>(data));
    if (data) XFree(data);
    return pid;
}

// What a walk of the display found: the window of the process it looks for,
// and the windows of that name another process (or none) owns, refused.
struct WindowSearch {
    Window own = 0;
    std::vector<std::pair<Window, pid_t>> foreign;
};

// The first window below `parent` whose name starts with `prefix` and that
// process `pid` owns; a window of that name it does not own is noted, never taken.
inline void findWindow(Display* display, Window parent, const char* prefix, pid_t pid, WindowSearch& search) {
    Window root, up, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, parent, &root, &up, &children, &count)) return;
    for (unsigned i = 0; i < count && !search.own; ++i) {
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) && name) {
            if (std::strncmp(name, prefix, std::strlen(prefix)) == 0) {
                const pid_t owner = windowPid(display, children[i]);
                if (owner == pid)
                    search.own = children[i];
                else
                    search.foreign.emplace_back(children[i], owner);
            }
            XFree(name);
        }
        if (!search.own) findWindow(display, children[i], prefix, pid, search);
    }
    if (children) XFree(children);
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

// What waiting for a first frame saw: the process's own window once its
// first frame showed (0 when none came in time), and each window of that
// name it does not own that was on the display meanwhile, which a detector
// not asking for the owner would have taken.
struct FirstFrame {
    Window window = 0;
    std::vector<std::pair<Window, pid_t>> refused;
};

// Waits for the first frame of the named window of process `pid`.
inline FirstFrame waitForFirstFrame(Display* display, const char* prefix, pid_t pid, Clock::duration limit) {
    const auto started = Clock::now();
    FirstFrame seen;
    Window window = 0;
    while (Clock::now() - started < limit) {
        if (!window) {
            WindowSearch search;
            findWindow(display, DefaultRootWindow(display), prefix, pid, search);
            window = search.own;
            for (const auto& other : search.foreign)
                if (std::find(seen.refused.begin(), seen.refused.end(), other) == seen.refused.end())
                    seen.refused.push_back(other);
        }
        if (window && cornerShowsBackground(display, window)) {
            seen.window = window;
            return seen;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return seen;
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
    const std::string& path() const { return dir_; }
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

// The machine's load average over the last minute.
inline double loadAverage() {
    std::ifstream in("/proc/loadavg");
    double load = -1;
    in >> load;
    return load;
}

// The instructions a callgrind dump counted (its "totals:" line); -1 without one.
inline double callgrindTotal(const std::string& file) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("totals:", 0) == 0) return std::atof(line.c_str() + 7);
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
