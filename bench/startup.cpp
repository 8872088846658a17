// Start-up of the windowed program, whole process, on the current X display
// (run it under xvfb-run): the time from exec to the first frame on screen
// (the window's background colour appears in its corner) and the resident
// memory once start-up is over; the median of several runs, each with a
// fresh world. The window is watched through Xlib in 2 ms slices, so the
// watching costs the starting program next to nothing.
//
//   bench_startup [runs]
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Windows come and go while the tree is walked; a vanished one is no failure.
int ignoreXError(Display*, XErrorEvent*) { return 0; }

// The first window below `parent` whose name starts with `prefix`.
Window findWindow(Display* display, Window parent, const char* prefix) {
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

bool cornerShowsBackground(Display* display, Window window) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable) return false;
    XImage* image = XGetImage(display, window, 2, 2, 1, 1, AllPlanes, ZPixmap);
    if (!image) return false;
    const unsigned long value = XGetPixel(image, 0, 0) & 0xFFFFFF;
    XDestroyImage(image);
    return value == 0xDCE2E5;
}

long residentKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv) {
    std::vector<char*> argv, envp;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (char** e = environ; *e; ++e) envp.push_back(*e);
    for (const auto& e : extraEnv) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

void stop(pid_t pid) {
    kill(pid, SIGTERM);
    for (int i = 0; i < 250; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

template <typename T>
T median(std::vector<T> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "bench_startup needs an X display: run it under xvfb-run\n");
        return 2;
    }
    XSetErrorHandler(ignoreXError);
    std::vector<double> firstFrameMs;
    std::vector<long> rssKb;
    for (int i = 0; i < runs; ++i) {
        char pattern[] = "/tmp/vn-bench-startup-XXXXXX";
        if (!mkdtemp(pattern)) return 1;
        const std::string dir = pattern;
        const auto started = Clock::now();
        const pid_t pid = spawn({VORNACLE_BIN}, {"VORNACLE_WORLD=" + dir + "/world", "HOME=" + dir, "QT_QPA_PLATFORM=xcb"});
        if (pid < 0) return 1;
        bool shown = false;
        Window window = 0;
        while (!shown && Clock::now() - started < std::chrono::seconds(10)) {
            if (!window) window = findWindow(display, DefaultRootWindow(display), "Vornacle v");
            shown = window && cornerShowsBackground(display, window);
            if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        const double elapsed = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
        // Let start-up settle before reading the resident memory.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const long rss = residentKb(pid);
        stop(pid);
        std::filesystem::remove_all(dir);
        if (!shown) {
            std::fprintf(stderr, "run %d: no frame within 10 s\n", i + 1);
            return 1;
        }
        firstFrameMs.push_back(elapsed);
        rssKb.push_back(rss);
        std::printf("run %d: first frame %.0f ms, resident %.1f MB\n", i + 1, elapsed, rss / 1024.0);
    }
    std::printf("median of %d runs: first frame %.0f ms, resident %.1f MB\n", runs, median(firstFrameMs),
                median(rssKb) / 1024.0);
    XCloseDisplay(display);
    return 0;
}
