// Simulated programs: real processes of the world tool inside generated
// application bundles, holding hot keys and taps until they are stopped.
#include <fcntl.h>
#include <plist/plist.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <thread>

#include "standin/Carbon.h"
#include "standin/internal.h"
#include "standin/world.h"

extern char** environ;

namespace vn::world {

using namespace vn::standin::detail;

// ---- Simulated programs -----------------------------------------------------------------

bool isUsableProgramName(const std::string& n) {
    if (n.empty() || n.size() > 63 || n == "." || n == ".." || n[0] == '.') return false;
    return std::all_of(n.begin(), n.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.' || c == ' ';
    });
}

namespace {

// Writes `path` through a temporary file of its own, made exclusively and
// never through a symlink planted at its name, then renamed into place.
void writeReplacing(const std::string& path, const std::string& data, mode_t mode) {
    std::string tmp = path + ".tmp." + std::to_string(getpid()) + "." + std::to_string(monotonicNs());
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) throw WorldError("cannot write " + path + ": " + std::strerror(errno));
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
    }
    bool ok = done == data.size() && fchmod(fd, mode) == 0;
    ok = close(fd) == 0 && ok;
    if (!ok || rename(tmp.c_str(), path.c_str()) != 0) {
        int e = errno;
        unlink(tmp.c_str());
        throw WorldError("cannot write " + path + ": " + std::strerror(e));
    }
}

nlohmann::json comboJson(const Combo& c) { return {{"keyCode", c.keyCode}, {"modifiers", c.modifiers}}; }
Combo comboFrom(const nlohmann::json& j) {
    return {j.at("keyCode").get<uint16_t>(), j.at("modifiers").get<uint32_t>()};
}

nlohmann::json setupJson(const ProgramSetup& setup) {
    nlohmann::json j;
    j["name"] = setup.name;
    j["bundleIdentifier"] = setup.bundleIdentifier;
    if (setup.user) j["user"] = *setup.user;
    j["hotkeys"] = nlohmann::json::array();
    for (auto& c : setup.hotkeys) j["hotkeys"].push_back(comboJson(c));
    j["sharedHotkeys"] = nlohmann::json::array();
    for (auto& c : setup.sharedHotkeys) j["sharedHotkeys"].push_back(comboJson(c));
    j["taps"] = nlohmann::json::array();
    for (auto& t : setup.taps) {
        nlohmann::json tj{{"listenOnly", t.listenOnly}, {"action", int(t.action)}, {"location", t.location},
                          {"placement", t.placement},   {"mask", t.mask},          {"target", t.target},
                          {"enabled", t.enabled}};
        if (t.combo) tj["combo"] = comboJson(*t.combo);
        j["taps"].push_back(tj);
    }
    return j;
}

void writeInfoPlist(const std::string& path, const ProgramSetup& setup, const std::string& identifier) {
    plist_t dict = plist_new_dict();
    plist_dict_set_item(dict, "CFBundleIdentifier", plist_new_string(identifier.c_str()));
    plist_dict_set_item(dict, "CFBundleName", plist_new_string(setup.name.c_str()));
    plist_dict_set_item(dict, "CFBundleExecutable", plist_new_string(setup.name.c_str()));
    plist_dict_set_item(dict, "CFBundlePackageType", plist_new_string("APPL"));
    char* xml = nullptr;
    uint32_t len = 0;
    plist_to_xml(dict, &xml, &len);
    plist_free(dict);
    std::string data(xml ? xml : "", len);
    free(xml);
    writeReplacing(path, data, 0600);
}

// A folder inside the world, made when missing; a symlink or anything else
// planted at its place is refused.
void makeFolder(const std::string& path) {
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        throw WorldError("cannot create " + path + ": " + std::strerror(errno));
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid())
        throw WorldError("refusing " + path + ": it is not a folder of this user");
}

