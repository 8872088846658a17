// The world's public interface: switches, shortcuts, faults, taps, hot keys
// and the status (simulated programs are in programs.cpp).
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <map>

#include "standin/Carbon.h"
#include "standin/internal.h"
#include "standin/world.h"

namespace vn::world {

using namespace vn::standin::detail;

std::string location() { return worldFolder(); }

void useLocation(const std::string& folder) { setLocationOverride(folder); }

// ---- Combinations ---------------------------------------------------------------------

namespace {
const std::map<std::string, uint16_t>& keyNames() {
    static const std::map<std::string, uint16_t> names = [] {
        std::map<std::string, uint16_t> m;
        const char* letters = "asdfhgzxcv bqweryt123465=97-80]ou[ip lj'k;\\,/nm.";
        for (int i = 0; letters[i]; ++i)
            if (letters[i] != ' ') m[std::string(1, letters[i])] = uint16_t(i);
        m["`"] = 50;
        const uint16_t f[] = {122, 120, 99,  118, 96,  97,  98, 100, 101, 109,
                              103, 111, 105, 107, 113, 106, 64, 79,  80,  90};
        for (int i = 0; i < 20; ++i) m[std::string("f").append(std::to_string(i + 1))] = f[i];
        const std::pair<const char*, uint16_t> named[] = {
            {"return", 36},      {"enter", 36},    {"tab", 48},
            {"space", 49},       {"delete", 51},   {"backspace", 51},
            {"esc", 53},         {"escape", 53},   {"forwarddelete", 117},
            {"help", 114},       {"insert", 114},  {"home", 115},
            {"end", 119},        {"pageup", 116},  {"pagedown", 121},
            {"left", 123},       {"right", 124},   {"down", 125},
            {"up", 126},         {"section", 10},  {"clear", 71},
            {"keypadenter", 76}, {"cmd", 55},      {"command", 55},
            {"shift", 56},       {"capslock", 57}, {"option", 58},
            {"opt", 58},         {"alt", 58},      {"ctrl", 59},
            {"control", 59},     {"rshift", 60},   {"roption", 61},
            {"ralt", 61},        {"rctrl", 62},    {"rcontrol", 62},
            {"fn", 63},          {"rcmd", 54},     {"rcommand", 54},
        };
        for (auto& [n, c] : named) m[n] = c;
        return m;
    }();
    return names;
}

std::string lower(std::string s) {
    for (auto& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Digits only, no leading zero.
bool plainDigits(std::string_view digits) {
    return !digits.empty() && (digits.size() == 1 || digits[0] != '0') &&
           std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The whole text as a number of type T; one beyond T's range is none, where
// from_chars alone would leave it 0.
template <typename T>
std::optional<T> wholeNumber(std::string_view text) {
    T v = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return v;
}

std::optional<uint64_t> parseNumber(const std::string& s) {
    if (!plainDigits(s)) return std::nullopt;
    return wholeNumber<uint64_t>(s);
}
}  // namespace

std::optional<int64_t> parseDecimal(const std::string& text, bool negative) {
    const bool minus = negative && !text.empty() && text[0] == '-';
    if (!plainDigits(std::string_view(text).substr(minus ? 1 : 0))) return std::nullopt;
    return wholeNumber<int64_t>(text);
}

std::optional<uint16_t> parseKeyName(const std::string& name) {
    std::string n = lower(name);
    if (n.rfind("keycode:", 0) == 0) {
        auto v = parseNumber(n.substr(8));
        if (!v || *v > 0xFFFF) return std::nullopt;
        return uint16_t(*v);
    }
    auto it = keyNames().find(n);
    if (it == keyNames().end()) return std::nullopt;
    return it->second;
}

std::optional<Combo> parseCombo(const std::string& text) {
    std::string t = lower(text);
    if (t.empty()) return std::nullopt;
    Combo c;
    size_t start = 0;
    for (;;) {
        size_t plus = t.find('+', start);
        // A trailing "+" is the key itself ("cmd++").
        if (plus == t.size() - 1 && plus == start) plus = std::string::npos;
        std::string part = t.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
        if (plus == std::string::npos) {
            auto key = parseKeyName(part);
            if (!key || (*key >= 54 && *key <= 63)) return std::nullopt;
            c.keyCode = *key;
            return c;
        }
        uint32_t bit = 0;
        if (part == "ctrl" || part == "control")
            bit = controlKey;
        else if (part == "option" || part == "opt" || part == "alt")
            bit = optionKey;
        else if (part == "shift")
            bit = shiftKey;
        else if (part == "cmd" || part == "command")
            bit = cmdKey;
        if (!bit || (c.modifiers & bit)) return std::nullopt;
        c.modifiers |= bit;
        start = plus + 1;
        if (start >= t.size()) return std::nullopt;
    }
}

std::string formatCombo(const Combo& combo) {
    std::string s;
    if (combo.modifiers & controlKey) s += "ctrl+";
    if (combo.modifiers & optionKey) s += "option+";
    if (combo.modifiers & shiftKey) s += "shift+";
    if (combo.modifiers & cmdKey) s += "cmd+";
    std::string key = "keycode:" + std::to_string(combo.keyCode);
    for (auto& [n, c] : keyNames()) {
        if (c == combo.keyCode) {
            key = n;
            break;
        }
    }
    return s + key;
}

// ---- Switches ---------------------------------------------------------------------------

void setTrusted(bool on) {
    locked([&](WorldData& w) { __atomic_store_n(&w.trusted, on ? 1u : 0u, __ATOMIC_RELEASE); });
}
void setListenGranted(bool on) {
    locked([&](WorldData& w) { __atomic_store_n(&w.listenGranted, on ? 1u : 0u, __ATOMIC_RELEASE); });
}
void addSleep(uint64_t ns) {
    locked([&](WorldData& w) { __atomic_fetch_add(&w.sleptNs, ns, __ATOMIC_ACQ_REL); });
}
void setSecureInput(bool on) {
    locked([&](WorldData& w) { __atomic_store_n(&w.secureInput, on ? 1u : 0u, __ATOMIC_RELEASE); });
}
void setTapSwitch(TapSwitch state) {
    locked([&](WorldData& w) { __atomic_store_n(&w.tapSwitch, uint32_t(state), __ATOMIC_RELEASE); });
}
void holdKey(uint16_t keyCode) {
    if (keyCode > 127) throw WorldError("key code " + std::to_string(keyCode) + " has no hardware key state");
    locked([&](WorldData& w) { __atomic_store_n(&w.held[keyCode], uint8_t(1), __ATOMIC_RELEASE); });
}
void releaseKey(uint16_t keyCode) {
    if (keyCode > 127) return;
    locked([&](WorldData& w) { __atomic_store_n(&w.held[keyCode], uint8_t(0), __ATOMIC_RELEASE); });
}

// ---- Shortcuts --------------------------------------------------------------------------

std::vector<Shortcut> shortcuts() {
    return locked([](WorldData& w) {
        std::vector<Shortcut> out;
        for (uint32_t i = 0; i < std::min<uint32_t>(w.shortcutCount, kMaxShortcuts); ++i) {
            const auto& s = w.shortcuts[i];
            out.push_back({uint16_t(s.keyCode), s.modifiers, s.enabled != 0, s.malformed != 0});
        }
        return out;
    });
}

void addShortcut(const Shortcut& shortcut) {
    locked([&](WorldData& w) {
        ShortcutSlot slot{shortcut.keyCode, shortcut.modifiers, shortcut.enabled, shortcut.malformed};
        for (uint32_t i = 0; i < w.shortcutCount; ++i) {
            if (w.shortcuts[i].keyCode == shortcut.keyCode && w.shortcuts[i].modifiers == shortcut.modifiers) {
                w.shortcuts[i] = slot;
                return;
            }
        }
        if (w.shortcutCount >= kMaxShortcuts) throw WorldError(noRoomFor(Table::shortcuts));
        w.shortcuts[w.shortcutCount] = slot;
        ++w.shortcutCount;
    });
}

bool removeShortcut(uint16_t keyCode, uint32_t modifiers) {
    return locked([&](WorldData& w) {
        for (uint32_t i = 0; i < w.shortcutCount; ++i) {
            if (w.shortcuts[i].keyCode == keyCode && w.shortcuts[i].modifiers == modifiers) {
                std::copy(w.shortcuts + i + 1, w.shortcuts + w.shortcutCount, w.shortcuts + i);
                --w.shortcutCount;
                return true;
            }
        }
        return false;
    });
}

void setShortcutTableShape(ShortcutTableShape shape) {
    locked([&](WorldData& w) { w.shape = uint32_t(shape); });
}

// ---- Faults -----------------------------------------------------------------------------

namespace {
const std::pair<const char*, Call> kCalls[] = {
    {"CopySymbolicHotKeys", Call::CopySymbolicHotKeys},
    {"RegisterEventHotKey", Call::RegisterEventHotKey},
    {"UnregisterEventHotKey", Call::UnregisterEventHotKey},
    {"CFStringCreateWithCString", Call::CFStringCreateWithCString},
    {"CGGetEventTapList", Call::CGGetEventTapList},
    {"CGEventTapCreate", Call::CGEventTapCreate},
    {"CFMachPortCreateRunLoopSource", Call::CFMachPortCreateRunLoopSource},
    {"CGEventSourceCreate", Call::CGEventSourceCreate},
    {"CGEventCreateKeyboardEvent", Call::CGEventCreateKeyboardEvent},
    {"eventWithCGEvent", Call::NSEventWithCGEvent},
    {"otherEventWithType", Call::NSEventOtherEventWithType},
    {"addLocalMonitorForEventsMatchingMask", Call::NSEventAddLocalMonitor},
    {"mach_timebase_info", Call::MachTimebaseInfo},
    {"proc_pidinfo", Call::ProcPidinfo},
    {"proc_pidpath", Call::ProcPidpath},
};
const char* callName(uint32_t c) {
    for (auto& [n, v] : kCalls)
        if (uint32_t(v) == c) return n;
    return "?";
}
}  // namespace

std::optional<Call> parseCall(const std::string& name) {
    for (auto& [n, v] : kCalls)
        if (name == n) return v;
    return std::nullopt;
}

void setFault(Call call, int32_t status, int times) {
    if (times == 0) return;
    locked([&](WorldData& w) {
        // `used` and `call` are read without the lock too (faultFires).
        for (auto& f : w.faults) {
            if (f.used && f.call == uint32_t(call)) __atomic_store_n(&f.used, 0u, __ATOMIC_RELAXED);
        }
        for (auto& f : w.faults) {
            if (f.used) continue;
            __atomic_store_n(&f.call, uint32_t(call), __ATOMIC_RELAXED);
            f.status = status;
            f.times = times;
            __atomic_store_n(&f.used, 1u, __ATOMIC_RELEASE);
            return;
        }
        throw WorldError("too many fault switches");
    });
}

void clearFaults() {
    locked([](WorldData& w) {
        for (auto& f : w.faults) __atomic_store_n(&f.used, 0u, __ATOMIC_RELAXED);
    });
}

void setTapListCount(std::optional<uint32_t> count) {
    locked([&](WorldData& w) { w.tapListCount = count ? int64_t(*count) : -1; });
}

// ---- Taps and registrations ---------------------------------------------------------------

namespace {
const char* actionName(uint32_t a) {
    switch (TapRule::Action(a)) {
    case TapRule::Action::drop: return "drop";
    case TapRule::Action::strip: return "strip";
    default: return "pass";
    }
}
std::string behaviourOf(const TapSlot& t) {
    if (!t.simulated || t.options == 1) return "";
    std::string b = actionName(t.action);
    if (t.hasCombo) b.append(":").append(formatCombo({uint16_t(t.comboKey), t.comboMods}));
    return b;
}
}  // namespace

std::vector<TapInfo> taps() {
    return locked([](WorldData& w) {
        cleanupDead(w);
        std::vector<TapInfo> out;
        for (const auto& t : w.taps) {
            if (!t.used) continue;
            out.push_back({t.id, t.owner.pid, t.target, t.location, t.placement, t.options, t.mask, t.enabled != 0,
                           behaviourOf(t), t.delivered, t.dropped});
        }
        std::sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.id < b.id; });
        return out;
    });
}

std::vector<Delivery> deliveries(uint32_t tapId) {
    return locked([&](WorldData& w) {
        std::vector<Delivery> out;
        for (const auto& t : w.taps) {
            if (!t.used || t.id != tapId) continue;
            const DeliveryLog& log = deliveriesOf(w, t);
            if (log.tapId != t.id) break;
            const uint64_t kept = std::min<uint64_t>(log.count, kDeliveryLog);
            for (uint64_t i = log.count - kept; i < log.count; ++i) {
                const DeliveryRecord& r = log.records[i % kDeliveryLog];
                out.push_back({r.ns, r.seq, r.type, r.subtype, r.keycode, r.flags, r.userData, r.data1});
            }
            break;
        }
        std::sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.seq < b.seq; });
        return out;
    });
}

