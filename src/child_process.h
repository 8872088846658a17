#pragma once
// Starting a child mode of our own executable with its standard input and
// output on pipes and its standard error on the null device.
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace vn {

struct PipedChild {
    pid_t pid = -1;
    int input = -1;   // our end of the child's standard input
    int output = -1;  // our end of the child's standard output
};

// Starts `executable` with `args` (argv[1] on). Every pipe end is
// close-on-exec and the child's ends are closed here, so no other child ever
// holds this child's input open. Nothing is left open on failure.
std::optional<PipedChild> spawn_piped_child(const std::string& executable, const std::vector<std::string>& args);

}  // namespace vn
