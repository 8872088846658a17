// Interface stubs; the bodies arrive with the stand-in calls they need.
#include "native/vornacle_native.h"

#include <cstdlib>
#include <ctime>
#include <unistd.h>

extern "C" {

void vn_filter_free(char* text) { std::free(text); }
char* vn_filter_candidates(void) { return nullptr; }
int32_t vn_filter_validate(const char*, vn_bool) { return 1; }
int32_t vn_filter_guardian(void) { return 64; }
char* vn_filter_observe(uint32_t, uint64_t, vn_cancel_fn, void*) { return nullptr; }

uint32_t vn_sequence_clock(void) {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint32_t(ts.tv_sec) * 1000u + uint32_t(ts.tv_nsec / 1000000);
}
vn_bool vn_sequence_parent(int32_t pid) { return pid == int32_t(getppid()); }
void vn_sequence_release(const void*) {}
CGEventSourceRef vn_sequence_source(void) { return nullptr; }
uint64_t vn_sequence_flags(void) { return 0; }
vn_bool vn_sequence_held(uint32_t) { return 0; }
CGEventRef vn_sequence_event(CGEventSourceRef, uint32_t, vn_bool) { return nullptr; }
void vn_sequence_post(CGEventRef, uint64_t, int64_t, uint32_t, vn_bool) {}
SequenceObserver* vn_sequence_observer(int64_t) { return nullptr; }
void vn_sequence_activate(SequenceObserver*) {}
void vn_sequence_pump(SequenceObserver*) {}
vn_bool vn_sequence_take(SequenceObserver*, void*) { return 0; }
vn_bool vn_sequence_incomplete(SequenceObserver*) { return 0; }
void vn_sequence_observer_stop(SequenceObserver*) {}
void vn_sequence_observer_free(SequenceObserver*) {}

}
