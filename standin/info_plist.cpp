// Another program's Info.plist, read into CoreFoundation values with bounded
// readers of our own for both forms (XML and "bplist00"): the file is outside
// input, so nothing here trusts a count, an offset or a reference, and nothing
// is handed to a reader that may abort on what it finds.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "standin/Foundation.h"
#include "standin/internal.h"

namespace vn::standin::detail {

namespace {

// Real lists are a few levels deep with a few hundred values and short texts.
constexpr int kMaxDepth = 128;          // containers within containers
constexpr uint64_t kMaxValues = 65536;  // values, each counted every time it is used
constexpr size_t kMaxText = 4096;       // a longer text (a name) is left out

// The list is malformed or beyond the bounds: the whole of it is unusable.
struct Unusable {};

struct Release {
    void operator()(CFTypeRef cf) const {
        if (cf) CFRelease(cf);
    }
};
// A value read, or null for one left out (dates, data, long texts).
using Value = std::unique_ptr<const void, Release>;

Value number(int64_t i) { return Value(CFNumberCreate(nullptr, kCFNumberSInt64Type, &i)); }
Value number(double d) { return Value(CFNumberCreate(nullptr, kCFNumberDoubleType, &d)); }
// A decimal real that from_chars found beyond a double's range, read as
// strtod reads it: infinite when its magnitude is too large, zero when too
// small, with its sign. Which one follows from the place of its first
// significant digit and its exponent (the text is well formed).
double beyondRange(std::string_view t) {
    const bool negative = t.front() == '-';
    int64_t place = 0;  // the first significant digit's power of ten, plus one
    bool significant = false, fraction = false;
    size_t i = negative ? 1 : 0;
    for (; i < t.size() && t[i] != 'e' && t[i] != 'E'; ++i) {
        if (t[i] == '.') {
            fraction = true;
        } else if (!significant && t[i] == '0') {
            if (fraction) --place;
        } else {
            significant = true;
            if (!fraction) ++place;
        }
    }
    int64_t exponent = 0;
    if (i < t.size()) {
        const bool down = t[i + 1] == '-';
        for (size_t j = i + 1 + (t[i + 1] == '-' || t[i + 1] == '+'); j < t.size(); ++j)
            exponent = std::min<int64_t>(exponent * 10 + (t[j] - '0'), 1'000'000);
        if (down) exponent = -exponent;
    }
    const double magnitude = place + exponent > 0 ? HUGE_VAL : 0.0;
    return negative ? -magnitude : magnitude;
}

Value boolean(bool b) { return Value(CFRetain(b ? kCFBooleanTrue : kCFBooleanFalse)); }
Value text(std::string s) {
    if (s.size() > kMaxText || !validUtf8(s)) return nullptr;
    return Value(makeString(std::move(s)));
}

void appendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += {char(0xC0 | (cp >> 6)), char(0x80 | (cp & 0x3F))};
    } else if (cp < 0x10000) {
        out += {char(0xE0 | (cp >> 12)), char(0x80 | ((cp >> 6) & 0x3F)), char(0x80 | (cp & 0x3F))};
    } else {
        out += {char(0xF0 | (cp >> 18)), char(0x80 | ((cp >> 12) & 0x3F)), char(0x80 | ((cp >> 6) & 0x3F)),
                char(0x80 | (cp & 0x3F))};
    }
}

// Pairs with a key and a value that were both read; the others are left out.
Value dictionary(std::vector<Value>& keys, std::vector<Value>& values) {
    std::vector<CFTypeRef> k, v;
    for (size_t i = 0; i < keys.size(); ++i) {
        if (!keys[i] || !values[i]) continue;
        k.push_back(keys[i].get());
        v.push_back(values[i].get());
    }
    return Value(CFDictionaryCreate(nullptr, k.data(), v.data(), CFIndex(k.size()), &kCFTypeDictionaryKeyCallBacks,
                                    &kCFTypeDictionaryValueCallBacks));
}

