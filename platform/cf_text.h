#pragma once
// A Core Foundation string as the UTF-8 text the program's code uses; both
// sides of the platform seam read their bundles' names through it.
#include <cstddef>
#include <cstring>
#include <optional>
#include <string>

#include "platform/macos.h"

namespace vn::platform {

// The UTF-8 text of `value` when it is a CFString; nothing for no value, a
// value of any other type, or one that cannot be converted.
inline std::optional<std::string> cf_text(CFTypeRef value) {
    if (!value || CFGetTypeID(value) != CFStringGetTypeID()) return std::nullopt;
    const auto text = static_cast<CFStringRef>(value);
    // At most three UTF-8 bytes for each UTF-16 unit, and the terminator.
    std::string buffer(std::size_t(CFStringGetLength(text)) * 3 + 1, '\0');
    if (!CFStringGetCString(text, buffer.data(), CFIndex(buffer.size()), kCFStringEncodingUTF8)) return std::nullopt;
    buffer.resize(std::strlen(buffer.c_str()));
    return buffer;
}

}  // namespace vn::platform
