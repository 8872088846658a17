// bench_timing's entry: the child modes it serves as its own guardian and key
// guard, as the application's executable serves them, with no toolkit loaded,
// and the model of a held guardian that sets the listener check's floor; the
// benchmark itself is in the library beside it (timing.cpp).
#include <dlfcn.h>
#include <poll.h>
#include <sys/stat.h>
#include <time.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "native/vornacle_native.h"
#include "standin/macos.h"

namespace {

// A held guardian's floor: every 20 ms, only the reads its pass must make
// (the tap list; the process's information and path; the identity of its
// Info.plist) and a comparison of what they give, for `seconds`.
int hold_floor(int pid, double seconds) {
    char path[4096] = {};
    if (proc_pidpath(pid, path, sizeof path) <= 0) return 1;
    std::string plist = path;
    plist = plist.substr(0, plist.find(".app/") + 4) + "/Contents/Info.plist";
    const std::string first = path;
    timespec start{}, now{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    int same = 0;
    do {
        poll(nullptr, 0, 20);
        static CGEventTapInformation room[512];
        uint32_t count = 0;
        proc_bsdinfo info{};
        struct stat st {};
        const bool read = CGGetEventTapList(512, room, &count) == kCGErrorSuccess &&
                          proc_pidinfo(pid, PROC_PIDTBSDINFO, 0, &info, int(sizeof info)) == int(sizeof info) &&
                          proc_pidpath(pid, path, sizeof path) > 0 && stat(plist.c_str(), &st) == 0;
        same += read && first == path;
        clock_gettime(CLOCK_MONOTONIC, &now);
    } while (double(now.tv_sec - start.tv_sec) + double(now.tv_nsec - start.tv_nsec) / 1e9 < seconds);
    return same > 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    if (argc > 1 && std::strcmp(argv[1], VN_FILTER_GUARDIAN_FLAG) == 0) return vn_filter_guardian();
    if (argc > 1 && std::strcmp(argv[1], VN_KEY_GUARD_FLAG) == 0) return vn_key_guard();
    if (argc == 4 && std::strcmp(argv[1], "--hold-floor") == 0)
        return hold_floor(std::atoi(argv[2]), std::atof(argv[3]));
    void* library = dlopen(BENCH_TIMING_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    using Entry = int(int, char**);
    auto* entry = library ? reinterpret_cast<Entry*>(dlsym(library, "vn_bench_timing")) : nullptr;
    if (!entry) {
        const char* why = dlerror();
        std::fprintf(stderr, "cannot load the benchmark library (%s)\n", why ? why : BENCH_TIMING_LIBRARY);
        return 1;
    }
    return entry(argc, argv);
}
