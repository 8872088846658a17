// The shared world file: where it lives and who may own it; how it is made,
// mapped, checked and replaced by a fresh world when damaged (saying so);
// and the kernel's lock of it, with the way out of a lock that stays held.
#include <dirent.h>
#include <fcntl.h>
#include <linux/futex.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <string>
#include <system_error>

#include "standin/Carbon.h"
#include "standin/internal.h"

// ThreadSanitizer does not intercept pthread_mutex_clocklock (clang 14): it is
// told of the lock by hand, or it takes every world access for a race.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VN_TSAN 1
#endif
#endif
#ifdef VN_TSAN
#include <sanitizer/tsan_interface.h>
#endif

namespace vn::standin::detail {

using vn::world::WorldError;

// ---- Location ---------------------------------------------------------------------

namespace {
// Which world this process uses. Never destroyed: a thread still running at
// exit (a late guardian's reaper restoring taps) may open the world after
// static destruction has begun.
struct OpenWorld {
    std::mutex mutex;
    std::string override;  // set by useLocation
    WorldData* world = nullptr;
    std::string folder;
};
OpenWorld& opened() {
    static OpenWorld& o = *new OpenWorld;
    return o;
}

// Every world file this process has mapped. A mapping is never unmapped while
// the process runs (other threads may still hold pointers into it); when its
// file is damaged or replaced it is retired: zero pages take its place, so
// late readers see an empty world instead of faulting.
struct Mapping {
    Mapping(WorldData* d, int f, std::string name) : data(d), fd(f), lockFd(f), file(std::move(name)) {}
    WorldData* data;
    int fd;
    // The world's lock is the kernel's lock of an open file, which every
    // thread of a process (and a child forked from it) shares: threads take
    // turns on `threads` first, and a forked child opens the file anew.
    int lockFd;
    pthread_mutex_t threads = PTHREAD_MUTEX_INITIALIZER;
    std::string file;
    std::atomic<bool> retired{false};
    Mapping* next = nullptr;
    std::atomic<bool> stuck{false};  // the zero pages could not be mapped over it
};
std::atomic<Mapping*> gMappings{nullptr};
struct sigaction gPreviousBus {};

Mapping* mappingOf(const WorldData* d) {
    for (Mapping* m = gMappings.load(std::memory_order_acquire); m; m = m->next)
        if (m->data == d) return m;
    return nullptr;
}

// False when the zero pages could not take its place: a retried access would
// then fault again and again.
bool retire(Mapping& m) {
    if (m.retired.exchange(true)) return !m.stuck;
    if (mmap(m.data, sizeof(WorldData), PROT_READ | PROT_WRITE, MAP_FIXED | MAP_PRIVATE | MAP_ANONYMOUS, -1, 0) ==
        MAP_FAILED)
        m.stuck = true;
    return !m.stuck;
}

// A world file cut short under a mapping faults at the next access. Whatever
// the size checks miss (the file cut between a check and the access), the
// fault retires the mapping and the access is retried on zero pages; faults
// elsewhere, or where no zero pages could be mapped, go where they went before.
void onBusError(int sig, siginfo_t* info, void* context) {
    for (Mapping* m = gMappings.load(std::memory_order_acquire); m; m = m->next) {
        auto* at = static_cast<char*>(info->si_addr);
        auto* base = reinterpret_cast<char*>(m->data);
        if (at >= base && at < base + sizeof(WorldData)) {
            if (retire(*m)) return;
            break;
        }
    }
    if (gPreviousBus.sa_flags & SA_SIGINFO) {
        if (gPreviousBus.sa_sigaction) return gPreviousBus.sa_sigaction(sig, info, context);
    } else if (gPreviousBus.sa_handler != SIG_DFL && gPreviousBus.sa_handler != SIG_IGN) {
        return gPreviousBus.sa_handler(sig);
    }
    signal(SIGBUS, SIG_DFL);  // the retried access ends the process as before
}

// In a forked child (one thread, nothing running yet): the parent's threads
// held the process's locks, and its descriptors share the parent's kernel lock.
void afterFork() {
    for (Mapping* m = gMappings.load(std::memory_order_acquire); m; m = m->next) {
        pthread_mutex_init(&m->threads, nullptr);
        if (m->lockFd != m->fd) close(m->lockFd);
        char own[64];
        std::snprintf(own, sizeof own, "/proc/self/fd/%d", m->fd);
        m->lockFd = open(own, O_RDWR | O_CLOEXEC | O_NONBLOCK);
    }
}

void remember(WorldData* d, int fd, const std::string& file) {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction sa {};
        sa.sa_sigaction = onBusError;
        sa.sa_flags = SA_SIGINFO | SA_NODEFER;
        sigemptyset(&sa.sa_mask);
        sigaction(SIGBUS, &sa, &gPreviousBus);
        pthread_atfork(nullptr, nullptr, afterFork);
    });
    auto* m = new Mapping(d, fd, file);
    m->next = gMappings.load(std::memory_order_acquire);
    while (!gMappings.compare_exchange_weak(m->next, m, std::memory_order_acq_rel)) {
    }
}

