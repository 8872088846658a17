#pragma once
// Stand-in for libproc, served from /proc: real processes, real executable
// paths, real user ids and start times.

#include <sys/types.h>
#include <cstdint>

inline constexpr int PROC_PIDTBSDINFO = 3;
inline constexpr int PROC_PIDPATHINFO_MAXSIZE = 4096;

// The BSD record of one process, 136 bytes as the system's.
struct proc_bsdinfo {
    uint32_t pbi_pid;
    uint32_t pbi_ppid;
    uint32_t pbi_uid;   // effective user id
    uint32_t pbi_ruid;  // real user id
    uint32_t pbi_gid;
    uint32_t pbi_rgid;
    uint32_t pbi_status;
    uint32_t pbi_reserved0;
    char pbi_comm[16];
    char pbi_name[32];
    uint8_t pbi_reserved1[40];  // NOLINT(readability-magic-numbers): the platform's layout
    uint64_t pbi_start_tvsec;   // start time, seconds since the epoch
    uint64_t pbi_start_tvusec;  // and its microseconds
};
static_assert(sizeof(proc_bsdinfo) == 136);  // NOLINT(readability-magic-numbers): the platform's size

// PROC_PIDTBSDINFO only: fills the record and returns its size when
// buffersize holds it; 0 otherwise (no such process, other flavour, small
// buffer), with errno set.
int proc_pidinfo(int pid, int flavor, uint64_t arg, void* buffer, int buffersize);
// Writes the executable's path with a NUL and returns its length; 0 when the
// path cannot be read or does not fit, with errno set.
int proc_pidpath(int pid, void* buffer, uint32_t buffersize);