Value array(std::vector<Value>& items) {
    std::vector<CFTypeRef> v;
    for (auto& item : items)
        if (item) v.push_back(item.get());
    return Value(CFArrayCreate(nullptr, v.data(), CFIndex(v.size()), &kCFTypeArrayCallBacks));
}

// ---- binary -----------------------------------------------------------------------

// Objects lie between the 8-byte header and the offset table; the 32-byte
// trailer closes the file. A container holds references (indexes into the
// offset table), so one object may be used many times, and a reference may
// point back up: every object is measured once (memoised), uses are counted.
class BinaryList {
public:
    explicit BinaryList(std::string_view data)
        : p_(reinterpret_cast<const unsigned char*>(data.data())), n_(data.size()) {
        if (n_ < 8 + 32 || std::memcmp(p_, "bplist00", 8) != 0) throw Unusable{};
        const unsigned char* t = p_ + n_ - 32;
        offSize_ = t[6];
        refSize_ = t[7];
        count_ = big(t + 8, 8);
        top_ = big(t + 16, 8);
        table_ = big(t + 24, 8);
        // The offset table ends where the trailer begins, as CoreFoundation
        // requires: a file longer or shorter than that is refused there.
        if (offSize_ < 1 || offSize_ > 8 || refSize_ < 1 || refSize_ > 8 || table_ < 8 || table_ > n_ - 32 ||
            count_ > (n_ - 32 - table_) / offSize_ || count_ * offSize_ != n_ - 32 - table_ || top_ >= count_)
            throw Unusable{};
        measured_.resize(count_);
        made_.resize(count_);
    }

    Value top() {
        if (header(top_).type != 0xD) throw Unusable{};
        if (measure(top_, 0).values > kMaxValues) throw Unusable{};
        return read(top_);
    }

private:
    struct Header {
        unsigned type, info;
        uint64_t count;  // items, bytes or units, by type
        uint64_t at;     // the first byte after the marker and its count
    };
    struct Measure {
        uint64_t values = 0;  // 0 while not yet measured
        int height = 0;       // containers on the longest chain from it down
        bool inside = false;  // being measured: a reference to it is a cycle
    };

    static uint64_t big(const unsigned char* at, unsigned bytes) {
        uint64_t v = 0;
        for (unsigned i = 0; i < bytes; ++i) v = (v << 8) | at[i];
        return v;
    }
    // `bytes` at `at` lie within the objects.
    void need(uint64_t at, uint64_t bytes) const {
        if (at > table_ || bytes > table_ - at) throw Unusable{};
    }

    Header header(uint64_t object) const {
        const uint64_t offset = big(p_ + table_ + object * offSize_, offSize_);
        need(offset, 1);
        if (offset < 8) throw Unusable{};
        const unsigned marker = p_[offset];
        Header h{marker >> 4, marker & 0xFu, marker & 0xFu, offset + 1};
        const bool counted =
            h.type == 0x4 || h.type == 0x5 || h.type == 0x6 || h.type == 0xA || h.type == 0xC || h.type == 0xD;
        if (counted && h.info == 0xF) {
            need(h.at, 1);
            const unsigned size = p_[h.at];
            const unsigned bytes = 1u << (size & 0xFu);
            if ((size >> 4) != 0x1 || bytes > 8) throw Unusable{};
            need(h.at + 1, bytes);
            h.count = big(p_ + h.at + 1, bytes);
            h.at += 1 + bytes;
        }
        return h;
    }

    static bool container(const Header& h) { return h.type == 0xA || h.type == 0xC || h.type == 0xD; }

    // The references of a container (keys first for a dictionary).
    std::vector<uint64_t> references(const Header& h) const {
        if (h.count > table_) throw Unusable{};
        const uint64_t refs = h.type == 0xD ? h.count * 2 : h.count;
        need(h.at, refs * refSize_);
        std::vector<uint64_t> out(refs);
        for (uint64_t r = 0; r < refs; ++r) {
            out[r] = big(p_ + h.at + r * refSize_, refSize_);
            if (out[r] >= count_) throw Unusable{};
        }
        return out;
    }