// Why a mapping can no longer be used ("" while it can); with `fileToo`
// false, only what this process already knows, without asking the kernel.
std::string damage(Mapping& m, bool fileToo = true) {
    if (m.retired) return "the world file " + m.file + " was damaged or replaced";
    if (!fileToo) return "";
    struct stat st {};
    if (fstat(m.fd, &st) != 0) return "the world file " + m.file + " cannot be read";
    if (st.st_size < off_t(sizeof(WorldData)))
        return "the world file " + m.file + " was cut to " + std::to_string(st.st_size) + " bytes";
    if (st.st_nlink == 0) return "the world file " + m.file + " was removed";
    return "";
}

std::string defaultLocation() {
    if (const char* w = std::getenv("VORNACLE_WORLD"); w && *w) return w;
    // A relative runtime folder is no runtime folder (the XDG rule).
    if (const char* x = std::getenv("XDG_RUNTIME_DIR"); x && *x == '/') return std::string(x) + "/vornacle-world";
    return "/tmp/vornacle-world-" + std::to_string(getuid());
}

// The world is one for every process of the user: a relative folder would be
// a different one for each folder a process starts in.
void requireAbsolute(const std::string& folder) {
    if (folder.empty() || folder.front() != '/')
        throw WorldError("refusing the world folder \"" + folder +
                         "\": it must be an absolute path (VORNACLE_WORLD), so that processes started in "
                         "different folders share one world");
}

// Links are not followed in the world: one could lead every process of the
// user into a file or folder that is not the world's.
WorldError linkRefused(const std::string& what, const std::string& path) {
    return WorldError("refusing the world " + what + " " + path +
                      ": it is a symbolic link, and links are not followed in the world");
}

void checkOwned(const std::string& what, const std::string& path, const struct stat& st) {
    if (st.st_uid != geteuid())
        throw WorldError("refusing the world " + what + " " + path + ": it is owned by another user (uid " +
                         std::to_string(st.st_uid) + ")");
    if (st.st_mode & 022)
        throw WorldError("refusing the world " + what + " " + path + ": group or others can write it (mode " + [&] {
            char m[8];
            std::snprintf(m, sizeof m, "%04o", unsigned(st.st_mode & 07777));
            return std::string(m);
        }() + ")");
}

WorldData* mapFile(int fd) {
    void* p = mmap(nullptr, sizeof(WorldData), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) return nullptr;
    // Each process touches a page or two per table entry; the kernel's read-around
    // would otherwise fill and map the whole (mostly sparse) file into every one.
    madvise(p, sizeof(WorldData), MADV_RANDOM);
    return static_cast<WorldData*>(p);
}

// Why the world file mapped at `d` cannot be used as a world ("" when it can);
// `st` is left with the file's state.
std::string incompatibility(int fd, const WorldData& d, struct stat& st) {
    if (fstat(fd, &st) != 0 || st.st_size < off_t(sizeof(WorldData))) return "it was cut short";
    if (d.magic != kMagic) return "it does not begin as a world file does";
    if (d.version != kVersion)
        return "it is of layout version " + std::to_string(d.version) + ", not " + std::to_string(kVersion);
    if (d.size != sizeof(WorldData))
        return "its header gives a size of " + std::to_string(d.size) + " bytes, not " +
               std::to_string(sizeof(WorldData));
    return "";
}

