#pragma once
// A fresh simulated world for one test, inherited by every child it starts.
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "standin/world.h"

namespace vn::testing_support {

class FreshWorld {
public:
    // `inside` names folders to put between the temporary folder and the world
    // (for example "Outer.app/Contents" to nest the programs' bundles).
    explicit FreshWorld(const std::string& inside = {}) {
        char pattern[] = "/tmp/vn-native-XXXXXX";
        const char* made = mkdtemp(pattern);
        if (!made) throw std::runtime_error("mkdtemp failed");
        root_ = made;
        folder_ = inside.empty() ? root_ + "/world" : root_ + "/" + inside + "/world";
        std::filesystem::create_directories(std::filesystem::path(folder_).parent_path());
        ::setenv("VORNACLE_WORLD", folder_.c_str(), 1);
        vn::world::useLocation(folder_);
    }
    ~FreshWorld() {
        try {
            vn::world::reset();
        } catch (...) {
        }
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    FreshWorld(const FreshWorld&) = delete;
    FreshWorld& operator=(const FreshWorld&) = delete;

    const std::string& folder() const { return folder_; }
    const std::string& root() const { return root_; }

private:
    std::string root_;
    std::string folder_;
};

// The taps of one simulated program, by id, with their enabled state.
inline std::map<uint32_t, bool> tap_states(pid_t owner = 0) {
    std::map<uint32_t, bool> states;
    for (const auto& tap : vn::world::taps())
        if (owner == 0 || tap.owner == owner) states[tap.id] = tap.enabled;
    return states;
}

// Every tap that a simulated program holds (not the test's own), by id.
inline std::map<uint32_t, bool> program_tap_states() {
    std::map<uint32_t, bool> states;
    for (const auto& program : vn::world::programs())
        for (const auto& [id, enabled] : tap_states(program.pid)) states[id] = enabled;
    return states;
}

inline vn::world::TapSpec tap(const std::string& spec) {
    std::string error;
    auto parsed = vn::world::parseTapSpec(spec, &error);
    if (!parsed) throw std::runtime_error("bad tap spec " + spec + ": " + error);
    return *parsed;
}

inline vn::world::Combo combo(const std::string& text) {
    auto parsed = vn::world::parseCombo(text);
    if (!parsed) throw std::runtime_error("bad combination " + text);
    return *parsed;
}

// Running guardian processes (any executable) of the world in `folder`.
inline int running_guardians(const std::string& folder) {
    int count = 0;
    DIR* proc = opendir("/proc");
    while (dirent* entry = proc ? readdir(proc) : nullptr) {
        const std::string dir = std::string("/proc/") + entry->d_name;
        std::ifstream cmdline(dir + "/cmdline");
        std::string argv0, argv1;
        if (!std::getline(cmdline, argv0, '\0') || !std::getline(cmdline, argv1, '\0') ||
            argv1 != "--vornacle-filter-guardian")
            continue;
        std::ifstream environ(dir + "/environ");
        for (std::string variable; std::getline(environ, variable, '\0');)
            if (variable == "VORNACLE_WORLD=" + folder) ++count;
    }
    if (proc) closedir(proc);
    return count;
}

}  // namespace vn::testing_support
