#pragma once
// Test support for the simulated world: a fresh world per test and running
// the world tool as a separate process.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "standin/world.h"
#include "tests/support/temp_world.h"
#include "tests/support/wait_until.h"

extern char** environ;

namespace vn::test {

struct ToolResult {
    int status = -1;
    std::string out;
    std::string err;
};

inline std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A fresh world in a temporary folder, used by this process and its children.
class FreshWorld : public ::testing::Test {
protected:
    void SetUp() override {
        world_.emplace();
        folder_ = world_->folder();
    }
    void TearDown() override { world_.reset(); }

    // Runs the world tool with the arguments (argv, no shell).
    ToolResult tool(const std::vector<std::string>& args) {
        std::string out = folder_ + "/.tool-out", err = folder_ + "/.tool-err";
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::vector<std::string> all{VORNACLE_WORLD_BIN};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = -1;
        ToolResult r;
        if (posix_spawn(&pid, VORNACLE_WORLD_BIN, &fa, nullptr, argv.data(), environ) == 0) {
            // A ceiling only against a tool that hangs: it is killed and reads as -1.
            int st = 0;
            pid_t done = 0;
            for (int i = 0; i < 6000 && (done = waitpid(pid, &st, WNOHANG)) == 0; ++i) usleep(10000);
            if (done == 0) {
                kill(pid, SIGKILL);
                waitpid(pid, &st, 0);
            }
            r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        }
        posix_spawn_file_actions_destroy(&fa);
        r.out = slurp(out);
        r.err = slurp(err);
        return r;
    }

    std::optional<vn::test_support::TempWorld> world_;
    std::string folder_;
};

}  // namespace vn::test
