// The world tool: bad arguments are refused with status 2 and change nothing;
// an id that names no tap is an error; a world folder that is not safely ours
// (relative, a link, others may write it) is refused; the programs it starts
// end with their world, and with the test process that started them.
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>

#include <unistd.h>
#include <chrono>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "standin/CoreGraphics.h"
#include "tests/support/fresh_world.h"

namespace {

using vn::test_support::ChildProcess;
using vn::test_support::FreshWorld;
using vn::test_support::Stream;

class WorldTool : public FreshWorld {};

TEST_F(WorldTool, BadArgumentsAreRefusedAndLeaveTheWorldUnchanged) {
    ASSERT_EQ(tool({"program", "start", "Holder", "--hotkey", "ctrl+option+k"}).status, 0);
    ASSERT_EQ(tool({"hold", "shift"}).status, 0);
    std::string before = tool({"status"}).out;
    const std::vector<std::vector<std::string>> bad = {
        {},
        {"frobnicate"},
        {"status", "extra"},
        {"set", "trusted"},
        {"set", "trusted", "maybe"},
        {"set", "volume", "on"},
        {"set", "tap-switch", "sideways"},
        {"shortcut", "add", "ctrl+option"},
        {"shortcut", "add", "cmd+space", "--sometimes"},
        {"shortcut", "remove", "hyper+k"},
        {"program", "start", "Other", "--hotkey", "ctrl+ctrl+k"},
        {"program", "start", "Other", "--hotkey"},
        {"program", "start", "Other", "--tap", "active:explode"},
        {"program", "start", "Other", "--tap", "listen,at=moon"},
        {"program", "start", "Other", "--hotkey", "cmd+k", "--bogus", "x"},
        {"program", "start", "../Escape", "--hotkey", "cmd+k"},
        {"program", "start", "a/b"},
        {"program", "stop"},
        {"hold", "nokey"},
        {"release", "200"},
        {"fail", "NotACall"},
        {"fail", "CGEventTapCreate", "--times", "0"},
        {"tap", "switch-off", "abc"},
        // Numbers are whole decimal strings, not C literals.
        {"tap", "switch-off", "010"},
        {"tap", "switch-off", "0x1"},
        {"tap", "switch-off", "+1"},
        {"tap", "switch-off", " 1"},
        {"tap", "switch-off", "1 "},
        {"hold", "010"},
        {"fail", "CGEventTapCreate", "--status", "-0x32"},
        {"program", "start", "Other", "--tap", "listen,mask=0x400"},
        {"post", "cmd+", "--marker", "x"},
        {"deliveries", "tap"},
        {"deliveries", "0"},
        {"deliveries", "1", "2"},
    };
    for (const auto& args : bad) {
        std::string joined;
        for (auto& a : args) joined += a + " ";
        auto r = tool(args);
        EXPECT_EQ(r.status, 2) << joined;
        EXPECT_NE(r.err.find("vornacle-world: "), std::string::npos) << joined << r.err;
        EXPECT_NE(r.err.find("usage:"), std::string::npos) << joined;
    }
    // A number beyond its type's range is refused by a line that says what the
    // argument takes, not read as 0.
    const std::vector<std::pair<std::vector<std::string>, std::string>> beyond_range = {
        {{"set", "tap-list-count", "9223372036854775808"}, "tap-list-count takes real or a whole number from 0 to"},
        {{"hold", "keycode:18446744073709551616"}, "a key code 0-127"},
        {{"fail", "CGEventTapCreate", "--status", "-9223372036854775809"},
         "--status takes a whole number from -2147483648 to 2147483647, not \"-9223372036854775809\""},
        {{"post", "cmd+k", "--marker", "9223372036854775808"},
         "--marker takes a whole number from -9223372036854775808 to 9223372036854775807"},
        {{"program", "start", "Other", "--tap", "listen,mask=18446744073709551616"},
         "tap mask \"18446744073709551616\" is not a whole number from 0 to 18446744073709551615"},
    };
    for (const auto& [args, line] : beyond_range) {
        auto r = tool(args);
        EXPECT_EQ(r.status, 2) << args.back();
        EXPECT_NE(r.err.find(line), std::string::npos) << r.err;
    }
    EXPECT_EQ(tool({"status"}).out, before);
    EXPECT_EQ(vn::world::programs().size(), 1u);  // "Other" never started
}

TEST_F(WorldTool, SetAndShortcutCommandsChangeTheWorld) {
    EXPECT_EQ(tool({"set", "trusted", "off"}).status, 0);
    EXPECT_EQ(tool({"set", "secure-input", "on"}).status, 0);
    EXPECT_EQ(tool({"set", "tap-switch", "no-symbol"}).status, 0);
    EXPECT_EQ(tool({"shortcut", "add", "ctrl+option+k", "--disabled"}).status, 0);
    EXPECT_EQ(tool({"shortcut", "remove", "cmd+space"}).status, 0);
    auto status = nlohmann::json::parse(tool({"status"}).out);
    EXPECT_FALSE(status["trusted"].get<bool>());
    EXPECT_TRUE(status["secureInput"].get<bool>());
    EXPECT_EQ(status["tapSwitch"], "no-symbol");
    bool found = false;
    for (auto& s : status["shortcuts"]) {
        EXPECT_NE(s["combo"], "cmd+space");
        if (s["combo"] == "ctrl+option+k") found = !s["enabled"].get<bool>();
    }
    EXPECT_TRUE(found);
    EXPECT_EQ(tool({"shortcut", "remove", "cmd+space"}).status, 1);  // already gone
    EXPECT_EQ(tool({"reset"}).status, 0);
    status = nlohmann::json::parse(tool({"status"}).out);
    EXPECT_TRUE(status["trusted"].get<bool>());
    EXPECT_EQ(status["tapSwitch"], "on");
}

TEST_F(WorldTool, UnsafeWorldFoldersAreRefused) {
    std::string shared = folder_ + "/shared";
    ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
    ASSERT_EQ(chmod(shared.c_str(), 0777), 0);
    setenv("VORNACLE_WORLD", shared.c_str(), 1);
    auto r = tool({"status"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("group or others can write it"), std::string::npos) << r.err;
    EXPECT_THROW(vn::world::useLocation(shared), vn::world::WorldError);

    if (geteuid() == 0) {
        std::string foreign = folder_ + "/foreign";
        ASSERT_EQ(mkdir(foreign.c_str(), 0700), 0);
        ASSERT_EQ(chown(foreign.c_str(), 65534, 65534), 0);
        setenv("VORNACLE_WORLD", foreign.c_str(), 1);
        r = tool({"status"});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("owned by another user"), std::string::npos) << r.err;
        // A world file that others may write is refused too.
        std::string loose = folder_ + "/loose";
        ASSERT_EQ(mkdir(loose.c_str(), 0700), 0);
        setenv("VORNACLE_WORLD", loose.c_str(), 1);
        ASSERT_EQ(tool({"status"}).status, 0);
        ASSERT_EQ(chmod((loose + "/world.bin").c_str(), 0666), 0);
        r = tool({"status"});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("world file"), std::string::npos) << r.err;
    }
    setenv("VORNACLE_WORLD", folder_.c_str(), 1);
}

