#pragma once
// The Accessibility permission every check that posts key events needs.

namespace vn {

// Whether this process may post key events and observe other programs' taps.
bool accessibility_trusted();

// The gate before posting: true when trusted; otherwise asks the system for
// event-posting access (the system shows its own prompt) and returns false.
bool ensure_posting_access();

}  // namespace vn
