#pragma once
// JSON texts and UTF-8 helpers shared by the native library's functions.
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vn::native {

using nlohmann::json;

bool valid_utf8(std::string_view bytes);
// Invalid sequences become U+FFFD, one per offending byte.
std::string lossy_utf8(std::string_view bytes);

// One JSON value as a calloc'ed NUL-terminated UTF-8 text (released with
// vn_filter_free), or null when it cannot be written or allocated.
char* json_c_string(const json& value) noexcept;
// Null, invalid UTF-8 and anything that is not JSON give nothing.
std::optional<json> parse_json_c_string(const char* text) noexcept;

// The fixed NativeError objects.
json native_error(const char* code);
json guardian_error(const char* code);

}  // namespace vn::native
