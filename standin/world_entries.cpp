// What the world's tables hold, under its lock: the identity of processes
// (id and start time) and the dropping of dead ones' entries, fault
// switches, a fresh world's defaults, taps with their event rings, delivery
// and wake-ups, hot-key registrations, and the words for a full table.
#include <fcntl.h>
#include <linux/futex.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "standin/Carbon.h"
#include "standin/CoreGraphics.h"
#include "standin/internal.h"

namespace vn::standin::detail {

using vn::world::WorldError;

uint64_t monotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000000000ull + uint64_t(ts.tv_nsec);
}

// ---- Identity ---------------------------------------------------------------------

namespace {
// State letter and start ticks from /proc/<pid>/stat. Unreadable: errno says
// why (ESRCH or ENOENT when there is no such process).
bool readStat(pid_t pid, char* state, uint64_t* start) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", int(pid));
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buf[1024];
    ssize_t n = -1;
    do n = read(fd, buf, sizeof buf - 1);
    while (n < 0 && errno == EINTR);
    const int readError = errno;
    close(fd);
    if (n < 0) {
        errno = readError;
        return false;
    }
    errno = EIO;  // a text that does not parse tells nothing of the process
    if (n == 0) return false;
    buf[n] = 0;
    char* p = std::strrchr(buf, ')');
    if (!p || p[1] != ' ') return false;
    p += 2;
    *state = *p;
    // Fields after the name: 3 state ... 22 starttime.
    int field = 3;
    while (*p && field < 22) {
        if (*p == ' ') ++field;
        ++p;
    }
    if (field != 22) return false;
    *start = std::strtoull(p, nullptr, 10);
    return true;
}

bool noSuchProcess(int error) { return error == ESRCH || error == ENOENT; }
}  // namespace

uint64_t startTicks(pid_t pid) {
    char state;
    uint64_t start = 0;
    return readStat(pid, &state, &start) ? start : 0;
}

namespace {
// This process's identity, read once; a child made by fork forgets its
// parent's (no system call per use: every world call asks for it, often many times).
struct OwnIdentity {
    pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
    std::atomic<bool> known{false};
    Identity identity{};
};
OwnIdentity& ownIdentity() {
    // Never destroyed: threads still running at exit may ask.
    static OwnIdentity& own = *[] {
        auto* o = new OwnIdentity;
        pthread_atfork(nullptr, nullptr, [] {
            pthread_mutex_init(&ownIdentity().mutex, nullptr);
            ownIdentity().known.store(false, std::memory_order_relaxed);
        });
        return o;
    }();
    return own;
}
}  // namespace

Identity selfIdentity() {
    OwnIdentity& own = ownIdentity();
    if (own.known.load(std::memory_order_acquire)) return own.identity;
    pthread_mutex_lock(&own.mutex);
    if (!own.known.load(std::memory_order_relaxed)) {
        const pid_t pid = getpid();
        own.identity = Identity{int32_t(pid), 0, startTicks(pid)};
        // A start that could not be read (no descriptor left) is asked again
        // next time; meanwhile entries carry start 0, which no look takes
        // for the proof of another process.
        own.known.store(own.identity.start != 0, std::memory_order_release);
    }
    const Identity identity = own.identity;
    pthread_mutex_unlock(&own.mutex);
    return identity;
}

Liveness look(const Identity& id) {
    if (id.pid <= 0) return Liveness::dead;
    char state;
    uint64_t start;
    if (!readStat(id.pid, &state, &start)) {
        if (noSuchProcess(errno)) return Liveness::dead;
        // Asking the kernel whether the id is in use takes no descriptor.
        return kill(id.pid, 0) != 0 && errno == ESRCH ? Liveness::dead : Liveness::unknown;
    }
    if (state == 'Z' || state == 'X') return Liveness::dead;
    // An owner whose start it could not read itself is told by its id alone.
    if (id.start == 0) return Liveness::unknown;
    return start == id.start ? Liveness::alive : Liveness::dead;
}

