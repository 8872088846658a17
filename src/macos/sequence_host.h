#pragma once
// The sequence host mode: a child of the application that reads one plan on
// standard input, waits for the start byte, posts the plan's key events with the
// run's marker, reports each posted event and finished step, releases whatever it
// still holds and ends with its status (see professional_sequence.h for the wire).
#include <cstdint>

namespace vn {

// Runs the whole host mode with the process's arguments and ends the process:
// status 0 once the End record was written, 1 on any failure (with no byte on
// either output when it happens before the handshake).
[[noreturn]] void run_sequence_host(int argc, char** argv);

// The event flags a held key adds to every event posted while it is held.
uint64_t modifier_flag_bits(uint32_t key_code);

// The flags a key adds to its own events (function-key, keypad, Help).
uint64_t key_class_flags(uint32_t key_code);

}  // namespace vn
