#include "native/text.h"

#include <cstdlib>
#include <cstring>

#include "native/filter_records.h"

namespace vn::native {

namespace {

// The well-formed UTF-8 sequences, by their first byte: the range the second
// byte must lie in (narrower after E0, ED, F0 and F4, which keeps out overlong
// forms, surrogates and code points beyond U+10FFFF); every later byte is a
// continuation byte, 80 to BF.
struct SequenceForm {
    unsigned char first_lo, first_hi, second_lo, second_hi;
    size_t length;
};
constexpr unsigned char kContinuationLo = 0x80, kContinuationHi = 0xBF;
constexpr SequenceForm kSequenceForms[] = {
    {0x00, 0x7F, 0, 0, 1},       {0xC2, 0xDF, 0x80, 0xBF, 2}, {0xE0, 0xE0, 0xA0, 0xBF, 3},
    {0xE1, 0xEC, 0x80, 0xBF, 3}, {0xED, 0xED, 0x80, 0x9F, 3}, {0xEE, 0xEF, 0x80, 0xBF, 3},
    {0xF0, 0xF0, 0x90, 0xBF, 4}, {0xF1, 0xF3, 0x80, 0xBF, 4}, {0xF4, 0xF4, 0x80, 0x8F, 4},
};

// Length of the valid UTF-8 sequence at the start of `s`, or 0.
size_t sequence_length(std::string_view s) {
    const auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    for (const SequenceForm& form : kSequenceForms) {
        if (b(0) < form.first_lo || b(0) > form.first_hi) continue;
        if (s.size() < form.length) return 0;
        if (form.length > 1 && (b(1) < form.second_lo || b(1) > form.second_hi)) return 0;
        for (size_t i = 2; i < form.length; ++i)
            if (b(i) < kContinuationLo || b(i) > kContinuationHi) return 0;
        return form.length;
    }
    return 0;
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
            out += "\xEF\xBF\xBD";  // U+FFFD, the replacement character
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
