// The guardian's request line: parsed, read into plain data, then compared with a record as the
// guardian compares it with the live process.
#include <cstddef>
#include <cstdint>
#include <string>

#include "native/records.h"
#include "native/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string line(reinterpret_cast<const char*>(data), size);
    if (line.find('\0') != std::string::npos) return 0;  // the guardian refuses these before parsing
    const auto parsed = vn::native::parse_json_c_string(line.c_str());
    const auto request = parsed ? vn::native::stored_record(*parsed) : std::nullopt;
    if (!request) return 0;
    static const vn::native::ProcessRecord fresh{7,      "/A/Tool.app/Contents/MacOS/Tool", 1, 2,
                                                 "Tool", {{3, 0, 0, 0, 3072, true}}};
    (void)vn::native::record_describes(*request, fresh, false);
    (void)vn::native::record_describes(*request, fresh, true);
    (void)vn::native::session_describes(*request, fresh, false);
    (void)vn::native::session_describes(*request, fresh, true);
    (void)vn::native::record_json(*request);
    return 0;
}