std::string deliveryDirection(const Delivery& d) {
    switch (d.type) {
    case kCGEventKeyDown: return "down";
    case kCGEventKeyUp: return "up";
    case kCGEventFlagsChanged: {
        uint64_t bit = 0;
        switch (d.keyCode) {
        case 54:
        case 55: bit = kCGEventFlagMaskCommand; break;
        case 56:
        case 60: bit = kCGEventFlagMaskShift; break;
        case 58:
        case 61: bit = kCGEventFlagMaskAlternate; break;
        case 59:
        case 62: bit = kCGEventFlagMaskControl; break;
        case 57: bit = kCGEventFlagMaskAlphaShift; break;
        case 63: bit = kCGEventFlagMaskSecondaryFn; break;
        default: return "";
        }
        return (d.flags & bit) ? "down" : "up";
    }
    case kCGEventSystemDefined:
        if (d.subtype != 8) return "";
        return ((d.data1 >> 8) & 0xFF) == 0x0A ? "down" : "up";
    default: return "";
    }
}

bool setTapEnabled(uint32_t tapId, bool enabled) {
    return locked([&](WorldData& w) {
        for (auto& t : w.taps) {
            if (t.used && t.id == tapId) {
                __atomic_store_n(&t.enabled, uint32_t(enabled), __ATOMIC_RELEASE);
                return true;
            }
        }
        return false;
    });
}

