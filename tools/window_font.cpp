// Makes the window's small faces at build time. The full faces hold thousands
// of glyphs (Noto Sans CJK's collections are 19 MB each) and the window shows
// a few hundred of their characters; a face holding only those keeps FreeType
// and HarfBuzz from touching cmap, charstrings and layout tables they never
// need at every start.
//
//   vornacle-window-font chars OUTPUT DEPFILE FOLDER...
//       every code point above U+007E found in the UTF-8 sources (.qml, .cpp,
//       .h) below the FOLDERs, sorted, as one line of UTF-8; OUTPUT is left
//       untouched when it already says that, so nothing after it is rebuilt
//       for an edit that adds no character. DEPFILE names every source and
//       folder read, for the build tool: an edited source or a source added
//       to or removed from a folder (which changes the folder) runs it again,
//       with no list of files kept by the build's configuration
//   vornacle-window-font subset HB_SUBSET FONT FAMILY CHARS NEW_FAMILY OUTPUT [UNICODES]
//       the face of FONT (a collection or a single font) named FAMILY, cut
//       down by HB_SUBSET to the characters of CHARS and the code points or
//       ranges of UNICODES ("20-7E,A0-17F"; hinting and layout kept), renamed
//       NEW_FAMILY so it never competes with the full face in the font database
#include <spawn.h>
#include <sys/wait.h>

#include "base/result.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

extern char** environ;

namespace {

using Bytes = std::string;
using vn::Failure;
using vn::Result;

std::optional<Bytes> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

Failure write_file(const std::string& path, const Bytes& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data.data(), std::streamsize(data.size()));
    if (!out.flush()) return "cannot write " + path;
    return std::nullopt;
}

// ---- characters ----

// UTF-8: a lead byte whose leading ones count the sequence's bytes, then
// continuation bytes 10xxxxxx of six payload bits each.
constexpr unsigned kContinuationTag = 0x80, kContinuationTagMask = 0xC0, kPayloadMask = 0x3F, kPayloadBits = 6;
// The lead byte's tag and the first code point for a sequence of 2, 3 and 4 bytes.
constexpr unsigned kLeadTag[] = {0, 0, 0xC0, 0xE0, 0xF0};
constexpr char32_t kTwoBytesFrom = 0x80, kThreeBytesFrom = 0x800, kFourBytesFrom = 0x10000;

void append_utf8(Bytes& out, char32_t c) {
    if (c < kTwoBytesFrom) {
        out += char(c);
        return;
    }
    const unsigned length = c < kThreeBytesFrom ? 2 : c < kFourBytesFrom ? 3 : 4;
    out += char(kLeadTag[length] | (c >> (kPayloadBits * (length - 1))));
    for (int shift = int(kPayloadBits * (length - 2)); shift >= 0; shift -= int(kPayloadBits))
        out += char(kContinuationTag | ((c >> shift) & kPayloadMask));
}

Failure collect(const std::string& path, const Bytes& text, std::set<char32_t>& found) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        const unsigned char lead = *p;
        const int ones = std::countl_one(lead);
        const int extra = ones == 0 ? 0 : ones >= 2 && ones <= 4 ? ones - 1 : -1;
        if (extra < 0 || end - p <= extra) return path + ": not UTF-8";
        char32_t c = extra == 0 ? lead : lead & (kPayloadMask >> extra);
        for (int i = 1; i <= extra; ++i) {
            if ((p[i] & kContinuationTagMask) != kContinuationTag) return path + ": not UTF-8";
            c = (c << kPayloadBits) | (p[i] & kPayloadMask);
        }
        p += extra + 1;
        if (c > U'~') found.insert(c);
    }
    return std::nullopt;
}

// A path as a depfile writes it: its spaces and number signs escaped, its dollars doubled.
void append_dependency(Bytes& out, const std::string& path) {
    out += " \\\n  ";
    for (char c : path) {
        if (c == ' ' || c == '#') out += '\\';
        if (c == '$') out += '$';
        out += c;
    }
}

Failure chars(int argc, char** argv) {
    namespace fs = std::filesystem;
    std::set<char32_t> found;
    std::set<std::string> read;  // sorted, so the depfile is the same for the same tree
    for (int i = 4; i < argc; ++i) {
        std::error_code error;
        read.insert(fs::path(argv[i]).lexically_normal().string());
        for (fs::recursive_directory_iterator it(argv[i], error), end; !error && it != end; it.increment(error)) {
            const fs::path& path = it->path();
            const std::string extension = path.extension().string();
            if (it->is_directory(error) || extension == ".qml" || extension == ".cpp" || extension == ".h")
                read.insert(path.string());
        }
        if (error) return std::string("cannot walk ") + argv[i] + ": " + error.message();
    }
    for (const std::string& path : read) {
        if (fs::is_directory(path)) continue;
        const auto text = read_file(path);
        if (!text) return "cannot read " + path;
        if (Failure failure = collect(path, *text, found)) return failure;
    }
    Bytes dependencies = argv[2];
    dependencies += ':';
    for (const std::string& path : read) append_dependency(dependencies, path);
    dependencies += '\n';
    if (Failure failure = write_file(argv[3], dependencies)) return failure;
    Bytes line;
    for (char32_t c : found) append_utf8(line, c);
    line += '\n';
    if (read_file(argv[2]) == line) return std::nullopt;
    return write_file(argv[2], line);
}

