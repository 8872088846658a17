#pragma once
// A PlanRecord laid out word by word, independently of the writer under test,
// so tests can also build records the writer never makes.
#include <cstdint>
#include <vector>

#include "src/professional_sequence.h"

namespace vn::test_support {

inline std::vector<uint8_t> plan_bytes(uint32_t magic, uint32_t count, const std::vector<SequenceStep>& steps) {
    std::vector<uint8_t> out;
    put_u32(out, magic);
    put_u32(out, count);
    for (const auto& s : steps) {
        put_u32(out, uint32_t(s.action));
        put_u32(out, s.key_code);
        put_u32(out, s.parameter);
    }
    return out;
}

}  // namespace vn::test_support
