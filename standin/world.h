#pragma once
// The simulated world: everything that on macOS lives in the window server
// and the system, shared by every process of the user that uses the stand-in.
//
// Where: $VORNACLE_WORLD if set, else $XDG_RUNTIME_DIR/vornacle-world (when
// that is absolute), else /tmp/vornacle-world-<uid>. The folder must be an
// absolute path; it is 0700, its files 0600; a folder or file that is a
// symbolic link, that another user owns or that group or others can write is
// refused (WorldError with a clear message). A fresh world has the common system
// shortcuts enabled, trust on, secure input off and the tap switch present.
// The state is one memory-mapped file under the kernel's lock of that file
// (no byte of the file can break it); a crash never leaves it locked, and
// entries of dead processes (checked by process id and start time) are dropped.
//
// Tests: set VORNACLE_WORLD to a fresh mkdtemp folder before the first
// stand-in call (the world is created on first use), or call
// vn::world::useLocation(path) to switch this process to another world.
// Every function here throws WorldError when the world cannot be opened.

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace vn::world {

struct WorldError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The folder the world lives in (by the rule above; not created).
std::string location();
// Switches this process to the world in `folder` (creating it when needed);
// the next stand-in call uses it. Throws WorldError (and keeps the current
// world) when the folder is refused. Mainly for tests and the world tool.
void useLocation(const std::string& folder);

// Back to a fresh world: running simulated programs are stopped, every tap,
// registration, held key and fault is dropped and the defaults return.
void reset();

// ---- Combinations ---------------------------------------------------------

// A key code and Carbon modifier bits (control 0x1000, option 0x800, shift
// 0x200, command 0x100).
struct Combo {
    uint16_t keyCode = 0;
    uint32_t modifiers = 0;
    bool operator==(const Combo&) const = default;
};
// "ctrl+option+k", "cmd+space", "shift+cmd+3", "f5", "ctrl+up", "keycode:40"
// (names: ctrl/control, opt/option/alt, shift, cmd/command; keys: letters,
// digits, f1-f20, space, return, tab, esc, delete, forwarddelete, home, end,
// pageup, pagedown, left, right, up, down, punctuation characters). Nothing
// for text that is not a combination.
std::optional<Combo> parseCombo(const std::string& text);
std::string formatCombo(const Combo& combo);
// The macOS code of a key name of parseCombo ("k", "f5", "shift", "rcmd"...).
std::optional<uint16_t> parseKeyName(const std::string& name);

// A whole decimal number as people write it: digits with no leading zero,
// a "-" in front only when `negative` is allowed; no "+", spaces, hex or octal.
// Nothing for a number beyond 64 bits.
std::optional<int64_t> parseDecimal(const std::string& text, bool negative);

// ---- System switches --------------------------------------------------------

enum class TapSwitch { present, missingLibrary, missingSymbol };

void setTrusted(bool on);
// The listen grant (Input Monitoring) is the user's apart from Accessibility:
// without it, listen-only taps at the HID level see no keyboard event.
void setListenGranted(bool on);
void setSecureInput(bool on);
void setTapSwitch(TapSwitch state);

// The machine slept for `ns` more: the Mach absolute clock (which stands still
// in sleep) falls that much behind the steady clock (which counts it).
void addSleep(uint64_t ns);

// Hardware key state (kCGEventSourceStateHIDSystemState), codes 0-127.
void holdKey(uint16_t keyCode);
void releaseKey(uint16_t keyCode);

// ---- System shortcut table ------------------------------------------------

struct Shortcut {
    uint16_t keyCode = 0;
    uint32_t modifiers = 0;  // stored exactly, high bits included
    bool enabled = true;
    // Emitted by CopySymbolicHotKeys as a dictionary whose enabled value is a
    // number instead of a boolean.
    bool malformed = false;
};
std::vector<Shortcut> shortcuts();
// Appends (or replaces the entry with the same code and modifiers).
void addShortcut(const Shortcut& shortcut);
// False when there was no such entry.
bool removeShortcut(uint16_t keyCode, uint32_t modifiers);

// What CopySymbolicHotKeys hands out besides a status.
enum class ShortcutTableShape { array, notArray, missing };
void setShortcutTableShape(ShortcutTableShape shape);

// ---- Fault switches -------------------------------------------------------

// Calls that tests can make fail. A failing creating call returns null (or
// its failure status); calls with a status return `status`.
enum class Call {
    CopySymbolicHotKeys,
    RegisterEventHotKey,
    UnregisterEventHotKey,
    CFStringCreateWithCString,
    CGGetEventTapList,
    CGEventTapCreate,
    CFMachPortCreateRunLoopSource,
    CGEventSourceCreate,
    CGEventCreateKeyboardEvent,
    NSEventWithCGEvent,
    NSEventOtherEventWithType,
    NSEventAddLocalMonitor,
    MachTimebaseInfo,
    ProcPidinfo,
    ProcPidpath,
};
// The next `times` calls (any process) fail; times < 0 means until cleared.
void setFault(Call call, int32_t status = -1, int times = -1);
void clearFaults();
std::optional<Call> parseCall(const std::string& name);

// CGGetEventTapList reports exactly this many entries (padding with empty
// entries or cutting the list); nothing restores the real count.
void setTapListCount(std::optional<uint32_t> count);

// ---- Taps -------------------------------------------------------------------

struct TapInfo {
    uint32_t id = 0;
    pid_t owner = 0;
    pid_t target = 0;
    uint32_t location = 0;
    uint32_t placement = 0;
    uint32_t options = 0;
    uint64_t mask = 0;
    bool enabled = true;
    std::string behaviour;   // of a simulated program's active tap, else empty
    uint64_t delivered = 0;  // events queued for the owner
    uint64_t dropped = 0;    // copies lost because the owner did not keep up
};
std::vector<TapInfo> taps();
// Switches a tap on or off as the tap switch does (no event is delivered);
// false when there is no such tap.
bool setTapEnabled(uint32_t tapId, bool enabled);
// The system switches a tap off: it is disabled and its callback receives
// kCGEventTapDisabledByTimeout (byTimeout) or kCGEventTapDisabledByUserInput.
bool switchOffTap(uint32_t tapId, bool byTimeout = true);

// One event as it reached a tap: when (CLOCK_MONOTONIC, nanoseconds), its
// place in the posting order, and what it was.
struct Delivery {
    uint64_t ns = 0;
    uint64_t seq = 0;
    uint32_t type = 0;
    int32_t subtype = 0;
    int64_t keyCode = 0;
    uint64_t flags = 0;
    int64_t marker = 0;  // field 42
    int64_t data1 = 0;
};
// The last few hundred events that reached the tap, in posting order; empty
// for a tap that does not exist.
std::vector<Delivery> deliveries(uint32_t tapId);
// Down or up for a key event, a flags change (by the key's modifier flag) or a
// media key; "" for other events.
std::string deliveryDirection(const Delivery& delivery);

// ---- Hot-key registrations --------------------------------------------------

struct Registration {
    pid_t owner = 0;
    Combo combo;
    bool exclusive = false;
};
std::vector<Registration> registrations();

// ---- Simulated programs -----------------------------------------------------

// A tap a simulated program holds. Written RULE in the tool:
//   listen[,OPTION...]               listen-only copy
//   active:ACTION[:COMBO][,OPTION...]  ACTION pass, drop or strip (clears field
//                                      42); with COMBO only keyboard events of
//                                      that key and modifiers are acted on
// OPTIONs: at=hid|session|annotated (default session), place=head|tail
// (default head), mask=N (default 0x1C00, key down/up/flags changed),
// target=PID (a per-process tap), off (created disabled).
struct TapRule {
    bool listenOnly = true;
    enum class Action { pass, drop, strip } action = Action::pass;
    std::optional<Combo> combo;
    uint32_t location = 1;
    uint32_t placement = 0;
    uint64_t mask = 0x1C00;  // NOLINT(readability-magic-numbers): the default written above, as a rule file writes it
    pid_t target = 0;
    bool enabled = true;
};
// Nothing and a reason in `error` for a bad rule.
std::optional<TapRule> parseTapRule(const std::string& text, std::string* error = nullptr);

struct ProgramSetup {
    std::string name;                  // letters, digits, '-', '_', '.', ' '; 1-63 bytes
    std::vector<Combo> hotkeys;        // registered exclusively
    std::vector<Combo> sharedHotkeys;  // registered without the exclusive option
    std::vector<TapRule> taps;
    std::string bundleIdentifier;  // default "org.vornacle.sim.<name>"
    // The user it runs as in libproc's answers; none: the world's own user.
    std::optional<uint32_t> user;
};
// A running simulated program (by its process id) gains a tap, as one that
// creates another; its id. Throws WorldError when no such program runs or the
// world has no room.
uint32_t addTapTo(pid_t program, const TapRule& rule);
// The tap's owner closes it; false when there is no such tap.
bool closeTap(uint32_t tapId);
// The tap now reads with another event mask, as no real tap can: a tap that
// reads changed in every key but its id. False when there is no such tap.
bool setTapMask(uint32_t tapId, uint64_t mask);

// Starts a simulated program: a real process running the world tool inside
// <world>/programs/<name>.app/Contents/MacOS/<name> (with an Info.plist).
// Returns its process id once it holds everything it was told to hold. The
// process is not a child of the caller; it ends when stopped, or by itself
// when its world's file or folder is removed or the process it lives for
// ends (endProgramsWithThisProcess). Throws WorldError when the name is
// taken by a running program, a registration or tap fails, or it does not
// start.
pid_t startProgram(const ProgramSetup& setup);
// Whether `name` can name a simulated program (it becomes a folder name).
bool isUsableProgramName(const std::string& name);
// From now on, every simulated program that this process or any process it
// starts later starts (through the world tool too) ends when this process
// ends, however it ends: a test's programs must not outlive it when it is
// killed. Set in the environment, which children inherit.
void endProgramsWithThisProcess();
// Stops a program (SIGTERM, then SIGKILL after 2 s) and waits until it is gone
// and its entries are dropped. False when no such program runs.
bool stopProgram(const std::string& name);
struct ProgramInfo {
    std::string name;
    pid_t pid = 0;
    std::string path;  // executable inside the bundle
};
std::vector<ProgramInfo> programs();

// ---- Whole world ------------------------------------------------------------

// The world as JSON: trusted, listenGranted, secureInput, sleptNs, tapSwitch, heldKeys, shortcuts,
// registrations, taps, programs, faults, tapListCount, accessRequests.
nlohmann::json statusJson();

// Path of the world tool (for starting simulated programs); a setting:
// $VORNACLE_WORLD_TOOL, else the tool built with the project.
std::string worldToolPath();

// The setup a simulated program process is started with (JSON, internal).
ProgramSetup programSetupFromJson(const std::string& text);
// The body of a simulated program process (used by the world tool).
int runProgram(const ProgramSetup& setup, int readyFd);

}  // namespace vn::world
