#pragma once
// The guardian's clock for tests: a file named by VORNACLE_GUARDIAN_CLOCK
// (inherited by every guardian started while this lives) whose number of
// seconds the guardian adds to its monotonic clock.
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace vn::test_support {

class GuardianClock {
public:
    GuardianClock() {
        const int fd = mkstemp(file_);
        if (fd >= 0) close(fd);
        ::setenv("VORNACLE_GUARDIAN_CLOCK", file_, 1);
    }
    ~GuardianClock() {
        ::unsetenv("VORNACLE_GUARDIAN_CLOCK");
        std::remove(file_);
    }
    GuardianClock(const GuardianClock&) = delete;
    GuardianClock& operator=(const GuardianClock&) = delete;

    // Written aside and renamed over, so a guardian never reads a half-written file.
    void advance(const char* seconds) {
        const std::string aside = std::string(file_) + ".new";
        std::ofstream(aside) << seconds;
        std::rename(aside.c_str(), file_);
    }

private:
    char file_[32] = "/tmp/vn-guardian-clock-XXXXXX";
};

}  // namespace vn::test_support
