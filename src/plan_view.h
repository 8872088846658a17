#pragma once
// The sequence page on the UI thread: the SequenceController, the plan view and
// result-list setters, the editor's callback handlers, the test button's
// handler, the 40 ms progress timer and the key-picking window-event filter.
// Everything here runs on the UI thread only.
#include <QObject>
#include <QPointer>
#include <QHash>
#include <QSet>
#include <QString>
#include <QTimer>

#include <memory>
#include <optional>

#include "src/professional_sequence.h"
#include "src/sequence_history.h"
#include "src/sequence_test.h"
#include "ui/AppWindow.h"

namespace vn {

struct SequenceController {
    std::shared_ptr<RunningSequenceTest> running_test;
    SequencePlan steps;
    PlanList history;
    std::optional<SequenceTestResult> last_result;
    uint64_t completed_steps = 0;
    bool admin_listen = false;
    bool cancelling = false;
    // Where and how fast the runner works; tests point it elsewhere.
    RunnerSettings runner_settings;
    // The progress timer, started with each test (owned by the SequencePage).
    QPointer<QTimer> progress_timer;
};
using SharedController = std::shared_ptr<SequenceController>;

// --- plan view and result lists ---------------------------------------------------

QString format_plan_summary(const SequencePlan& steps);
void refresh_plan_view(AppWindow& window, const SequenceController& controller);
void apply_plan_change(AppWindow& window, SequenceController& controller);
void refresh_history_list(AppWindow& window, const PlanList& plans);

// "0.125 s": milliseconds as seconds with three decimals.
QString format_seconds(std::chrono::milliseconds offset);
SentEventItem sent_event_item(const SentEvent& event);
ResponseItem response_item(const ObservedResponse& response, const std::vector<SentEvent>& sent);

// --- start-up -------------------------------------------------------------------------

// Start-up: the history read without the lock and the controller built
// from it ("load" notice on failure).
SharedController load_sequence_controller(AppWindow& window);

// Start-up: key options, the row of key code 8, plan and history views.
void fill_sequence_views(AppWindow& window, const SequenceController& controller);

// Start-up: the handlers of switch-mode, clear-steps, history-entry-chosen,
// add-step, edit-step, toggle-pick-key and picker-key-pressed.
void install_sequence_editor_handlers(AppWindow& window, const SharedController& controller);

// Start-up: the key-picking filter on the window's toolkit window; false
// when the window has none.
bool install_test_window_filter(AppWindow& window);

// Start-up: the handler of start-sequence-test.
void install_sequence_test_handler(AppWindow& window, const SharedController& controller);

// What start-up keeps until exit: the controller and the 40 ms timer.
struct SequencePage {
    SharedController controller;
    std::unique_ptr<QTimer> timer;
    SequencePage();
    SequencePage(SequencePage&&) noexcept;
    SequencePage& operator=(SequencePage&&) noexcept;
    ~SequencePage();
};

// Start-up: the repeating 40 ms timer that applies the runner's progress. It
// runs only while a test exists: a test's start starts it and it stops once
// the result has been applied, so an idle window never wakes up for it.
SequencePage start_sequence_progress_timer(AppWindow& window, const SharedController& controller);

// Shutdown: cancel and wait for a running test, then stop the timer.
void shutdown_sequence_controller(SequencePage page);

// --- handler bodies (each acts only on the UI thread while the window exists) ---------

void add_sequence_step(AppWindow& window, SequenceController& controller);
void edit_sequence_step(AppWindow& window, SequenceController& controller, int index, int op);
void clear_sequence_steps(AppWindow& window, SequenceController& controller);
void toggle_key_picking(AppWindow& window, const SequenceController& controller);
void handle_history_entry(AppWindow& window, SequenceController& controller, int index, bool remove);
void switch_mode(AppWindow& window, SequenceController& controller, bool professional);
void pick_step_key(AppWindow& window, const SequenceController& controller, int key_code);
void toggle_sequence_test(AppWindow& window, SequenceController& controller);
void apply_sequence_progress(AppWindow& window, SequenceController& controller);

// --- the window-event filter -----------------------------------------------------------

// Takes the next real key press while picking; ends picking when it no longer
// applies. Keys are told apart by their native scan code.
class TestWindowFilter : public QObject {
public:
    explicit TestWindowFilter(AppWindow* window, QObject* parent = nullptr);
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The body of the filter; true when the toolkit must not see the event.
    bool filter_test_window_event(QEvent* event);

private:
    WindowRef window_;
    QSet<quint32> held_keys_;
    QSet<quint32> consumed_keys_;
    // A taken key's last release, by time: a press at the same time is its
    // repeat even when the toolkit could not pair the two (a busy machine).
    QHash<quint32, quint64> released_at_;
};

}  // namespace vn
