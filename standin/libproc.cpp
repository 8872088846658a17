// libproc over /proc: a process's record and its executable's path.
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "standin/internal.h"
#include "standin/libproc.h"

using namespace vn::standin::detail;
using vn::world::Call;

namespace {
// Seconds added to the machine's wall clock, read from the file that
// VORNACLE_WALL_CLOCK names; 0 without one, and for anything but a number of
// at most about thirty years either way.
int64_t wallClockStep() {
    // Asked once: the environment does not change.
    static const char* const file = std::getenv("VORNACLE_WALL_CLOCK");
    if (!file || !*file) return 0;
    FILE* f = std::fopen(file, "re");
    if (!f) return 0;
    constexpr double kLimit = 1e9;
    double seconds = 0;
    if (std::fscanf(f, "%lf", &seconds) != 1 || !(std::fabs(seconds) <= kLimit)) seconds = 0;
    std::fclose(f);
    return std::llround(seconds);
}
}  // namespace

namespace vn::standin::detail {
uint64_t bootTimeNow() {
    // The kernel's, which it works out from its wall clock at each read.
    std::ifstream in("/proc/stat");
    std::string word;
    uint64_t boot = 0;
    while (in >> word)
        if (word == "btime" && in >> boot) break;
    return uint64_t(std::max<int64_t>(0, int64_t(boot) + wallClockStep()));
}
}  // namespace vn::standin::detail

namespace {
// /proc/PID/stat and /proc/PID/status read through descriptors kept for the
// processes asked about last. A descriptor of a /proc/PID file reads that one
// process and fails once it has ended, even when another process has taken
// its id since; so a kept pair reads what opening the files afresh would, in
// one system call each instead of three. A pair that fails is opened afresh once.
class ProcFiles {
public:
    static constexpr std::size_t kRoom = 16;
    static constexpr std::size_t kBytes = 4096;  // the fields read lie well inside

    // Both files' text, NUL-terminated; false when the process cannot be
    // read, errno telling why (ESRCH or ENOENT: there is no such process).
    bool read(int pid, char (&stat)[kBytes], char (&status)[kBytes]) {
        pthread_mutex_lock(&mutex_);
        bool ok = false;
        for (int attempt = 0; attempt < 2 && !ok; ++attempt) {
            Kept* kept = find(pid);
            const bool fresh = !kept;
            if (fresh && !(kept = open(pid))) break;
            ok = readInto(kept->stat, stat) && readInto(kept->status, status);
            if (ok) {
                kept->used = ++uses_;
            } else {
                const int error = errno;
                drop(*kept);
                errno = error;
                if (fresh) break;
            }
        }
        const int error = errno;
        pthread_mutex_unlock(&mutex_);
        errno = error;
        return ok;
    }

    static ProcFiles& get() {
        // Never destroyed: threads still running at exit may ask.
        static ProcFiles& files = *[] {
            auto* f = new ProcFiles;
            // A forked child has one thread: another may have held the mutex.
            pthread_atfork(nullptr, nullptr, [] { pthread_mutex_init(&get().mutex_, nullptr); });
            return f;
        }();
        return files;
    }

private:
    struct Kept {
        int pid = 0;
        int stat = -1, status = -1;
        uint64_t used = 0;
    };

    static bool readInto(int fd, char (&buffer)[kBytes]) {
        ssize_t n = -1;
        do n = pread(fd, buffer, kBytes - 1, 0);
        while (n < 0 && errno == EINTR);
        if (n == 0) errno = ESRCH;  // an ended process reads as nothing
        if (n <= 0) return false;
        buffer[n] = 0;
        return true;
    }

    Kept* find(int pid) {
        for (auto& k : kept_)
            if (k.pid == pid) return &k;
        return nullptr;
    }

    Kept* open(int pid) {
        char path[64];
        std::snprintf(path, sizeof path, "/proc/%d/stat", pid);
        const int stat = ::open(path, O_RDONLY | O_CLOEXEC);
        std::snprintf(path, sizeof path, "/proc/%d/status", pid);
        const int status = stat < 0 ? -1 : ::open(path, O_RDONLY | O_CLOEXEC);
        if (status < 0) {
            const int error = errno;
            if (stat >= 0) close(stat);
            errno = error;
            return nullptr;
        }
        if (kept_.size() >= kRoom)
            drop(*std::min_element(kept_.begin(), kept_.end(),
                                   [](const Kept& a, const Kept& b) { return a.used < b.used; }));
        kept_.push_back(Kept{pid, stat, status, 0});
        return &kept_.back();
    }

    void drop(Kept& k) {
        close(k.stat);
        close(k.status);
        k = kept_.back();
        kept_.pop_back();
    }