bool switchOffTap(uint32_t tapId, bool byTimeout) {
    std::vector<uint32_t*> wake;
    bool found = locked([&](WorldData& w) {
        for (auto& t : w.taps) {
            if (t.used && t.id == tapId) {
                systemSwitchOff(w, t, byTimeout, wake);
                return true;
            }
        }
        return false;
    });
    wakeBells(wake);
    return found;
}

std::vector<Registration> registrations() {
    return locked([](WorldData& w) {
        cleanupDead(w);
        std::vector<Registration> out;
        for (const auto& h : w.hotkeys)
            if (h.used) out.push_back({h.owner.pid, {uint16_t(h.keyCode), h.modifiers}, h.exclusive != 0});
        return out;
    });
}

// ---- Tap rules ------------------------------------------------------------------------

std::optional<TapRule> parseTapRule(const std::string& text, std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<TapRule> {
        if (error) *error = why;
        return std::nullopt;
    };
    TapRule s;
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t comma = text.find(',', start);
        parts.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    const std::string& head = parts[0];
    if (head == "listen") {
        s.listenOnly = true;
    } else if (head.rfind("active:", 0) == 0) {
        s.listenOnly = false;
        std::string rest = head.substr(7);
        size_t colon = rest.find(':');
        std::string action = rest.substr(0, colon);
        if (action == "pass")
            s.action = TapRule::Action::pass;
        else if (action == "drop")
            s.action = TapRule::Action::drop;
        else if (action == "strip")
            s.action = TapRule::Action::strip;
        else
            return fail("unknown tap action \"" + action + "\" (pass, drop or strip)");
        if (colon != std::string::npos) {
            const std::string combo = rest.substr(colon + 1);
            s.combo = parseCombo(combo);
            if (!s.combo) return fail("\"" + combo + "\" is not a key combination");
        }
    } else {
        return fail("a tap is \"listen\" or \"active:ACTION[:COMBO]\", not \"" + head + "\"");
    }
    for (size_t i = 1; i < parts.size(); ++i) {
        const std::string& o = parts[i];
        std::string key = o.substr(0, o.find('='));
        std::string value = o.find('=') == std::string::npos ? "" : o.substr(o.find('=') + 1);
        if (key == "at") {
            if (value == "hid")
                s.location = 0;
            else if (value == "session")
                s.location = 1;
            else if (value == "annotated")
                s.location = 2;
            else
                return fail("tap location \"" + value + "\" is not hid, session or annotated");
        } else if (key == "place") {
            if (value == "head")
                s.placement = 0;
            else if (value == "tail")
                s.placement = 1;
            else
                return fail("tap placement \"" + value + "\" is not head or tail");
        } else if (key == "mask") {
            auto v = parseNumber(value);
            if (!v) return fail("tap mask \"" + value + "\" is not a whole number from 0 to 18446744073709551615");
            s.mask = *v;
        } else if (key == "target") {
            auto v = parseNumber(value);
            if (!v || *v == 0 || *v > 0x7FFFFFFF) return fail("tap target \"" + value + "\" is not a process id");
            s.target = pid_t(*v);
        } else if (o == "off") {
            s.enabled = false;
        } else {
            return fail("unknown tap option \"" + o + "\"");
        }
    }
    return s;
}

