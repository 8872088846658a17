#pragma once
// Stand-in for libproc, served from /proc: real processes, real executable
// paths, real user ids and start times.

#include <sys/types.h>
#include <cstdint>

inline constexpr int PROC_PIDTBSDINFO = 3;
inline constexpr int PROC_PIDT_SHORTBSDINFO = 13;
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

// The short BSD record, 64 bytes as the system's; the one record the system
// gives of another user's process.
struct proc_bsdshortinfo {
    uint32_t pbsi_pid;
    uint32_t pbsi_ppid;
    uint32_t pbsi_pgid;
    uint32_t pbsi_status;
    char pbsi_comm[16];
    uint32_t pbsi_flags;
    uid_t pbsi_uid;  // effective user id
    gid_t pbsi_gid;
    uid_t pbsi_ruid;  // real user id
    gid_t pbsi_rgid;
    uid_t pbsi_svuid;
    gid_t pbsi_svgid;
    uint32_t pbsi_rfu;
};
static_assert(sizeof(proc_bsdshortinfo) == 64);  // NOLINT(readability-magic-numbers): the platform's size

// PROC_PIDTBSDINFO or PROC_PIDT_SHORTBSDINFO: fills the record and returns
// its size when buffersize holds it; 0 otherwise (no such process, other
// flavour, small buffer), with errno set. As on a Mac, the full record of
// another user's process is refused (EPERM); the caller counts as the
// session's user even when it is root. A simulated program started as
// another user reads as that user's.
int proc_pidinfo(int pid, int flavor, uint64_t arg, void* buffer, int buffersize);
// Writes the executable's path with a NUL and returns its length; 0 when the
// path cannot be read or does not fit, with errno set.
int proc_pidpath(int pid, void* buffer, uint32_t buffersize);