// ---- Cleanup ----------------------------------------------------------------------

namespace {
bool byIdentity(const Identity& a, const Identity& b) {
    return std::tie(a.pid, a.start, a.pad) < std::tie(b.pid, b.start, b.pad);
}
}  // namespace

OwnerWatch::OwnerWatch(std::size_t room) : room_(room) {}

OwnerWatch::~OwnerWatch() {
    for (const auto& [owner, fd] : watched_) close(fd);
}

std::size_t OwnerWatch::watching() {
    pthread_mutex_lock(&mutex_);
    const std::size_t n = watched_.size();
    pthread_mutex_unlock(&mutex_);
    return n;
}

int OwnerWatch::descriptor(const Identity& id) {
    for (const auto& [owner, fd] : watched_)
        if (owner == id) return fd;
    if (id.pid <= 0) return kDead;
    if (watched_.size() >= room_) return kUnwatched;
    const int fd = int(syscall(SYS_pidfd_open, id.pid, 0));  // close-on-exec by itself
    if (fd < 0) return errno == ESRCH ? kDead : kUnwatched;
    // Compared after the opening: the descriptor is the owner's, not a later
    // process's with the same id. One whose start cannot be told is not watched.
    if (const Liveness seen = look(id); seen != Liveness::alive) {
        close(fd);
        return seen == Liveness::dead ? kDead : kUnknown;
    }
    watched_.emplace_back(id, fd);
    return fd;
}

std::vector<bool> OwnerWatch::alive(const std::vector<Identity>& ids) {
    std::vector<bool> out(ids.size(), false);
    std::vector<pollfd> polled;
    std::vector<std::size_t> at;  // index into ids of each polled descriptor
    pthread_mutex_lock(&mutex_);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const int fd = descriptor(ids[i]);
        if (fd == kUnwatched) {
            out[i] = vn::standin::detail::alive(ids[i]);
        } else if (fd == kUnknown) {
            out[i] = true;
        } else if (fd >= 0) {
            polled.push_back(pollfd{fd, POLLIN, 0});
            at.push_back(i);
        }
    }
    const int ready = polled.empty() ? 0 : poll(polled.data(), nfds_t(polled.size()), 0);
    for (std::size_t k = 0; k < polled.size(); ++k) {
        const Identity& id = ids[at[k]];
        // A failed poll tells nothing, nor does a descriptor that is no longer
        // open (someone closed it): those owners are read from /proc, and
        // what is not open is not closed again.
        if (polled[k].revents & POLLNVAL)
            std::erase_if(watched_, [&](const std::pair<Identity, int>& kept) { return kept.first == id; });
        out[at[k]] =
            ready < 0 || (polled[k].revents & POLLNVAL) ? vn::standin::detail::alive(id) : polled[k].revents == 0;
    }
    // Owners that ended, or that were not asked about (their entries are gone),
    // are watched no longer.
    std::vector<Identity> living;
    for (std::size_t i = 0; i < ids.size(); ++i)
        if (out[i]) living.push_back(ids[i]);
    std::sort(living.begin(), living.end(), byIdentity);
    std::erase_if(watched_, [&](const std::pair<Identity, int>& kept) {
        if (std::binary_search(living.begin(), living.end(), kept.first, byIdentity)) return false;
        close(kept.second);
        return true;
    });
    pthread_mutex_unlock(&mutex_);
    return out;
}

namespace {
// The watch of this process's cleanups. Never destroyed: threads still
// running at exit may clean up.
OwnerWatch& ownerWatch() {
    static OwnerWatch& watch = *[] {
        auto* w = new OwnerWatch(OwnerWatch::kRoom);
        // A forked child has one thread: another may have held the mutex.
        pthread_atfork(nullptr, nullptr, [] { ownerWatch().afterFork(); });
        return w;
    }();
    return watch;
}
}  // namespace

