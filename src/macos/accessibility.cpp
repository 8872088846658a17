#include "src/macos/accessibility.h"

#include "standin/ApplicationServices.h"
#include "standin/CoreGraphics.h"

namespace vn {

bool accessibility_trusted() { return AXIsProcessTrusted(); }

bool ensure_posting_access() {
    if (AXIsProcessTrusted()) return true;
    CGRequestPostEventAccess();
    return false;
}

}  // namespace vn
