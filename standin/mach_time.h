#pragma once
// Stand-in for the Mach clock: mach_absolute_time counts nanoseconds of
// CLOCK_MONOTONIC less the time the world says the machine slept (the Mach
// clock stands still in sleep; the steady clock, as libc++ on a Mac makes it,
// does not), and the time base is 1/1. The fault switch
// vn::world::Call::MachTimebaseInfo gives KERN_FAILURE, or with status 0 a
// time base whose denominator is 0.

#include <cstdint>

typedef int kern_return_t;
inline constexpr kern_return_t KERN_SUCCESS = 0;
inline constexpr kern_return_t KERN_FAILURE = 5;
inline constexpr kern_return_t KERN_ABORTED = 14;

struct mach_timebase_info {
    uint32_t numer;
    uint32_t denom;
};
typedef struct mach_timebase_info mach_timebase_info_data_t;
typedef struct mach_timebase_info* mach_timebase_info_t;

uint64_t mach_absolute_time();
kern_return_t mach_timebase_info(mach_timebase_info_t info);
// Sleeps until mach_absolute_time() reaches `deadline`; KERN_ABORTED when a
// signal cut the sleep short.
kern_return_t mach_wait_until(uint64_t deadline);