void cleanupDead(WorldData& w, Tables tables) {
    // Each owner once, however many entries it holds; not this process, which
    // is alive.
    const Identity self = selfIdentity();
    const bool all = tables == Tables::all;
    std::vector<Identity> owners;
    const auto note = [&](const Identity& id) {
        if (!(id == self)) owners.push_back(id);
    };
    for (const auto& t : w.taps)
        if (t.used) note(t.owner);
    if (all) {
        for (const auto& h : w.hotkeys)
            if (h.used) note(h.owner);
        for (const auto& p : w.programs)
            if (p.used) note(p.owner);
        for (const auto& b : w.bells)
            if (__atomic_load_n(&b.used, __ATOMIC_ACQUIRE)) note(b.owner);
    }
    std::sort(owners.begin(), owners.end(), byIdentity);
    owners.erase(std::unique(owners.begin(), owners.end()), owners.end());
    const std::vector<bool> alive = ownerWatch().alive(owners);
    // Most looks find every owner alive: nothing to drop, no second walk.
    if (std::find(alive.begin(), alive.end(), false) == alive.end()) {
        if (all) w.lastCleanupNs = monotonicNs();
        return;
    }
    const auto ok = [&](const Identity& id) {
        if (id == self) return true;
        // An entry made since the owners were noted (a bell is taken without
        // the lock) is left for the next cleanup.
        const auto at = std::lower_bound(owners.begin(), owners.end(), id, byIdentity);
        return at == owners.end() || !(*at == id) || alive[std::size_t(at - owners.begin())];
    };
    for (auto& t : w.taps)
        if (t.used && !ok(t.owner)) t.used = 0;
    if (!all) return;
    for (auto& h : w.hotkeys)
        if (h.used && !ok(h.owner)) h.used = 0;
    for (auto& p : w.programs)
        if (p.used && !ok(p.owner)) p.used = 0;
    for (auto& b : w.bells)
        if (__atomic_load_n(&b.used, __ATOMIC_ACQUIRE) && !ok(b.owner)) __atomic_store_n(&b.used, 0u, __ATOMIC_RELEASE);
    w.lastCleanupNs = monotonicNs();
}

void cleanupThrottled(WorldData& w) {
    if (monotonicNs() - w.lastCleanupNs > 100000000ull) cleanupDead(w);
}

// ---- Faults -----------------------------------------------------------------------

bool takeFault(WorldData& w, vn::world::Call call, int32_t* status) {
    for (auto& f : w.faults) {
        if (!f.used || f.call != uint32_t(call)) continue;
        if (status) *status = f.status;
        if (f.times > 0 && --f.times == 0) __atomic_store_n(&f.used, 0u, __ATOMIC_RELAXED);
        return true;
    }
    return false;
}

namespace {
// Without the lock: whether a fault may be armed for the call. Arming stores
// `used` last, so a fault armed before the call began is seen; one seen is
// taken (or found gone) under the lock. Most calls find none and take no lock.
bool faultMayBeArmed(const WorldData& w, vn::world::Call call) {
    for (const auto& f : w.faults)
        if (__atomic_load_n(&f.used, __ATOMIC_ACQUIRE) != 0 &&
            __atomic_load_n(&f.call, __ATOMIC_RELAXED) == uint32_t(call))
            return true;
    return false;
}
}  // namespace

bool faultFires(vn::world::Call call, int32_t* status) {
    // Asked by many calls one after the other, as the key states are.
    WorldData* w = recentWorldOrNull();
    if (!w || !faultMayBeArmed(*w, call)) return false;
    Locked lock(*w, kNoThrow, Checked::byCaller);
    return lock && takeFault(*w, call, status);
}

// ---- Defaults ---------------------------------------------------------------------

