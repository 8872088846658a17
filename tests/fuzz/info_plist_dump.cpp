// Prints what the stand-in reads from each Info.plist given, as one JSON line
// per file ({"file": …, "read": the top dictionary, or null when unusable}),
// for comparison with another reader of the format.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "standin/Foundation.h"
#include "standin/internal.h"

namespace {
nlohmann::json toJson(CFTypeRef v) {
    const CFTypeID type = CFGetTypeID(v);
    if (type == CFStringGetTypeID()) return vn::standin::stringFromCF(static_cast<CFStringRef>(v));
    if (type == CFBooleanGetTypeID()) return bool(CFBooleanGetValue(static_cast<CFBooleanRef>(v)));
    if (type == CFNumberGetTypeID()) {
        int64_t i = 0;
        if (CFNumberGetValue(static_cast<CFNumberRef>(v), kCFNumberSInt64Type, &i)) return i;
        double d = 0;
        CFNumberGetValue(static_cast<CFNumberRef>(v), kCFNumberDoubleType, &d);
        return d;
    }
    if (type == CFArrayGetTypeID()) {
        auto a = static_cast<CFArrayRef>(v);
        nlohmann::json out = nlohmann::json::array();
        for (CFIndex i = 0; i < CFArrayGetCount(a); ++i) out.push_back(toJson(CFArrayGetValueAtIndex(a, i)));
        return out;
    }
    auto d = static_cast<CFDictionaryRef>(v);
    std::vector<const void*> keys(size_t(CFDictionaryGetCount(d))), values(keys.size());
    CFDictionaryGetKeysAndValues(d, keys.data(), values.data());
    nlohmann::json out = nlohmann::json::object();
    for (size_t i = 0; i < keys.size(); ++i)
        out[vn::standin::stringFromCF(static_cast<CFStringRef>(keys[i]))] = toJson(values[i]);
    return out;
}
}  // namespace

// NOLINTNEXTLINE(bugprone-exception-escape): a test program; an escape fails the test
int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        std::ifstream file(argv[i], std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        nlohmann::json line{{"file", argv[i]}, {"read", nullptr}};
        if (CFDictionaryRef info = vn::standin::detail::infoDictionaryFromBytes(bytes)) {
            line["read"] = toJson(info);
            CFRelease(info);
        }
        std::printf("%s\n", line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
    }
    return 0;
}
