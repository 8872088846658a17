// The stand-in inside one process: bundles and the Info.plists it reads.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>
#include <vector>

#include "standin/internal.h"
#include "standin/macos.h"
#include "standin/opener.h"
#include "tests/support/fresh_world.h"

namespace {

using vn::test_support::FreshWorld;
namespace w = vn::world;

class Standin : public FreshWorld {};

// Inner.app sits in Outer.app's Helpers folder, so the bundle must be read from the path given.
// CFBundleName is an integer here, to show that a value keeps its plist type.
TEST_F(Standin, BundleInfoFromBinaryAndXmlPlists) {
    std::string bundle = folder_ + "/Outer.app/Contents/Helpers/Inner.app";
    std::filesystem::create_directories(bundle + "/Contents");
    // The temporary stream is flushed and closed at the end of this statement, before the bundle
    // is opened below.
    std::ofstream(bundle + "/Contents/Info.plist")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
           "<key>CFBundleIdentifier</key><string>com.example.inner</string>"
           "<key>CFBundleDisplayName</key><string>Inner Tool</string>"
           "<key>CFBundleName</key><integer>7</integer></dict></plist>\n";
    // Every NSBundle call below runs inside this pool's scope.
    NSAutoreleasePool pool;
    NSBundle* b = NSBundle::bundleWithPath(bundle);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->bundleIdentifier().value_or(""), "com.example.inner");
    EXPECT_EQ(vn::standin::stringFromCF(static_cast<CFStringRef>(b->objectForInfoDictionaryKey("CFBundleDisplayName"))),
              "Inner Tool");
    // Only the type is checked: an <integer> element comes back as a CFNumber, not as the text
    // "7".
    EXPECT_EQ(CFGetTypeID(b->objectForInfoDictionaryKey("CFBundleName")), CFNumberGetTypeID());
    // Outer.app has a Contents folder (made above for Inner.app) but no Info.plist of its own: it
    // still yields a bundle, only without an identifier.
    NSBundle* bare = NSBundle::bundleWithPath(folder_ + "/Outer.app");
    ASSERT_NE(bare, nullptr);
    EXPECT_FALSE(bare->bundleIdentifier().has_value());
    // A path that does not exist gives no bundle at all, unlike a bundle that lacks a plist.
    EXPECT_EQ(NSBundle::bundleWithPath(folder_ + "/missing.app"), nullptr);
}

// An Info.plist whose top dictionary names the bundle and holds `depth`
// arrays, each inside the one before.
std::string nestedXmlPlist(const std::string& name, int depth) {
    std::string s =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
        "<key>CFBundleName</key><string>" +
        name + "</string><key>Nested</key>";
    // All the opening tags come first, then as many closing tags, so depth 2 gives
    // <array><array></array></array> under the Nested key.
    for (int i = 0; i < depth; ++i) s += "<array>";
    for (int i = 0; i < depth; ++i) s += "</array>";
    return s + "</dict></plist>\n";
}

// The same as a binary list: object 0 the dictionary, 1-3 its texts, 4... the arrays.
std::string nestedBinaryPlist(const std::string& name, uint32_t depth) {
    std::string out = "bplist00";
    std::vector<uint32_t> offsets;
    // Each reference is three bytes, big-endian, to match the reference size 3 written in the
    // trailer, so object numbers must stay below 2^24.
    auto ref = [&](uint32_t r) { out += {char(r >> 16), char(r >> 8), char(r)}; };
    // Each string records its offset, then a one-byte marker 0x50 | length, so a text passed here
    // must be shorter than 15 bytes.
    auto text = [&](const std::string& t) {
        offsets.push_back(uint32_t(out.size()));
        out += char(0x50 | t.size());
        out += t;
    };
    offsets.push_back(uint32_t(out.size()));
    // 0xD2 marks a dictionary of two entries: its key references 1 and 3 ("CFBundleName",
    // "Nested") come before its value references 2 and 4 (the name and the first array).
    out += char(0xD2);
    ref(1), ref(3), ref(2), ref(4);
    // Appended in this order, the texts become objects 1, 2 and 3.
    text("CFBundleName"), text(name), text("Nested");
    for (uint32_t i = 0; i < depth; ++i) {
        offsets.push_back(uint32_t(out.size()));
        // Each array but the last holds one reference to the next (0xA1); the last is empty
        // (0xA0). For depth 3, object 4 points to 5, 5 to 6, and 6 is empty.
        out += char(i + 1 < depth ? 0xA1 : 0xA0);
        if (i + 1 < depth) ref(4 + i + 1);
    }
    // The trailer below records where this offset table starts.
    uint64_t table = out.size();
    for (uint32_t o : offsets) out += {char(o >> 24), char(o >> 16), char(o >> 8), char(o)};
    auto be64 = [&](uint64_t v) {
        for (int b = 7; b >= 0; --b) out += char(v >> (8 * b));
    };
    // The trailer: six unused bytes, offset size 4 and reference size 3, then the object count,
    // top object 0 and the table offset, each as a 64-bit big-endian number.
    out += std::string(6, '\0');
    out += {char(4), char(3)};
    be64(offsets.size()), be64(0), be64(table);
    return out;
}

