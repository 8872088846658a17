// The platform seam on a Mac: the system's own calls (the Objective-C ones
// are in mac_appkit.mm and mac_keys.mm).
#include <fcntl.h>
#include <mach-o/dyld.h>
#include <mach/mach_time.h>
#include <malloc/malloc.h>
#include <spawn.h>
#include <sys/event.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "base/cf_ref.h"
#include "base/child_process.h"
#include "platform/appkit.h"
#include "platform/cf_text.h"
#include "platform/display.h"
#include "platform/file_watch.h"
#include "platform/opener.h"
#include "platform/process.h"
#include "platform/tap_switch.h"
#include "platform/timing.h"

extern char** environ;

namespace vn::platform {

// /usr/bin/open returns once Launch Services has the request; it is reaped
// when it ends and never waited for here.
Failure open_with_system(const std::vector<std::string>& args) {
    std::vector<std::string> all{"/usr/bin/open"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
    if (rc != 0) return std::string(std::strerror(rc));
    reap_when_ended(pid, [](int) {});
    return std::nullopt;
}

std::string own_executable_path() {
    uint32_t size = 0;
    ::_NSGetExecutablePath(nullptr, &size);
    std::string path(size, '\0');
    if (size == 0 || ::_NSGetExecutablePath(path.data(), &size) != 0) return {};
    path.resize(std::strlen(path.c_str()));
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

// Darwin has no parent-death signal: a kqueue watches the parent process for
// its exit (NOTE_EXIT), on a thread of its own that waits for nothing else.
// It follows the parent process, not the thread that started this one.
int watch_parent_end(pid_t parent, int signal) {
    const int queue = ::kqueue();
    if (queue < 0) return errno;
    struct kevent watch {};
    EV_SET(&watch, parent, EVFILT_PROC, EV_ADD | EV_ONESHOT, NOTE_EXIT, 0, nullptr);
    if (::kevent(queue, &watch, 1, nullptr, 0, nullptr) != 0) {
        const int refused = errno;
        ::close(queue);
        return refused;
    }
    std::thread([queue, signal] {
        struct kevent seen {};
        while (::kevent(queue, nullptr, 0, &seen, 1, nullptr) < 0 && errno == EINTR) {
        }
        ::close(queue);
        ::kill(::getpid(), signal);
    }).detach();
    return 0;
}

// A kqueue of vnode events: the file's own, and each folder's on its path
// (the file's own folder also tells of its entries changed, which replaces
// or removes the file). A kqueue is a descriptor that poll waits on.
FileWatch::~FileWatch() { stop(); }

void FileWatch::stop() {
    for (const int fd : watched_) ::close(fd);
    watched_.clear();
    names_.clear();
    if (queue_ >= 0) ::close(queue_);
    queue_ = -1;
}

bool FileWatch::watch(const std::string& path) {
    stop();
    const std::vector<PathFolder> folders = watched_folders(path);
    if (folders.empty()) return false;
    queue_ = ::kqueue();
    if (queue_ < 0) return false;
    constexpr uint32_t kSelf = NOTE_DELETE | NOTE_RENAME | NOTE_ATTRIB | NOTE_REVOKE;
    const auto add = [this](const std::string& what, uint32_t flags) {
        const int fd = ::open(what.c_str(), O_EVTONLY | O_CLOEXEC);
        if (fd < 0) return false;
        watched_.push_back(fd);
        struct kevent change {};
        EV_SET(&change, fd, EVFILT_VNODE, EV_ADD | EV_CLEAR, flags, 0, nullptr);
        return ::kevent(queue_, &change, 1, nullptr, 0, nullptr) == 0;
    };
    bool ok = add(path, kSelf | NOTE_WRITE | NOTE_EXTEND | NOTE_LINK);
    for (size_t i = 0; ok && i < folders.size(); ++i) ok = add(folders[i].folder, kSelf | (i == 0 ? NOTE_WRITE : 0));
    if (!ok) stop();
    return ok;
}

bool FileWatch::take_changes() {
    if (queue_ < 0) return true;
    bool changed = false;
    struct kevent seen[16];
    const timespec none{};
    for (;;) {
        const int n = ::kevent(queue_, nullptr, 0, seen, 16, &none);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return true;
        if (n == 0) return changed;
        changed = true;
    }
}

// The default zone keeps freed pages; pressure relief hands them back.
void release_free_heap() { ::malloc_zone_pressure_relief(nullptr, 0); }

const char* tap_switch_library_path(const char* systemPath) { return systemPath; }

// Darwin's timers are not coalesced for a foreground process's waits to an
// absolute deadline: nothing to set.
PreciseWaits::PreciseWaits() : previous_(0) {}

PreciseWaits::~PreciseWaits() = default;

namespace {

std::optional<std::string> info_string(CFDictionaryRef info, CFStringRef key) {
    return cf_text(info ? CFDictionaryGetValue(info, key) : nullptr);
}

}  // namespace

// CFBundleCopyInfoDictionaryInDirectory reads the Info.plist afresh at every
// call (a CFBundle or NSBundle is cached by path and would not see a changed
// file) and gives no localised values.
std::optional<BundleInfo> read_bundle_info(const std::string& directory) {
    struct stat st {};
    if (::stat(directory.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
    const CFRef<CFURLRef> url(CFURLCreateFromFileSystemRepresentation(
        kCFAllocatorDefault, reinterpret_cast<const UInt8*>(directory.data()), CFIndex(directory.size()), true));
    if (!url) return std::nullopt;
    const CFRef<CFDictionaryRef> info(CFBundleCopyInfoDictionaryInDirectory(url.get()));
    return BundleInfo{info_string(info.get(), CFSTR("CFBundleIdentifier")),
                      info_string(info.get(), CFSTR("CFBundleDisplayName")),
                      info_string(info.get(), CFSTR("CFBundleName"))};
}

// Every Mac draws its windows on a GPU: Qt Quick's default scene graph.
// No Mesa draws here: its variable means nothing.
bool software_gl_forced() { return false; }

DisplayFacts read_display_facts() { return DisplayFacts{.alwaysGpu = true}; }

// A Mac's windows go to its own window server, never to an X display.
bool x_display_unreachable() { return false; }

}  // namespace vn::platform
