#include "base/fd_io.h"

#include <fcntl.h>
#include <unistd.h>
#if defined(__APPLE__)
#include <sys/select.h>
#else
#include <poll.h>
#endif
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace vn {

namespace {

// Moves `size` bytes with `step` (read or write), retried on EINTR; a step
// that moves nothing ends it with `short_text`.
template <typename Byte, typename Step>
Failure transfer_all(int fd, Byte* bytes, std::size_t size, Step step, const char* short_text) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = step(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::string(std::strerror(errno));
        if (n == 0) return std::string(short_text);
        done += std::size_t(n);
    }
    return std::nullopt;
}

}  // namespace

Failure read_exact(int fd, void* buffer, std::size_t size) {
    return transfer_all(fd, static_cast<std::uint8_t*>(buffer), size, ::read, "failed to fill whole buffer");
}

Failure write_all(int fd, const void* data, std::size_t size) {
    return transfer_all(fd, static_cast<const std::uint8_t*>(data), size, ::write, "failed to write whole buffer");
}

#if defined(__APPLE__)

// Darwin has no pipe2: the flags are set before the ends are handed out, and
// the program starts its children with posix_spawn, which keeps no other
// thread's fork between the two steps.
bool make_pipe(int ends[2], bool nonblocking) {
    if (::pipe(ends) != 0) return false;
    for (int i = 0; i < 2; ++i) {
        if (::fcntl(ends[i], F_SETFD, FD_CLOEXEC) != 0 ||
            (nonblocking && ::fcntl(ends[i], F_SETFL, ::fcntl(ends[i], F_GETFL) | O_NONBLOCK) != 0)) {
            const int saved = errno;
            ::close(ends[0]);
            ::close(ends[1]);
            errno = saved;
            return false;
        }
    }
    return true;
}

// Darwin has no ppoll; its pselect swaps the mask in the same call.
int wait_readable(int fd, bool poll_only, const sigset_t& mask) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(fd, &readable);
    const timespec now{0, 0};
    return ::pselect(fd + 1, &readable, nullptr, nullptr, poll_only ? &now : nullptr, &mask);
}

FileTimes file_times(const struct stat& st) {
    return {int64_t(st.st_mtimespec.tv_sec), int64_t(st.st_mtimespec.tv_nsec), int64_t(st.st_ctimespec.tv_sec),
            int64_t(st.st_ctimespec.tv_nsec)};
}

#else

bool make_pipe(int ends[2], bool nonblocking) { return ::pipe2(ends, O_CLOEXEC | (nonblocking ? O_NONBLOCK : 0)) == 0; }

int wait_readable(int fd, bool poll_only, const sigset_t& mask) {
    pollfd entry{fd, POLLIN, 0};
    const timespec now{0, 0};
    return ::ppoll(&entry, 1, poll_only ? &now : nullptr, &mask);
}

FileTimes file_times(const struct stat& st) {
    return {int64_t(st.st_mtim.tv_sec), int64_t(st.st_mtim.tv_nsec), int64_t(st.st_ctim.tv_sec),
            int64_t(st.st_ctim.tv_nsec)};
}

#endif

}  // namespace vn