// ---- OpenType ----

// Callers check the bounds first; a read past the end gives 0.
uint32_t u16(const Bytes& b, size_t at) {
    if (at + 2 > b.size()) return 0;
    return uint32_t(uint8_t(b[at])) << 8 | uint8_t(b[at + 1]);
}

uint32_t u32(const Bytes& b, size_t at) { return u16(b, at) << 16 | u16(b, at + 2); }

void put16(Bytes& b, uint32_t v) {
    b += char(v >> 8);
    b += char(v);
}

void put32(Bytes& b, uint32_t v) {
    put16(b, v >> 16);
    put16(b, v);
}

uint32_t checksum(const Bytes& b) {
    uint32_t sum = 0;
    for (size_t i = 0; i < b.size(); i += 4) {
        uint32_t word = 0;
        for (size_t k = 0; k < 4; ++k) word = word << 8 | (i + k < b.size() ? uint8_t(b[i + k]) : 0);
        sum += word;
    }
    return sum;
}

constexpr uint32_t tag(const char (&t)[5]) {  // NOLINT(readability-magic-numbers): four letters and the NUL
    return uint32_t(uint8_t(t[0])) << 24 | uint32_t(uint8_t(t[1])) << 16 | uint32_t(uint8_t(t[2])) << 8 | uint8_t(t[3]);
}

struct Table {
    uint32_t tag;
    Bytes data;
};

// The tables of the face whose directory starts at `at`, in directory order.
Result<std::vector<Table>> read_face(const Bytes& file, size_t at) {
    std::vector<Table> tables;
    const uint32_t count = u16(file, at + 4);
    if (at + 12 + 16 * size_t(count) > file.size()) return Result<std::vector<Table>>::failure("font is cut short");
    for (uint32_t i = 0; i < count; ++i) {
        const size_t record = at + 12 + 16 * i;
        const uint32_t offset = u32(file, record + 8), length = u32(file, record + 12);
        if (size_t(offset) + length > file.size())
            return Result<std::vector<Table>>::failure("a table lies outside the font");
        tables.push_back({u32(file, record), file.substr(offset, length)});
    }
    return tables;
}

const Bytes* table(const std::vector<Table>& tables, uint32_t wanted) {
    for (const Table& t : tables)
        if (t.tag == wanted) return &t.data;
    return nullptr;
}

struct NameRecord {
    uint32_t platform, encoding, language, id;
    Bytes text;
    auto key() const { return std::tuple(platform, encoding, language, id); }
};

// The name table: a header (format, count, storage offset), then records of
// six 16-bit fields (platform, encoding, language, name ID, length, offset).
constexpr size_t kNameHeaderSize = 6, kNameRecordSize = 12;
constexpr size_t kNameCountAt = 2, kNameStorageAt = 4;
constexpr size_t kRecordEncodingAt = 2, kRecordLanguageAt = 4, kRecordIdAt = 6, kRecordLengthAt = 8,
                 kRecordOffsetAt = 10;

Result<std::vector<NameRecord>> read_names(const Bytes& name) {
    std::vector<NameRecord> records;
    const uint32_t count = u16(name, kNameCountAt), storage = u16(name, kNameStorageAt);
    if (name.size() < kNameHeaderSize + kNameRecordSize * count)
        return Result<std::vector<NameRecord>>::failure("the name table is cut short");
    for (uint32_t i = 0; i < count; ++i) {
        const size_t r = kNameHeaderSize + kNameRecordSize * i;
        const uint32_t length = u16(name, r + kRecordLengthAt), offset = storage + u16(name, r + kRecordOffsetAt);
        if (size_t(offset) + length > name.size())
            return Result<std::vector<NameRecord>>::failure("a name lies outside its table");
        records.push_back({u16(name, r), u16(name, r + kRecordEncodingAt), u16(name, r + kRecordLanguageAt),
                           u16(name, r + kRecordIdAt), name.substr(offset, length)});
    }
    return records;
}