// Creates a complete world file under a temporary name and links it in place,
// so no process ever sees a half-made world. The file is sparse: pages of
// unused taps take no memory.
void createWorldFile(const std::string& folder, const std::string& file) {
    std::string tmp = folder + "/.world.bin." + std::to_string(getpid()) + "." + std::to_string(monotonicNs());
    int fd = open(tmp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) throw WorldError("cannot create the world file in " + folder + ": " + std::strerror(errno));
    fchmod(fd, 0600);
    if (ftruncate(fd, sizeof(WorldData)) != 0) {
        int e = errno;
        close(fd);
        unlink(tmp.c_str());
        throw WorldError("cannot size the world file in " + folder + ": " + std::strerror(e));
    }
    WorldData* d = mapFile(fd);
    close(fd);
    if (!d) {
        unlink(tmp.c_str());
        throw WorldError("cannot map the world file in " + folder);
    }
    resetContents(*d);
    d->bootSeconds = bootTimeNow();
    d->size = sizeof(WorldData);
    d->version = kVersion;
    __atomic_store_n(&d->magic, kMagic, __ATOMIC_RELEASE);
    munmap(d, sizeof(WorldData));
    if (link(tmp.c_str(), file.c_str()) != 0 && errno != EEXIST) {
        int e = errno;
        unlink(tmp.c_str());
        throw WorldError("cannot place the world file " + file + ": " + std::strerror(e));
    }
    unlink(tmp.c_str());
}

// `reopen`: the process used a world here that went bad; a folder removed
// meanwhile (a test's temporary world) is not made again.
WorldData* openWorld(const std::string& folder, bool reopen = false) {
    requireAbsolute(folder);
    if (!reopen && mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        throw WorldError("cannot create the world folder " + folder + ": " + std::strerror(errno));
    // The folder's own entry is looked at: a trailing "/", "." or ".."
    // would have the link followed before it is seen.
    std::string entry = folder;
    while (entry.size() > 1 && entry.back() == '/') entry.pop_back();
    const std::string last = entry.substr(entry.rfind('/') + 1);
    if (last == "." || last == "..")
        throw WorldError("refusing the world folder " + folder + ": it must end in the folder's own name");
    struct stat st {};
    if (lstat(entry.c_str(), &st) != 0)
        throw WorldError("cannot read the world folder " + folder + ": " + std::strerror(errno));
    if (S_ISLNK(st.st_mode)) throw linkRefused("folder", folder);
    if (!S_ISDIR(st.st_mode)) throw WorldError("refusing the world folder " + folder + ": it is not a folder");
    checkOwned("folder", folder, st);
    std::string file = folder + "/world.bin";
    for (int attempt = 0; attempt < 4; ++attempt) {
        int fd = open(file.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) {
            if (errno == ENOENT) {
                createWorldFile(folder, file);
                continue;
            }
            if (errno == ELOOP) throw linkRefused("file", file);
            throw WorldError("cannot open the world file " + file + ": " + std::strerror(errno));
        }
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            close(fd);
            throw WorldError("refusing the world file " + file + ": it is not a regular file");
        }
        try {
            checkOwned("file", file, st);
        } catch (...) {
            close(fd);
            throw;
        }
        // A file made by another build of the stand-in, or cut short, is
        // replaced by a fresh world (only while the name still points at it).
        // Whatever the world held is gone with it, so the process that
        // replaces it says so.
        auto replaceStale = [&](const struct stat& old, const std::string& why) {
            struct stat now {};
            if (lstat(file.c_str(), &now) == 0 && now.st_ino == old.st_ino && now.st_dev == old.st_dev &&
                unlink(file.c_str()) == 0)
                std::fprintf(stderr, "vornacle stand-in: replaced the world file %s with a fresh world: %s\n",
                             file.c_str(), why.c_str());
        };
        if (st.st_size != off_t(sizeof(WorldData))) {
            close(fd);
            replaceStale(
                st, "its size is " + std::to_string(st.st_size) + " bytes, not " + std::to_string(sizeof(WorldData)));
            continue;
        }
        WorldData* d = mapFile(fd);
        if (!d) {
            close(fd);
            throw WorldError("cannot map the world file " + file);
        }
        remember(d, fd, file);
        // Cut between the size check and the mapping: the mapping is retired.
        if (std::string why = incompatibility(fd, *d, st); !why.empty()) {
            retire(*mappingOf(d));
            replaceStale(st, why);
            continue;
        }
        std::string programs = folder + "/programs";
        mkdir(programs.c_str(), 0700);
        return d;
    }
    throw WorldError("cannot open the world file " + file);
}
}  // namespace