    // The values the object stands for, itself and everything below it, with
    // a shared object counted each time it is used.
    const Measure& measure(uint64_t object, int depth) {
        Measure& m = measured_[object];
        if (m.inside) throw Unusable{};
        if (m.values == 0) {
            const Header h = header(object);
            m.values = 1;
            if (container(h)) {
                if (depth >= kMaxDepth) throw Unusable{};
                m.inside = true;
                for (uint64_t child : references(h)) {
                    const Measure& c = measure(child, depth + 1);
                    m.values += c.values;
                    m.height = std::max(m.height, c.height);
                    if (m.values > kMaxValues) throw Unusable{};
                }
                m.inside = false;
                ++m.height;
            }
        }
        if (depth + m.height > kMaxDepth) throw Unusable{};
        return m;
    }

    std::string utf16(const Header& h) const {
        if (h.count > table_ / 2) throw Unusable{};
        need(h.at, h.count * 2);
        std::string out;
        for (uint64_t i = 0; i < h.count; ++i) {
            uint32_t unit = uint32_t(big(p_ + h.at + 2 * i, 2));
            if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < h.count) {
                const uint32_t low = uint32_t(big(p_ + h.at + 2 * (i + 1), 2));
                if (low >= 0xDC00 && low < 0xE000) {
                    appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                    ++i;
                    continue;
                }
            }
            appendUtf8(out, unit >= 0xD800 && unit < 0xE000 ? 0xFFFD : unit);
        }
        return out;
    }

    // Measured before: within the depth, without cycles, and small enough.
    Value read(uint64_t object) {
        if (made_[object]) return Value(CFRetain(made_[object].get()));
        const Header h = header(object);
        Value v;
        switch (h.type) {
        case 0x0:
            if (h.info == 0x8 || h.info == 0x9) v = boolean(h.info == 0x9);
            break;
        case 0x1: {
            if (h.info > 4) throw Unusable{};
            const unsigned bytes = 1u << h.info;
            need(h.at, bytes);
            // Eight bytes and fewer are the value as written. Of sixteen (how a
            // value past INT64_MAX is written) CoreFoundation takes the last
            // eight as an unsigned value and ignores the first eight; one past
            // INT64_MAX is left out, as numbers here have 64 signed bits.
            const uint64_t low = big(p_ + h.at + (bytes > 8 ? 8 : 0), std::min(bytes, 8u));
            if (bytes < 16 || (low >> 63) == 0) v = number(int64_t(low));
            break;
        }
        case 0x2: {
            if (h.info != 2 && h.info != 3) throw Unusable{};
            need(h.at, 1u << h.info);
            const uint64_t bits = big(p_ + h.at, 1u << h.info);
            if (h.info == 2) {
                float f;
                const auto b32 = uint32_t(bits);
                std::memcpy(&f, &b32, 4);
                v = number(double(f));
            } else {
                double d;
                std::memcpy(&d, &bits, 8);
                v = number(d);
            }
            break;
        }
        case 0x3: need(h.at, 8); break;           // a date: not used by anyone here
        case 0x4: need(h.at, h.count); break;     // data, the same
        case 0x8: need(h.at, h.info + 1); break;  // a keyed-archive reference
        case 0x5: {
            need(h.at, h.count);
            std::string s;
            for (uint64_t i = 0; i < h.count; ++i) appendUtf8(s, p_[h.at + i]);
            v = text(std::move(s));
            break;
        }
        case 0x6: v = text(utf16(h)); break;
        case 0xA:
        case 0xC: {
            std::vector<Value> items;
            for (uint64_t child : references(h)) items.push_back(read(child));
            if (h.type == 0xA) v = array(items);  // sets are not used by anyone here
            break;
        }
        case 0xD: {
            const auto refs = references(h);
            std::vector<Value> keys, values;
            std::set<std::string> seen;
            for (uint64_t i = 0; i < h.count; ++i) {
                // A list is no key and spoils the file. A key of any other
                // kind (a number, data, null...) is read, and its entry left
                // out: a bundle's dictionary drops it, and nothing asks for it.
                // A key given again keeps its first value, as CoreFoundation
                // adds the entries one by one and ignores a key it holds,
                // even when that first value is one left out here.
                const unsigned keyType = header(refs[i]).type;
                if (container(header(refs[i]))) throw Unusable{};
                Value key = read(refs[i]);
                const bool text = (keyType == 0x5 || keyType == 0x6) && key &&
                                  seen.insert(vn::standin::stringFromCF(static_cast<CFStringRef>(key.get()))).second;
                keys.push_back(text ? std::move(key) : Value());
                values.push_back(read(refs[h.count + i]));
            }
            v = dictionary(keys, values);
            break;
        }
        default: throw Unusable{};
        }
        if (v) made_[object] = Value(CFRetain(v.get()));
        return v;
    }

    const unsigned char* p_;
    uint64_t n_;
    unsigned offSize_ = 0, refSize_ = 0;
    uint64_t count_ = 0, top_ = 0, table_ = 0;
    std::vector<Measure> measured_;
    std::vector<Value> made_;
};