// Places the world tool at `exe` (a hard link when possible, so /proc names the bundle path).
void placeExecutable(const std::string& exe) {
    std::string tool = worldToolPath();
    unlink(exe.c_str());
    if (link(tool.c_str(), exe.c_str()) == 0) return;
    std::ifstream in(tool, std::ios::binary);
    if (!in) throw WorldError("cannot read the world tool " + tool);
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    writeReplacing(exe, data, 0700);
}
}  // namespace

namespace {
// "PID:START": the process (by its id and start time) whose end ends the
// simulated programs started under it.
constexpr const char* kLifeline = "VORNACLE_PROGRAM_LIFELINE";

// A descriptor that turns readable when the lifeline's process ends, -1 when
// there is no lifeline. Throws when that process has ended already.
int openLifeline() {
    const char* value = std::getenv(kLifeline);
    if (!value || !*value) return -1;
    const std::string text(value);
    const size_t colon = text.find(':');
    const std::optional<int64_t> id = vn::world::parseDecimal(text.substr(0, colon), false);
    const std::optional<int64_t> start =
        vn::world::parseDecimal(colon == std::string::npos ? std::string() : text.substr(colon + 1), false);
    // A start of 0 is no process's: no look could prove it alive.
    const int64_t ticks = start.value_or(0);
    if (!id || *id <= 0 || *id > std::numeric_limits<pid_t>::max() || ticks <= 0)
        throw WorldError(std::string(kLifeline) +
                         " is not PID:START (a process id and its start time in clock ticks): " + value);
    const pid_t pid = pid_t(*id);
    const int fd = int(syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0 && errno != ESRCH)
        throw WorldError(std::string("cannot watch process ") + value + ": " + std::strerror(errno));
    // Opened before its start is compared: a process id taken again since
    // is told by its start time.
    const Liveness seen = fd < 0 ? Liveness::dead : look(Identity{pid, 0, uint64_t(ticks)});
    if (seen != Liveness::alive) {
        const int error = errno;
        if (fd >= 0) close(fd);
        if (seen == Liveness::unknown)
            throw WorldError(std::string("cannot watch process ") + value + ": " + std::strerror(error));
        throw WorldError(std::string("the process it lives for (") + value + ") has ended");
    }
    return fd;
}
}  // namespace

void endProgramsWithThisProcess() {
    const Identity self = selfIdentity();
    setenv(kLifeline, (std::to_string(self.pid) + ":" + std::to_string(self.start)).c_str(), 1);
}

std::string worldToolPath() {
    if (const char* p = std::getenv("VORNACLE_WORLD_TOOL"); p && *p) return p;
    return projectFile(VORNACLE_INSTALLED_WORLD_TOOL, VORNACLE_WORLD_TOOL);
}

namespace {
pid_t launchProgram(const ProgramSetup& setup, const std::string& folder, const std::string& bundle);
}

pid_t startProgram(const ProgramSetup& setup) {
    if (!isUsableProgramName(setup.name)) throw WorldError("\"" + setup.name + "\" is not a usable program name");
    for (const auto& p : programs())
        if (p.name == setup.name) throw WorldError("a program named " + setup.name + " is already running");
    std::string folder = location();
    std::string bundle = folder + "/programs/" + setup.name + ".app";
    makeFolder(folder + "/programs");
    try {
        return launchProgram(setup, folder, bundle);
    } catch (const WorldError&) {
        // A program that did not start leaves no bundle behind (unless one of
        // that name runs after all).
        bool running = false;
        for (const auto& p : programs()) running = running || p.name == setup.name;
        std::error_code ignored;
        if (!running) std::filesystem::remove_all(bundle, ignored);
        throw;
    }
}

