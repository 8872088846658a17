// libproc over /proc, the opener in place of /usr/bin/open, and where the
// private tap switch is loaded from.
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <string>

#include "standin/SkyLight.h"
#include "standin/internal.h"
#include "standin/libproc.h"
#include "standin/opener.h"

extern char** environ;

using namespace vn::standin::detail;
using vn::world::Call;

// ---- libproc ----------------------------------------------------------------------

namespace {
uint64_t bootTime() {
    static uint64_t boot = [] {
        std::ifstream in("/proc/stat");
        std::string word;
        while (in >> word) {
            if (word == "btime") {
                uint64_t b = 0;
                in >> b;
                return b;
            }
        }
        return uint64_t(0);
    }();
    return boot;
}
}  // namespace

int proc_pidinfo(int pid, int flavor, uint64_t, void* buffer, int buffersize) {
    if (flavor != PROC_PIDTBSDINFO || !buffer || buffersize < int(sizeof(proc_bsdinfo)) || pid <= 0) {
        errno = EINVAL;
        return 0;
    }
    if (faultFires(Call::ProcPidinfo)) {
        errno = ESRCH;
        return 0;
    }
    std::string base = "/proc/" + std::to_string(pid);
    std::ifstream stat(base + "/stat");
    std::string line;
    if (!std::getline(stat, line)) {
        errno = ESRCH;
        return 0;
    }
    proc_bsdinfo info{};
    size_t open = line.find('('), close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) {
        errno = ESRCH;
        return 0;
    }
    std::string comm = line.substr(open + 1, close - open - 1);
    std::strncpy(info.pbi_comm, comm.c_str(), sizeof info.pbi_comm - 1);
    std::strncpy(info.pbi_name, comm.c_str(), sizeof info.pbi_name - 1);
    std::istringstream rest(line.substr(close + 2));
    std::string field;
    uint64_t starttime = 0;
    for (int i = 3; rest >> field; ++i) {
        if (i == 3) info.pbi_status = uint32_t(static_cast<unsigned char>(field[0]));
        if (i == 4) info.pbi_ppid = uint32_t(std::stoul(field));
        if (i == 22) {
            starttime = std::stoull(field);
            break;
        }
    }
    std::ifstream status(base + "/status");
    while (std::getline(status, line)) {
        unsigned r, e;
        if (std::sscanf(line.c_str(), "Uid: %u %u", &r, &e) == 2) {
            info.pbi_ruid = r;
            info.pbi_uid = e;
        } else if (std::sscanf(line.c_str(), "Gid: %u %u", &r, &e) == 2) {
            info.pbi_rgid = r;
            info.pbi_gid = e;
        }
    }
    static const long hz = sysconf(_SC_CLK_TCK);
    info.pbi_pid = uint32_t(pid);
    info.pbi_start_tvsec = bootTime() + starttime / uint64_t(hz);
    info.pbi_start_tvusec = (starttime % uint64_t(hz)) * 1000000ull / uint64_t(hz);
    std::memcpy(buffer, &info, sizeof info);
    return int(sizeof info);
}

int proc_pidpath(int pid, void* buffer, uint32_t buffersize) {
    if (!buffer || buffersize == 0 || pid <= 0) {
        errno = EINVAL;
        return 0;
    }
    if (faultFires(Call::ProcPidpath)) {
        errno = ESRCH;
        return 0;
    }
    char link[64];
    std::snprintf(link, sizeof link, "/proc/%d/exe", pid);
    char path[PROC_PIDPATHINFO_MAXSIZE + 1];
    ssize_t n = readlink(link, path, sizeof path);
    if (n <= 0) return 0;
    if (size_t(n) >= sizeof path || uint32_t(n) + 1 > buffersize) {
        errno = ENOMEM;
        return 0;
    }
    std::memcpy(buffer, path, size_t(n));
    static_cast<char*>(buffer)[n] = 0;
    return int(n);
}

// ---- Opener -----------------------------------------------------------------------