// ---- Whole world ----------------------------------------------------------------------

void reset() {
    try {
        for (const auto& p : programs()) stopProgram(p.name);
        locked([](WorldData& w) { resetContents(w); });
    } catch (const WorldLockError&) {
        // A world whose lock stays held or whose file is damaged is replaced by a
        // fresh one; its programs end when they see their world file go.
        discardWorldFile();
        vn::standin::detail::world();
    }
}

nlohmann::json statusJson() {
    using nlohmann::json;
    json j;
    std::vector<TapInfo> tapList = taps();
    std::vector<Registration> regs = registrations();
    std::vector<ProgramInfo> progs = programs();
    std::vector<Shortcut> table = shortcuts();
    locked([&](WorldData& w) {
        j["location"] = location();
        j["trusted"] = w.trusted != 0;
        j["listenGranted"] = w.listenGranted != 0;
        j["secureInput"] = w.secureInput != 0;
        j["sleptNs"] = w.sleptNs;
        j["tapSwitch"] = w.tapSwitch == uint32_t(TapSwitch::present)         ? "on"
                         : w.tapSwitch == uint32_t(TapSwitch::missingSymbol) ? "no-symbol"
                                                                             : "off";
        j["heldKeys"] = json::array();
        for (int k = 0; k < 128; ++k)
            if (w.held[k]) j["heldKeys"].push_back(k);
        j["tapListCount"] = w.tapListCount < 0 ? json(nullptr) : json(w.tapListCount);
        j["accessRequests"] = w.accessRequests;
        j["faults"] = json::array();
        for (const auto& f : w.faults)
            if (f.used) j["faults"].push_back({{"call", callName(f.call)}, {"status", f.status}, {"times", f.times}});
        const char* shapes[] = {"array", "not-array", "missing"};
        j["shortcutTable"] = shapes[std::min<uint32_t>(w.shape, 2)];
    });
    j["shortcuts"] = json::array();
    for (const auto& s : table)
        j["shortcuts"].push_back({{"combo", formatCombo({s.keyCode, s.modifiers})},
                                  {"keyCode", s.keyCode},
                                  {"modifiers", s.modifiers},
                                  {"enabled", s.enabled},
                                  {"malformed", s.malformed}});
    j["registrations"] = json::array();
    for (const auto& r : regs)
        j["registrations"].push_back({{"pid", r.owner},
                                      {"combo", formatCombo(r.combo)},
                                      {"keyCode", r.combo.keyCode},
                                      {"modifiers", r.combo.modifiers},
                                      {"exclusive", r.exclusive}});
    j["taps"] = json::array();
    for (const auto& t : tapList)
        j["taps"].push_back({{"id", t.id},
                             {"pid", t.owner},
                             {"target", t.target},
                             {"location", t.location},
                             {"placement", t.placement},
                             {"options", t.options},
                             {"mask", t.mask},
                             {"enabled", t.enabled},
                             {"behaviour", t.behaviour},
                             {"delivered", t.delivered},
                             {"dropped", t.dropped}});
    j["programs"] = json::array();
    for (const auto& p : progs) j["programs"].push_back({{"name", p.name}, {"pid", p.pid}, {"path", p.path}});
    return j;
}

}  // namespace vn::world
