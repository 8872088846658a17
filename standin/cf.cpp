// CoreFoundation-like counted objects, autorelease pools and NSBundle.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <numeric>
#include <string>
#include <variant>
#include <vector>

#include "standin/Foundation.h"
#include "standin/internal.h"

using namespace vn::standin::detail;

namespace {
std::atomic<long> gLive{0};

[[noreturn]] void fatal(const char* what) {
    std::fprintf(stderr, "standin: %s\n", what);
    std::abort();
}
}  // namespace

void vn::standin::detail::countObject(int delta) { gLive.fetch_add(delta, std::memory_order_relaxed); }
long vn::standin::liveObjectCount() { return gLive.load(); }

struct VnCFString : VnObject {
    explicit VnCFString(std::string s, bool counted = true) : VnObject(kString, counted), text(std::move(s)) {}
    std::string text;
};
struct VnCFArray : VnObject {
    VnCFArray() : VnObject(kArray) {}
    ~VnCFArray() override {
        for (auto v : values) CFRelease(v);
    }
    std::vector<CFTypeRef> values;
};
struct VnCFDictionary : VnObject {
    VnCFDictionary() : VnObject(kDictionary) {}
    ~VnCFDictionary() override {
        for (auto& [k, v] : entries) {
            CFRelease(k);
            CFRelease(v);
        }
    }
    // Ordered by key (keyOrder), one entry per key: a dictionary read from
    // another program's file may hold tens of thousands of keys.
    std::vector<std::pair<CFTypeRef, CFTypeRef>> entries;
};
struct VnCFNumber : VnObject {
    explicit VnCFNumber(std::variant<int64_t, double> v) : VnObject(kNumber), value(v) {}
    std::variant<int64_t, double> value;
};
struct VnCFBoolean : VnObject {
    explicit VnCFBoolean(bool v) : VnObject(kBoolean, false), value(v) {}
    bool value;
};

namespace {
VnCFBoolean gTrue(true), gFalse(false);
VnCFString gDefaultMode("kCFRunLoopDefaultMode", false), gCommonModes("kCFRunLoopCommonModes", false);
}  // namespace

const CFArrayCallBacks kCFTypeArrayCallBacks{0};
const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks{0};
const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks{0};
const CFBooleanRef kCFBooleanTrue = reinterpret_cast<CFBooleanRef>(&gTrue);
const CFBooleanRef kCFBooleanFalse = reinterpret_cast<CFBooleanRef>(&gFalse);
const CFRunLoopMode kCFRunLoopDefaultMode = reinterpret_cast<CFStringRef>(&gDefaultMode);
const CFRunLoopMode kCFRunLoopCommonModes = reinterpret_cast<CFStringRef>(&gCommonModes);

CFTypeRef CFRetain(CFTypeRef cf) {
    if (!cf) fatal("CFRetain called with NULL");
    obj(cf)->rc.fetch_add(1, std::memory_order_relaxed);
    return cf;
}

void CFRelease(CFTypeRef cf) {
    if (!cf) fatal("CFRelease called with NULL");
    VnObject* o = obj(cf);
    if (!o->counted) return;  // static constants and per-thread run loops are never freed
    if (o->rc.fetch_sub(1, std::memory_order_acq_rel) == 1) delete o;
}

CFIndex CFGetRetainCount(CFTypeRef cf) { return cf ? obj(cf)->rc.load() : 0; }
CFTypeID CFGetTypeID(CFTypeRef cf) { return cf ? obj(cf)->type : 0; }