namespace {
pid_t launchProgram(const ProgramSetup& setup, const std::string& folder, const std::string& bundle) {
    std::string macos = bundle + "/Contents/MacOS";
    for (const std::string& f : {bundle, bundle + "/Contents", macos}) makeFolder(f);
    std::string identifier = setup.bundleIdentifier.empty() ? "org.vornacle.sim." + setup.name : setup.bundleIdentifier;
    writeInfoPlist(bundle + "/Contents/Info.plist", setup, identifier);
    std::string exe = macos + "/" + setup.name;
    placeExecutable(exe);

    ProgramSetup full = setup;
    full.bundleIdentifier = identifier;
    std::string json = setupJson(full).dump();
    std::string worldEnv = "VORNACLE_WORLD=" + folder;
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "VORNACLE_WORLD=", 15) != 0) env.emplace_back(*e);
    env.push_back(worldEnv);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string fdArg = "3";
    std::string cmd = "__program";
    std::vector<char*> argv{exe.data(), cmd.data(), fdArg.data(), json.data(), nullptr};

    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) throw WorldError(std::string("cannot make a pipe: ") + std::strerror(errno));
    // The program keeps none of the caller's streams: whoever reads the tool's
    // output must see its end.
    int devnull = open("/dev/null", O_RDWR | O_CLOEXEC);
    pid_t child = fork();
    if (child < 0) {
        close(fds[0]);
        close(fds[1]);
        if (devnull >= 0) close(devnull);
        throw WorldError(std::string("cannot start a process: ") + std::strerror(errno));
    }
    if (child == 0) {
        // The program must not be our child: it lives on after a tool exits and
        // never becomes a zombie of a test.
        if (fork() == 0) {
            setsid();
            if (devnull < 0 || dup2(devnull, 0) < 0 || dup2(devnull, 1) < 0 || dup2(devnull, 2) < 0) _exit(127);
            if (dup2(fds[1], 3) < 0) _exit(127);
            execve(exe.c_str(), argv.data(), envp.data());
            _exit(127);
        }
        _exit(0);
    }
    close(fds[1]);
    if (devnull >= 0) close(devnull);
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    std::string line;
    auto deadline = monotonicNs() + 10000000000ull;
    char buf[256];
    while (line.find('\n') == std::string::npos) {
        uint64_t now = monotonicNs();
        if (now >= deadline) break;
        pollfd p{fds[0], POLLIN, 0};
        int r = poll(&p, 1, int((deadline - now) / 1000000ull) + 1);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        line.append(buf, size_t(n));
    }
    close(fds[0]);
    if (line.rfind("ok ", 0) == 0) return pid_t(std::stol(line.substr(3)));
    if (line.rfind("error ", 0) == 0) {
        line = line.substr(6);
        if (!line.empty() && line.back() == '\n') line.pop_back();
        throw WorldError("program " + setup.name + " could not start: " + line);
    }
    throw WorldError("program " + setup.name + " did not start");
}
}  // namespace

