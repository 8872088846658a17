#pragma once
// The native library's JSON texts as a test reads them: parsed, and handed
// back to the library that made them.
#include <gtest/gtest.h>

#include "native/records.h"
#include "native/vornacle_native.h"

namespace vn::test_support {

// The parsed text; a null text fails the test and reads as null.
inline native::json take_text(char* text) {
    EXPECT_NE(text, nullptr);
    if (!text) return {};
    native::json value = native::json::parse(text);
    vn_filter_free(text);
    return value;
}

}  // namespace vn::test_support
