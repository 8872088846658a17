#pragma once
// A fresh simulated world in a temporary folder, used by this process and
// inherited by every child it starts. At the end its programs are stopped and
// the folder is removed; should the test process die first, they end with it.
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "standin/world.h"
#include "tests/support/temp_dir.h"

namespace vn::test_support {

class TempWorld {
public:
    // `inside` names folders to put between the temporary folder and the world
    // (for example "Outer.app/Contents" to nest the programs' bundles).
    explicit TempWorld(const std::string& inside = {}) {
        root_ = make_temp_folder("vn-test");
        folder_ = inside.empty() ? root_ + "/world" : root_ + "/" + inside + "/world";
        std::filesystem::create_directories(std::filesystem::path(folder_).parent_path());
        ::setenv("VORNACLE_WORLD", folder_.c_str(), 1);
        vn::world::useLocation(folder_);
        // The destructor does not run when the test is killed.
        vn::world::endProgramsWithThisProcess();
    }
    ~TempWorld() {
        try {
            vn::world::reset();
        } catch (...) {
        }
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    TempWorld(const TempWorld&) = delete;
    TempWorld& operator=(const TempWorld&) = delete;

    // The world's own folder.
    const std::string& folder() const { return folder_; }
    // The temporary folder around it, free for a test's other files.
    const std::string& root() const { return root_; }

private:
    std::string root_;
    std::string folder_;
};

}  // namespace vn::test_support
