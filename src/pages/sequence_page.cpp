// The test button's handler, the 40 ms progress timer and the shutdown of the
// sequence page.
#include "src/pages/sequence_page.h"

#include <QPointer>
#include <QTimer>

#include "src/macos/accessibility.h"
#include "src/pages/check_status.h"
#include "src/pages/messages.h"
#include "src/pages/plan_view.h"
#include "ui/contract/SharedValues.h"

namespace vn {

namespace {

const QColor kSequenceColour = QColor::fromRgb(status_color::success);
// How often the runner's progress is applied while a test runs.
constexpr std::chrono::milliseconds kProgressInterval{40};

void set_sequence_status(AppWindow& window, const QString& state, Message title, Message detail, Message action) {
    set_check_status(window, state, title, detail, {}, {}, action, kSequenceColour);
}

void apply_countdown(AppWindow& window, SequenceController& controller, uint32_t seconds) {
    window.setSequenceStarted(true);
    window.setSequenceAdminListening(controller.admin_listen);
    // A cancel asked for keeps its line and its disabled button until the result.
    if (controller.cancelling) return;
    set_sequence_status(window, check_state::sequenceTesting, Message::SequenceStartsSoon,
                        Message::SequenceCountdownDetail, Message::CancelTest);
    window.setSequenceStatus(QString::number(seconds) + QLatin1Char(' ') +
                             translate_for_window(window, Message::SecondsUntilSending));
}

void apply_sending(AppWindow& window, SequenceController& controller) {
    const SequencePlan plan = controller.steps;
    auto stored = rewrite_history_locked([&](PlanList plans) { return history_with_recorded(std::move(plans), plan); });
    if (stored) {
        controller.history = std::move(*stored);
        window.setHistoryError(QString());
    } else {
        window.setHistoryError(history_error::save);
    }
    refresh_history_list(window, controller.history);
    if (controller.cancelling) return;
    set_sequence_status(window, check_state::sequenceTesting, Message::TestingSequence, Message::SendingStepsDetail,
                        Message::CancelTest);
    window.setSequenceStatus(QString());
}

void apply_steps_done(AppWindow& window, SequenceController& controller, uint64_t count) {
    controller.completed_steps = count;
    refresh_plan_view(window, controller);
    if (controller.cancelling) return;
    window.setSequenceStatus(translate_for_window(window, Message::StepsCompleted) + QLatin1Char(' ') +
                             QString::number(count) + QLatin1Char('/') + QString::number(controller.steps.size()));
}

void apply_result(AppWindow& window, SequenceController& controller, SequenceTestResult result) {
    QList<SentEventItem> sent;
    for (const SentEvent& event : result.sent_events) sent.append(sent_event_item(event));
    window.set_sent_event_rows(std::move(sent));
    QList<ResponseItem> responses;
    bool linked = false;
    for (const ObservedResponse& response : result.observed_responses) {
        responses.append(response_item(response, result.sent_events));
        linked = linked || response.link.has_value();
    }
    window.set_response_rows(std::move(responses));

    Message title = Message::NoAppResponseObserved;
    Message detail = Message::NoResponseRulesNothingOut;
    bool shows_message = false;
    if (result.release_unconfirmed) {
        title = Message::TestStopped;
        detail = Message::TesterDiedStateUnknown;
        shows_message = true;
    } else if (result.message) {
        title = Message::TestDidNotComplete;
        detail = Message::SomeStepsNotSent;
        shows_message = true;
    } else if (result.cancelled) {
        title = Message::TestCanceled;
        detail = Message::StoppedSendingSequence;
    } else if (result.incomplete) {
        title = Message::TestResultsIncomplete;
        detail = Message::FullSequenceUnconfirmed;
    } else if (linked) {
        title = Message::AppResponseLinked;
        detail = Message::BindingMatchesNotExclusive;
    } else if (!result.observed_responses.empty()) {
        title = Message::AppResponsesObserved;
        detail = Message::ResponsesRecordedLinkUnconfirmed;
    }
    set_sequence_status(window, check_state::sequenceResult, title, detail, Message::TestAgain);
    window.setSequenceStatus(shows_message && result.message ? translate_for_window(window, *result.message)
                                                             : QString());
    window.setSequenceTab(!result.observed_responses.empty() ? sequence_tab::responses
                          : !result.sent_events.empty()      ? sequence_tab::sent
                                                             : sequence_tab::steps);
    controller.last_result = std::move(result);
    refresh_plan_view(window, controller);
}

void apply_finished(AppWindow& window, SequenceController& controller, progress::Finished finished) {
    // The runner has sent its last message: the join only waits for it to return.
    controller.running_test.reset();
    if (!finished.result) {
        set_sequence_status(window, check_state::sequenceResult, Message::CouldNotStartTest,
                            Message::CheckComponentsOrPermissions, Message::TestSequence);
        window.setSequenceStatus(translate_for_window(window, finished.failure));
        return;
    }
    apply_result(window, controller, std::move(*finished.result));
}

}  // namespace

void toggle_sequence_test(AppWindow& window, SequenceController& controller) {
    if (!window.professionalMode() || window.get_picking_key()) return;
    if (controller.running_test) {
        if (controller.cancelling) {
            window.announce(Topic::Sequence, window.sequenceStatus());
            return;
        }
        controller.running_test->cancel();
        controller.cancelling = true;
        window.setSequenceStatus(translate_for_window(window, Message::CancelingAndReleasing));
        window.setActionEnabled(false);
        return;
    }
    if (auto fault = validate_plan(controller.steps)) {
        window.setPlanMessage(translate_for_window(window, *fault));
        return;
    }
    controller.last_result.reset();
    controller.completed_steps = 0;
    controller.cancelling = false;
    window.setSequenceTab(sequence_tab::steps);
    window.setSequenceStarted(false);
    window.set_sent_event_rows({});
    window.set_response_rows({});
    window.setSequenceStatus(QString());
    controller.admin_listen = window.listenAsAdmin();
    refresh_plan_view(window, controller);

    if (!ensure_posting_access()) {
        set_sequence_status(window, check_state::sequenceResult, Message::AccessibilityRequired,
                            Message::AllowAccessibilityTryAgain, Message::TestSequence);
        return;
    }
    auto started = start_sequence_test(controller.steps, controller.admin_listen, controller.runner_settings);
    if (!started) {
        window.setSequenceStatus(translate_for_window(window, started.error()));
        refresh_plan_view(window, controller);
        return;
    }
    controller.running_test = std::move(*started);
    set_sequence_status(window, check_state::sequenceTesting, Message::PreparingTest, Message::CountdownWhenReady,
                        Message::CancelTest);
    refresh_plan_view(window, controller);
}

void apply_sequence_progress(AppWindow& window, SequenceController& controller) {
    if (!controller.running_test) return;
    std::vector<SequenceProgress> messages;
    while (auto message = controller.running_test->progress().try_recv()) messages.push_back(std::move(*message));
    for (SequenceProgress& message : messages) {
        if (auto* countdown = std::get_if<progress::Countdown>(&message)) {
            apply_countdown(window, controller, countdown->seconds);
        } else if (std::holds_alternative<progress::Sending>(message)) {
            apply_sending(window, controller);
        } else if (auto* done = std::get_if<progress::StepsDone>(&message)) {
            apply_steps_done(window, controller, done->count);
        } else if (auto* finished = std::get_if<progress::Finished>(&message)) {
            apply_finished(window, controller, std::move(*finished));
            return;
        }
    }
}

SequencePage::SequencePage() = default;
SequencePage::SequencePage(SequencePage&&) noexcept = default;
SequencePage& SequencePage::operator=(SequencePage&&) noexcept = default;
SequencePage::~SequencePage() = default;

SequencePage start_sequence_progress_timer(AppWindow& window, const SharedController& controller) {
    SequencePage page;
    page.controller = controller;
    page.timer = std::make_unique<QTimer>();
    page.timer->setInterval(kProgressInterval);
    QTimer* timer = page.timer.get();
    QObject::connect(timer, &QTimer::timeout, [ref = WindowRef(&window), controller, timer] {
        if (AppWindow* w = ref.get()) apply_sequence_progress(*w, *controller);
        // Nothing left to apply until the next test starts the timer again.
        if (!controller->running_test) timer->stop();
    });
    return page;
}

void install_sequence_test_handler(AppWindow& window, const SequencePage& page) {
    // The handler outlives the page's timer at exit, so it holds it weakly.
    window.install(&AppWindow::startSequenceTest, [ref = WindowRef(&window), controller = page.controller,
                                                   timer = QPointer<QTimer>(page.timer.get())] {
        AppWindow* w = ref.get();
        if (!w) return;
        toggle_sequence_test(*w, *controller);
        if (controller->running_test && timer && !timer->isActive()) timer->start();
    });
}

void shutdown_sequence_controller(SequencePage page) {
    if (page.controller) {
        auto running = std::move(page.controller->running_test);
        running.reset();  // sets the cancel flag and waits for the runner
        page.controller.reset();
    }
    if (page.timer) page.timer->stop();
    page.timer.reset();
}

}  // namespace vn