// A binary list of `objects` (each its marker and contents, references one
// byte wide), object 0 at the top.
std::string binaryPlist(const std::vector<std::string>& objects) {
    std::string out = "bplist00";
    std::vector<size_t> offsets;
    for (const auto& o : objects) {
        offsets.push_back(out.size());
        out += o;
    }
    const uint64_t table = out.size();
    // Offsets are two bytes and references one byte, so the objects must fit below 64 KiB and
    // number at most 256.
    for (size_t o : offsets) out += {char(o >> 8), char(o)};
    out += std::string(6, '\0');
    out += {char(2), char(1)};
    for (uint64_t v : {uint64_t(objects.size()), uint64_t(0), table})
        for (int b = 7; b >= 0; --b) out += char(v >> (8 * b));
    return out;
}
// A short ASCII string object: marker 0x50 ORed with the length, so only strings shorter than 15
// bytes fit.
std::string ascii(const std::string& s) { return char(0x50 | s.size()) + s; }

// {CFBundleName: "Nested", X: arrays 8 deep, each of 8 references to the
// next}: 174 bytes that stand for 8^8 values.
std::string sharedReferencesPlist() {
    // Object 0 is a dictionary with keys 1 and 2 and values 3 and 4: CFBundleName maps to
    // "Nested", and X maps to object 4, the first array.
    std::vector<std::string> objects = {"\xD2\x01\x02\x03\x04", ascii("CFBundleName"), ascii("X"), ascii("Nested")};
    for (char next = 5; next <= 12; ++next) {
        // Nine bytes of `next`, the first then overwritten with 0xA8: an array of eight
        // references, all to object `next`. Object 4 points to 5, and so on up to object 11, which
        // points to the leaf at 12.
        objects.emplace_back(9, next);
        objects.back()[0] = '\xA8';
    }
    objects.push_back(ascii("leaf"));
    return binaryPlist(objects);
}

// {CFBundleName: "Nested", and each of `keys`: true}: 3 + 2 * keys values,
// counted alike in both forms.
std::string pairsXmlPlist(const std::vector<std::string>& keys) {
    // Each key and each value is a value, and so is the dictionary: 32,766 keys give 3 + 65,532 =
    // 65,535 values.
    std::string s = "<plist><dict><key>CFBundleName</key><string>Nested</string>";
    for (const auto& k : keys) s += "<key>" + k + "</key><true/>";
    return s + "</dict></plist>";
}
std::string pairsBinaryPlist(const std::vector<std::string>& keys) {
    // Objects: 0 the dictionary, 1 "CFBundleName", 2 "Nested", 3 true, 4... the keys.
    const auto pairs = uint32_t(keys.size());
    std::string out = "bplist00";
    std::vector<uint32_t> offsets;
    auto ref = [&](uint32_t r) { out += {char(r >> 16), char(r >> 8), char(r)}; };
    auto text = [&](const std::string& t) {
        offsets.push_back(uint32_t(out.size()));
        // A key of 15 bytes or more uses marker 0x5F followed by a one-byte integer (0x10) that
        // holds the length, so keys must stay under 256 bytes.
        out += t.size() < 15 ? std::string(1, char(0x50 | t.size())) : std::string{'\x5F', '\x10', char(t.size())};
        out += t;
    };
    offsets.push_back(uint32_t(out.size()));
    // 0xDF with the count in a following two-byte integer (0x11): pairs + 1 entries, CFBundleName
    // plus each key, so 32,767 keys give 32,768.
    out += {char(0xDF), char(0x11), char((pairs + 1) >> 8), char(pairs + 1)};
    ref(1);
    for (uint32_t i = 0; i < pairs; ++i) ref(4 + i);
    ref(2);
    // Every numbered key points at object 3, the single true value, so the file grows by only a
    // few bytes per key.
    for (uint32_t i = 0; i < pairs; ++i) ref(3);
    text("CFBundleName"), text("Nested");
    offsets.push_back(uint32_t(out.size()));
    // 0x09 is the one true object, object 3.
    out += char(0x09);
    for (const auto& k : keys) text(k);
    const uint64_t table = out.size();
    // Offsets here are four bytes and references three, as the trailer's 4 and 3 state.
    for (uint32_t o : offsets) out += {char(o >> 24), char(o >> 16), char(o >> 8), char(o)};
    out += std::string(6, '\0');
    out += {char(4), char(3)};
    for (uint64_t v : {uint64_t(offsets.size()), uint64_t(0), table})
        for (int b = 7; b >= 0; --b) out += char(v >> (8 * b));
    return out;
}
// "k0" ... "k<count-1>".
std::vector<std::string> numberedKeys(uint32_t count) {
    std::vector<std::string> keys;
    // For example, count 3 gives "k0", "k1", "k2".
    for (uint32_t i = 0; i < count; ++i) keys.push_back(std::string(1, 'k').append(std::to_string(i)));
    return keys;
}
std::string pairsXmlPlist(uint32_t pairs) { return pairsXmlPlist(numberedKeys(pairs)); }
std::string pairsBinaryPlist(uint32_t pairs) { return pairsBinaryPlist(numberedKeys(pairs)); }

