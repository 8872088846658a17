#include "src/macos/accessibility.h"

#include "platform/macos.h"

namespace vn {

bool accessibility_trusted() { return AXIsProcessTrusted(); }

bool ensure_posting_access() {
    if (AXIsProcessTrusted()) return true;
    CGRequestPostEventAccess();
    return false;
}

}  // namespace vn