std::string worldFolder() {
    OpenWorld& o = opened();
    std::lock_guard<std::mutex> lock(o.mutex);
    return o.world ? o.folder : (o.override.empty() ? defaultLocation() : o.override);
}

WorldData& world() {
    OpenWorld& o = opened();
    std::lock_guard<std::mutex> lock(o.mutex);
    bool reopen = false;
    if (o.world) {
        // A world file cut short, removed or replaced is left for the one now at
        // its place (a fresh world when it was damaged).
        Mapping* m = mappingOf(o.world);
        if (std::string why = m ? damage(*m) : ""; !why.empty()) {
            std::fprintf(stderr, "vornacle stand-in: %s; using a fresh world\n", why.c_str());
            retire(*m);
            o.world = nullptr;
            reopen = true;
        }
    }
    if (!o.world) {
        std::string folder = reopen ? o.folder : o.override.empty() ? defaultLocation() : o.override;
        o.world = openWorld(folder, reopen);
        o.folder = folder;
    }
    return *o.world;
}

namespace {
// The world this thread last found undamaged, and when.
struct RecentCheck {
    const WorldData* world = nullptr;
    uint64_t ns = 0;
};
thread_local RecentCheck tRecentCheck;
}  // namespace

WorldData* worldOrNull() {
    try {
        WorldData& w = world();
        // Its file was just checked: looks that follow at once need not ask again.
        tRecentCheck = {&w, monotonicNs()};
        return &w;
    } catch (const WorldError& e) {
        static std::once_flag once;
        std::call_once(once, [&] { std::fprintf(stderr, "vornacle stand-in: %s\n", e.what()); });
        return nullptr;
    }
}

WorldData* recentWorldOrNull() {
    const uint64_t now = monotonicNs();
    {
        OpenWorld& o = opened();
        std::lock_guard<std::mutex> lock(o.mutex);
        // Still the world in use (a world left behind is never mapped at its
        // place again), and its file was not found damaged meanwhile.
        if (o.world && o.world == tRecentCheck.world && now - tRecentCheck.ns < kRecentCheckNs) {
            const Mapping* m = mappingOf(o.world);
            if (m && !m->retired) return o.world;
        }
    }
    // Notes its check in tRecentCheck when it finds the world whole.
    return worldOrNull();
}

void discardWorldFile() {
    OpenWorld& o = opened();
    std::lock_guard<std::mutex> lock(o.mutex);
    if (!o.world) return;
    Mapping* m = mappingOf(o.world);
    struct stat mine = {};
    struct stat now = {};
    if (m && fstat(m->fd, &mine) == 0 && lstat(m->file.c_str(), &now) == 0 && now.st_ino == mine.st_ino &&
        now.st_dev == mine.st_dev)
        unlink(m->file.c_str());
    if (m) retire(*m);
    // The next call opens (and so creates) the world in the same folder.
    o.override = o.folder;
    o.world = nullptr;
}

// ---- Lock -------------------------------------------------------------------------

