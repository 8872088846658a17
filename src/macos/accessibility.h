#pragma once
// The Accessibility permission every check that posts key events needs.

namespace vn {

// Whether this process may post key events and observe other programs' taps.
bool accessibility_trusted();

// What a check asks for at its gate: posting, or (a check that also listens
// with keyboard taps) posting and listening.
enum class Access { Post, PostAndListen };

// The gate before posting: true when trusted; otherwise asks the system for
// `access` (the system shows its own prompts; the answers come later) and
// returns false.
bool ensure_posting_access(Access access = Access::Post);

}  // namespace vn
