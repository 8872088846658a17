// libproc over /proc: a process's record and its executable's path.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "standin/internal.h"
#include "standin/libproc.h"

using namespace vn::standin::detail;
using vn::world::Call;

namespace {
uint64_t bootTime() {
    static uint64_t boot = [] {
        std::ifstream in("/proc/stat");
        std::string word;
        while (in >> word) {
            if (word == "btime") {
                uint64_t b = 0;
                in >> b;
                return b;
            }
        }
        return uint64_t(0);
    }();
    return boot;
}
}  // namespace

int proc_pidinfo(int pid, int flavor, uint64_t, void* buffer, int buffersize) {
    if (flavor != PROC_PIDTBSDINFO || !buffer || buffersize < int(sizeof(proc_bsdinfo)) || pid <= 0) {
        errno = EINVAL;
        return 0;
    }
    if (faultFires(Call::ProcPidinfo)) {
        errno = ESRCH;
        return 0;
    }
    std::string base = "/proc/" + std::to_string(pid);
    std::ifstream stat(base + "/stat");
    std::string line;
    if (!std::getline(stat, line)) {
        errno = ESRCH;
        return 0;
    }
    proc_bsdinfo info{};
    size_t open = line.find('('), close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) {
        errno = ESRCH;
        return 0;
    }
    std::string comm = line.substr(open + 1, close - open - 1);
    std::strncpy(info.pbi_comm, comm.c_str(), sizeof info.pbi_comm - 1);
    std::strncpy(info.pbi_name, comm.c_str(), sizeof info.pbi_name - 1);
    std::istringstream rest(line.substr(close + 2));
    std::string field;
    uint64_t starttime = 0;
    for (int i = 3; rest >> field; ++i) {
        if (i == 3) info.pbi_status = uint32_t(static_cast<unsigned char>(field[0]));
        if (i == 4) info.pbi_ppid = uint32_t(std::stoul(field));
        if (i == 22) {
            starttime = std::stoull(field);
            break;
        }
    }
    std::ifstream status(base + "/status");
    while (std::getline(status, line)) {
        unsigned r, e;
        if (std::sscanf(line.c_str(), "Uid: %u %u", &r, &e) == 2) {
            info.pbi_ruid = r;
            info.pbi_uid = e;
        } else if (std::sscanf(line.c_str(), "Gid: %u %u", &r, &e) == 2) {
            info.pbi_rgid = r;
            info.pbi_gid = e;
        }
    }
    static const long hz = sysconf(_SC_CLK_TCK);
    info.pbi_pid = uint32_t(pid);
    info.pbi_start_tvsec = bootTime() + starttime / uint64_t(hz);
    info.pbi_start_tvusec = (starttime % uint64_t(hz)) * 1000000ull / uint64_t(hz);
    std::memcpy(buffer, &info, sizeof info);
    return int(sizeof info);
}

int proc_pidpath(int pid, void* buffer, uint32_t buffersize) {
    if (!buffer || buffersize == 0 || pid <= 0) {
        errno = EINVAL;
        return 0;
    }
    if (faultFires(Call::ProcPidpath)) {
        errno = ESRCH;
        return 0;
    }
    char link[64];
    std::snprintf(link, sizeof link, "/proc/%d/exe", pid);
    char path[PROC_PIDPATHINFO_MAXSIZE + 1];
    ssize_t n = readlink(link, path, sizeof path);
    if (n <= 0) return 0;
    if (size_t(n) >= sizeof path || uint32_t(n) + 1 > buffersize) {
        errno = ENOMEM;
        return 0;
    }
    std::memcpy(buffer, path, size_t(n));
    static_cast<char*>(buffer)[n] = 0;
    return int(n);
}
