// vornacle-world: look at and change the simulated world from the command line.
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "base/hotkey_modifiers.h"
#include "base/key_classes.h"
#include "standin/CoreGraphics.h"
#include "standin/world.h"

namespace w = vn::world;

namespace {

// The most tap-list entries a set count may claim.
constexpr int64_t kMaxTapListCount = 100000;

const char* kUsage =
    "usage: vornacle-world COMMAND\n"
    "  status                                   the world as JSON\n"
    "  set trusted|listen|secure-input on|off    listen: the listen grant (Input Monitoring)\n"
    "  set tap-switch on|off|no-symbol\n"
    "  set tap-list-count N|real\n"
    "  shortcut add COMBO [--disabled]          e.g. cmd+space, ctrl+option+k\n"
    "  shortcut remove COMBO\n"
    "  shortcut list\n"
    "  program start NAME [--hotkey COMBO]... [--shared-hotkey COMBO]... [--tap RULE]...\n"
    "                [--user UID]               --user: libproc reads it as that user's\n"
    "  program stop NAME\n"
    "  program list\n"
    "  tap switch-off ID [--user-input]         the system switches a tap off\n"
    "  fail CALL [--status N] [--times N]       make a platform call fail\n"
    "  fail clear\n"
    "  hold KEY | release KEY                   hardware key state (e.g. shift, a, 56)\n"
    "  post COMBO [--marker N]                  post a key-down and key-up\n"
    "  deliveries [TAP-ID]                      when the last events reached each tap, as JSON\n"
    "  reset\n"
    "Tap RULE: listen[,OPTION]... or active:pass|drop|strip[:COMBO][,OPTION]...\n"
    "  OPTIONs: at=hid|session|annotated  place=head|tail  mask=N  target=PID  off\n"
    "Numbers (ids, key codes, counts, N) are decimal, without leading zeros; only a --status\n"
    "  or a --marker may be negative.\n"
    "Limits: the world holds at most 64 simulated programs, 288 taps (of programs and\n"
    "  of every process that checks them), 256 hot-key registrations and 128 system\n"
    "  shortcuts; what goes beyond is refused and says so.\n"
    "A world whose file was damaged or whose lock stays held: vornacle-world reset.\n";

struct Usage {
    std::string message;
};

[[noreturn]] void bad(const std::string& message) { throw Usage{message}; }

std::optional<int64_t> number(const std::string& s) { return w::parseDecimal(s, true); }

// What a number argument takes, for the line that refuses one.
std::string whole_number(int64_t low, int64_t high) {
    return "a whole number from " + std::to_string(low) + " to " + std::to_string(high);
}

// The value of a numeric option, or a refusal that says what it takes.
int64_t option_number(const std::string& option, const std::string& text, int64_t low, int64_t high) {
    auto n = number(text);
    if (!n || *n < low || *n > high) bad(option + " takes " + whole_number(low, high) + ", not \"" + text + "\"");
    return *n;
}

w::Combo combo(const std::string& text) {
    auto c = w::parseCombo(text);
    if (!c) bad("\"" + text + "\" is not a key combination (write it like ctrl+option+k or cmd+space)");
    return *c;
}

bool on_off(const std::string& what, const std::string& v) {
    if (v == "on") return true;
    if (v == "off") return false;
    bad(what + " takes on or off, not \"" + v + "\"");
}

uint16_t key_arg(const std::string& text) {
    auto k = w::parseKeyName(text);
    if (!k) {
        auto n = number(text);
        if (n && *n >= 0 && *n <= vn::keys::kLastKeyCode) return uint16_t(*n);
        bad("\"" + text + "\" is not a key (a name such as shift, a, f5, or a key code 0-127)");
    }
    if (*k > vn::keys::kLastKeyCode) bad("\"" + text + "\" has no hardware key state");
    return *k;
}

// A tap's id as the world numbers them, from 1.
uint32_t tap_id_arg(const std::string& text) {
    auto id = number(text);
    if (!id || *id <= 0 || *id > std::numeric_limits<uint32_t>::max()) bad("\"" + text + "\" is not a tap id");
    return uint32_t(*id);
}

// A well-formed id that names no tap of the world.
int no_tap(uint32_t tapId) {
    std::cerr << "vornacle-world: no tap " << tapId << "\n";
    return 1;
}

using Args = std::vector<std::string>;
using Action = std::function<int()>;

void need(const Args& a, size_t n) {
    if (a.size() < n) bad("\"" + a[0] + "\" needs more arguments");
}
void no_more(const Args& a, size_t n) {
    if (a.size() > n) bad("unexpected argument \"" + a[n] + "\"");
}

// Each command's parser checks all of its arguments and returns the action,
// so a bad argument changes nothing.
Action parse_status(const Args& a) {
    no_more(a, 1);
    return [] {
        std::cout << w::statusJson().dump(2) << "\n";
        return 0;
    };
}

Action parse_reset(const Args& a) {
    no_more(a, 1);
    return [] {
        w::reset();
        return 0;
    };
}

Action parse_set(const Args& a) {
    need(a, 3);
    no_more(a, 3);
    const std::string& what = a[1];
    const std::string& v = a[2];
    if (what == "trusted") {
        bool on = on_off(what, v);
        return [on] {
            w::setTrusted(on);
            return 0;
        };
    }
    if (what == "listen") {
        bool on = on_off(what, v);
        return [on] {
            w::setListenGranted(on);
            return 0;
        };
    }
    if (what == "secure-input") {
        bool on = on_off(what, v);
        return [on] {
            w::setSecureInput(on);
            return 0;
        };
    }
    if (what == "tap-switch") {
        w::TapSwitch s = v == "no-symbol" ? w::TapSwitch::missingSymbol
                                          : (on_off(what + " (or no-symbol)", v) ? w::TapSwitch::present
                                                                                 : w::TapSwitch::missingLibrary);
        return [s] {
            w::setTapSwitch(s);
            return 0;
        };
    }
    if (what == "tap-list-count") {
        std::optional<uint32_t> count;
        if (v != "real") {
            auto n = number(v);
            if (!n || *n < 0 || *n > kMaxTapListCount)
                bad("tap-list-count takes real or " + whole_number(0, kMaxTapListCount) + ", not \"" + v + "\"");
            count = uint32_t(*n);
        }
        return [count] {
            w::setTapListCount(count);
            return 0;
        };
    }
    bad("cannot set \"" + what + "\" (trusted, listen, secure-input, tap-switch, tap-list-count)");
}

Action parse_shortcut(const Args& a) {
    need(a, 2);
    if (a[1] == "list") {
        no_more(a, 2);
        return [] {
            for (const auto& s : w::shortcuts())
                std::cout << w::formatCombo({s.keyCode, s.modifiers}) << (s.enabled ? "" : " (disabled)") << "\n";
            return 0;
        };
    }
    if (a[1] == "add") {
        need(a, 3);
        w::Combo c = combo(a[2]);
        bool disabled = false;
        for (size_t i = 3; i < a.size(); ++i) {
            if (a[i] == "--disabled")
                disabled = true;
            else
                bad("unexpected argument \"" + a[i] + "\"");
        }
        return [c, disabled] {
            w::addShortcut({c.keyCode, c.modifiers, !disabled, false});
            return 0;
        };
    }
    if (a[1] == "remove") {
        need(a, 3);
        no_more(a, 3);
        w::Combo c = combo(a[2]);
        return [c] {
            if (w::removeShortcut(c.keyCode, c.modifiers)) return 0;
            std::cerr << "vornacle-world: no system shortcut " << w::formatCombo(c) << "\n";
            return 1;
        };
    }
    bad("shortcut takes add, remove or list");
}

Action parse_program(const Args& a) {
    need(a, 2);
    if (a[1] == "list") {
        no_more(a, 2);
        return [] {
            for (const auto& p : w::programs()) std::cout << p.pid << " " << p.name << " " << p.path << "\n";
            return 0;
        };
    }
    if (a[1] == "stop") {
        need(a, 3);
        no_more(a, 3);
        const std::string& name = a[2];
        return [name] {
            if (w::stopProgram(name)) return 0;
            std::cerr << "vornacle-world: no program named " << name << " is running\n";
            return 1;
        };
    }
    if (a[1] == "start") {
        need(a, 3);
        w::ProgramSetup setup;
        setup.name = a[2];
        if (setup.name.empty() || setup.name[0] == '-') bad("program start needs a NAME first");
        if (!w::isUsableProgramName(setup.name))
            bad("\"" + setup.name + "\" is not a usable program name (letters, digits, space, - _ . only)");
        for (size_t i = 3; i < a.size(); ++i) {
            const std::string& opt = a[i];
            if (opt != "--hotkey" && opt != "--shared-hotkey" && opt != "--tap" && opt != "--user")
                bad("unknown option \"" + opt + "\"");
            if (i + 1 >= a.size()) bad(opt + " needs a value");
            const std::string& v = a[++i];
            if (opt == "--hotkey")
                setup.hotkeys.push_back(combo(v));
            else if (opt == "--shared-hotkey")
                setup.sharedHotkeys.push_back(combo(v));
            else if (opt == "--user") {
                auto n = number(v);
                if (!n || *n < 0 || *n > INT32_MAX) bad("--user takes a user id, not \"" + v + "\"");
                setup.user = uint32_t(*n);
            } else {
                std::string why;
                auto t = w::parseTapRule(v, &why);
                if (!t) bad(why);
                setup.taps.push_back(*t);
            }
        }
        return [setup] {
            std::cout << w::startProgram(setup) << "\n";
            return 0;
        };
    }
    bad("program takes start, stop or list");
}

Action parse_tap(const Args& a) {
    need(a, 3);
    if (a[1] != "switch-off") bad("tap takes switch-off");
    const uint32_t tapId = tap_id_arg(a[2]);
    bool byTimeout = true;
    for (size_t i = 3; i < a.size(); ++i) {
        if (a[i] == "--user-input")
            byTimeout = false;
        else
            bad("unexpected argument \"" + a[i] + "\"");
    }
    return [tapId, byTimeout] { return w::switchOffTap(tapId, byTimeout) ? 0 : no_tap(tapId); };
}

Action parse_fail(const Args& a) {
    need(a, 2);
    if (a[1] == "clear") {
        no_more(a, 2);
        return [] {
            w::clearFaults();
            return 0;
        };
    }
    auto call = w::parseCall(a[1]);
    if (!call) bad("\"" + a[1] + "\" is not a call that can be made to fail");
    int32_t status = -1;
    int times = -1;
    // Options come in pairs: a name, then its value.
    for (size_t i = 2; i < a.size(); i += 2) {
        if (a[i] != "--status" && a[i] != "--times") bad("unexpected argument \"" + a[i] + "\"");
        if (i + 1 >= a.size()) bad(a[i] + " needs a value");
        if (a[i] == "--status")
            status = int32_t(option_number(a[i], a[i + 1], INT32_MIN, INT32_MAX));
        else
            times = int(option_number(a[i], a[i + 1], 1, INT32_MAX));
    }
    w::Call c = *call;
    return [c, status, times] {
        w::setFault(c, status, times);
        return 0;
    };
}

Action parse_hold_or_release(const Args& a) {
    need(a, 2);
    no_more(a, 2);
    uint16_t k = key_arg(a[1]);
    bool hold = a[0] == "hold";
    return [k, hold] {
        hold ? w::holdKey(k) : w::releaseKey(k);
        return 0;
    };
}

Action parse_post(const Args& a) {
    need(a, 2);
    w::Combo c = combo(a[1]);
    int64_t marker = 0;
    for (size_t i = 2; i < a.size(); ++i) {
        if (a[i] != "--marker") bad("unexpected argument \"" + a[i] + "\"");
        if (i + 1 >= a.size()) bad("--marker needs a value");
        const std::string& value = a[++i];
        marker = option_number("--marker", value, INT64_MIN, INT64_MAX);
    }
    return [c, marker] {
        const CGEventFlags flags = vn::modifier_event_flags(c.modifiers);
        CGEventSourceRef source = CGEventSourceCreate(kCGEventSourceStatePrivate);
        CGEventRef down = CGEventCreateKeyboardEvent(source, c.keyCode, true);
        CGEventRef up = CGEventCreateKeyboardEvent(source, c.keyCode, false);
        int rc = 1;
        if (down && up) {
            CGEventSetFlags(down, flags);
            CGEventSetIntegerValueField(down, kCGEventSourceUserData, marker);
            CGEventSetIntegerValueField(up, kCGEventSourceUserData, marker);
            CGEventPost(kCGHIDEventTap, down);
            CGEventPost(kCGHIDEventTap, up);
            rc = 0;
        }
        for (CFTypeRef o : {CFTypeRef(up), CFTypeRef(down), CFTypeRef(source)})
            if (o) CFRelease(o);
        return rc;
    };
}

// Per tap, in posting order: the monotonic time in nanoseconds, the event's
// type, key, direction and marker.
Action parse_deliveries(const Args& a) {
    no_more(a, 2);
    std::optional<uint32_t> only;
    if (a.size() == 2) only = tap_id_arg(a[1]);
    return [only] {
        nlohmann::json out = nlohmann::json::array();
        for (const w::TapInfo& tap : w::taps()) {
            if (only && tap.id != *only) continue;
            nlohmann::json events = nlohmann::json::array();
            for (const w::Delivery& d : w::deliveries(tap.id)) {
                const bool keyEvent = d.type >= kCGEventKeyDown && d.type <= kCGEventFlagsChanged;
                events.push_back(
                    {{"ns", d.ns},
                     {"seq", d.seq},
                     {"type", d.type},
                     {"key", keyEvent ? nlohmann::json(d.keyCode) : nlohmann::json()},
                     {"keyName", keyEvent && d.keyCode >= 0 && d.keyCode <= std::numeric_limits<uint16_t>::max()
                                     ? nlohmann::json(w::formatCombo({uint16_t(d.keyCode), 0}))
                                     : nlohmann::json()},
                     {"direction", w::deliveryDirection(d)},
                     {"marker", d.marker}});
            }
            out.push_back({{"id", tap.id}, {"pid", tap.owner}, {"events", std::move(events)}});
        }
        if (only && out.empty()) return no_tap(*only);
        std::cout << out.dump(2) << "\n";
        return 0;
    };
}

struct Command {
    const char* name;
    Action (*parse)(const Args&);
};

constexpr Command kCommands[] = {
    {"status", parse_status},     {"reset", parse_reset},           {"set", parse_set},
    {"shortcut", parse_shortcut}, {"program", parse_program},       {"tap", parse_tap},
    {"fail", parse_fail},         {"hold", parse_hold_or_release},  {"release", parse_hold_or_release},
    {"post", parse_post},         {"deliveries", parse_deliveries},
};

Action parse(const Args& a) {
    if (a.empty()) bad("no command given");
    for (const Command& command : kCommands)
        if (a[0] == command.name) return command.parse(a);
    bad("unknown command \"" + a[0] + "\"");
}

}  // namespace

int main(int argc, char** argv) {
    signal(SIGPIPE, SIG_IGN);
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 3 && args[0] == "__program") {
        // The body of a simulated program (started by program start).
        try {
            return w::runProgram(w::programSetupFromJson(args[2]), std::atoi(args[1].c_str()));
        } catch (const std::exception& e) {
            std::string line = std::string("error ") + e.what() + "\n";
            ssize_t ignored = write(std::atoi(args[1].c_str()), line.data(), line.size());
            (void)ignored;
            return 1;
        }
    }
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h" || args[0] == "help")) {
        std::cout << kUsage;
        return 0;
    }
    std::function<int()> action;
    try {
        action = parse(args);
    } catch (const Usage& u) {
        std::cerr << "vornacle-world: " << u.message << "\n" << kUsage;
        return 2;
    }
    try {
        return action();
    } catch (const std::exception& e) {
        std::cerr << "vornacle-world: " << e.what() << "\n";
        return 1;
    }
}
