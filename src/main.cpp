// Program entry: one executable, three modes chosen by the whole first argument,
// and the stand-by child of posted key pairs.
// The child modes need no toolkit, so the executable links none: the windowed
// mode's half lives in a library beside the executable, loaded only for it.
#include <dlfcn.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "native/vornacle_native.h"
#include "platform/process.h"
#include "src/macos/sequence_host.h"
#include "src/professional_sequence.h"
#include "src/window_main.h"

namespace {

// The window library by its path from the executable's own folder, installed
// or built, never from a search path: the program loads the half it was
// installed with. Its symbols are bound as they are first called, as a
// program linked to them would be: binding every one at once would also bind
// each call site of every library it brings in (the toolkit's text, image and
// X libraries), most of which a start never reaches. The library is linked
// with nothing left undefined, so no call can find its symbol missing.
int run_windowed(int argc, char** argv) {
    const std::string self = vn::platform::own_executable_path();
    const std::size_t slash = self.rfind('/');
    if (slash == std::string::npos) {
        std::fprintf(stderr, "Error: Could not find the program's own folder\n");
        return 1;
    }
    std::string library = self.substr(0, slash + 1) + VORNACLE_WINDOW_INSTALLED;
    if (access(library.c_str(), F_OK) != 0) library = self.substr(0, slash + 1) + VORNACLE_WINDOW_LIBRARY;
    void* handle = dlopen(library.c_str(), RTLD_LAZY | RTLD_LOCAL);
    auto* entry = handle ? reinterpret_cast<vn::WindowEntry*>(dlsym(handle, vn::kWindowEntryName)) : nullptr;
    if (!entry) {
        const char* why = dlerror();
        std::fprintf(stderr, "Error: Could not load the window library (%s)\n", why ? why : library.c_str());
        return 1;
    }
    return entry(argc, argv);  // the library stays loaded until the process ends
}

}  // namespace

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    if (argc > 1 && std::strcmp(argv[1], vn::kHostFlag) == 0) vn::run_sequence_host(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], VN_FILTER_GUARDIAN_FLAG) == 0) return vn_filter_guardian();
    if (argc > 1 && std::strcmp(argv[1], VN_KEY_GUARD_FLAG) == 0) return vn_key_guard();
    return run_windowed(argc, argv);
}