// A well-formed tap id that names no tap is an error for every command that
// takes one, and prints nothing else.
TEST_F(WorldTool, ATapIdThatNamesNoTapIsAnError) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"tap", "switch-off", "99999"}, std::vector<std::string>{"deliveries", "99999"}}) {
        SCOPED_TRACE(args[0]);
        const auto r = tool(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "vornacle-world: no tap 99999\n");
        EXPECT_EQ(r.out, "");
    }
}

// A relative world folder would be another world for each folder a process
// starts in: the tool refuses it, naming the rule, and so does every process
// of the program, through the same stand-in; nothing is made where it pointed.
TEST_F(WorldTool, ARelativeWorldFolderIsRefused) {
    const std::string here = world_->root() + "/here";
    std::filesystem::create_directory(here);
    vn::test_support::ChildProcess run({.argv = {VORNACLE_WORLD_BIN, "status"},
                                        .environment = {"VORNACLE_WORLD=world"},
                                        .output = Stream::Pipe,
                                        .error = Stream::Pipe,
                                        .folder = here});
    const auto r = run.finish();
    EXPECT_EQ(r.code, 1);
    const std::string rule = "refusing the world folder \"world\": it must be an absolute path (VORNACLE_WORLD)";
    EXPECT_NE(r.error.find("vornacle-world: " + rule), std::string::npos) << r.error;
    EXPECT_EQ(r.output, "");
    EXPECT_FALSE(std::filesystem::exists(here + "/world"));
    try {
        vn::world::useLocation("world");
        ADD_FAILURE() << "a relative folder was taken";
    } catch (const vn::world::WorldError& e) {
        EXPECT_NE(std::string(e.what()).find(rule), std::string::npos) << e.what();
    }
}

