// The history file's bytes, decoded as a load does.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "src/sequence_history.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    (void)vn::decode_sequence_history(std::vector<uint8_t>(data, data + size));
    return 0;
}
