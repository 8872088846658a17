#pragma once
// Whole reads and writes on a pipe or file descriptor, retried on EINTR.
// Both answer nothing on success and the failure's text otherwise.
#include <cstddef>

#include "base/result.h"

namespace vn {

// Reads exactly `size` bytes with read(2); nothing is buffered, so bytes that
// follow stay in the pipe. The end of input before `size` bytes is a failure.
[[nodiscard]] Failure read_exact(int fd, void* buffer, std::size_t size);

[[nodiscard]] Failure write_all(int fd, const void* bytes, std::size_t size);

}  // namespace vn