TEST_F(Standin, BundlesBeyondTheReadingBoundsHaveNoUsableName) {
    const struct {
        const char* what;
        std::string plist;
        bool named;
    } cases[] = {
        {"nesting a real list might have", nestedXmlPlist("Nested", 100), true},
        {"the same in binary", nestedBinaryPlist("Nested", 100), true},
        {"50,000 nested arrays", nestedXmlPlist("Too Deep", 50000), false},
        {"100,000 nested arrays in binary", nestedBinaryPlist("Too Deep", 100000), false},
        {"a file of two megabytes", nestedXmlPlist(std::string(2 << 20, 'n'), 1), false},
        {"a name of 5,000 bytes", nestedXmlPlist(std::string(5000, 'n'), 1), false},
        {"a UTF-16 key with a NUL inside",
         binaryPlist({"\xD2\x01\x02\x03\x04", ascii("CFBundleName"), std::string("\x63\0a\0\0\0b", 7), ascii("Nested"),
                      ascii("x")}),
         true},
        {"8 levels of 8 shared references", sharedReferencesPlist(), false},
        // Read as CoreFoundation reads them: a key that is no text leaves
        // out its entry; a list as a key spoils the file.
        {"a number as a key",
         binaryPlist({"\xD2\x01\x02\x03\x04", ascii("CFBundleName"), "\x10\x05", ascii("Nested"), ascii("x")}), true},
        {"null as a key",
         binaryPlist(
             {"\xD2\x01\x02\x03\x04", ascii("CFBundleName"), std::string("\0", 1), ascii("Nested"), ascii("x")}),
         true},
        {"an empty array as a key",
         binaryPlist({"\xD2\x01\x02\x03\x04", ascii("CFBundleName"), "\xA0", ascii("Nested"), ascii("x")}), false},
        {"an array inside itself",
         binaryPlist({"\xD2\x01\x02\x03\x04", ascii("CFBundleName"), ascii("X"), ascii("Nested"), "\xA1\x04"}), false},
        {"a reference past the objects", binaryPlist({"\xD1\x01\x09", ascii("CFBundleName")}), false},
        {"an XML key with a NUL reference",
         "<plist><dict><key>CFBundleName</key><string>Nested</string><key>a&#0;</key><true/></dict></plist>", false},
        // Keys are values in both forms: the same content gets the same verdict.
        {"65,535 values in XML", pairsXmlPlist(32766), true},
        {"65,535 values in binary", pairsBinaryPlist(32766), true},
        {"65,537 values in XML", pairsXmlPlist(32767), false},
        {"65,537 values in binary", pairsBinaryPlist(32767), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case uses the same bundle path; trunc replaces the previous case's plist.
        std::string bundle = folder_ + "/Bounds.app";
        std::filesystem::create_directories(bundle + "/Contents");
        // Binary mode writes NUL and high bytes exactly as given.
        std::ofstream(bundle + "/Contents/Info.plist", std::ios::binary | std::ios::trunc) << c.plist;
        NSAutoreleasePool pool;
        NSBundle* b = NSBundle::bundleWithPath(bundle);
        // The bundle opens in every case; only its CFBundleName may be missing.
        ASSERT_NE(b, nullptr);
        CFTypeRef name = b->objectForInfoDictionaryKey("CFBundleName");
        // `named` true requires a readable name, and false requires that none comes back.
        EXPECT_EQ(name != nullptr, c.named);
        if (c.named && name) {
            EXPECT_EQ(vn::standin::stringFromCF(static_cast<CFStringRef>(name)), "Nested");
        }
    }
}

// A value of an Info.plist as text: "s:" a string, "i:" an integer, "-" none.
std::string infoValue(const std::string& plist, const char* key) {
    // Returns "unusable" when the bytes give no dictionary at all, and "-" when the key is absent
    // or of another type, so a case can tell a spoiled file from a dropped value.
    CFDictionaryRef info = vn::standin::detail::infoDictionaryFromBytes(plist);
    if (!info) return "unusable";
    // The key is created here and released below, after the lookup.
    CFStringRef k = CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8);
    CFTypeRef v = CFDictionaryGetValue(info, k);
    std::string out = "-";
    // Only a number that CFNumberGetValue gives exactly as SInt64 is printed; otherwise out keeps
    // "-".
    int64_t i = 0;
    if (v && CFGetTypeID(v) == CFStringGetTypeID())
        out = "s:" + vn::standin::stringFromCF(static_cast<CFStringRef>(v));
    else if (v && CFGetTypeID(v) == CFNumberGetTypeID() &&
             CFNumberGetValue(static_cast<CFNumberRef>(v), kCFNumberSInt64Type, &i))
        out = "i:" + std::to_string(i);
    CFRelease(k);
    // The dictionary belongs to the caller, as this release shows.
    CFRelease(info);
    return out;
}

