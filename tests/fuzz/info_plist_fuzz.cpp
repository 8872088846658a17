// Another program's Info.plist, XML or binary, as the stand-in reads it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "standin/internal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (CFDictionaryRef info = vn::standin::detail::infoDictionaryFromBytes(bytes)) CFRelease(info);
    return 0;
}
