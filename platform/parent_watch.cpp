// The watch on the parent's end, with what closes its gap: a parent that
// ended before the watch began has left this process another parent, whose
// end the system's watch would wait for instead.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "base/child_process.h"
#include "platform/process.h"
#include "platform/system_rules.h"

namespace vn::platform {

namespace {

// The parent this process was started by: the id its starter gave it, else
// the one it has now.
pid_t given_parent() {
    const char* text = std::getenv(kParentIdVariable);
    if (!text || *text < '1' || *text > '9') return ::getppid();
    errno = 0;
    char* end = nullptr;
    const long id = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || id <= 0 || pid_t(id) != id) return ::getppid();
    return pid_t(id);
}

}  // namespace

void signal_when_parent_ends(int signal) {
    const pid_t parent = given_parent();
    const int refused = watch_parent_end(parent, signal);
    // Looked at after the watch began: an end before it shows here, one after it reaches the watch.
    if (parent_ended(refused, parent, ::getppid())) ::kill(::getpid(), signal);
}

}  // namespace vn::platform
