#pragma once
// Clocks for tests, each a file named by an environment variable (inherited by
// every process started while it lives) whose number of seconds the reader
// adds to its clock: the guardian's monotonic clock (VORNACLE_GUARDIAN_CLOCK),
// or the wall clock the stand-in sees (VORNACLE_WALL_CLOCK).
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include "tests/support/temp_dir.h"

namespace vn::test_support {

class ClockFile {
public:
    explicit ClockFile(const char* variable) : variable_(variable) {
        const int fd = mkstemp(file_.data());
        if (fd >= 0) close(fd);
        ::setenv(variable_, file_.c_str(), 1);
    }
    ~ClockFile() {
        ::unsetenv(variable_);
        std::remove(file_.c_str());
    }
    ClockFile(const ClockFile&) = delete;
    ClockFile& operator=(const ClockFile&) = delete;

    // Written aside and renamed over, so a reader never reads a half-written file.
    void advance(const char* seconds) {
        const std::string aside = file_ + ".new";
        std::ofstream(aside) << seconds;
        std::rename(aside.c_str(), file_.c_str());
    }

private:
    const char* variable_;
    std::string file_ = temp_pattern("vn-clock");
};

struct GuardianClock : ClockFile {
    GuardianClock() : ClockFile("VORNACLE_GUARDIAN_CLOCK") {}
};

struct WallClock : ClockFile {
    WallClock() : ClockFile("VORNACLE_WALL_CLOCK") {}
};

}  // namespace vn::test_support