    pthread_mutex_t mutex_ = PTHREAD_MUTEX_INITIALIZER;
    std::vector<Kept> kept_;
    uint64_t uses_ = 0;
};

// The fields of /proc/PID/stat that the record takes, after the name.
bool parseStat(const char* text, proc_bsdinfo& info, uint64_t& starttime) {
    const char* open = std::strchr(text, '(');
    const char* close = std::strrchr(text, ')');
    if (!open || !close || close < open || close[1] != ' ') return false;
    const std::string comm(open + 1, close);
    std::strncpy(info.pbi_comm, comm.c_str(), sizeof info.pbi_comm - 1);
    std::strncpy(info.pbi_name, comm.c_str(), sizeof info.pbi_name - 1);
    const char* p = close + 2;
    info.pbi_status = uint32_t(static_cast<unsigned char>(*p));
    // Fields after the name: 3 state, 4 parent ... 22 start time.
    for (int field = 3; field < 22; ++field) {
        p = std::strchr(p, ' ');
        if (!p) return false;
        ++p;
        if (field + 1 == 4) info.pbi_ppid = uint32_t(std::strtoul(p, nullptr, 10));
    }
    char* end = nullptr;
    starttime = std::strtoull(p, &end, 10);
    return end != p;
}
}  // namespace

namespace {
// The user a simulated program of the world runs as, when it is not the
// world's own (looked at without the lock: slots are taken and let go whole).
std::optional<uint32_t> simulatedUser(int pid) {
    WorldData* w = recentWorldOrNull();
    if (!w) return std::nullopt;
    for (const auto& p : w->programs)
        if (__atomic_load_n(&p.used, __ATOMIC_ACQUIRE) != 0 && __atomic_load_n(&p.foreign, __ATOMIC_RELAXED) != 0 &&
            __atomic_load_n(&p.owner.pid, __ATOMIC_RELAXED) == pid)
            return __atomic_load_n(&p.uid, __ATOMIC_RELAXED);
    return std::nullopt;
}
}  // namespace

int proc_pidinfo(int pid, int flavor, uint64_t, void* buffer, int buffersize) {
    const int size = flavor == PROC_PIDTBSDINFO         ? int(sizeof(proc_bsdinfo))
                     : flavor == PROC_PIDT_SHORTBSDINFO ? int(sizeof(proc_bsdshortinfo))
                                                        : 0;
    if (size == 0 || !buffer || buffersize < size || pid <= 0) {
        errno = EINVAL;
        return 0;
    }
    if (faultFires(Call::ProcPidinfo)) {
        errno = ESRCH;
        return 0;
    }
    char stat[ProcFiles::kBytes];
    char status[ProcFiles::kBytes];
    proc_bsdinfo info{};
    uint64_t starttime = 0;
    // No such process reads as ESRCH; any other failure to look (no
    // descriptor left, no memory) keeps its own errno, and proves nothing.
    if (!ProcFiles::get().read(pid, stat, status)) {
        if (errno == ENOENT) errno = ESRCH;
        return 0;
    }
    if (!parseStat(stat, info, starttime)) {
        errno = EIO;
        return 0;
    }
    // The real and effective ids lead their lines.
    const auto ids = [&](const char* key, uint32_t& real, uint32_t& effective) {
        const char* line = std::strstr(status, key);
        unsigned r = 0, e = 0;
        if (line && std::sscanf(line + std::strlen(key), "%u %u", &r, &e) == 2) {
            real = r;
            effective = e;
        }
    };
    ids("\nUid:", info.pbi_ruid, info.pbi_uid);
    ids("\nGid:", info.pbi_rgid, info.pbi_gid);
    if (const auto user = simulatedUser(pid)) info.pbi_uid = info.pbi_ruid = *user;
    info.pbi_pid = uint32_t(pid);
    if (flavor == PROC_PIDT_SHORTBSDINFO) {
        proc_bsdshortinfo brief{};
        brief.pbsi_pid = info.pbi_pid;
        brief.pbsi_ppid = info.pbi_ppid;
        brief.pbsi_status = info.pbi_status;
        std::memcpy(brief.pbsi_comm, info.pbi_comm, sizeof brief.pbsi_comm);
        brief.pbsi_uid = info.pbi_uid;
        brief.pbsi_ruid = info.pbi_ruid;
        brief.pbsi_gid = info.pbi_gid;
        brief.pbsi_rgid = info.pbi_rgid;
        std::memcpy(buffer, &brief, sizeof brief);
        return int(sizeof brief);
    }
    // The world is one user's session: root's exemption is not modelled.
    if (info.pbi_uid != geteuid()) {
        errno = EPERM;
        return 0;
    }
    static const long hz = sysconf(_SC_CLK_TCK);
    // Boot as the world was made with it: every process of the world agrees
    // on a start time, whatever the wall clock did since.
    const WorldData* w = recentWorldOrNull();
    const uint64_t boot = w ? __atomic_load_n(&w->bootSeconds, __ATOMIC_RELAXED) : bootTimeNow();
    info.pbi_start_tvsec = boot + starttime / uint64_t(hz);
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
    if (n < 0 && errno == ENOENT) errno = ESRCH;
    if (n <= 0) return 0;
    if (size_t(n) >= sizeof path || uint32_t(n) + 1 > buffersize) {
        errno = ENOMEM;
        return 0;
    }
    std::memcpy(buffer, path, size_t(n));
    static_cast<char*>(buffer)[n] = 0;
    return int(n);
}