constexpr uint32_t kWindows = 3, kUnicodeBmp = 1, kEnglishUs = 0x409;
// Name IDs: those that say which family, style or face a font is.
constexpr uint32_t kFamilyId = 1, kSubfamilyId = 2, kUniqueId = 3, kFullNameId = 4, kPostScriptId = 6,
                   kTypographicFamilyId = 16, kTypographicSubfamilyId = 17, kCompatibleFullId = 18,
                   kPostScriptCidId = 20, kWwsFamilyId = 21, kWwsSubfamilyId = 22, kVariationsPrefixId = 25;
// Languages from here on are given by a language-tag record, not by a Windows language ID.
constexpr uint32_t kFirstLanguageTag = 0x8000;

// Windows English names are UTF-16BE; the names this tool reads and writes are ASCII.
std::optional<std::string> english_name(const std::vector<NameRecord>& records, uint32_t id) {
    for (const NameRecord& r : records) {
        if (r.platform != kWindows || r.encoding != kUnicodeBmp || r.language != kEnglishUs || r.id != id) continue;
        std::string ascii;
        for (size_t i = 0; i + 1 < r.text.size(); i += 2) ascii += r.text[i] ? '?' : r.text[i + 1];
        return ascii;
    }
    return std::nullopt;
}

Bytes utf16be(const std::string& ascii) {
    Bytes out;
    for (char c : ascii) put16(out, uint8_t(c));
    return out;
}

// Offsets of every face's table directory: a collection lists them, a single font is one at 0.
std::vector<size_t> faces(const Bytes& file) {
    if (u32(file, 0) != tag("ttcf")) return {0};
    std::vector<size_t> offsets;
    for (uint32_t i = 0, n = u32(file, 8); i < n; ++i) offsets.push_back(u32(file, 12 + 4 * i));
    return offsets;
}

// The face's family as font databases see it: the typographic family if it has one.
std::optional<std::string> family(const Bytes& file, size_t at) {
    const auto tables = read_face(file, at);
    const Bytes* name = tables ? table(*tables, tag("name")) : nullptr;
    const auto records = name ? read_names(*name) : Result<std::vector<NameRecord>>::failure("");
    if (!records) return std::nullopt;
    if (auto typographic = english_name(*records, kTypographicFamilyId)) return typographic;
    return english_name(*records, kFamilyId);
}

Result<int> face_index(const std::string& path, const std::string& wanted) {
    const auto file = read_file(path);
    if (!file)
        return Result<int>::failure("cannot read " + path +
                                    " (scripts/install-deps installs fonts-noto-cjk and fonts-inter)");
    const auto offsets = faces(*file);
    for (size_t i = 0; i < offsets.size(); ++i)
        if (family(*file, offsets[i]) == wanted) return int(i);
    return Result<int>::failure(path + " has no face of the family " + wanted);
}

// The family's own names (English, Windows) in place of every name that says
// which family, style or face this is; copyright, licence and version stay.
// A face beyond the four classic styles keeps its typographic names (Inter
// Semi Bold: family "Inter", style "Semi Bold", legacy family "Inter Semi Bold").
Result<Bytes> renamed(const Bytes& name, const std::string& newFamily) {
    auto read = read_names(name);
    if (!read) return Result<Bytes>::failure(read.error());
    std::vector<NameRecord>& records = *read;
    const std::string style = english_name(records, kSubfamilyId).value_or("Regular");
    const auto typographicFamily = english_name(records, kTypographicFamilyId),
               typographicStyle = english_name(records, kTypographicSubfamilyId);
    const std::string faceStyle = typographicStyle.value_or(style);
    std::string legacyFamily = newFamily;
    if (const auto family = english_name(records, kFamilyId);
        family && typographicFamily && family->starts_with(*typographicFamily))
        legacyFamily += family->substr(typographicFamily->size());
    std::string postscript;
    for (char c : newFamily + "-" + faceStyle)
        if (c != ' ') postscript += c;
    const std::set<uint32_t> naming = {kFamilyId,
                                       kSubfamilyId,
                                       kUniqueId,
                                       kFullNameId,
                                       kPostScriptId,
                                       kTypographicFamilyId,
                                       kTypographicSubfamilyId,
                                       kCompatibleFullId,
                                       kPostScriptCidId,
                                       kWwsFamilyId,
                                       kWwsSubfamilyId,
                                       kVariationsPrefixId};
    std::erase_if(records, [&](const NameRecord& r) { return naming.count(r.id) || r.language >= kFirstLanguageTag; });
    const auto add = [&](uint32_t id, const std::string& text) {
        records.push_back({kWindows, kUnicodeBmp, kEnglishUs, id, utf16be(text)});
    };
    add(kFamilyId, legacyFamily);
    add(kSubfamilyId, style);
    add(kFullNameId, faceStyle == "Regular" ? newFamily : newFamily + " " + faceStyle);
    add(kPostScriptId, postscript);
    if (typographicFamily) add(kTypographicFamilyId, newFamily);
    if (typographicStyle) add(kTypographicSubfamilyId, *typographicStyle);
    std::sort(records.begin(), records.end(), [](const auto& a, const auto& b) { return a.key() < b.key(); });

    Bytes out, storage;
    put16(out, 0);
    put16(out, uint32_t(records.size()));
    put16(out, uint32_t(kNameHeaderSize + kNameRecordSize * records.size()));
    for (const NameRecord& r : records) {
        for (uint32_t v : {r.platform, r.encoding, r.language, r.id, uint32_t(r.text.size()), uint32_t(storage.size())})
            put16(out, v);
        storage += r.text;
    }
    return out + storage;
}

