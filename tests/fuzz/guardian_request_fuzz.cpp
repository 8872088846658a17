// The guardian's request line: parsed, then compared with a record as the
// guardian compares it with the live process.
#include <cstddef>
#include <cstdint>
#include <string>

#include "native/records.h"
#include "native/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string line(reinterpret_cast<const char*>(data), size);
    if (line.find('\0') != std::string::npos) return 0;  // the guardian refuses these before parsing
    const auto request = vn::native::parse_json_c_string(line.c_str());
    if (!request) return 0;
    static const vn::native::json fresh = vn::native::json::parse(
        R"({"pid":7,"path":"/A/Tool.app/Contents/MacOS/Tool","seconds":1,"microseconds":2,"name":"Tool",)"
        R"("taps":[{"id":3,"options":0,"enabled":true,"location":0,"mask":3072}]})");
    (void)vn::native::record_describes(*request, fresh, false);
    (void)vn::native::record_describes(*request, fresh, true);
    (void)vn::native::same_process(fresh, *request, true);
    return 0;
}