// UTF-16 of ASCII text, little- or big-endian.
std::string utf16(const std::string& ascii, bool little) {
    std::string out;
    for (char c : ascii) out += little ? std::string{c, '\0'} : std::string{'\0', c};
    return out;
}

TEST_F(Standin, XmlInfoPlistsAreReadAsTheFormatAllows) {
    const std::string body =
        "<plist version=\"1.0\"><dict><key>CFBundleName</key><string>Nested</string></dict></plist>";
    // The declaration says UTF-16 while these bytes are still ASCII; the cases encode it with
    // utf16.
    const std::string declared16 = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n" + body;
    auto named = [](const std::string& name) {
        return "<plist><dict><key>CFBundleName</key><string>" + name + "</string></dict></plist>";
    };
    // Wraps one value element under the key N, for the integer cases.
    auto valued = [](const std::string& element) { return "<plist><dict><key>N</key>" + element + "</dict></plist>"; };
    const struct {
        const char* what;
        std::string plist;
        const char* key;
        std::string read;
    } cases[] = {
        {"UTF-16 with a little-endian byte-order mark", "\xFF\xFE" + utf16(declared16, true), "CFBundleName",
         "s:Nested"},
        {"UTF-16 with a big-endian byte-order mark", "\xFE\xFF" + utf16(declared16, false), "CFBundleName", "s:Nested"},
        {"UTF-16 without a mark, by its first characters", utf16(declared16, true), "CFBundleName", "s:Nested"},
        {"UTF-16 beyond the first plane",
         "\xFF\xFE" + utf16(declared16.substr(0, declared16.find("Nested")), true) +
             std::string("\x3D\xD8\x00\xDE", 4) + utf16(declared16.substr(declared16.find("Nested") + 6), true),
         "CFBundleName", "s:\xF0\x9F\x98\x80"},
        {"UTF-16 with a lone surrogate", "\xFF\xFE" + utf16("<plist>", true) + std::string("\x00\xDC", 2),
         "CFBundleName", "unusable"},
        {"ISO-8859-1 as declared", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + named("Caf\xE9 \xC5ngstr\xF6m"),
         "CFBundleName", "s:Caf\xC3\xA9 \xC3\x85ngstr\xC3\xB6m"},
        {"UTF-8 as declared", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + named("Caf\xC3\xA9"), "CFBundleName",
         "s:Caf\xC3\xA9"},
        {"a character reference with leading zeros", named("&#x000000005A;ed &#0000065;"), "CFBundleName", "s:Zed A"},
        {"a character reference beyond Unicode", named("&#x110000;"), "CFBundleName", "unusable"},
        {"a character reference of no digits", named("&#x;"), "CFBundleName", "unusable"},
        {"an unknown entity", named("&nbsp;"), "CFBundleName", "unusable"},
        {"line ends as one LF each, a CR by reference kept", named("a\r\nb\rc\n\r\nd&#13;"), "CFBundleName",
         "s:a\nb\nc\n\nd\r"},
        {"an integer in hexadecimal", valued("<integer>0x1F</integer>"), "N", "i:31"},
        {"an integer with a plus sign", valued("<integer> +5 </integer>"), "N", "i:5"},
        {"a negative integer", valued("<integer>-5</integer>"), "N", "i:-5"},
        {"an integer with two signs", valued("<integer>+-5</integer>"), "N", "-"},
        {"a hexadecimal integer beyond 64 bits", valued("<integer>0x10000000000000000</integer>"), "N", "-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(infoValue(c.plist, c.key), c.read);
    }
}

// A file of many references or many document types is read in one pass:
// sixteen times the bytes take about sixteen times as long, not 256 times.
// The processor time of this thread is measured, which a busy machine does
// not stretch.
TEST_F(Standin, XmlInfoPlistsAreReadInOnePass) {
    const std::string named = "<plist><dict><key>CFBundleName</key><string>Nested</string>";
    // Repeats one unit until at least `bytes`: "&amp;" references inside a string value, or
    // DOCTYPE declarations before the plist. The named dictionary still follows, so the file stays
    // readable.
    auto crafted = [&](bool inText, size_t bytes) {
        std::string s;
        while (s.size() < bytes) s += inText ? "a&amp;" : "<!DOCTYPE a>";
        return inText ? named + "<key>x</key><string>" + s + "</string></dict></plist>" : s + named + "</dict></plist>";
    };
    // CLOCK_THREAD_CPUTIME_ID counts only this thread's processor time, so other load on the
    // machine does not add to it.
    auto cpuSeconds = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
    };
    // Takes the best of five runs so one slow run does not count, and releases each dictionary.
    auto fastest = [&](const std::string& plist) {
        double best = 1e9;
        for (int i = 0; i < 5; ++i) {
            const double start = cpuSeconds();
            CFDictionaryRef info = vn::standin::detail::infoDictionaryFromBytes(plist);
            best = std::min(best, cpuSeconds() - start);
            if (info) CFRelease(info);
        }
        return best;
    };
    for (bool inText : {true, false}) {
        SCOPED_TRACE(inText ? "references in a text" : "document types");
        // 64 KiB against 1 MiB is sixteen times the bytes.
        const double small = fastest(crafted(inText, 64 << 10)), whole = fastest(crafted(inText, 1 << 20));
        // The bound is 64 times the small run plus 2 ms. A reader linear in the bytes lands near
        // 16 times and one quadratic near 256, so the margin catches quadratic work without
        // failing on timer noise.
        EXPECT_LT(whole, 64 * small + 0.002) << small << " s for a sixteenth, " << whole << " s for the whole";
    }
}

