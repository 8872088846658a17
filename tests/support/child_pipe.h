#pragma once
// Writes to a child's input that never kill the test: when the child has
// already ended, the write fails with EPIPE instead of raising SIGPIPE.
#include <pthread.h>
#include <signal.h>
#include <unistd.h>
#include <cerrno>
#include <cstddef>
#include <ctime>

namespace vn::test_support {

// Writes all `size` bytes; false when the child no longer reads them.
inline bool write_to_child(int fd, const void* data, std::size_t size) {
    sigset_t pipe_signal, previous;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, &previous);
    const auto* bytes = static_cast<const char*>(data);
    bool written = true;
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            written = false;
            break;
        }
        bytes += n;
        size -= std::size_t(n);
    }
    if (!written && errno == EPIPE) {
        // The write raised SIGPIPE for this thread, where it waits blocked: take it.
        const timespec none{0, 0};
        while (sigtimedwait(&pipe_signal, nullptr, &none) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return written;
}

}  // namespace vn::test_support
