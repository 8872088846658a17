#pragma once
// Test support for the simulated world: a fresh world per test and running
// the world tool as a separate process.

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "standin/world.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_world.h"
#include "tests/support/wait_until.h"

namespace vn::test_support {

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

    // Runs the world tool with the arguments (argv, no shell). A tool that
    // hangs is killed after the launcher's ceiling and reads as -1.
    ToolResult tool(const std::vector<std::string>& args) {
        using vn::test_support::Stream;
        std::vector<std::string> argv{VORNACLE_WORLD_BIN};
        argv.insert(argv.end(), args.begin(), args.end());
        vn::test_support::ChildProcess run({.argv = argv, .output = Stream::Pipe, .error = Stream::Pipe});
        auto [code, out, err] = run.finish();
        return {code, std::move(out), std::move(err)};
    }

    std::optional<vn::test_support::TempWorld> world_;
    std::string folder_;
};

}  // namespace vn::test_support