// ---- XML --------------------------------------------------------------------------

// The encoding a document names in its declaration, in lower case ("" when none).
std::string declaredEncoding(std::string_view data) {
    if (data.substr(0, 5) != "<?xml") return "";
    const std::string_view decl = data.substr(0, std::min(data.find("?>"), data.size()));
    size_t at = decl.find("encoding");
    if (at == std::string_view::npos) return "";
    at = decl.find_first_of("\"'", at);
    if (at == std::string_view::npos) return "";
    const size_t end = decl.find(decl[at], at + 1);
    if (end == std::string_view::npos) return "";
    std::string name(decl.substr(at + 1, end - at - 1));
    for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

// The document as UTF-8 with each line end as one LF, as XML reads it: UTF-16
// by its byte-order mark or its first characters, ISO-8859-1 when it says so,
// UTF-8 otherwise (its texts are checked when they are made).
std::string utf8Document(std::string_view data) {
    std::string text;
    text.reserve(data.size());
    const auto* b = reinterpret_cast<const unsigned char*>(data.data());
    const size_t n = data.size();
    const bool le = n >= 4 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == '<' && !b[1] && b[2] == '?' && !b[3]));
    const bool be = n >= 4 && ((b[0] == 0xFE && b[1] == 0xFF) || (!b[0] && b[1] == '<' && !b[2] && b[3] == '?'));
    if (le || be) {
        if (n % 2) throw Unusable{};
        auto unit = [&](size_t i) { return le ? uint32_t(b[i] | b[i + 1] << 8) : uint32_t(b[i] << 8 | b[i + 1]); };
        for (size_t i = b[0] == '<' || b[1] == '<' ? 0 : 2; i < n; i += 2) {
            uint32_t cp = unit(i);
            if (cp >= 0xDC00 && cp < 0xE000) throw Unusable{};
            if (cp >= 0xD800 && cp < 0xDC00) {
                const uint32_t low = i + 3 < n ? unit(i + 2) : 0;
                if (low < 0xDC00 || low >= 0xE000) throw Unusable{};
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
            appendUtf8(text, cp);
        }
    } else {
        const std::string encoding = declaredEncoding(data);
        if (encoding == "iso-8859-1" || encoding == "latin1" || encoding == "latin-1") {
            for (size_t i = 0; i < n; ++i) appendUtf8(text, b[i]);
        } else {
            text.assign(data.substr(data.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0));
        }
    }
    // CR LF and a lone CR become LF.
    size_t kept = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            text[kept++] = '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            text[kept++] = text[i];
        }
    }
    text.resize(kept);
    return text;
}

// The property-list vocabulary only: comments, processing instructions and a
// document type around it, CDATA and character references in texts.
class XmlList {
public:
    explicit XmlList(std::string_view data) : text_(utf8Document(data)), s_(text_) {}

    Value top() {
        skipMarkup();
        const Tag plist = tag();
        if (plist.closing || plist.name != "plist" || plist.empty) throw Unusable{};
        skipMarkup();
        const Tag first = tag();
        if (first.name != "dict" || first.closing) throw Unusable{};
        Value v = value(first, 0);
        skipMarkup();
        const Tag end = tag();
        if (!end.closing || end.name != "plist") throw Unusable{};
        return v;
    }

private:
    struct Tag {
        std::string_view name;
        bool closing = false;
        bool empty = false;  // <name/>
    };