// Numbers here are signed 64-bit: a value beyond them is left out in either
// form. A key given twice keeps its last value in either form.
TEST_F(Standin, IntegersAndRepeatedKeysAreReadAsEachFormDefines) {
    auto xml = [](const std::string& value) { return "<plist><dict><key>N</key>" + value + "</dict></plist>"; };
    // Object 0 is a one-entry dictionary from N (object 1) to object 2, the value under test.
    auto binary = [](const std::string& value) { return binaryPlist({"\xD1\x01\x02", ascii("N"), value}); };
    // A binary integer of 2^`log2` bytes, big-endian.
    auto integer = [](unsigned log2, std::initializer_list<uint64_t> words) {
        // Marker 0x10 | log2, then each 64-bit word big-endian: log2 4 with two words gives the
        // sixteen-byte form, and log2 3 with one word gives the eight-byte form.
        std::string out(1, char(0x10 | log2));
        for (uint64_t v : words)
            for (int b = 7; b >= 0; --b) out += char(v >> (8 * b));
        return out;
    };
    // all is 2^64-1 and top is 2^63.
    const uint64_t all = ~uint64_t(0), top = uint64_t(1) << 63;
    const struct {
        const char* what;
        std::string plist;
        std::string read;
    } cases[] = {
        {"2^64-1 in XML", xml("<integer>18446744073709551615</integer>"), "-"},
        {"2^64-1 in XML hexadecimal", xml("<integer>0xFFFFFFFFFFFFFFFF</integer>"), "-"},
        {"2^63 in XML", xml("<integer>9223372036854775808</integer>"), "-"},
        {"the largest in XML", xml("<integer>9223372036854775807</integer>"), "i:9223372036854775807"},
        {"the smallest in XML", xml("<integer>-9223372036854775808</integer>"), "i:-9223372036854775808"},
        {"2^64-1 in binary", binary(integer(4, {0, all})), "-"},
        {"2^63 in binary", binary(integer(4, {0, top})), "-"},
        // Of sixteen bytes CoreFoundation reads the last eight, unsigned.
        {"the largest in sixteen bytes", binary(integer(4, {0, top - 1})), "i:9223372036854775807"},
        {"-1 in sixteen bytes, read as 2^64-1", binary(integer(4, {all, all})), "-"},
        {"the first eight of sixteen bytes ignored", binary(integer(4, {1, 5})), "i:5"},
        {"-1 in eight bytes, as written", binary(integer(3, {all})), "i:-1"},
        {"255 in one byte", binary("\x10\xFF"), "i:255"},
        {"a byte between the offset table and the trailer",
         [&] {
             std::string b = binary("\x10\x01");
             // The trailer stays the last 32 bytes; only the added zero byte between the offset
             // table and the trailer sets this file apart from a readable one.
             return b.insert(b.size() - 32, 1, '\0');
         }(),
         "unusable"},
        {"a key given twice in XML", xml("<integer>1</integer><key>N</key><integer>2</integer>"), "i:2"},
        {"a key given twice in binary keeps its first value",
         binaryPlist({"\xD2\x01\x01\x02\x03", ascii("N"), "\x10\x01", "\x10\x02"}), "i:1"},
        {"even a first value left out",
         binaryPlist({"\xD2\x01\x01\x02\x03", ascii("N"), std::string("\x33\0\0\0\0\0\0\0\0", 9), "\x10\x02"}), "-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(infoValue(c.plist, "N"), c.read);
    }
}

// Whatever the shape of its keys, a dictionary costs comparisons of keys in
// proportion to them (times their logarithm, for the order kept): eight
// times the keys cost each key at most half as much again, not eight times.
// Comparisons are counted, not timed, so a busy machine changes nothing.
TEST_F(Standin, DictionariesAreReadInWorkThatGrowsWithTheirKeys) {
    const struct {
        const char* what;
        std::vector<std::string> (*keys)(uint32_t);
    } shapes[] = {
        {"distinct keys", numberedKeys},
        {"distinct keys, falling",
         [](uint32_t n) {
             // The same keys in reverse order.
             auto k = numberedKeys(n);
             std::reverse(k.begin(), k.end());
             return k;
         }},
        {"distinct keys with a long common beginning",
         [](uint32_t n) {
             auto k = numberedKeys(n);
             // A shared 40-byte prefix makes every comparison walk past it before keys differ.
             for (auto& key : k) key = std::string(40, 'p') + key;
             return k;
         }},
        {"one key again and again", [](uint32_t n) { return std::vector<std::string>(n, "k"); }},
    };
    for (bool binary : {false, true}) {
        for (const auto& shape : shapes) {
            SCOPED_TRACE(std::string(binary ? "binary, " : "XML, ") + shape.what);
            auto perKey = [&](uint32_t n) {
                const auto keys = shape.keys(n);
                const std::string plist = binary ? pairsBinaryPlist(keys) : pairsXmlPlist(keys);
                // The counter is global and keeps growing, so only the difference across this one
                // read is used.
                const uint64_t before = vn::standin::keyComparisonCount();
                // Also confirms the dictionary was read, so the count covers a whole, successful
                // read.
                EXPECT_EQ(infoValue(plist, "CFBundleName"), "s:Nested");
                return double(vn::standin::keyComparisonCount() - before) / n;
            };
            // 16,384 keys are eight times 2,048. Under n log n the work per key grows by log 16384
            // / log 2048 = 14/11 ≈ 1.27, which is within the 1.5 bound; quadratic growth would
            // give about 8.
            const double few = perKey(2048), many = perKey(16384);
            EXPECT_LE(many, 1.5 * few) << few << " comparisons a key of 2,048, " << many << " of 16,384";
        }
    }
}

}  // namespace
