#pragma once
// Whole reads and writes on a pipe or file descriptor, retried on EINTR.
// Both answer nothing on success and the failure's text otherwise. Beside
// them, the descriptor calls each system spells its own way.
#include <signal.h>
#include <sys/stat.h>
#include <cstddef>
#include <cstdint>

#include "base/result.h"

namespace vn {

// Reads exactly `size` bytes with read(2); nothing is buffered, so bytes that
// follow stay in the pipe. The end of input before `size` bytes is a failure.
Failure read_exact(int fd, void* buffer, std::size_t size);

Failure write_all(int fd, const void* bytes, std::size_t size);

// A pipe whose two ends are close-on-exec from the start (and non-blocking
// when asked): ends[0] reads, ends[1] writes. False, with errno, on failure.
bool make_pipe(int ends[2], bool nonblocking = false);

// Waits until `fd` can be read, with `mask` as the signal mask while it waits
// (signals blocked otherwise are let in only then); without waiting when
// `poll_only`. The count of ready descriptors (0 or 1), or -1 with errno.
int wait_readable(int fd, bool poll_only, const sigset_t& mask);

// A file's modification and status-change times, in seconds and nanoseconds.
struct FileTimes {
    int64_t modifiedSeconds = 0;
    int64_t modifiedNanoseconds = 0;
    int64_t changedSeconds = 0;
    int64_t changedNanoseconds = 0;
};
FileTimes file_times(const struct stat& st);

}  // namespace vn