// A world file or folder that is a symbolic link is refused in words, naming
// it, wherever the link leads.
TEST_F(WorldTool, AWorldFileOrFolderThatIsALinkIsRefused) {
    namespace fs = std::filesystem;
    const std::string elsewhere = world_->root() + "/elsewhere";
    fs::create_directory(elsewhere);
    fs::permissions(elsewhere, fs::perms::owner_all, fs::perm_options::replace);
    ASSERT_EQ(tool({"status"}).status, 0);  // a real world file, to link to
    const struct {
        const char* what;
        std::string world;  // VORNACLE_WORLD
        std::string link;   // the link refused, planted to lead into `elsewhere`
        std::function<void()> plant;
    } cases[] = {
        {"the world file", elsewhere, elsewhere + "/world.bin",
         [&] { fs::create_symlink(folder_ + "/world.bin", elsewhere + "/world.bin"); }},
        {"the world folder", world_->root() + "/linked", world_->root() + "/linked",
         [&] { fs::create_directory_symlink(folder_, world_->root() + "/linked"); }},
        // The same link, named with a trailing slash.
        {"the world folder", world_->root() + "/linked/", world_->root() + "/linked/", [] {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.plant();
        setenv("VORNACLE_WORLD", c.world.c_str(), 1);
        const auto r = tool({"status"});
        setenv("VORNACLE_WORLD", folder_.c_str(), 1);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "vornacle-world: refusing " + std::string(c.what) + " " + c.link +
                             ": it is a symbolic link, and links are not followed in the world\n");
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(WorldTool, StartedProgramKeepsNoneOfTheToolsStreamsAndEndsWithItsWorld) {
    ChildProcess tool(
        {.argv = {VORNACLE_WORLD_BIN, "program", "start", "Quiet", "--hotkey", "cmd+k"}, .output = Stream::Pipe});
    // The output ends when the tool ends, not when the program does.
    const std::string printed = tool.rest_of_output();
    pollfd ended{tool.output(), POLLIN, 0};
    ASSERT_EQ(poll(&ended, 1, 0), 1) << "the tool's output never ended";
    EXPECT_EQ(tool.wait(), 0);
    pid_t program = pid_t(std::stol(printed));
    ASSERT_EQ(vn::world::programs().size(), 1u);
    EXPECT_EQ(vn::world::programs()[0].pid, program);

    std::filesystem::remove_all(folder_);
    EXPECT_TRUE(vn::test_support::wait_until([&] {
        std::string state = vn::test_support::slurp("/proc/" + std::to_string(program) + "/stat");
        size_t paren = state.rfind(')');
        return paren == std::string::npos || state[paren + 2] == 'Z';
    }));
}

// A lifeline that is not a process id and a start time (one beyond 64 bits, a
// start of 0 that no process has) is refused as such, and starts nothing.
TEST_F(WorldTool, ALifelineThatIsNotAProcessAndItsStartIsRefused) {
    const std::string self = std::to_string(getpid());
    for (const std::string& lifeline :
         std::vector<std::string>{self + ":99999999999999999999999", self + ":0", "0:5", "99999999999:5", self}) {
        ChildProcess run({.argv = {VORNACLE_WORLD_BIN, "program", "start", "Other"},
                          .environment = {"VORNACLE_PROGRAM_LIFELINE=" + lifeline},
                          .output = Stream::Pipe,
                          .error = Stream::Pipe});
        const auto result = run.finish();
        EXPECT_EQ(result.code, 1) << lifeline;
        EXPECT_NE(result.error.find("VORNACLE_PROGRAM_LIFELINE is not PID:START"), std::string::npos) << result.error;
    }
    EXPECT_TRUE(vn::world::programs().empty());
}

// What a program prints on its standard output until it ends (argv, no shell).
std::string outputOf(const std::vector<std::string>& args) {
    ChildProcess program({.argv = args, .output = Stream::Pipe});
    return program.finish().output;
}

// A test process killed outright runs no destructor: the programs it started,
// itself or through the tool, end with it all the same.
TEST_F(WorldTool, ProgramsOfAKilledTestProcessEndWithIt) {
    int report[2];
    ASSERT_EQ(pipe2(report, O_CLOEXEC), 0);
    auto test = ChildProcess::fork_running([&]() -> int {
        // As a test process does: a world of its own, programs in it.
        vn::test_support::TempWorld own;
        std::string line = own.root();
        try {
            vn::world::ProgramSetup setup;
            setup.name = "Direct";
            line += " " + std::to_string(vn::world::startProgram(setup));
            line += " " + outputOf({VORNACLE_WORLD_BIN, "program", "start", "ViaTool", "--hotkey", "cmd+k"});
        } catch (const std::exception&) {
            return 1;
        }
        if (write(report[1], line.data(), line.size()) != ssize_t(line.size())) return 1;
        for (;;) pause();
    });
    close(report[1]);
    std::string line;
    char buf[256];
    for (;;) {  // until the child's report ends with a line
        pollfd p{report[0], POLLIN, 0};
        ASSERT_EQ(poll(&p, 1, int(std::chrono::milliseconds(vn::test_support::kHangCeiling).count())), 1);
        const ssize_t n = read(report[0], buf, sizeof buf);
        if (n > 0) line.append(buf, size_t(n));
        if (n <= 0 || line.find('\n') != std::string::npos) break;
    }
    close(report[0]);
    std::istringstream fields(line);
    std::string root;
    pid_t programs[2] = {0, 0};
    fields >> root >> programs[0] >> programs[1];
    int watched[2];
    for (int i = 0; i < 2; ++i) watched[i] = programs[i] > 0 ? int(syscall(SYS_pidfd_open, programs[i], 0)) : -1;

    test.signal(SIGKILL);
    test.wait();
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i == 0 ? "started by the stand-in" : "started through the tool");
        ASSERT_GE(watched[i], 0) << line;
        pollfd p{watched[i], POLLIN, 0};
        const auto ceiling = std::chrono::milliseconds(vn::test_support::kHangCeiling);
        EXPECT_EQ(poll(&p, 1, int(ceiling.count())), 1) << "program " << programs[i] << " outlived its test";
        syscall(SYS_pidfd_send_signal, watched[i], SIGKILL, nullptr, 0);  // when it did not
        close(watched[i]);
    }
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
}

// A look from a process short of descriptors proves no program dead: it
// shows the world as it is, or fails and shows nothing; either way every
// live program keeps its place, its taps and its hot keys.
TEST_F(WorldTool, ALookShortOfDescriptorsDropsNoLiveProgram) {
    for (const int count : {2, 5}) {
        SCOPED_TRACE(std::to_string(count) + " programs");
        ASSERT_EQ(tool({"reset"}).status, 0);
        for (int i = 0; i < count; ++i) {
            const std::string name = "P" + std::to_string(i);
            ASSERT_EQ(tool(i % 2 == 0 ? std::vector<std::string>{"program", "start", name, "--hotkey",
                                                                 "ctrl+option+" + std::string(1, char('a' + i))}
                                      : std::vector<std::string>{"program", "start", name, "--tap", "active:drop"})
                          .status,
                      0);
        }
        const std::string before = tool({"status"}).out;
        ASSERT_EQ(nlohmann::json::parse(before).at("programs").size(), size_t(count));
        for (int limit = 4; limit <= 32; ++limit) {
            SCOPED_TRACE("--nofile=" + std::to_string(limit));
            const std::string nofile = "--nofile=" + std::to_string(limit) + ":" + std::to_string(limit);
            ChildProcess look({.argv = {"prlimit", nofile, VORNACLE_WORLD_BIN, "status"},
                               .output = Stream::Pipe,
                               .error = Stream::Pipe});
            const auto [code, out, err] = look.finish();
            // A look that fails (or a tool that cannot even load its
            // libraries) shows nothing rather than a world without them.
            EXPECT_EQ(out, code == 0 ? before : "") << code << err;
            ASSERT_EQ(tool({"status"}).out, before);
        }
    }
}

TEST_F(WorldTool, SymlinksPlantedInsideTheWorldAreNeverFollowed) {
    namespace fs = std::filesystem;
    const std::string victim = world_->root() + "/victim", outside = world_->root() + "/outside";
    std::ofstream(victim) << "keep";
    fs::create_directories(outside);
    const std::string programs = folder_ + "/programs";
    const struct {
        const char* what;
        std::function<void()> plant;
        int status;
    } cases[] = {
        {"the Info.plist's temporary file",
         [&] {
             fs::create_directories(programs + "/Planted.app/Contents");
             fs::create_symlink(victim, programs + "/Planted.app/Contents/Info.plist.tmp");
         },
         0},
        {"the program's bundle folder", [&] { fs::create_directory_symlink(outside, programs + "/Planted.app"); }, 1},
        {"the programs folder",
         [&] {
             fs::remove_all(programs);
             fs::create_directory_symlink(outside, programs);
         },
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.plant();
        auto r = tool({"program", "start", "Planted"});
        EXPECT_EQ(r.status, c.status) << r.err;
        if (c.status) {
            EXPECT_NE(r.err.find("refusing"), std::string::npos) << r.err;
        }
        EXPECT_EQ(vn::test_support::slurp(victim), "keep");
        EXPECT_TRUE(fs::is_empty(outside));
        vn::world::stopProgram("Planted");
        fs::remove_all(programs);
        fs::create_directory(programs);
    }
}

TEST_F(WorldTool, NewWorldIsPrivate) {
    ASSERT_EQ(tool({"status"}).status, 0);
    struct stat st {};
    ASSERT_EQ(stat(folder_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(stat((folder_ + "/world.bin").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Each tap keeps when its last few hundred events reached it, and the tool
// prints them per tap in posting order with key, direction and marker.
TEST_F(WorldTool, DeliveriesShowWhenEachTapWasHandedItsEvents) {
    const auto post = [](CGKeyCode key, bool down, CGEventType type, CGEventFlags flags, int64_t marker) {
        CGEventRef event = CGEventCreateKeyboardEvent(nullptr, key, down);
        ASSERT_NE(event, nullptr);
        CGEventSetType(event, type);
        CGEventSetFlags(event, flags);
        CGEventSetIntegerValueField(event, kCGEventSourceUserData, marker);
        CGEventPost(kCGHIDEventTap, event);
        CFRelease(event);
    };
    const auto tapOf = [](pid_t pid) {
        for (const auto& t : vn::world::taps())
            if (t.owner == pid) return t.id;
        return 0u;
    };
    const auto events = [&](uint32_t id) {
        const auto r = tool({"deliveries", std::to_string(id)});
        EXPECT_EQ(r.status, 0) << r.err;
        const auto list = nlohmann::json::parse(r.out);
        EXPECT_EQ(list.size(), 1u);
        return list.empty() ? nlohmann::json::array() : list[0].at("events");
    };

    vn::world::ProgramSetup setup;
    setup.name = "Listener";
    setup.taps.push_back(*vn::world::parseTapRule("listen"));
    const pid_t listener = vn::world::startProgram(setup);
    const uint32_t tap = tapOf(listener);
    ASSERT_NE(tap, 0u);

    post(40, true, kCGEventKeyDown, 0, 7);                           // k down
    post(56, true, kCGEventFlagsChanged, kCGEventFlagMaskShift, 8);  // shift down
    post(56, false, kCGEventFlagsChanged, 0, 8);                     // shift up
    post(40, false, kCGEventKeyUp, 0, 7);                            // k up
    const auto seen = events(tap);
    ASSERT_EQ(seen.size(), 4u);
    const struct {
        int key;
        const char* name;
        const char* direction;
        int marker;
    } expected[] = {{40, "k", "down", 7}, {56, "shift", "down", 8}, {56, "shift", "up", 8}, {40, "k", "up", 7}};
    for (size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i].at("key"), expected[i].key);
        EXPECT_EQ(seen[i].at("keyName"), expected[i].name);
        EXPECT_EQ(seen[i].at("direction"), expected[i].direction);
        EXPECT_EQ(seen[i].at("marker"), expected[i].marker);
        if (i > 0) {
            EXPECT_GT(seen[i].at("seq").get<uint64_t>(), seen[i - 1].at("seq").get<uint64_t>());
            EXPECT_GE(seen[i].at("ns").get<uint64_t>(), seen[i - 1].at("ns").get<uint64_t>());
        }
    }

    // Only the newest few hundred stay, still in posting order.
    for (int marker = 0; marker < 300; ++marker) post(40, true, kCGEventKeyDown, 0, marker);
    const auto kept = vn::world::deliveries(tap);
    ASSERT_EQ(kept.size(), 256u);
    EXPECT_EQ(kept.front().marker, 300 - 256);
    EXPECT_EQ(kept.back().marker, 299);

    // A tap that takes over the slot of a gone one starts with nothing.
    ASSERT_TRUE(vn::world::stopProgram("Listener"));
    setup.name = "Successor";
    const uint32_t successor = tapOf(vn::world::startProgram(setup));
    ASSERT_NE(successor, 0u);
    EXPECT_TRUE(events(successor).empty());
    EXPECT_TRUE(vn::world::deliveries(tap).empty());
}

}  // namespace