    bool at(std::string_view what) const { return s_.substr(i_, what.size()) == what; }
    // Moves past `end`, which must come.
    void past(std::string_view end) {
        const size_t found = s_.find(end, i_);
        if (found == std::string_view::npos) throw Unusable{};
        i_ = found + end.size();
    }
    static bool space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

    // White space, comments, processing instructions and a document type.
    void skipMarkup() {
        for (;;) {
            while (i_ < s_.size() && space(s_[i_])) ++i_;
            if (at("<!--")) {
                past("-->");
            } else if (at("<?")) {
                past("?>");
            } else if (at("<!DOCTYPE")) {
                const size_t first = s_.find_first_of("[>", i_);
                past(first != std::string_view::npos && s_[first] == '[' ? "]>" : ">");
            } else {
                return;
            }
        }
    }

    Tag tag() {
        if (!at("<")) throw Unusable{};
        ++i_;
        Tag t;
        if (at("/")) {
            t.closing = true;
            ++i_;
        }
        const size_t begin = i_;
        while (i_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[i_])) || s_[i_] == '_' || s_[i_] == '-'))
            ++i_;
        t.name = s_.substr(begin, i_ - begin);
        if (t.name.empty()) throw Unusable{};
        // Attributes are not used; a quoted value may hold '>'.
        while (i_ < s_.size() && s_[i_] != '>') {
            if (s_[i_] == '"' || s_[i_] == '\'') {
                const size_t close = s_.find(s_[i_], i_ + 1);
                if (close == std::string_view::npos) throw Unusable{};
                i_ = close;
            }
            ++i_;
        }
        if (i_ >= s_.size()) throw Unusable{};
        t.empty = s_[i_ - 1] == '/';
        ++i_;
        if (t.closing && t.empty) throw Unusable{};
        return t;
    }

    void close(std::string_view name) {
        const Tag t = tag();
        if (!t.closing || t.name != name) throw Unusable{};
    }

    // The text of an element up to its closing tag. A text beyond the bound
    // is still read through but not kept.
    std::string textOf(const Tag& open, bool& tooLong) {
        std::string out;
        tooLong = false;
        if (open.empty) return out;
        auto keep = [&](std::string_view part) {
            if (tooLong || out.size() + part.size() > kMaxText) {
                tooLong = true;
                return;
            }
            out += part;
        };
        for (;;) {
            if (i_ >= s_.size()) throw Unusable{};
            if (at("<![CDATA[")) {
                const size_t begin = i_ + 9;
                past("]]>");
                keep(s_.substr(begin, i_ - 3 - begin));
            } else if (at("<!--")) {
                past("-->");
            } else if (at("<")) {
                close(open.name);
                return out;
            } else if (at("&")) {
                std::string c;
                appendUtf8(c, reference());
                keep(c);
            } else {
                const size_t end = s_.find_first_of("<&", i_);
                if (end == std::string_view::npos) throw Unusable{};
                keep(s_.substr(i_, end - i_));
                i_ = end;
            }
        }
    }

    // A character or entity reference, at '&'. Read up to its ';' one
    // character at a time (never searched for), so a document of many '&'
    // is read in one pass; leading zeros of a number are as good as none.
    uint32_t reference() {
        size_t j = i_ + 1;
        const size_t begin = j;
        while (j < s_.size() && j - begin < 5 && std::isalpha(static_cast<unsigned char>(s_[j]))) ++j;
        const std::string_view entity = s_.substr(begin, j - begin);
        if (j < s_.size() && s_[j] == ';' && !entity.empty()) {
            i_ = j + 1;
            if (entity == "lt") return '<';
            if (entity == "gt") return '>';
            if (entity == "amp") return '&';
            if (entity == "quot") return '"';
            if (entity == "apos") return '\'';
            throw Unusable{};
        }
        j = begin;
        if (j >= s_.size() || s_[j] != '#') throw Unusable{};
        const bool hex = j + 1 < s_.size() && s_[j + 1] == 'x';
        j += hex ? 2 : 1;
        const size_t digits = j;
        uint32_t cp = 0;
        for (; j < s_.size() && s_[j] != ';'; ++j) {
            const auto c = static_cast<unsigned char>(s_[j]);
            const int d = std::isdigit(c) ? c - '0' : hex && std::isxdigit(c) ? std::tolower(c) - 'a' + 10 : -1;
            if (d < 0) throw Unusable{};
            cp = cp * (hex ? 16 : 10) + uint32_t(d);
            if (cp > 0x10FFFF) throw Unusable{};
        }
        if (j >= s_.size() || j == digits || cp == 0 || (cp >= 0xD800 && cp < 0xE000)) throw Unusable{};
        i_ = j + 1;
        return cp;
    }

    Value value(const Tag& open, int depth) {
        if (open.closing || ++values_ > kMaxValues) throw Unusable{};
        const std::string_view name = open.name;
        bool tooLong = false;
        if (name == "dict" || name == "array") {
            if (depth + 1 > kMaxDepth) throw Unusable{};
            std::vector<Value> keys, items;
            while (!open.empty) {
                skipMarkup();
                Tag next = tag();
                if (next.closing) {
                    if (next.name != name) throw Unusable{};
                    break;
                }
                if (name == "dict") {
                    // A key is a value too, as the binary form counts it.
                    if (next.name != "key" || ++values_ > kMaxValues) throw Unusable{};
                    std::string key = textOf(next, tooLong);
                    keys.push_back(tooLong ? nullptr : text(std::move(key)));
                    skipMarkup();
                    next = tag();
                }
                items.push_back(value(next, depth + 1));
            }
            return name == "dict" ? dictionary(keys, items) : array(items);
        }
        if (name == "true" || name == "false") {
            if (!open.empty) close(name);
            return boolean(name == "true");
        }
        std::string t = textOf(open, tooLong);
        if (name == "string") return tooLong ? nullptr : text(std::move(t));
        if (name == "date" || name == "data") return nullptr;  // not used by anyone here
        if (name == "integer" || name == "real") {
            size_t b = 0, e = t.size();
            while (b < e && space(t[b])) ++b;
            while (e > b && space(t[e - 1])) --e;
            const char* first = t.data() + b;
            const char* last = t.data() + e;
            if (name == "integer") {
                // Written in hexadecimal after "0x", or with a sign, '+' too.
                const bool hexadecimal = last - first > 2 && first[0] == '0' && (first[1] == 'x' || first[1] == 'X');
                if (hexadecimal) {
                    uint64_t u = 0;
                    const auto [end, error] = std::from_chars(first + 2, last, u, 16);
                    return error == std::errc() && end == last && u <= uint64_t(INT64_MAX) ? number(int64_t(u))
                                                                                           : nullptr;
                }
                if (last - first > 1 && first[0] == '+' && first[1] != '-') ++first;
                int64_t i = 0;
                const auto [end, error] = std::from_chars(first, last, i);
                return error == std::errc() && end == last ? number(i) : nullptr;
            }
            if (last - first > 1 && first[0] == '+' && first[1] != '-') ++first;
            double d = 0;
            const auto [end, error] = std::from_chars(first, last, d);
            if (end != last || (error != std::errc() && error != std::errc::result_out_of_range)) return nullptr;
            return number(error == std::errc() ? d : beyondRange(std::string_view(first, size_t(last - first))));
        }
        throw Unusable{};  // a key where a value belongs, or an unknown element
    }

    std::string text_;
    std::string_view s_;
    size_t i_ = 0;
    uint64_t values_ = 0;
};

}  // namespace

CFDictionaryRef infoDictionaryFromBytes(std::string_view data) {
    try {
        Value top = data.substr(0, 8) == "bplist00" ? BinaryList(data).top() : XmlList(data).top();
        return reinterpret_cast<CFDictionaryRef>(top.release());
    } catch (const Unusable&) {
        return nullptr;
    }
}

}  // namespace vn::standin::detail
