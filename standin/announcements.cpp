// The recorder of announcement requests.
#include "standin/announcements.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <nlohmann/json.hpp>

void vn::standin::requestAnnouncement(const std::string& text, std::string_view priority) {
    const char* path = std::getenv("VORNACLE_ANNOUNCEMENTS");
    if (!path || !*path) return;
    const int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) return;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        const nlohmann::json record{{"text", text}, {"priority", priority}};
        // One write for the whole line, so a reader never sees half of one.
        const std::string line = record.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + '\n';
        ssize_t written;
        do {
            written = ::write(fd, line.data(), line.size());
        } while (written < 0 && errno == EINTR);
    }
    ::close(fd);
}