namespace {
// Values read from the file are trusted only after this: every count and
// index a reader uses is brought within its table.
void sanitize(WorldData& w) {
    if (w.shortcutCount > kMaxShortcuts) w.shortcutCount = kMaxShortcuts;
    if (w.tapListCount < -1 || w.tapListCount > 100000) w.tapListCount = -1;
    for (auto& t : w.taps) {
        // A slot is made whole (ring, bell) when it is taken: only taken ones are read.
        if (!t.used) continue;
        const uint64_t head = t.head.load(std::memory_order_acquire), tail = t.tail.load(std::memory_order_acquire);
        if (tail < head || tail - head > kRing) t.head.store(tail, std::memory_order_release);
        if (const int32_t bell = __atomic_load_n(&t.bell, __ATOMIC_ACQUIRE); bell < -1 || bell >= kMaxBells)
            __atomic_store_n(&t.bell, -1, __ATOMIC_RELEASE);
    }
    for (auto& p : w.programs) {
        if (p.name[sizeof p.name - 1]) p.name[sizeof p.name - 1] = 0;
        // Only used slots' paths are read: the others' pages stay untouched.
        constexpr size_t last = sizeof w.programPaths[0] - 1;
        if (char* path = pathOf(w, p); p.used && path[last]) path[last] = 0;
    }
}

}  // namespace

void logProblem(const std::string& message) {
    // One line per problem and a few seconds: a stuck world must not flood the log.
    // Never destroyed, as the open world above.
    struct Last {
        std::mutex mutex;
        std::string message;
        uint64_t ns = 0;
    };
    static Last& last = *new Last;
    std::lock_guard<std::mutex> lock(last.mutex);
    uint64_t now = monotonicNs();
    if (message == last.message && now - last.ns < 5000000000ull) return;
    last.message = message;
    last.ns = now;
    std::fprintf(stderr, "vornacle stand-in: %s\n", message.c_str());
}

namespace {
constexpr const char* kResetAdvice = "; run `vornacle-world reset` to start a fresh world";

// After one caller gave up on a lock that stays held, the next ones look only
// briefly until it is had again: a stuck world must not stall every call.
std::atomic<uint64_t> gStuckUntil{0};
}  // namespace

namespace {
timespec monotonicAt(uint64_t ns) { return timespec{time_t(ns / 1000000000ull), long(ns % 1000000000ull)}; }

// The kernel's lock of the world file by `fd` until `deadline`: false when
// it stays held; `waited` is set when it was not had at once. Waiters sleep
// on the file's wake word, which every release bumps; whatever that word
// holds, they look again every 50 ms, which is also when they see a holder
// that died (its lock went with it).
bool lockFile(WorldData& w, int fd, uint64_t deadline, bool& waited) {
    for (;;) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) throw std::system_error(errno, std::generic_category());
        waited = true;
        const uint64_t now = monotonicNs();
        if (now >= deadline) return false;
        const uint32_t seen = __atomic_load_n(&w.lockWake, __ATOMIC_SEQ_CST);
        __atomic_add_fetch(&w.lockWaiters, 1, __ATOMIC_SEQ_CST);
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            __atomic_sub_fetch(&w.lockWaiters, 1, __ATOMIC_SEQ_CST);
            return true;
        }
        const timespec wait = monotonicAt(std::min<uint64_t>(50000000ull, deadline - now));
        syscall(SYS_futex, &w.lockWake, FUTEX_WAIT, seen, &wait, nullptr, 0);
        __atomic_sub_fetch(&w.lockWaiters, 1, __ATOMIC_SEQ_CST);
    }
}
}  // namespace

