#include "base/fd_io.h"

#include <unistd.h>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace vn {

namespace {

// Moves `size` bytes with `step` (read or write), retried on EINTR; a step
// that moves nothing ends it with `short_text`.
template <typename Byte, typename Step>
[[nodiscard]] Failure transfer_all(int fd, Byte* bytes, std::size_t size, Step step, const char* short_text) {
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

}  // namespace vn
