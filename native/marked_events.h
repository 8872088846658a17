#pragma once
// Marked key events: the marker that tells a run's own posted events apart
// from everything else in the system, and what a listen-only tap makes of
// one event of such a run. Shared by the receiver probe, the listener
// observation and the sequence test's observer.
#include <cstdint>

#include "platform/macos.h"

namespace vn {

// A marker unique per call and process: the process id in the upper 32 bits;
// in the lower 32 a call counter (upper 16 bits) over the low bits of the
// wall clock, so successive calls differ even when the clock does not move.
int64_t make_event_marker();

// Whether `marker` is one make_event_marker made in this process: the events
// this program posts carry one, wherever they arrive.
bool is_own_event_marker(int64_t marker);

// What one tap callback saw.
struct MarkedEvent {
    enum class Kind {
        Other,           // not of this run, or nothing the taps collect
        TapSwitchedOff,  // the system switched the tap off: the run is incomplete
        KeyDown,         // the run's own key-down
        HotKeyHandedOver,
    };
    Kind kind = Kind::Other;
    uint32_t receiver = 0;  // with HotKeyHandedOver: the process it went to
};

// Reads one event a tap received against the run's marker. Whether a hot key
// handed over to this very process counts is the caller's choice.
MarkedEvent read_marked_event(CGEventType type, CGEventRef event, int64_t marker);

}  // namespace vn