void Locked::acquire(Checked checked) {
    Mapping* m = mappingOf(&w_);
    std::string file = m ? m->file : worldFolder() + "/world.bin";
    if (!m) throw WorldLockError(std::string("no world file is mapped at that place") + kResetAdvice);
    if (std::string why = damage(*m, checked == Checked::no); !why.empty()) throw WorldLockError(why + kResetAdvice);
    uint64_t start = monotonicNs();
    uint64_t deadline = start + (start < gStuckUntil.load() ? 50000000ull : kLockWaitNs);
    auto stuck = [&] {
        gStuckUntil = monotonicNs() + 5000000000ull;
        const int32_t holder = __atomic_load_n(&w_.lockHolder.pid, __ATOMIC_RELAXED);
        return WorldLockError("the world file " + file + " stays locked" +
                              (holder > 0 ? " by process " + std::to_string(holder) : std::string()) + kResetAdvice);
    };
    const timespec until = monotonicAt(deadline);
    bool waited = false;
    int r = pthread_mutex_trylock(&m->threads);
    if (r == EBUSY) {
        waited = true;
#ifdef VN_TSAN
        __tsan_mutex_pre_lock(&m->threads, __tsan_mutex_try_lock);
#endif
        r = pthread_mutex_clocklock(&m->threads, CLOCK_MONOTONIC, &until);
#ifdef VN_TSAN
        __tsan_mutex_post_lock(&m->threads, __tsan_mutex_try_lock | (r == 0 ? 0 : __tsan_mutex_try_lock_failed), 0);
#endif
    }
    if (r == ETIMEDOUT) throw stuck();
    if (r != 0)
        throw WorldLockError("the world file " + file + " cannot be locked (" + std::strerror(r) + ")" + kResetAdvice);
    threads_ = &m->threads;
    fd_ = m->lockFd;
    bool had = false;
    try {
        had = fd_ >= 0 && lockFile(w_, fd_, deadline, waited);
        if (fd_ < 0) throw std::system_error(EBADF, std::generic_category());
    } catch (const std::system_error& e) {
        pthread_mutex_unlock(threads_);
        throw WorldLockError("the world file " + file + " cannot be locked (" + e.code().message() + ")" +
                             kResetAdvice);
    }
    if (!had) {
        pthread_mutex_unlock(threads_);
        throw stuck();
    }
    held_ = true;
    gStuckUntil = 0;
    // Cut short while we waited: let go before touching more of it.
    if (std::string why = waited ? damage(*m) : ""; !why.empty()) {
        release();
        throw WorldLockError(why + kResetAdvice);
    }
    sanitize(w_);
    // A holder is named while it holds the lock: one still named died inside
    // it (or someone wrote there). Records are written "used" last, so what it
    // left half-made is unused; what belongs to the dead is dropped.
    const Identity before = w_.lockHolder;
    if (before.pid != 0 || before.start != 0) cleanupDead(w_);
    w_.lockHolder = selfIdentity();
}

void Locked::release() {
    w_.lockHolder = Identity{};
    flock(fd_, LOCK_UN);
    __atomic_add_fetch(&w_.lockWake, 1, __ATOMIC_SEQ_CST);
    if (__atomic_load_n(&w_.lockWaiters, __ATOMIC_SEQ_CST) != 0)
        syscall(SYS_futex, &w_.lockWake, FUTEX_WAKE, 1, nullptr, nullptr, 0);
    pthread_mutex_unlock(threads_);
    held_ = false;
}

bool intact(WorldData& w) {
    Mapping* m = mappingOf(&w);
    if (!m) return false;
    if (std::string why = damage(*m); !why.empty()) {
        // A mapping already retired belongs to a world left behind: nothing to say.
        if (!m->retired) logProblem(why + kResetAdvice);
        return false;
    }
    return true;
}

Locked::Locked(WorldData& w, Checked checked) : w_(w) { acquire(checked); }
Locked::Locked(WorldData& w, NoThrow, Checked checked) : w_(w) {
    try {
        acquire(checked);
    } catch (const WorldError& e) {
        // A retired mapping belongs to a world already left behind: nothing to say.
        Mapping* m = mappingOf(&w);
        if (!m || !m->retired) logProblem(e.what());
    }
}
Locked::~Locked() {
    if (held_) release();
}

void setLocationOverride(const std::string& folder) {
    WorldData* d = openWorld(folder);  // a refused folder leaves the current world in use
    OpenWorld& o = opened();
    std::lock_guard<std::mutex> lock(o.mutex);
    o.override = folder;
    // A mapping of the previous world may still be in use by another thread;
    // it stays mapped.
    o.world = d;
    o.folder = folder;
}
}  // namespace vn::standin::detail