namespace {
// Waits in 5 ms slices until the process is gone; false after the time.
bool waitGone(const Identity& id, int ms) {
    for (int i = 0; i < ms / 5; ++i) {
        if (!alive(id)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return !alive(id);
}
}  // namespace

bool stopProgram(const std::string& name) {
    std::optional<Identity> id = locked([&](WorldData& w) -> std::optional<Identity> {
        cleanupDead(w);
        for (const auto& p : w.programs)
            if (p.used && name == p.name) return p.owner;
        return std::nullopt;
    });
    if (!id) return false;
    // Signalled only while it is known to be that program, not another
    // process that took its id.
    if (look(*id) == Liveness::alive) kill(id->pid, SIGTERM);
    if (!waitGone(*id, 2000)) {
        if (look(*id) == Liveness::alive) kill(id->pid, SIGKILL);
        waitGone(*id, 2000);
    }
    locked([](WorldData& w) { cleanupDead(w); });
    return true;
}

namespace {

// Under the lock: a tap of a simulated program, acted on by the world for it;
// its slot, or -1 when the world has no room.
int addProgramTap(WorldData& w, const Identity& owner, const TapRule& t) {
    const int slot = addTap(w, owner, t.location, t.placement, t.listenOnly ? 1 : 0, t.mask, t.target, t.enabled);
    if (slot < 0) return slot;
    TapSlot& ts = w.taps[slot];
    ts.simulated = 1;
    ts.action = uint32_t(t.action);
    ts.hasCombo = t.combo.has_value();
    if (t.combo) {
        ts.comboKey = t.combo->keyCode;
        ts.comboMods = t.combo->modifiers;
    }
    return slot;
}

}  // namespace

uint32_t addTapTo(pid_t program, const TapRule& rule) {
    return locked([&](WorldData& w) {
        cleanupDead(w);
        for (const auto& p : w.programs) {
            if (!p.used || p.owner.pid != program) continue;
            const int slot = addProgramTap(w, p.owner, rule);
            if (slot < 0) throw WorldError(noRoomFor(Table::taps));
            return uint32_t(w.taps[slot].id);
        }
        throw WorldError("no simulated program runs as process " + std::to_string(program));
    });
}

bool closeTap(uint32_t tapId) {
    return locked([&](WorldData& w) {
        for (int slot = 0; slot < kMaxTaps; ++slot)
            if (w.taps[slot].used && w.taps[slot].id == tapId) {
                removeTap(w, slot, tapId);
                return true;
            }
        return false;
    });
}

bool setTapMask(uint32_t tapId, uint64_t mask) {
    return locked([&](WorldData& w) {
        for (auto& t : w.taps)
            if (t.used && t.id == tapId) {
                t.mask = mask;
                return true;
            }
        return false;
    });
}

std::vector<ProgramInfo> programs() {
    return locked([](WorldData& w) {
        cleanupDead(w);
        std::vector<ProgramInfo> out;
        for (const auto& p : w.programs)
            if (p.used) out.push_back({p.name, p.owner.pid, pathOf(w, p)});
        return out;
    });
}

// NOLINTNEXTLINE(readability-function-size): a stand-in program's life, in the platform's order
int runProgram(const ProgramSetup& setup, int readyFd) {
    auto answer = [&](const std::string& line) {
        std::string l = line + "\n";
        ssize_t ignored = write(readyFd, l.data(), l.size());
        (void)ignored;
        close(readyFd);
    };
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    int sfd = -1, ifd = -1, lifeline = -1;
    try {
        lifeline = openLifeline();
        WorldData& w = vn::standin::detail::world();
        Identity self = selfIdentity();
        const std::string path = ownExecutable();
        {
            Locked lock(w, Checked::byCaller);
            cleanupDead(w);
            for (const auto& p : w.programs)
                if (p.used && setup.name == p.name)
                    throw WorldError("a program named " + setup.name + " is already running");
            ProgramSlot* slot = nullptr;
            for (auto& p : w.programs)
                if (!p.used) {
                    slot = &p;
                    break;
                }
            if (!slot) throw WorldError(noRoomFor(Table::programs));
            slot->owner = self;
            slot->foreign = setup.user ? 1 : 0;
            slot->uid = setup.user.value_or(0);
            std::snprintf(slot->name, sizeof slot->name, "%s", setup.name.c_str());
            std::snprintf(pathOf(w, *slot), sizeof w.programPaths[0], "%s", path.c_str());
            __atomic_store_n(&slot->used, 1u, __ATOMIC_RELEASE);
        }
        auto reg = [&](const Combo& c, bool exclusive) {
            EventHotKeyRef ref = nullptr;
            OSStatus s = RegisterEventHotKey(c.keyCode, c.modifiers, EventHotKeyID{FourCC("VNsm"), 1},
                                             GetApplicationEventTarget(), exclusive ? kEventHotKeyExclusive : 0, &ref);
            if (s == noErr) return;
            Locked lock(w);
            if (std::all_of(std::begin(w.hotkeys), std::end(w.hotkeys), [](const auto& h) { return h.used != 0; }))
                throw WorldError(noRoomFor(Table::hotkeys));
            throw WorldError("registering " + formatCombo(c) + " failed with " + std::to_string(s));
        };
        for (const auto& c : setup.hotkeys) reg(c, true);
        for (const auto& c : setup.sharedHotkeys) reg(c, false);
        {
            Locked lock(w);
            for (const auto& t : setup.taps)
                if (addProgramTap(w, self, t) < 0) throw WorldError(noRoomFor(Table::taps));
        }
        // Watch the world before answering: whoever started us may remove it
        // the moment the answer arrives, and a watch placed after that would
        // never fire.
        sfd = signalfd(-1, &stop, SFD_CLOEXEC);
        ifd = inotify_init1(IN_CLOEXEC);
        if (ifd >= 0 && inotify_add_watch(
                            ifd, location().c_str(),
                            IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY) < 0) {
            close(ifd);
            ifd = -1;
        }
        answer("ok " + std::to_string(getpid()));
    } catch (const std::exception& e) {
        // Give back what was taken before answering: the starter removes the
        // bundle only when no program of this name is in the world.
        try {
            WorldData& w = vn::standin::detail::world();
            Identity self = selfIdentity();
            Locked lock(w);
            for (auto& t : w.taps)
                if (t.used && t.owner.pid == self.pid && t.owner.start == self.start) t.used = 0;
            for (auto& h : w.hotkeys)
                if (h.used && h.owner.pid == self.pid && h.owner.start == self.start) h.used = 0;
            for (auto& p : w.programs)
                if (p.used && p.owner.pid == self.pid && p.owner.start == self.start) p.used = 0;
        } catch (const std::exception&) {
            // The world is unusable; it drops us when we are gone.
        }
        answer(std::string("error ") + e.what());
        return 1;
    }
    // Hold everything until told to stop, or until the world itself is
    // removed (a test's temporary world); the world drops it when we are gone.
    const std::string worldPath = location() + "/world.bin";
    for (;;) {
        pollfd fds[3] = {{sfd, POLLIN, 0}, {lifeline, POLLIN, 0}, {ifd, POLLIN, 0}};
        if (poll(fds, 3, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[0].revents || fds[1].revents) break;
        if (ifd >= 0 && fds[2].revents) {
            alignas(inotify_event) char buf[4096];
            ssize_t n = read(ifd, buf, sizeof buf);
            bool gone = n <= 0;
            for (ssize_t off = 0; off < n;) {
                auto* ev = reinterpret_cast<inotify_event*>(buf + off);
                bool worldFile = ev->len && std::strcmp(ev->name, "world.bin") == 0;
                // A world file cut short or replaced no longer holds what we hold.
                struct stat st {};
                if ((ev->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) ||
                    (worldFile && (!(ev->mask & IN_MODIFY) || stat(worldPath.c_str(), &st) != 0 ||
                                   st.st_size != off_t(sizeof(WorldData)))))
                    gone = true;
                off += ssize_t(sizeof(inotify_event) + ev->len);
            }
            if (gone) break;
        }
    }
    return 0;
}

ProgramSetup programSetupFromJson(const std::string& text) {
    auto j = nlohmann::json::parse(text);
    ProgramSetup s;
    s.name = j.at("name").get<std::string>();
    s.bundleIdentifier = j.value("bundleIdentifier", "");
    if (j.contains("user")) s.user = j.at("user").get<uint32_t>();
    for (auto& c : j.at("hotkeys")) s.hotkeys.push_back(comboFrom(c));
    for (auto& c : j.at("sharedHotkeys")) s.sharedHotkeys.push_back(comboFrom(c));
    for (auto& t : j.at("taps")) {
        TapRule ts;
        ts.listenOnly = t.at("listenOnly").get<bool>();
        ts.action = TapRule::Action(t.at("action").get<int>());
        ts.location = t.at("location").get<uint32_t>();
        ts.placement = t.at("placement").get<uint32_t>();
        ts.mask = t.at("mask").get<uint64_t>();
        ts.target = t.at("target").get<pid_t>();
        ts.enabled = t.at("enabled").get<bool>();
        if (t.contains("combo")) ts.combo = comboFrom(t.at("combo"));
        s.taps.push_back(ts);
    }
    return s;
}

}  // namespace vn::world
