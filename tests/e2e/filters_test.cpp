// The global-listener check in-process with real guardian children (this
// executable serves as the guardian too), against a fresh simulated world,
// and the native texts and candidate records it reads.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QElapsedTimer>
#include <atomic>
#include <csignal>
#include <cstring>
#include <fstream>
#include <thread>

#include "src/macos/filters.h"
#include "src/macos/filters_messages.h"
#include "src/pages/check_status.h"
#include "src/pages/listener_page.h"
#include "src/pages/messages.h"
#include "standin/CoreFoundation.h"
#include "standin/internal.h"
#include "tests/support/guardian_clock.h"
#include "tests/support/listener_check.h"
#include "tests/support/listener_result.h"
#include "tests/support/message_texts.h"
#include "tests/support/qt_printers.h"
#include "tests/support/waits.h"
#include "tests/support/world_programs.h"

namespace vn {

namespace {

using test_support::shown_text;

using test_support::combo;
using test_support::GuardianClock;
using test_support::job_for;
using test_support::kCtrlOption;
using test_support::kK;
using test_support::listed_entries;
using test_support::program_path;
using test_support::program_tap_states;
using test_support::show_listener_outcome;
using test_support::start_program;
using test_support::tap;
using test_support::TempWorld;
using test_support::wait_for;
using test_support::wait_until;
using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

using test_support::delivered;

class ListenerCheck : public testing::Test {
protected:
    TempWorld world;
};

TEST_F(ListenerCheck, NamesTheListenerThatSwallowsTheCombination) {
    const pid_t dropper = start_program("Dropper", {"active:drop:ctrl+option+k"});
    const pid_t passer = start_program("Passer", {"active:pass", "listen"});
    const pid_t owner = start_program("Owner", {}, {"ctrl+option+k"});
    const pid_t counter = start_program("Counter", {"listen,at=hid,mask=1024"});
    const auto before = program_tap_states();

    const auto entries = listed_entries();
    ASSERT_EQ(entries.size(), 2u);
    const CancelFlag cancel = make_cancel_flag();
    const ListenerCheckOutcome outcome = check_listeners(job_for(entries, cancel));

    const auto* done = std::get_if<ListenerCheckOutcome::Done>(&outcome.value);
    ASSERT_NE(done, nullptr) << int(std::get<ListenerCheckOutcome::Failed>(outcome.value).fault);
    EXPECT_EQ(done->changed,
              (std::vector<ProcessRef>{{QString::fromStdString(program_path(dropper)), uint32_t(dropper)}}));
    EXPECT_EQ(done->receivers,
              (std::vector<ProcessRef>{{QString::fromStdString(program_path(owner)), uint32_t(owner)}}));
    EXPECT_EQ(delivered(counter), 2u + 3u * 2u);  // key-downs posted
    EXPECT_EQ(program_tap_states(), before);
    EXPECT_EQ(vn::standin::liveObjectCount(), 0);
    (void)passer;

    AppWindow window;
    show_listener_outcome(window, outcome, cancel);
    EXPECT_EQ(window.checkState(), u"filter-result"_s);
    EXPECT_EQ(window.statusTitle(), shown_text(Message::ListenerCheckComplete));
    EXPECT_FALSE(window.listenerCheckRunning());
    const QString dropperPath = QString::fromStdString(program_path(dropper));
    const QString ownerPath = QString::fromStdString(program_path(owner));
    EXPECT_EQ(window.resultDetails(), shown_text(Message::AppsChangedDelivery) + u"\nDropper · PID "_s +
                                          QString::number(dropper) + u"\n"_s + dropperPath + u"\n\n"_s +
                                          shown_text(Message::HotkeyReceivers) + u"\nOwner · PID "_s +
                                          QString::number(owner) + u"\n"_s + ownerPath + u"\n"_s);
}

TEST_F(ListenerCheck, CancelledAtEachStageStillRestoresEveryTap) {
    const pid_t dropper = start_program("Dropper", {"active:drop:ctrl+option+k", "active:pass,at=hid"});
    start_program("Owner", {}, {"ctrl+option+k"});
    const auto before = program_tap_states();
    const auto entries = listed_entries();

    // Each guardian waits for this file before it reads its request.
    const std::string gate = world.root() + "/gate";
    const struct {
        const char* stage;
        std::function<void(const CancelFlag&)> canceller;
        ListenerFault fault;
    } cases[] = {
        {"waiting for ready",
         [this, &gate](const CancelFlag& cancel) {
             // The guardian exists once the worker waits for its ready line.
             wait_for("a guardian", [this] { return test_support::running_guardians(world.folder()) > 0; });
             cancel->store(true);
             std::ofstream{gate};
         },
         ListenerFault::CannotStart},
        {"observing",
         [dropper, &gate](const CancelFlag& cancel) {
             std::ofstream{gate};
             // Every listener is off and the check observes with its own taps
             // (after the guardian's ready line, which a cancel would refuse).
             wait_for("every listener off and the check's own taps", [dropper] {
                 return test_support::all_taps(dropper, false) && !test_support::tap_states(getpid()).empty();
             });
             cancel->store(true);
         },
         ListenerFault::ObservationBroken},
    };
    ::setenv("VN_TEST_GUARDIAN_GATE", gate.c_str(), 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stage);
        std::remove(gate.c_str());
        const CancelFlag cancel = make_cancel_flag();
        std::thread canceller(c.canceller, cancel);
        const ListenerCheckOutcome outcome = check_listeners(job_for(entries, cancel));
        canceller.join();
        const auto* failed = std::get_if<ListenerCheckOutcome::Failed>(&outcome.value);
        ASSERT_NE(failed, nullptr);
        EXPECT_EQ(failed->fault, c.fault);
        EXPECT_EQ(failed->message, listener_error(c.fault).message);
        EXPECT_EQ(program_tap_states(), before);

        AppWindow window;
        show_listener_outcome(window, outcome, cancel);
        EXPECT_EQ(window.checkState(), u"idle"_s);
        EXPECT_FALSE(window.listenerCheckRunning());
    }
    ::unsetenv("VN_TEST_GUARDIAN_GATE");
}

// Changes while the check holds a listener off. An app renamed ends the
// check with the changed-state message; a step of the wall clock, which
// processes' start times do not follow, changes nothing. Either way every
// listener ends on.
TEST_F(ListenerCheck, ChangesWhileAListenerIsHeldOff) {
    test_support::WallClock wallClock;
    start_program("Owner", {}, {"ctrl+option+k"});
    const struct {
        const char* name;
        std::function<void(const std::string& executable)> change;
        std::optional<ListenerFault> fault;  // nothing: the check is done
    } cases[] = {
        {"app renamed", test_support::app_changes().front().make, ListenerFault::StateChanged},
        {"wall clock stepped", [&](const std::string&) { wallClock.advance("1"); }, std::nullopt},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = "Dropper" + std::to_string(++n);
        const pid_t dropper = start_program(name, {"active:drop:ctrl+option+k", "active:pass,at=hid"});
        const auto before = program_tap_states();
        std::thread changer([&] {
            // Its listeners off, the check observes with its own taps.
            wait_for("the listeners off and the check's own taps", [dropper] {
                return test_support::all_taps(dropper, false) && !test_support::tap_states(getpid()).empty();
            });
            c.change(program_path(dropper));
        });
        std::vector<CandidateEntry> entries;
        for (auto& entry : listed_entries())
            if (entry.pid == uint32_t(dropper)) entries.push_back(entry);
        const ListenerCheckOutcome outcome = check_listeners(job_for(entries, make_cancel_flag()));
        changer.join();
        const auto* failed = std::get_if<ListenerCheckOutcome::Failed>(&outcome.value);
        if (c.fault) {
            ASSERT_NE(failed, nullptr);
            EXPECT_EQ(failed->fault, *c.fault);
        } else {
            EXPECT_EQ(failed, nullptr) << int(failed->fault);
        }
        EXPECT_EQ(program_tap_states(), before);
        world::stopProgram(name);
    }
}

TEST_F(ListenerCheck, FailuresBeforeAnyTapIsTouched) {
    const pid_t dropper = start_program("Dropper", {"active:drop:ctrl+option+k"});
    const auto entries = listed_entries();
    const auto before = program_tap_states();
    const struct {
        const char* name;
        std::function<void()> arrange;
        ListenerFault fault;
    } cases[] = {
        {"no tap switch", [] { world::setTapSwitch(world::TapSwitch::missingLibrary); }, ListenerFault::Unsupported},
        {"key held", [] { world::holdKey(56); }, ListenerFault::ReleaseKeys},
        {"secure input", [] { world::setSecureInput(true); }, ListenerFault::SecureInput},
        {"program quit", [] { world::stopProgram("Dropper"); }, ListenerFault::StateChanged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        const ListenerCheckOutcome outcome = check_listeners(job_for(entries, make_cancel_flag()));
        const auto* failed = std::get_if<ListenerCheckOutcome::Failed>(&outcome.value);
        ASSERT_NE(failed, nullptr);
        EXPECT_EQ(failed->fault, c.fault);
        EXPECT_EQ(failed->message, listener_error(c.fault).message);
        world::setTapSwitch(world::TapSwitch::present);
        world::releaseKey(56);
        world::setSecureInput(false);
        EXPECT_EQ(program_tap_states(), world::programs().empty() ? decltype(before){} : before);
    }
    (void)dropper;
}

// Without the listen grant, which the world holds apart from Accessibility,
// the HID-level taps see nothing of the check's own key: the check ends as a
// refused permission ends, and opens the Input Monitoring page.
TEST_F(ListenerCheck, WithoutTheListenGrantEndsAsARefusedPermission) {
    start_program("Dropper", {"active:drop:ctrl+option+k"});
    const auto entries = listed_entries();
    const auto before = program_tap_states();
    const std::string opened = world.root() + "/opened";
    const std::string stub = world.root() + "/opener";
    std::ofstream(stub) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << opened << ".part' && mv '" << opened << ".part' '"
                        << opened << "'\n";
    ASSERT_EQ(::chmod(stub.c_str(), 0700), 0);
    ::setenv("VORNACLE_OPENER", stub.c_str(), 1);
    world::setListenGranted(false);

    const CancelFlag cancel = make_cancel_flag();
    const ListenerCheckOutcome outcome = check_listeners(job_for(entries, cancel));
    const auto* failed = std::get_if<ListenerCheckOutcome::Failed>(&outcome.value);
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->fault, ListenerFault::AllowListening);
    EXPECT_EQ(failed->message, listener_error(ListenerFault::AllowAccessibility).message);
    EXPECT_EQ(program_tap_states(), before) << "nothing was switched off";

    AppWindow window;
    show_listener_outcome(window, outcome, cancel);
    EXPECT_EQ(window.checkState(), u"error"_s);
    EXPECT_EQ(window.statusDetail(), shown_text(Message::AllowAccessibilityRetry));
    ASSERT_TRUE(wait_for("the opener to run", [&] { return ::access(opened.c_str(), F_OK) == 0; }));
    std::string address;
    std::getline(std::ifstream(opened), address);
    EXPECT_EQ(address, "x-apple.systempreferences:com.apple.preference.security?Privacy_ListenEvent");
    ::unsetenv("VORNACLE_OPENER");
}

// With nothing switched off there is nothing to verify at the end: a tap list
// that cannot be read then neither hides why the check ended nor turns a
// cancel into an error.
TEST_F(ListenerCheck, NothingSwitchedOffLeavesNothingToVerify) {
    start_program("Dropper", {"active:drop:ctrl+option+k"});
    const auto entries = listed_entries();
    const struct {
        const char* name;
        bool cancelled;
        Message message;
        QString page;
    } cases[] = {
        {"failed", false, Message::ListenerStateChanged, u"error"_s},
        {"cancelled", true, Message::CannotStartListenerCheck, u"idle"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        world::setFault(world::Call::CGGetEventTapList);
        const CancelFlag cancel = make_cancel_flag();
        cancel->store(c.cancelled);
        const ListenerCheckOutcome outcome = check_listeners(job_for(entries, cancel));
        world::clearFaults();
        const auto* failed = std::get_if<ListenerCheckOutcome::Failed>(&outcome.value);
        ASSERT_NE(failed, nullptr);
        EXPECT_EQ(failed->message, c.message);

        AppWindow window;
        show_listener_outcome(window, outcome, cancel);
        EXPECT_EQ(window.checkState(), c.page);
        if (!c.cancelled) {
            EXPECT_EQ(window.statusDetail(), shown_text(c.message));
        }
    }
}

TEST(CandidateRecords, MalformedCandidateEmptiesTheList) {
    const json good = {{"pid", 7}, {"path", "/A.app/Contents/MacOS/A"}, {"name", "A"}, {"taps", json::array()}};
    const json bad[] = {
        json(1),
        [&] {
            json e = good;
            e["pid"] = -1;
            return e;
        }(),
        [&] {
            json e = good;
            e["pid"] = 1.5;
            return e;
        }(),
        [&] {
            json e = good;
            e["pid"] = 4294967296ull;
            return e;
        }(),
        [&] {
            json e = good;
            e.erase("name");
            return e;
        }(),
        [&] {
            json e = good;
            e["path"] = 3;
            return e;
        }(),
    };
    EXPECT_EQ(parse_candidates(json::array({good}))->size(), 1u);
    for (const auto& element : bad) {
        const auto result = parse_candidates(json::array({good, element}));
        ASSERT_FALSE(result.ok()) << element.dump();
        EXPECT_EQ(result.error(), ListenerFault::CannotStart);
    }
}

// A native text is one JSON value, at most 128 levels deep, and is released either way.
TEST(NativeJson, OneValueWithinTheNestingLimit) {
    const auto nested = [](int levels, const char* inner) {
        return std::string(size_t(levels), '[') + inner + std::string(size_t(levels), ']');
    };
    const struct {
        std::string text;
        bool parses;
    } cases[] = {
        {"{\"a\":1} \t\r\n", true}, {"{\"a\":1} x", false},   {"\xff", false},           {nested(128, "1"), true},
        {nested(128, ""), true},    {nested(129, ""), false}, {nested(129, "1"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 20));
        char* text = static_cast<char*>(std::calloc(c.text.size() + 1, 1));
        std::memcpy(text, c.text.c_str(), c.text.size() + 1);
        const auto parsed = parse_native_json(text);
        EXPECT_EQ(parsed.ok(), c.parses);
        if (!c.parses) {
            EXPECT_EQ(parsed.error(), ListenerFault::CannotStart);
        }
    }
}

}  // namespace
}  // namespace vn
