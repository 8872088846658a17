#pragma once
// This process's standard error caught while a test acts, in a file of no
// name under TMPDIR (GoogleTest's own capture makes a named file in /tmp,
// whatever TMPDIR says).
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <string>

#include "tests/support/temp_dir.h"

namespace vn::test_support {

class CapturedStderr {
public:
    CapturedStderr() {
        std::fflush(stderr);
        file_ = ::open(temp_root().c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        saved_ = file_ < 0 ? -1 : ::dup(STDERR_FILENO);
        if (saved_ < 0 || ::dup2(file_, STDERR_FILENO) < 0) {
            if (file_ >= 0) ::close(file_);
            if (saved_ >= 0) ::close(saved_);
            throw std::runtime_error("cannot catch standard error in " + temp_root());
        }
    }
    ~CapturedStderr() {
        restore();
        ::close(file_);
    }
    CapturedStderr(const CapturedStderr&) = delete;
    CapturedStderr& operator=(const CapturedStderr&) = delete;

    // What was written since the capture began; standard error is back as it was.
    std::string text() {
        restore();
        std::string out;
        char buffer[4096];
        for (off_t at = 0;;) {
            const ssize_t n = ::pread(file_, buffer, sizeof buffer, at);
            if (n <= 0) break;
            out.append(buffer, size_t(n));
            at += n;
        }
        return out;
    }

private:
    void restore() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        saved_ = -1;
    }

    int file_ = -1;
    int saved_ = -1;
};

}  // namespace vn::test_support
