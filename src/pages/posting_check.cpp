#include "src/pages/posting_check.h"

#include "src/macos/accessibility.h"
#include "src/pages/openers.h"

namespace vn {

bool accessibility_gate(const std::function<void()>& show_texts, Access access) {
    if (ensure_posting_access(access)) return true;
    show_texts();
    open_accessibility_settings();
    return false;
}

}  // namespace vn
