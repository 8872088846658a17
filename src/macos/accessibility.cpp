#include "src/macos/accessibility.h"

#include "platform/macos.h"

namespace vn {

bool accessibility_trusted() { return AXIsProcessTrusted(); }

bool ensure_posting_access(Access access) {
    if (AXIsProcessTrusted()) return true;
    CGRequestPostEventAccess();
    if (access == Access::PostAndListen) CGRequestListenEventAccess();
    return false;
}

}  // namespace vn
