#pragma once
// The sequence page on the UI thread, as its test files set it up: the GUI
// application, a run fed by hand, and the page over a folder and world of its own.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "src/pages/plan_view.h"
#include "src/pages/sequence_editor.h"
#include "src/pages/sequence_page.h"
#include "tests/support/temp_dir.h"
#include "tests/support/temp_world.h"

namespace vn::test_support {

// Key events need the GUI application; it lives until the process ends.
inline QGuiApplication& app() {
    static int argc = 1;
    static char arg0[] = "test";
    static char* argv[] = {arg0, nullptr};
    static auto* instance = new QGuiApplication(argc, argv);
    return *instance;
}

// A running test whose progress the test feeds by hand.
struct FakeRun {
    Channel<SequenceProgress>::Sender feed;
    std::shared_ptr<RunningSequenceTest> handle;
    CancelFlag cancel = std::make_shared<std::atomic<bool>>(false);
    FakeRun() {
        auto [s, r] = Channel<SequenceProgress>::make();
        feed = std::move(s);
        handle = std::make_shared<RunningSequenceTest>(std::move(r), cancel, std::thread());
    }
};

class SequencePage : public testing::Test {
protected:
    void SetUp() override {
        app();
        home_ = test_support::make_temp_folder("vn-page-home");
        setenv("HOME", home_.c_str(), 1);
        window_.setProfessionalMode(true);
        fill_sequence_views(window_, controller_);
    }
    void TearDown() override { std::filesystem::remove_all(home_); }
    void add(StepAction action, int key_row_or_wait) {
        window_.setStepActionIndex(int(action));
        if (action == StepAction::Wait)
            window_.setWaitMs(key_row_or_wait);
        else
            window_.setSelectedKeyIndex(key_row_or_wait);
        add_sequence_step(window_, controller_);
    }
    // Leaves a visible result behind, so that a reset can be seen.
    void fake_result() {
        SequenceTestResult result;
        result.completed = 1;
        controller_.last_result = result;
        window_.set_sent_event_rows({SentEventItem{"down", "A", "0.000 s", true}});
        window_.setSequenceTab(1);
        window_.setSequenceStatus("x");
        window_.setSequenceStarted(true);
    }
    std::string home_;
    // Where the stand-in looks up the user's folders: never the shared default world.
    test_support::TempWorld world_;
    AppWindow window_;
    SequenceController controller_;
};

}  // namespace vn::test_support
