// Prints what the stand-in reads from each Info.plist given, as one JSON line
// per file ({"file": …, "read": the top dictionary, or null when unusable,
// "reals": {JSON pointer: "inf", "-inf" or "nan"}}), for comparison with
// another reader of the format. JSON has no infinite or NaN number: such a
// real reads as null under "read", and "reals" says where it was and which.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "standin/Foundation.h"
#include "standin/internal.h"

namespace {
using Pointer = nlohmann::json::json_pointer;

nlohmann::json toJson(CFTypeRef v, const Pointer& at, nlohmann::json& reals) {
    const CFTypeID type = CFGetTypeID(v);
    if (type == CFStringGetTypeID()) return vn::standin::stringFromCF(static_cast<CFStringRef>(v));
    if (type == CFBooleanGetTypeID()) return bool(CFBooleanGetValue(static_cast<CFBooleanRef>(v)));
    if (type == CFNumberGetTypeID()) {
        int64_t i = 0;
        if (CFNumberGetValue(static_cast<CFNumberRef>(v), kCFNumberSInt64Type, &i)) return i;
        double d = 0;
        CFNumberGetValue(static_cast<CFNumberRef>(v), kCFNumberDoubleType, &d);
        if (std::isnan(d)) reals[at.to_string()] = "nan";
        if (std::isinf(d)) reals[at.to_string()] = d > 0 ? "inf" : "-inf";
        return d;
    }
    if (type == CFArrayGetTypeID()) {
        auto a = static_cast<CFArrayRef>(v);
        nlohmann::json out = nlohmann::json::array();
        for (CFIndex i = 0; i < CFArrayGetCount(a); ++i)
            out.push_back(toJson(CFArrayGetValueAtIndex(a, i), at / size_t(i), reals));
        return out;
    }
    auto d = static_cast<CFDictionaryRef>(v);
    std::vector<const void*> keys(size_t(CFDictionaryGetCount(d))), values(keys.size());
    CFDictionaryGetKeysAndValues(d, keys.data(), values.data());
    nlohmann::json out = nlohmann::json::object();
    for (size_t i = 0; i < keys.size(); ++i) {
        const std::string key = vn::standin::stringFromCF(static_cast<CFStringRef>(keys[i]));
        out[key] = toJson(values[i], at / key, reals);
    }
    return out;
}
}  // namespace

// NOLINTNEXTLINE(bugprone-exception-escape): a test program; an escape fails the test
int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        std::ifstream file(argv[i], std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        nlohmann::json line{{"file", argv[i]}, {"read", nullptr}, {"reals", nlohmann::json::object()}};
        if (CFDictionaryRef info = vn::standin::detail::infoDictionaryFromBytes(bytes)) {
            line["read"] = toJson(info, Pointer(), line["reals"]);
            CFRelease(info);
        }
        std::printf("%s\n", line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
    }
    return 0;
}
