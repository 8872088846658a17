#pragma once
// An owned file descriptor, closed when its owner goes.
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <string>

#include "base/result.h"
#include "base/unique_handle.h"

namespace vn {

struct FdTraits {
    static constexpr int none() noexcept { return -1; }
    static bool valid(int fd) noexcept { return fd >= 0; }
    static void close(int fd) noexcept { ::close(fd); }
};

class UniqueFd : public UniqueHandle<int, FdTraits> {
public:
    using UniqueHandle::UniqueHandle;

    // Closes the descriptor now, for callers that must know whether the data
    // reached the file. Never retried: after EINTR the descriptor is already
    // gone, and closing the number again could close another thread's file.
    Failure close() {
        const int held = release();
        if (held < 0 || ::close(held) == 0) return std::nullopt;
        return std::string(std::strerror(errno));
    }
};

}  // namespace vn
