#pragma once
// The guardian's clock for tests: a file named by VORNACLE_GUARDIAN_CLOCK
// (inherited by every guardian started while this lives) whose number of
// seconds the guardian adds to its monotonic clock.
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include "tests/support/temp_dir.h"

namespace vn::test_support {

class GuardianClock {
public:
    GuardianClock() {
        const int fd = mkstemp(file_.data());
        if (fd >= 0) close(fd);
        ::setenv("VORNACLE_GUARDIAN_CLOCK", file_.c_str(), 1);
    }
    ~GuardianClock() {
        ::unsetenv("VORNACLE_GUARDIAN_CLOCK");
        std::remove(file_.c_str());
    }
    GuardianClock(const GuardianClock&) = delete;
    GuardianClock& operator=(const GuardianClock&) = delete;

    // Written aside and renamed over, so a guardian never reads a half-written file.
    void advance(const char* seconds) {
        const std::string aside = file_ + ".new";
        std::ofstream(aside) << seconds;
        std::rename(aside.c_str(), file_.c_str());
    }

private:
    std::string file_ = temp_pattern("vn-guardian-clock");
};

}  // namespace vn::test_support
