// What the sequence host reads from its input: plan records, word by word.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "src/professional_sequence.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size_t at = 0;
    const vn::WordSource next = [&](uint32_t& word) -> vn::Failure {
        if (size - at < 4) return std::string("the input ended");
        word = vn::get_u32(data + at);
        at += 4;
        return std::nullopt;
    };
    while (vn::read_plan_record(next)) {
    }
    return 0;
}