namespace {
// Starts argv detached (a grandchild that init adopts); "" or the reason it failed.
std::string spawnDetached(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return std::strerror(errno);
    pid_t child = fork();
    if (child < 0) {
        int e = errno;
        close(fds[0]);
        close(fds[1]);
        return std::strerror(e);
    }
    if (child == 0) {
        // Only async-signal-safe calls from here on.
        pid_t grandchild = fork();
        if (grandchild == 0) {
            execvp(argv[0], argv.data());
            int e = errno;
            ssize_t ignored = write(fds[1], &e, sizeof e);
            (void)ignored;
            _exit(127);
        }
        if (grandchild < 0) {
            int e = errno;
            ssize_t ignored = write(fds[1], &e, sizeof e);
            (void)ignored;
        }
        _exit(0);
    }
    close(fds[1]);
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    int err = 0;
    ssize_t n;
    do {
        n = read(fds[0], &err, sizeof err);
    } while (n < 0 && errno == EINTR);
    close(fds[0]);
    return n == ssize_t(sizeof err) ? std::string(std::strerror(err)) : std::string();
}
}  // namespace

std::string vn::standin::openWithSystem(const std::vector<std::string>& args) {
    if (const char* opener = std::getenv("VORNACLE_OPENER"); opener && *opener) {
        std::vector<std::string> argv{opener};
        argv.insert(argv.end(), args.begin(), args.end());
        return spawnDetached(argv);
    }
    std::string target;
    if (args.size() == 2 && args[0] == "-R") {
        size_t slash = args[1].rfind('/');
        target = slash == std::string::npos ? "." : slash == 0 ? "/" : args[1].substr(0, slash);
    } else if (args.size() == 1 && args[0].rfind("x-apple.systempreferences:", 0) == 0) {
        std::fprintf(stderr, "vornacle: the system settings page %s does not exist here; nothing opened\n",
                     args[0].c_str());
        return {};
    } else if (args.size() == 1) {
        target = args[0];
    } else {
        return "unsupported arguments";
    }
    return spawnDetached({"xdg-open", target});
}

// ---- Files of the project ------------------------------------------------------------

std::string vn::standin::detail::ownExecutable() {
    char self[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    return n > 0 ? std::string(self, size_t(n)) : std::string();
}

std::string vn::standin::detail::projectFile(const char* installed, const char* built) {
    std::string path = ownExecutable();
    if (!path.empty()) {
        path.erase(path.rfind('/') + 1);
        path += installed;
        if (access(path.c_str(), F_OK) == 0) return path;
    }
    return built;
}

// ---- Tap switch location ------------------------------------------------------------

namespace {
// What the stand-in's tap-switch library calls once attached: this process's
// world, so the process maps the world once, however often the library is
// loaded, and the library keeps no world state of its own to outlive it.
int32_t switchTapInThisWorld(uint32_t tapID, int32_t enable) {
    try {
        return vn::world::setTapEnabled(tapID, enable != 0) ? 0 : 1;
    } catch (const vn::world::WorldError&) {
        return 2;
    }
}

// Loads the library at `path` once, keeps it for the process's life and
// attaches it to this process's world (a library without the attach point,
// such as another tap switch named by the setting, is only kept).
void attachTapSwitch(const std::string& path) {
    static std::mutex m;
    static std::set<std::string> attached;
    std::lock_guard<std::mutex> lock(m);
    if (attached.count(path)) return;
    void* library = dlopen(path.c_str(), RTLD_LAZY);
    if (!library) return;  // tried again at the next look-up
    attached.insert(path);
    using Attach = void (*)(SLEventTapIDEnableFn);
    if (auto attach = reinterpret_cast<Attach>(dlsym(library, kSkyLightAttachSymbol))) attach(&switchTapInThisWorld);
}
}  // namespace

const char* SkyLightFrameworkPath() {
    static thread_local std::string path;
    if (const char* p = std::getenv("VORNACLE_SKYLIGHT"); p && *p) {
        path = p;
        attachTapSwitch(path);
        return path.c_str();
    }
    uint32_t state = uint32_t(vn::world::TapSwitch::present);
    if (WorldData* w = worldOrNull()) state = __atomic_load_n(&w->tapSwitch, __ATOMIC_ACQUIRE);
    switch (vn::world::TapSwitch(state)) {
    case vn::world::TapSwitch::missingLibrary: path = worldFolder() + "/no-tap-switch/SkyLight"; break;
    case vn::world::TapSwitch::missingSymbol:
        path = projectFile(VORNACLE_INSTALLED_SKYLIGHT_NOSYM_LIB, VORNACLE_SKYLIGHT_NOSYM_LIB);
        break;
    default:
        path = projectFile(VORNACLE_INSTALLED_SKYLIGHT_LIB, VORNACLE_SKYLIGHT_LIB);
        attachTapSwitch(path);
        break;
    }
    return path.c_str();
}
