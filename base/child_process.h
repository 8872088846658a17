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

// The environment variable that gives a started child its parent's process id:
// a child that must learn of its parent's end compares its parent with it,
// since a parent gone before the child looked leaves it another parent.
inline constexpr char kParentIdVariable[] = "VORNACLE_PARENT_PID";

// The process group a child starts in.
enum class ChildGroup {
    Parents,  // this process's: a signal to the group reaches it too
    Own,      // one of its own: a kill of this process's group leaves it to outlive it
};

// Starts `executable` with `args` (argv[1] on), kParentIdVariable set to this
// process's id. Every pipe end is
// close-on-exec and the child's ends are closed here, so no other child ever
// holds this child's input open. Nothing is left open on failure. The child
// starts with `blocked` blocked (for signals it must outlive from its first
// instruction on, until it has set them aside), in the process group `group`.
std::optional<PipedChild> spawn_piped_child(const std::string& executable, const std::vector<std::string>& args,
                                            const std::vector<int>& blocked = {},
                                            ChildGroup group = ChildGroup::Parents);

// The wait status of a child's end from waitid's si_code and si_status. The
// end's kind is the code alone: a killed child's si_status was 0 on some
// Darwin releases, and a signal end whose signal went untold counts as a kill.
int wait_status_of(int code, int status);

// For a child that outlives the wait its parent gave it: a detached thread
// waits for that one child by its id, hands its wait status to `ended` (on
// that thread) when it ends, then reaps it. Until `ended` returns, the child's
// id stays taken: no other process can be mistaken for it.
void reap_when_ended(pid_t pid, std::function<void(int status)> ended);

}  // namespace vn