// A whole font from its tables: directory sorted by tag, tables 4-byte aligned,
// every checksum and head.checkSumAdjustment made anew.
Result<Bytes> assemble(uint32_t version, std::vector<Table> tables) {
    std::sort(tables.begin(), tables.end(), [](const Table& a, const Table& b) { return a.tag < b.tag; });
    for (Table& t : tables)
        if (t.tag == tag("head")) {
            if (t.data.size() < 12) return Result<Bytes>::failure("the head table is cut short");
            t.data.replace(8, 4, 4, '\0');
        }
    const uint32_t count = uint32_t(tables.size());
    uint32_t power = 1, log2 = 0;
    while (power * 2 <= count) power *= 2, ++log2;
    Bytes font;
    put32(font, version);
    put16(font, count);
    put16(font, power * 16);
    put16(font, log2);
    put16(font, count * 16 - power * 16);
    size_t offset = 12 + 16 * tables.size();
    for (const Table& t : tables) {
        put32(font, t.tag);
        put32(font, checksum(t.data));
        put32(font, uint32_t(offset));
        put32(font, uint32_t(t.data.size()));
        offset += (t.data.size() + 3) & ~size_t(3);
    }
    size_t headAt = 0;
    for (const Table& t : tables) {
        if (t.tag == tag("head")) headAt = font.size();
        font += t.data;
        font.append((4 - font.size() % 4) % 4, '\0');
    }
    // head.checkSumAdjustment makes the whole font's checksum this number.
    constexpr uint32_t kFontChecksum = 0xB1B0AFBAu;
    const uint32_t adjustment = kFontChecksum - checksum(font);
    for (int i = 0; i < 4; ++i) font[headAt + 8 + i] = char(adjustment >> (24 - 8 * i));
    return font;
}

Failure run(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return "cannot run " + args[0] + " (scripts/install-deps installs libharfbuzz-bin)";
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return args[0] + " was lost";
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return args[0] + " failed";
    return std::nullopt;
}

// The program, the command and six operands, then the optional UNICODES.
constexpr int kSubsetArgc = 8;

Failure subset(int argc, char** argv) {
    char** operand = argv + 2;
    const std::string hbSubset = *operand++, source = *operand++, family = *operand++, chars = *operand++;
    const std::string newFamily = *operand++, output = *operand++, cut = output + ".cut";
    const Result<int> index = face_index(source, family);
    if (!index) return index.error();
    // The typographic names too: hb-subset keeps only 0-6 unless told.
    std::vector<std::string> args = {hbSubset, "--face-index=" + std::to_string(*index), "--text-file=" + chars,
                                     "--name-IDs+=16,17", "--output-file=" + cut};
    if (argc > kSubsetArgc) args.push_back(std::string("--unicodes+=") + *operand);
    args.push_back(source);
    if (Failure failure = run(args)) return failure;
    const auto file = read_file(cut);
    std::remove(cut.c_str());
    if (!file) return hbSubset + " wrote no font";
    auto tables = read_face(*file, 0);
    if (!tables) return tables.error();
    for (Table& t : *tables) {
        if (t.tag != tag("name")) continue;
        Result<Bytes> name = renamed(t.data, newFamily);
        if (!name) return name.error();
        t.data = std::move(*name);
    }
    const Result<Bytes> font = assemble(u32(*file, 0), std::move(*tables));
    if (!font) return font.error();
    return write_file(output, *font);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if ((command == "chars" && argc >= 4) ||
        (command == "subset" && (argc == kSubsetArgc || argc == kSubsetArgc + 1))) {
        const Failure failure = command == "chars" ? chars(argc, argv) : subset(argc, argv);
        if (!failure) return 0;
        std::fprintf(stderr, "vornacle-window-font: %s\n", failure->c_str());
        return 1;
    }
    std::fprintf(stderr,
                 "usage: vornacle-window-font chars OUTPUT DEPFILE FOLDER...\n"
                 "       vornacle-window-font subset HB_SUBSET FONT FAMILY CHARS NEW_FAMILY OUTPUT [UNICODES]\n");
    return 2;
}
