#pragma once
// Internals shared by the stand-in's sources; not for callers.

#include <pthread.h>
#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "standin/CoreGraphics.h"
#include "standin/world.h"

// ---- Counted objects ----------------------------------------------------------

namespace vn::standin::detail {

enum TypeId : CFTypeID {
    kString = 1,
    kArray,
    kDictionary,
    kNumber,
    kBoolean,
    kRunLoopSource,
    kMachPort,
    kEvent,
    kEventSource,
    kRunLoop,
    kMonitor
};

void countObject(int delta);
// A counted CFString (never affected by fault switches).
CFStringRef makeString(std::string s);
bool validUtf8(const std::string& s);
// The top dictionary of an Info.plist's bytes (XML or binary), or null when
// they are malformed or beyond the reading bounds.
CFDictionaryRef infoDictionaryFromBytes(std::string_view data);

}  // namespace vn::standin::detail

struct VnObject {
    explicit VnObject(CFTypeID t, bool counted = true) : type(t), counted(counted) {
        if (counted) vn::standin::detail::countObject(1);
    }
    virtual ~VnObject() {
        if (counted) vn::standin::detail::countObject(-1);
    }
    std::atomic<long> rc{1};
    CFTypeID type;
    bool counted;
};

namespace vn::standin::detail {

inline VnObject* obj(CFTypeRef cf) { return reinterpret_cast<VnObject*>(const_cast<void*>(cf)); }

// One event as it travels through the world (plain data, lives in shared memory).
struct WireEvent {
    uint64_t seq;
    uint32_t type;
    int32_t subtype;
    uint64_t flags;
    uint64_t timestamp;
    int64_t keycode;
    int64_t autorepeat;
    int64_t target;    // field 40
    int64_t source;    // field 41
    int64_t userData;  // field 42
    int64_t data1;
    int64_t data2;
};

// ---- Process identity -----------------------------------------------------------

struct Identity {
    int32_t pid;
    uint32_t pad;
    uint64_t start;  // start time in clock ticks since boot
    bool operator==(const Identity&) const = default;
};
// This process; start 0 while its own start cannot be read.
Identity selfIdentity();
// What /proc tells of a process. Dead only on proof: no such process, a
// zombie, or another process that took the id. A look that fails otherwise
// (no descriptor left, no memory, no permission) is unknown: its owner's
// entries are kept, and it is never signalled.
enum class Liveness { dead, alive, unknown };
Liveness look(const Identity& id);
// Not proven dead.
inline bool alive(const Identity& id) { return look(id) != Liveness::dead; }
// Start ticks of a running process, 0 when unreadable.
uint64_t startTicks(pid_t pid);

// Which processes, by identity, still run: for the cleanup of dead owners'
// entries. Each owner is watched through a process descriptor, which turns
// readable once that process has ended (a zombie included) whatever process
// takes its id next, so one poll tells about all of them; reading /proc costs
// three system calls an owner. A descriptor is opened before the owner's start
// time is compared, so it is the owner's. Owners beyond `room`, or where such
// descriptors cannot be had, are read from /proc; owners not asked about in a
// call are watched no longer.
class OwnerWatch {
public:
    static constexpr std::size_t kRoom = 64;
    explicit OwnerWatch(std::size_t room);
    ~OwnerWatch();
    OwnerWatch(const OwnerWatch&) = delete;
    OwnerWatch& operator=(const OwnerWatch&) = delete;
    // Whether each of `ids` is alive (not proven dead), in the same order.
    std::vector<bool> alive(const std::vector<Identity>& ids);
    // Descriptors held.
    std::size_t watching();
    // In a forked child: another thread of the parent may have held the mutex.
    void afterFork() { pthread_mutex_init(&mutex_, nullptr); }

private:
    static constexpr int kUnknown = -3;    // could not be told: kept
    static constexpr int kUnwatched = -2;  // read from /proc instead
    static constexpr int kDead = -1;
    // The owner's descriptor, opened when there is room; kDead when it was
    // found gone, kUnwatched when it is to be read from /proc, kUnknown when
    // it could not be told.
    int descriptor(const Identity& id);
    std::size_t room_;
    pthread_mutex_t mutex_ = PTHREAD_MUTEX_INITIALIZER;
    std::vector<std::pair<Identity, int>> watched_;
};

// ---- The world file -------------------------------------------------------------

// Room for 64 simulated programs with four taps each, and the taps of the
// processes that check them.
constexpr int kMaxTaps = 288;
constexpr int kRing = 512;
constexpr int kMaxHotkeys = 256;
constexpr int kMaxShortcuts = 128;
constexpr int kMaxPrograms = 64;
constexpr int kMaxBells = 128;
constexpr int kMaxFaults = 32;

// A tap's owner reads `used`, `id`, `head` and `tail` without the world's lock
// (and publishes `head`); every access to them, under the lock or not, is
// atomic. They take the room of the plain integers they were. Its `enabled`
// and `bell`, and a bell's `used`, are read or written by their owner without
// the lock too: every write of them, and every read that may meet such a
// write, is atomic.
using SharedU32 = std::atomic<uint32_t>;
using SharedU64 = std::atomic<uint64_t>;
// NOLINTBEGIN(misc-redundant-expression): size and alignment are asked apart, though on this machine they agree
static_assert(sizeof(SharedU32) == 4 && alignof(SharedU32) == 4 && SharedU32::is_always_lock_free);
static_assert(sizeof(SharedU64) == 8 && alignof(SharedU64) == 8 && SharedU64::is_always_lock_free);
// NOLINTEND(misc-redundant-expression)

struct TapSlot {
    SharedU32 used;
    SharedU32 id;
    Identity owner;
    int32_t target;
    uint32_t location;
    uint32_t placement;
    uint32_t options;
    uint64_t mask;
    uint32_t enabled;
    int32_t bell;   // doorbell of the run loop holding its source, -1 none
    int64_t order;  // head-inserted taps negative (newest first), tail-appended positive
    uint32_t simulated;
    uint32_t action;  // TapRule::Action of a simulated active tap
    uint32_t hasCombo;
    uint32_t comboKey;
    uint32_t comboMods;
    uint32_t pad;
    uint64_t delivered;
    uint64_t dropped;
    SharedU64 head;  // events [head, tail) of the tap's ring are queued
    SharedU64 tail;
};

struct HotkeySlot {
    uint32_t used;
    uint32_t keyCode;
    Identity owner;
    uint32_t modifiers;
    uint32_t exclusive;
    uint32_t signature;
    uint32_t hotkeyId;
    uint64_t token;
};

struct ShortcutSlot {
    uint32_t keyCode;
    uint32_t modifiers;
    uint32_t enabled;
    uint32_t malformed;
};

struct ProgramSlot {
    uint32_t used;
    uint32_t foreign;  // runs as the user `uid`, not as the world's own user
    Identity owner;
    char name[64];
    uint32_t uid;
    uint32_t pad;
};

struct Bell {
    uint32_t used;
    uint32_t word;      // futex word, bumped on every delivery
    uint32_t sleeping;  // the owner waits on word: posters must wake it
    uint32_t pad;
    Identity owner;
};

struct FaultSlot {
    uint32_t used;
    uint32_t call;
    int32_t status;
    int32_t times;
};

// The last events handed to a tap, each with the monotonic time it was handed
// over, so timing can be seen from outside. Written and read under the lock.
constexpr int kDeliveryLog = 256;
struct DeliveryRecord {
    uint64_t ns;
    uint64_t seq;
    uint32_t type;
    int32_t subtype;
    int64_t keycode;
    uint64_t flags;
    int64_t userData;
    int64_t data1;
};
struct DeliveryLog {
    uint32_t tapId;  // the tap the records belong to; a reused slot starts afresh
    uint32_t pad;
    uint64_t count;  // records ever written; the newest kDeliveryLog are kept
    DeliveryRecord records[kDeliveryLog];
};

constexpr uint64_t kMagic = 0x564e574f524c4431ull;  // "VNWORLD1"
constexpr uint32_t kVersion = 10;

// Every lock walks the tables (sanitize, cleanup of dead processes), so they
// lie together in the first pages. What is large and read only for one entry,
// the programs' paths and the taps' event rings (~44 KB each), lies after
// them: kept inside their slots, they spread the tables over hundreds of pages
// and each process would map all of them (with the kernel's fault-around,
// megabytes once the file is in the page cache).
struct WorldData {
    uint64_t magic;
    uint32_t version;
    uint32_t size;
    // The lock is the kernel's (flock on the file), so no byte here can break
    // it; these words only speed it up and tell about it.
    uint32_t lockWake;     // bumped at every release: waiters sleep on it
    uint32_t lockWaiters;  // processes about to sleep on lockWake
    Identity lockHolder;   // set while held: one left set died inside the lock
    uint32_t trusted;
    uint32_t listenGranted;  // the listen grant (Input Monitoring), apart from trust
    uint32_t secureInput;
    uint32_t pad;
    uint64_t sleptNs;  // how long the machine has slept: the Mach clock stood still
    uint32_t tapSwitch;
    uint32_t shape;
    int64_t tapListCount;  // -1: the real count
    uint64_t accessRequests;
    uint64_t nextOrder;
    uint64_t nextSeq;
    uint64_t nextToken;
    uint64_t lastCleanupNs;
    uint64_t bootSeconds;  // set when the world is made (bootTimeNow), never after
    uint32_t nextTapId;
    uint32_t shortcutCount;
    uint8_t held[128];
    ShortcutSlot shortcuts[kMaxShortcuts];
    HotkeySlot hotkeys[kMaxHotkeys];
    ProgramSlot programs[kMaxPrograms];
    Bell bells[kMaxBells];
    FaultSlot faults[kMaxFaults];
    TapSlot taps[kMaxTaps];
    // Apart from the tables (see above); reach them through pathOf and ringOf.
    char programPaths[kMaxPrograms][1024];
    WireEvent rings[kMaxTaps][kRing];
    DeliveryLog deliveries[kMaxTaps];
};

static_assert(offsetof(WorldData, programPaths) <= 16 * 4096,
              "the tables every lock walks stay within a few pages: large per-entry data goes after them");
constexpr std::size_t kWorldBytes = sizeof(WorldData);
static_assert(kWorldBytes <= UINT32_MAX, "WorldData::size holds the file's size");

// The executable path of a program slot of w.
inline char* pathOf(WorldData& w, const ProgramSlot& p) { return w.programPaths[&p - w.programs]; }
// The event ring of a tap slot of w (kRing events).
inline WireEvent* ringOf(WorldData& w, const TapSlot& t) { return w.rings[&t - w.taps]; }
// The delivery log of a tap slot of w.
inline DeliveryLog& deliveriesOf(WorldData& w, const TapSlot& t) { return w.deliveries[&t - w.taps]; }

// The world this process uses; throws vn::world::WorldError when it cannot be opened.
WorldData& world();
// nullptr (and one message on standard error) when the world cannot be opened.
WorldData* worldOrNull();
// As worldOrNull, for looks at the world that come in quick runs (a scan of
// every key's state, the fault switches' words): a world this thread found
// undamaged less than kRecentCheckNs ago is taken without asking the kernel
// about its file again. A world the stand-in of this process left behind is
// seen at once; a file cut, removed or replaced from outside, at most that
// much later.
WorldData* recentWorldOrNull();
constexpr uint64_t kRecentCheckNs = 1000000;
std::string worldFolder();

// The running executable's path; empty when it cannot be read.
std::string ownExecutable();

// A file the project installs, found from the folder of the running executable
// (`installed` is relative to it); otherwise the one built with the project
// (`built`).
std::string projectFile(const char* installed, const char* built);

// The world's lock cannot be had, or its file went bad under this process.
struct WorldLockError : vn::world::WorldError {
    using vn::world::WorldError::WorldError;
};

// How long a caller waits for the world's lock before its call fails.
constexpr uint64_t kLockWaitNs = 3000000000ull;

// Whether the call that locks the world has already checked its file for
// damage: it took the world from world() just before. The file is checked
// once per call: the lock checks it before locking only when the caller has
// not, and again after locking only when it had to wait (the file may have
// been cut meanwhile).
enum class Checked { no, byCaller };

// Holds the world's lock; repairs the world when the previous holder died
// inside it (the kernel lets go of a dead holder's lock). Throws WorldLockError
// when the lock is not had within kLockWaitNs, or the world file was damaged
// or replaced.
class Locked {
public:
    explicit Locked(WorldData& w, Checked checked = Checked::no);
    // For the platform calls: never throws; false (and the reason on standard
    // error) when the lock is not had, and the call then fails as it can on macOS.
    struct NoThrow {};
    Locked(WorldData& w, NoThrow, Checked checked = Checked::no);
    ~Locked();
    explicit operator bool() const { return held_; }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    void acquire(Checked checked);
    void release();
    WorldData& w_;
    bool held_ = false;
    int fd_ = -1;                         // the descriptor the kernel lock is held through
    pthread_mutex_t* threads_ = nullptr;  // taken first: the threads of a process share its descriptor
};
inline constexpr Locked::NoThrow kNoThrow{};

// Whether the world file mapped at `w` is still whole and in place (asking the
// kernel); for calls that read a word or two of it without the lock. Says why
// not on standard error, as the lock does.
bool intact(WorldData& w);

// One line on standard error (the same line at most every few seconds).
void logProblem(const std::string& message);

// Drops the world file this process uses (when the lock cannot be had or the
// file is damaged) so that the next call starts a fresh world there.
void discardWorldFile();

// Under the lock: drop entries of dead processes; with Tables::taps, only
// taps (what a look at the tap list needs: the other tables are left alone).
enum class Tables { all, taps };
void cleanupDead(WorldData& w, Tables tables = Tables::all);
// Under the lock: cleanup at most every 100 ms (for the posting path).
void cleanupThrottled(WorldData& w);
// Under the lock: status of an armed fault for the call (counting it down), or nothing.
bool takeFault(WorldData& w, vn::world::Call call, int32_t* status);
// Takes the lock itself; false when the world cannot be opened.
bool faultFires(vn::world::Call call, int32_t* status = nullptr);
// Under the lock: fresh-world defaults (keeps the lock's words).
void resetContents(WorldData& w);

// Under the lock: register a tap; returns the slot index or -1 when full.
int addTap(WorldData& w, const Identity& owner, uint32_t location, uint32_t placement, uint32_t options, uint64_t mask,
           pid_t target, bool enabled);
// The world's tables of fixed room.
enum class Table { programs, taps, hotkeys, shortcuts };
// Why an entry was refused when its table has no room: every table says it
// in the same words.
std::string noRoomFor(Table table);
// Under the lock: remove a tap slot when it still holds that id.
void removeTap(WorldData& w, int slot, uint32_t id);
// Under the lock: the system switches a tap off and tells its callback.
void systemSwitchOff(WorldData& w, TapSlot& t, bool byTimeout, std::vector<uint32_t*>& wake);
// After the lock: wake the owners of the bells that sleep.
void wakeBells(const std::vector<uint32_t*>& words);
// Under the lock: queue a copy of an event for a tap's owner.
void deliverCopy(WorldData& w, TapSlot& t, const WireEvent& e, std::vector<uint32_t*>& wake);
// Under the lock: note that an event reached a tap, and when.
void recordDelivery(WorldData& w, const TapSlot& t, const WireEvent& e);

// Register a hot key for a process (the rule of RegisterEventHotKey); token out.
int32_t registerHotkey(WorldData& w, const Identity& owner, uint32_t key, uint32_t mods, bool exclusive,
                       uint32_t signature, uint32_t hotkeyId, uint64_t* token);

uint64_t monotonicNs();
// When the machine started, in seconds since the epoch, on the wall clock as
// the stand-in sees it now: the kernel's boot time, which moves when the
// machine's clock is stepped, moved further by the seconds in the file that
// VORNACLE_WALL_CLOCK names (tests step it without touching the machine's). A
// world keeps the one it was made with, so the start times built on it never
// move with the wall clock, as a Mac kernel's do not.
uint64_t bootTimeNow();

// Runs f(world) under the world's lock.
template <typename F>
auto locked(F f) {
    WorldData& w = world();
    Locked lock(w, Checked::byCaller);
    return f(w);
}
void setLocationOverride(const std::string& folder);

}  // namespace vn::standin::detail