namespace {
std::atomic<uint64_t> gKeyComparisons{0};

// A total order of values in which the equal ones are those CFEqual calls
// equal: strings by their text, numbers by value (every NaN alike, after
// everything else), booleans by value, anything else by identity.
int keyOrder(CFTypeRef a, CFTypeRef b) {
    gKeyComparisons.fetch_add(1, std::memory_order_relaxed);
    if (a == b) return 0;
    const VnObject* x = obj(a);
    const VnObject* y = obj(b);
    if (x->type != y->type) return x->type < y->type ? -1 : 1;
    auto sign = [](auto l, auto r) { return l < r ? -1 : r < l ? 1 : 0; };
    switch (x->type) {
    case kString: {
        const int c = static_cast<const VnCFString*>(x)->text.compare(static_cast<const VnCFString*>(y)->text);
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    case kNumber: {
        const auto& l = static_cast<const VnCFNumber*>(x)->value;
        const auto& r = static_cast<const VnCFNumber*>(y)->value;
        if (l.index() != r.index()) return sign(l.index(), r.index());
        if (std::holds_alternative<int64_t>(l)) return sign(std::get<int64_t>(l), std::get<int64_t>(r));
        const double dl = std::get<double>(l), dr = std::get<double>(r);
        if (std::isnan(dl) || std::isnan(dr)) return sign(std::isnan(dl), std::isnan(dr));
        return sign(dl, dr);
    }
    case kBoolean: return sign(static_cast<const VnCFBoolean*>(x)->value, static_cast<const VnCFBoolean*>(y)->value);
    default: return std::less<const void*>()(a, b) ? -1 : 1;
    }
}
}  // namespace

uint64_t vn::standin::keyComparisonCount() { return gKeyComparisons.load(std::memory_order_relaxed); }

Boolean CFEqual(CFTypeRef a, CFTypeRef b) {
    if (a == b) return true;
    if (!a || !b) return false;
    const CFTypeID type = obj(a)->type;
    if (type != kString && type != kNumber && type != kBoolean) return false;
    return keyOrder(a, b) == 0;
}

CFTypeID CFStringGetTypeID() { return kString; }
CFTypeID CFArrayGetTypeID() { return kArray; }
CFTypeID CFDictionaryGetTypeID() { return kDictionary; }
CFTypeID CFNumberGetTypeID() { return kNumber; }
CFTypeID CFBooleanGetTypeID() { return kBoolean; }
CFTypeID CFRunLoopSourceGetTypeID() { return kRunLoopSource; }
CFTypeID CFMachPortGetTypeID() { return kMachPort; }

bool vn::standin::detail::validUtf8(const std::string& s) {
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = s[i];
        int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        if (n < 0 || (n == 1 && c < 0xC2) || (n == 3 && c > 0xF4)) return false;
        if (n > 0 && i + n >= s.size()) return false;
        uint32_t cp = n == 0 ? c : c & (0x3F >> n);
        for (int k = 1; k <= n; ++k) {
            unsigned char d = s[i + k];
            if ((d & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        if ((n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
            return false;
        i += n + 1;
    }
    return true;
}

CFStringRef vn::standin::detail::makeString(std::string s) {
    return reinterpret_cast<CFStringRef>(new VnCFString(std::move(s)));
}

CFStringRef CFStringCreateWithCString(CFAllocatorRef, const char* cStr, CFStringEncoding encoding) {
    if (!cStr || encoding != kCFStringEncodingUTF8) return nullptr;
    std::string s(cStr);
    if (!validUtf8(s)) return nullptr;
    if (faultFires(vn::world::Call::CFStringCreateWithCString)) return nullptr;
    return makeString(std::move(s));
}

CFIndex CFStringGetLength(CFStringRef s) {
    if (!s) return 0;
    CFIndex n = 0;
    for (unsigned char c : reinterpret_cast<const VnCFString*>(s)->text) {
        if ((c & 0xC0) != 0x80) n += (c >= 0xF0) ? 2 : 1;
    }
    return n;
}

Boolean CFStringGetCString(CFStringRef s, char* buffer, CFIndex bufferSize, CFStringEncoding encoding) {
    if (!s || !buffer || encoding != kCFStringEncodingUTF8) return false;
    const std::string& t = reinterpret_cast<const VnCFString*>(s)->text;
    if (CFIndex(t.size()) + 1 > bufferSize) return false;
    std::memcpy(buffer, t.c_str(), t.size() + 1);
    return true;
}

std::string vn::standin::stringFromCF(CFStringRef s) {
    if (!s || CFGetTypeID(s) != kString) return {};
    return reinterpret_cast<const VnCFString*>(s)->text;
}

CFArrayRef CFArrayCreate(CFAllocatorRef, const void** values, CFIndex numValues, const CFArrayCallBacks*) {
    if (numValues < 0 || (numValues > 0 && !values)) return nullptr;
    auto* a = new VnCFArray;
    for (CFIndex i = 0; i < numValues; ++i) a->values.push_back(CFRetain(values[i]));
    return reinterpret_cast<CFArrayRef>(a);
}

CFIndex CFArrayGetCount(CFArrayRef array) {
    return array ? CFIndex(reinterpret_cast<const VnCFArray*>(array)->values.size()) : 0;
}

const void* CFArrayGetValueAtIndex(CFArrayRef array, CFIndex idx) {
    auto* a = reinterpret_cast<const VnCFArray*>(array);
    if (!a || idx < 0 || idx >= CFIndex(a->values.size())) fatal("CFArrayGetValueAtIndex index out of bounds");
    return a->values[idx];
}

CFDictionaryRef CFDictionaryCreate(CFAllocatorRef, const void** keys, const void** values, CFIndex numValues,
                                   const CFDictionaryKeyCallBacks*, const CFDictionaryValueCallBacks*) {
    if (numValues < 0 || (numValues > 0 && (!keys || !values))) return nullptr;
    for (CFIndex i = 0; i < numValues; ++i)
        if (!keys[i] || !values[i]) fatal("CFDictionaryCreate called with NULL");
    // Sorted once, so building costs n log n comparisons whatever the keys; a
    // key given again keeps its first key object and takes its last value.
    std::vector<CFIndex> order(static_cast<size_t>(numValues));
    std::iota(order.begin(), order.end(), CFIndex(0));
    std::stable_sort(order.begin(), order.end(), [&](CFIndex l, CFIndex r) { return keyOrder(keys[l], keys[r]) < 0; });
    auto* d = new VnCFDictionary;
    for (size_t i = 0; i < order.size();) {
        size_t last = i;
        while (last + 1 < order.size() && keyOrder(keys[order[i]], keys[order[last + 1]]) == 0) ++last;
        d->entries.emplace_back(CFRetain(keys[order[i]]), CFRetain(values[order[last]]));
        i = last + 1;
    }
    return reinterpret_cast<CFDictionaryRef>(d);
}

CFIndex CFDictionaryGetCount(CFDictionaryRef dict) {
    return dict ? CFIndex(reinterpret_cast<const VnCFDictionary*>(dict)->entries.size()) : 0;
}

void CFDictionaryGetKeysAndValues(CFDictionaryRef dict, const void** keys, const void** values) {
    if (!dict) return;
    size_t i = 0;
    for (auto& [k, v] : reinterpret_cast<const VnCFDictionary*>(dict)->entries) {
        if (keys) keys[i] = k;
        if (values) values[i] = v;
        ++i;
    }
}

const void* CFDictionaryGetValue(CFDictionaryRef dict, const void* key) {
    if (!dict || !key) return nullptr;
    const auto& entries = reinterpret_cast<const VnCFDictionary*>(dict)->entries;
    auto at = std::lower_bound(entries.begin(), entries.end(), key,
                               [](const auto& entry, const void* k) { return keyOrder(entry.first, k) < 0; });
    return at != entries.end() && keyOrder(at->first, key) == 0 ? at->second : nullptr;
}

CFNumberRef CFNumberCreate(CFAllocatorRef, CFNumberType theType, const void* valuePtr) {
    if (!valuePtr) return nullptr;
    std::variant<int64_t, double> v;
    switch (theType) {
    case kCFNumberSInt32Type: v = int64_t(*static_cast<const int32_t*>(valuePtr)); break;
    case kCFNumberSInt64Type: v = *static_cast<const int64_t*>(valuePtr); break;
    case kCFNumberDoubleType: v = *static_cast<const double*>(valuePtr); break;
    default: return nullptr;
    }
    return reinterpret_cast<CFNumberRef>(new VnCFNumber(v));
}

Boolean CFNumberGetValue(CFNumberRef number, CFNumberType theType, void* valuePtr) {
    if (!number || !valuePtr) return false;
    const auto& v = reinterpret_cast<const VnCFNumber*>(number)->value;
    if (theType == kCFNumberDoubleType) {
        *static_cast<double*>(valuePtr) =
            std::holds_alternative<double>(v) ? std::get<double>(v) : double(std::get<int64_t>(v));
        return true;
    }
    int64_t i;
    bool exact = true;
    if (std::holds_alternative<int64_t>(v)) {
        i = std::get<int64_t>(v);
    } else {
        double d = std::get<double>(v);
        exact = std::isfinite(d) && std::trunc(d) == d && d >= -9.2e18 && d <= 9.2e18;
        i = std::isfinite(d) ? int64_t(std::max(-9.2e18, std::min(9.2e18, d))) : 0;
    }
    if (theType == kCFNumberSInt64Type) {
        *static_cast<int64_t*>(valuePtr) = i;
        return exact;
    }
    if (theType == kCFNumberSInt32Type) {
        *static_cast<int32_t*>(valuePtr) = int32_t(i);
        return exact && i >= std::numeric_limits<int32_t>::min() && i <= std::numeric_limits<int32_t>::max();
    }
    return false;
}

Boolean CFBooleanGetValue(CFBooleanRef boolean) {
    return boolean && reinterpret_cast<const VnCFBoolean*>(boolean)->value;
}

// ---- Autorelease pools ------------------------------------------------------------

namespace {
struct PoolStack {
    std::vector<NSObject*> objects;
    ~PoolStack() {
        while (!objects.empty()) {
            NSObject* o = objects.back();
            objects.pop_back();
            delete o;
        }
    }
};
thread_local PoolStack tPool;
}  // namespace

NSAutoreleasePool::NSAutoreleasePool() : mark_(tPool.objects.size()) {}
NSAutoreleasePool::~NSAutoreleasePool() {
    while (tPool.objects.size() > mark_) {
        NSObject* o = tPool.objects.back();
        tPool.objects.pop_back();
        delete o;
    }
}
NSObject::NSObject() { countObject(1); }
NSObject::~NSObject() { countObject(-1); }
NSObject* NSObject::autorelease() {
    tPool.objects.push_back(this);
    return this;
}

// ---- NSBundle --------------------------------------------------------------------

namespace {
// Another program's Info.plist is outside input: a file beyond this is read as
// no information at all (real ones are a few kilobytes).
constexpr off_t kMaxInfoPlistBytes = 1 << 20;

// The Info.plist's top dictionary, or null when there is none within the bounds.
CFDictionaryRef readInfoPlist(const std::string& file) {
    int fd = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st {};
    std::string data;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxInfoPlistBytes) {
        data.resize(size_t(st.st_size));
        size_t done = 0;
        while (done < data.size()) {
            ssize_t got = read(fd, data.data() + done, data.size() - done);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            done += size_t(got);
        }
        data.resize(done);
    }
    close(fd);
    return data.empty() ? nullptr : infoDictionaryFromBytes(data);
}
}  // namespace

NSBundle* NSBundle::bundleWithPath(const std::string& path) {
    struct stat st {};
    if (path.empty() || stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
    CFDictionaryRef info = readInfoPlist(path + "/Contents/Info.plist");
    if (!info) info = CFDictionaryCreate(nullptr, nullptr, nullptr, 0, nullptr, nullptr);
    auto* b = new NSBundle(path, info);
    b->autorelease();
    return b;
}

NSBundle::~NSBundle() { CFRelease(info_); }

CFTypeRef NSBundle::objectForInfoDictionaryKey(const std::string& key) const {
    CFStringRef k = makeString(key);
    CFTypeRef v = CFDictionaryGetValue(info_, k);
    CFRelease(k);
    return v;
}

std::optional<std::string> NSBundle::bundleIdentifier() const {
    CFTypeRef v = objectForInfoDictionaryKey("CFBundleIdentifier");
    if (!v || CFGetTypeID(v) != kString) return std::nullopt;
    return vn::standin::stringFromCF(static_cast<CFStringRef>(v));
}
