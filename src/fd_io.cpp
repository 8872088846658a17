#include "src/fd_io.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <unistd.h>

namespace vn {

std::optional<std::string> read_exact(int fd, void* buffer, std::size_t size) {
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    std::size_t filled = 0;
    while (filled < size) {
        const ssize_t n = ::read(fd, bytes + filled, size - filled);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::string(std::strerror(errno));
        if (n == 0) return std::string("failed to fill whole buffer");
        filled += std::size_t(n);
    }
    return std::nullopt;
}

std::optional<std::string> write_all(int fd, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::size_t written = 0;
    while (written < size) {
        const ssize_t n = ::write(fd, bytes + written, size - written);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::string(std::strerror(errno));
        if (n == 0) return std::string("failed to write whole buffer");
        written += std::size_t(n);
    }
    return std::nullopt;
}

}  // namespace vn
