#include "native/text.h"

#include <cstdlib>
#include <cstring>

#include "native/filter_records.h"

namespace vn::native {

namespace {

// Length of the valid UTF-8 sequence at the start of `s`, or 0.
size_t sequence_length(std::string_view s) {
    const auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char c = b(0);
    if (c < 0x80) return 1;
    size_t n;
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF)
        n = 2;
    else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;  // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    if (s.size() < n) return 0;
    if (b(1) < lo || b(1) > hi) return 0;
    for (size_t i = 2; i < n; ++i)
        if (b(i) < 0x80 || b(i) > 0xBF) return 0;
    return n;
}

}  // namespace

bool valid_utf8(std::string_view bytes) {
    while (!bytes.empty()) {
        const size_t n = sequence_length(bytes);
        if (n == 0) return false;
        bytes.remove_prefix(n);
    }
    return true;
}

std::string lossy_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    while (!bytes.empty()) {
        const size_t n = sequence_length(bytes);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            bytes.remove_prefix(1);
        } else {
            out.append(bytes.substr(0, n));
            bytes.remove_prefix(n);
        }
    }
    return out;
}

char* json_c_string(const json& value) noexcept {
    try {
        // Every string put into a result is already valid UTF-8; a stray byte
        // still must not turn a whole answer into a failure.
        const std::string text = value.dump(-1, ' ', false, json::error_handler_t::replace);
        char* buffer = static_cast<char*>(std::calloc(text.size() + 1, 1));
        if (!buffer) return nullptr;
        std::memcpy(buffer, text.c_str(), text.size() + 1);
        return buffer;
    } catch (...) {
        return nullptr;
    }
}

std::optional<json> parse_json_c_string(const char* text) noexcept {
    if (!text) return std::nullopt;
    try {
        const std::string_view view(text);
        if (!valid_utf8(view)) return std::nullopt;
        json value = json::parse(view, nullptr, false);
        if (value.is_discarded()) return std::nullopt;
        return value;
    } catch (...) {
        return std::nullopt;
    }
}

using namespace filter_records;

json native_error(const char* code) { return json{{kError, code}}; }
json guardian_error(const char* code) { return json{{kKind, kKindError}, {kError, code}}; }

}  // namespace vn::native