void resetContents(WorldData& w) {
    w.trusted = 1;
    w.listenGranted = 1;
    w.secureInput = 0;
    w.sleptNs = 0;
    w.tapSwitch = uint32_t(vn::world::TapSwitch::present);
    w.shape = uint32_t(vn::world::ShortcutTableShape::array);
    w.tapListCount = -1;
    w.accessRequests = 0;
    if (w.nextTapId == 0) w.nextTapId = 1;
    std::memset(w.held, 0, sizeof w.held);
    for (auto& t : w.taps) t.used = 0;
    for (auto& h : w.hotkeys) h.used = 0;
    for (auto& p : w.programs) p.used = 0;
    for (auto& f : w.faults) __atomic_store_n(&f.used, 0u, __ATOMIC_RELAXED);
    // Bells belong to live run loops of live processes; they stay.
    // The common system shortcuts of a fresh macOS account.
    static const ShortcutSlot defaults[] = {
        {49, cmdKey, 1, 0},                  // Spotlight
        {49, cmdKey | optionKey, 1, 0},      // Finder search window
        {49, controlKey, 1, 0},              // previous input source
        {49, controlKey | optionKey, 1, 0},  // next input source
        {20, cmdKey | shiftKey, 1, 0},       // screenshot of the screen
        {21, cmdKey | shiftKey, 1, 0},       // screenshot of an area
        {23, cmdKey | shiftKey, 1, 0},       // screenshot options
        {20, cmdKey | shiftKey | controlKey, 1, 0},
        {21, cmdKey | shiftKey | controlKey, 1, 0},
        {126, controlKey, 1, 0},  // Mission Control
        {125, controlKey, 1, 0},  // application windows
        {123, controlKey, 1, 0},  // move left a space
        {124, controlKey, 1, 0},  // move right a space
        {120, controlKey, 0, 0},  // focus the menu bar (off by default)
    };
    w.shortcutCount = 0;
    for (const auto& s : defaults) w.shortcuts[w.shortcutCount++] = s;
}

// ---- Taps -------------------------------------------------------------------------

// NOLINTNEXTLINE(readability-function-size): a tap's parameters as the platform's tap creation takes them
int addTap(WorldData& w, const Identity& owner, uint32_t location, uint32_t placement, uint32_t options, uint64_t mask,
           pid_t target, bool enabled) {
    for (int i = 0; i < kMaxTaps; ++i) {
        TapSlot& t = w.taps[i];
        if (t.used) continue;
        t.id = w.nextTapId++;
        if (w.nextTapId == 0) w.nextTapId = 1;
        t.owner = owner;
        t.target = target;
        t.location = location;
        t.placement = placement;
        t.options = options;
        t.mask = mask;
        __atomic_store_n(&t.enabled, uint32_t(enabled), __ATOMIC_RELEASE);
        __atomic_store_n(&t.bell, -1, __ATOMIC_RELEASE);
        uint64_t n = ++w.nextOrder;
        t.order = placement == 0 ? -int64_t(n) : int64_t(n);
        t.simulated = 0;
        t.action = 0;
        t.hasCombo = 0;
        t.delivered = t.dropped = 0;
        t.head.store(0, std::memory_order_release);
        t.tail.store(0, std::memory_order_release);
        t.used.store(1, std::memory_order_release);
        return i;
    }
    return -1;
}

std::string noRoomFor(Table table) {
    const auto said = [&](const char* entry, int most, const char* remedy) {
        return std::string("the world has no room for another ") + entry + " (it holds at most " +
               std::to_string(most) + "); " + remedy;
    };
    switch (table) {
    case Table::programs: return said("program", kMaxPrograms, "stop some simulated programs");
    case Table::taps: return said("tap", kMaxTaps, "stop some simulated programs");
    case Table::hotkeys: return said("hot-key registration", kMaxHotkeys, "stop some simulated programs");
    case Table::shortcuts: return said("system shortcut", kMaxShortcuts, "remove some system shortcuts");
    }
    return said("entry", 0, "");
}

void removeTap(WorldData& w, int slot, uint32_t id) {
    if (slot < 0 || slot >= kMaxTaps) return;
    TapSlot& t = w.taps[slot];
    if (t.used && t.id == id) t.used = 0;
}

