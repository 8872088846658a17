#pragma once
// Starting a child mode of our own executable with its standard input and
// output on pipes and its standard error on the null device.
#include <sys/types.h>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/unique_fd.h"

namespace vn {

struct PipedChild {
    pid_t pid = -1;
    UniqueFd input;   // our end of the child's standard input
    UniqueFd output;  // our end of the child's standard output
};

// Starts `executable` with `args` (argv[1] on). Every pipe end is
// close-on-exec and the child's ends are closed here, so no other child ever
// holds this child's input open. Nothing is left open on failure. The child
// starts with `blocked` blocked (for signals it must outlive from its first
// instruction on, until it has set them aside).
std::optional<PipedChild> spawn_piped_child(const std::string& executable, const std::vector<std::string>& args,
                                            const std::vector<int>& blocked = {});

// For a child that outlives the wait its parent gave it: a detached thread
// waits for that one child by its id, hands its wait status to `ended` (on
// that thread) when it ends, then reaps it. Until `ended` returns, the child's
// id stays taken: no other process can be mistaken for it.
void reap_when_ended(pid_t pid, std::function<void(int status)> ended);

}  // namespace vn
