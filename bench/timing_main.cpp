// bench_timing's entry: the child modes it serves as its own guardian and key
// guard, as the application's executable serves them, with no toolkit loaded;
// the benchmark itself is in the library beside it (timing.cpp).
#include <dlfcn.h>

#include <csignal>
#include <cstdio>
#include <cstring>

#include "native/vornacle_native.h"

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    if (argc > 1 && std::strcmp(argv[1], VN_FILTER_GUARDIAN_FLAG) == 0) return vn_filter_guardian();
    if (argc > 1 && std::strcmp(argv[1], VN_KEY_GUARD_FLAG) == 0) return vn_key_guard();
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