namespace {
void pushEvent(WorldData& w, TapSlot& t, const WireEvent& e, std::vector<uint32_t*>& wake) {
    if (t.tail - t.head.load(std::memory_order_acquire) >= kRing) {
        ++t.dropped;
        return;
    }
    ringOf(w, t)[t.tail % kRing] = e;
    // Queued before the bell is read, both in one order with the tap's owner
    // setting the bell and then reading the queue: one of them sees the other.
    t.tail.store(t.tail + 1, std::memory_order_seq_cst);
    ++t.delivered;
    const int32_t bell = __atomic_load_n(&t.bell, __ATOMIC_SEQ_CST);
    if (bell >= 0 && bell < kMaxBells && __atomic_load_n(&w.bells[bell].used, __ATOMIC_ACQUIRE)) {
        uint32_t* word = &w.bells[bell].word;
        __atomic_add_fetch(word, 1, __ATOMIC_SEQ_CST);
        for (auto* x : wake)
            if (x == word) return;
        wake.push_back(word);
    }
}
}  // namespace

void deliverCopy(WorldData& w, TapSlot& t, const WireEvent& e, std::vector<uint32_t*>& wake) {
    pushEvent(w, t, e, wake);
}

void recordDelivery(WorldData& w, const TapSlot& t, const WireEvent& e) {
    DeliveryLog& log = deliveriesOf(w, t);
    if (log.tapId != t.id) {
        log.tapId = t.id;
        log.count = 0;
    }
    log.records[log.count % kDeliveryLog] = {monotonicNs(), e.seq,   e.type,     e.subtype,
                                             e.keycode,     e.flags, e.userData, e.data1};
    ++log.count;
}

void systemSwitchOff(WorldData& w, TapSlot& t, bool byTimeout, std::vector<uint32_t*>& wake) {
    __atomic_store_n(&t.enabled, 0u, __ATOMIC_RELEASE);
    WireEvent e{};
    e.seq = ++w.nextSeq;
    e.type = byTimeout ? kCGEventTapDisabledByTimeout : kCGEventTapDisabledByUserInput;
    e.timestamp = monotonicNs();
    pushEvent(w, t, e, wake);
}

static_assert(offsetof(Bell, sleeping) == offsetof(Bell, word) + sizeof(uint32_t));

void wakeBells(const std::vector<uint32_t*>& words) {
    for (uint32_t* word : words) {
        // Bell::sleeping follows Bell::word; a wake costs a system call, so only
        // owners that (are about to) sleep get one.
        uint32_t* sleeping = word + 1;
        if (__atomic_load_n(sleeping, __ATOMIC_SEQ_CST))
            syscall(SYS_futex, word, FUTEX_WAKE, INT32_MAX, nullptr, nullptr, 0);
    }
}

// ---- Hot keys ---------------------------------------------------------------------

// NOLINTNEXTLINE(readability-function-size): a hot key's parameters as the platform's registration takes them
int32_t registerHotkey(WorldData& w, const Identity& owner, uint32_t key, uint32_t mods, bool exclusive,
                       uint32_t signature, uint32_t hotkeyId, uint64_t* token) {
    cleanupDead(w);
    for (const auto& h : w.hotkeys) {
        if (!h.used || h.keyCode != key || h.modifiers != mods) continue;
        if (h.owner == owner) return eventHotKeyExistsErr;
        if (exclusive && h.exclusive) return eventHotKeyExistsErr;
    }
    for (auto& h : w.hotkeys) {
        if (h.used) continue;
        h.keyCode = key;
        h.modifiers = mods;
        h.owner = owner;
        h.exclusive = exclusive;
        h.signature = signature;
        h.hotkeyId = hotkeyId;
        h.token = ++w.nextToken;
        *token = h.token;
        __atomic_store_n(&h.used, 1, __ATOMIC_RELEASE);
        return noErr;
    }
    return eventInternalErr;
}

}  // namespace vn::standin::detail
