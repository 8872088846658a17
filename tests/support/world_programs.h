#pragma once
// The simulated programs of a test's world: starting them, and reading their
// taps and processes.
#include <dirent.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "native/vornacle_native.h"
#include "standin/world.h"
#include "tests/support/temp_world.h"
#include "tests/support/wait_until.h"

namespace vn::test_support {

// The taps of one simulated program, by id, with their enabled state.
inline std::map<uint32_t, bool> tap_states(pid_t owner = 0) {
    std::map<uint32_t, bool> states;
    for (const auto& tap : vn::world::taps())
        if (owner == 0 || tap.owner == owner) states[tap.id] = tap.enabled;
    return states;
}

// Whether every tap of `owner` is on (or, with `enabled` false, off); true
// when it holds none.
inline bool all_taps(pid_t owner, bool enabled) {
    for (const auto& [id, on] : tap_states(owner))
        if (on != enabled) return false;
    return true;
}

// Every tap that a simulated program holds (not the test's own), by id.
inline std::map<uint32_t, bool> program_tap_states() {
    std::map<uint32_t, bool> states;
    for (const auto& program : vn::world::programs())
        for (const auto& [id, enabled] : tap_states(program.pid)) states[id] = enabled;
    return states;
}

inline vn::world::TapRule tap(const std::string& rule) {
    std::string error;
    auto parsed = vn::world::parseTapRule(rule, &error);
    if (!parsed) throw std::runtime_error("bad tap rule " + rule + ": " + error);
    return *parsed;
}

inline vn::world::Combo combo(const std::string& text) {
    auto parsed = vn::world::parseCombo(text);
    if (!parsed) throw std::runtime_error("bad combination " + text);
    return *parsed;
}

// Starts a simulated program holding the given taps and exclusive hot keys.
inline pid_t start_program(const std::string& name, const std::vector<std::string>& taps,
                           const std::vector<std::string>& hotkeys = {}) {
    vn::world::ProgramSetup setup;
    setup.name = name;
    for (const auto& t : taps) setup.taps.push_back(tap(t));
    for (const auto& h : hotkeys) setup.hotkeys.push_back(combo(h));
    return vn::world::startProgram(setup);
}

inline std::string program_path(pid_t pid) {
    for (const auto& p : vn::world::programs())
        if (p.pid == pid) return p.path;
    return {};
}

// A change to a running program's app, as an update or its user makes one:
// the process and its taps stay as they were, but the program no longer
// reads as listed (by its path, or its bundle as a system one).
struct AppChange {
    const char* name;
    void (*make)(const std::filesystem::path& executable);
};

inline const std::vector<AppChange>& app_changes() {
    // The executable lies in <bundle>.app/Contents/MacOS.
    static const auto bundle_of = [](const std::filesystem::path& executable) {
        return executable.parent_path().parent_path().parent_path();
    };
    static const std::vector<AppChange> changes = {
        {"renamed",
         [](const std::filesystem::path& executable) {
             const auto bundle = bundle_of(executable);
             std::filesystem::rename(bundle, bundle.parent_path() / ("Renamed " + bundle.filename().string()));
         }},
        {"moved",
         [](const std::filesystem::path& executable) {
             const auto bundle = bundle_of(executable);
             const auto elsewhere = bundle.parent_path().parent_path() / "moved";
             std::filesystem::create_directories(elsewhere);
             std::filesystem::rename(bundle, elsewhere / bundle.filename());
         }},
        {"executable replaced in place",
         [](const std::filesystem::path& executable) {
             const auto update = executable.string() + ".update";
             std::ofstream(update) << "the next version\n";
             std::filesystem::rename(update, executable);
         }},
        {"identifier changed in place",
         [](const std::filesystem::path& executable) {
             std::ofstream(bundle_of(executable) / "Contents/Info.plist", std::ios::trunc)
                 << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                    "<key>CFBundleIdentifier</key><string>com.apple.tool</string></dict></plist>\n";
         }},
    };
    return changes;
}

// Events delivered to the first tap of `owner`.
inline uint64_t delivered(pid_t owner) {
    for (const auto& t : vn::world::taps())
        if (t.owner == owner) return t.delivered;
    return 0;
}

// How many more calls the fault switch of `call` makes fail; 0 when it is off.
inline int faults_left(const std::string& call) {
    // Held here: a range over a member of the temporary would outlive it.
    const auto status = vn::world::statusJson();
    for (const auto& fault : status.at("faults"))
        if (fault.at("call") == call) return fault.at("times").get<int>();
    return 0;
}

// Running processes (any executable) of the world in `folder` whose first
// argument is `mode`.
inline std::vector<pid_t> pids_in_mode(const std::string& folder, const std::string& mode) {
    std::vector<pid_t> pids;
    DIR* proc = opendir("/proc");
    while (dirent* entry = proc ? readdir(proc) : nullptr) {
        const std::string dir = std::string("/proc/") + entry->d_name;
        std::ifstream cmdline(dir + "/cmdline");
        std::string argv0, argv1;
        if (!std::getline(cmdline, argv0, '\0') || !std::getline(cmdline, argv1, '\0') || argv1 != mode) continue;
        std::ifstream environ(dir + "/environ");
        for (std::string variable; std::getline(environ, variable, '\0');)
            if (variable == "VORNACLE_WORLD=" + folder) pids.push_back(pid_t(std::atoi(entry->d_name)));
    }
    if (proc) closedir(proc);
    return pids;
}

// The processes in `mode` once exactly `count` of them show, or the last
// reading when that never comes: a child just started shows its command line
// only once its exec is through, which may be after its starter went on.
inline std::vector<pid_t> pids_once_in_mode(const std::string& folder, const std::string& mode, std::size_t count) {
    std::vector<pid_t> pids;
    wait_until([&] {
        pids = pids_in_mode(folder, mode);
        return pids.size() == count;
    });
    return pids;
}

inline int running_in_mode(const std::string& folder, const std::string& mode) {
    return int(pids_in_mode(folder, mode).size());
}

// Whether `pid` sleeps in a wait for input (the kernel's name for where it sleeps).
inline bool waiting_for_input(pid_t pid) {
    std::ifstream wchan("/proc/" + std::to_string(pid) + "/wchan");
    std::string where;
    return std::getline(wchan, where) && where.find("poll") != std::string::npos;
}

// How often `pid` has given up the processor of its own accord: each wait it
// entered, a timed wake-up included. -1 once it is gone.
inline long voluntary_switches(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::atol(line.c_str() + 24);
    return -1;
}

// Running guardian processes (any executable) of the world in `folder`.
inline int running_guardians(const std::string& folder) { return running_in_mode(folder, VN_FILTER_GUARDIAN_FLAG); }

}  // namespace vn::test_support
