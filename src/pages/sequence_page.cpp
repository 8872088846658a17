// The test button's handler, the 40 ms progress timer and the shutdown of the
// sequence page.
#include "src/pages/sequence_page.h"

#include <QPointer>
#include <QTimer>

#include "src/macos/accessibility.h"
#include "src/pages/check_status.h"
#include "src/pages/messages.h"
#include "src/pages/plan_view.h"

namespace vn {

namespace {

const QColor kSequenceColour = QColor::fromRgb(status_color::success);
// How often the runner's progress is applied while a test runs.
constexpr std::chrono::milliseconds kProgressInterval{40};

void set_sequence_status(AppWindow& window, const QString& state, const QString& title, const QString& detail,
                         const QString& action) {
    set_check_status(window, state, title, detail, QString(), QString(), action, kSequenceColour);
}

QString tr_window(const AppWindow& window, const std::string& text) {
    return translate_for_window(window, QString::fromStdString(text));
}

void apply_countdown(AppWindow& window, SequenceController& controller, uint32_t seconds) {
    window.setSequenceStarted(true);
    window.setSequenceAdminListening(controller.admin_listen);
    // A cancel asked for keeps its line and its disabled button until the result.
    if (controller.cancelling) return;
    set_sequence_status(window, check_state::sequenceTesting, QStringLiteral("即将发送测试序列"),
                        QStringLiteral("全局快捷键可停留；应用内快捷键请切到目标。"), QStringLiteral("取消测试"));
    window.setSequenceStatus(QString::number(seconds) + QLatin1Char(' ') +
                             translate_for_window(window, QStringLiteral("秒后发送")));
}

void apply_sending(AppWindow& window, SequenceController& controller) {
    const SequencePlan plan = controller.steps;
    auto stored = rewrite_history_locked([&](PlanList plans) { return history_with_recorded(std::move(plans), plan); });
    if (stored) {
        controller.history = std::move(*stored);
        window.setHistoryError(QString());
    } else {
        window.setHistoryError(QStringLiteral("save"));
    }
    refresh_history_list(window, controller.history);
    if (controller.cancelling) return;
    set_sequence_status(window, check_state::sequenceTesting, QStringLiteral("正在测试序列"),
                        QStringLiteral("正在发送步骤并观察软件响应。"), QStringLiteral("取消测试"));
    window.setSequenceStatus(QString());
}

void apply_steps_done(AppWindow& window, SequenceController& controller, uint64_t count) {
    controller.completed_steps = count;
    refresh_plan_view(window, controller);
    if (controller.cancelling) return;
    window.setSequenceStatus(translate_for_window(window, QStringLiteral("已完成步骤：")) + QLatin1Char(' ') +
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

    QString title, detail;
    bool shows_message = false;
    if (result.release_unconfirmed) {
        title = QStringLiteral("测试已停止");
        detail = QStringLiteral("组件异常结束，部分发送状态未知。");
        shows_message = true;
    } else if (result.message) {
        title = QStringLiteral("测试未完成");
        detail = QStringLiteral("部分步骤未能发送，请查看结果。");
        shows_message = true;
    } else if (result.cancelled) {
        title = QStringLiteral("测试已取消");
        detail = QStringLiteral("已停止发送测试序列。");
    } else if (result.incomplete) {
        title = QStringLiteral("测试结果不完整");
        detail = QStringLiteral("不能确认完整序列，请查看发送记录和软件响应。");
    } else if (linked) {
        title = QStringLiteral("已关联到软件响应");
        detail = QStringLiteral("软件活动绑定与测试输入相符，不代表独占。");
    } else if (!result.observed_responses.empty()) {
        title = QStringLiteral("已观察到软件响应");
        detail = QStringLiteral("响应已记录，整段序列的关联仍未确认。");
    } else {
        title = QStringLiteral("未观察到软件响应");
        detail = QStringLiteral("不能据此判断序列可用或没有其他监听。");
    }
    set_sequence_status(window, check_state::sequenceResult, title, detail, QStringLiteral("再次测试"));
    window.setSequenceStatus(shows_message && result.message ? tr_window(window, *result.message) : QString());
    window.setSequenceTab(!result.observed_responses.empty() ? 2 : !result.sent_events.empty() ? 1 : 0);
    controller.last_result = std::move(result);
    refresh_plan_view(window, controller);
}

void apply_finished(AppWindow& window, SequenceController& controller, progress::Finished finished) {
    // The runner has sent its last message: the join only waits for it to return.
    controller.running_test.reset();
    if (!finished.result) {
        set_sequence_status(window, check_state::sequenceResult, QStringLiteral("无法开始测试"),
                            QStringLiteral("检查组件或系统权限后重试。"), QStringLiteral("测试序列"));
        window.setSequenceStatus(tr_window(window, finished.failure));
        return;
    }
    apply_result(window, controller, std::move(*finished.result));
}

}  // namespace

void toggle_sequence_test(AppWindow& window, SequenceController& controller) {
    if (!window.professionalMode() || window.get_picking_key()) return;
    if (controller.running_test) {
        if (controller.cancelling) {
            window.announce(QStringLiteral("sequence"), window.sequenceStatus());
            return;
        }
        controller.running_test->cancel();
        controller.cancelling = true;
        window.setSequenceStatus(translate_for_window(window, QStringLiteral("正在取消并松开本次按键…")));
        window.setActionEnabled(false);
        return;
    }
    if (auto message = validate_plan(controller.steps)) {
        window.setPlanMessage(tr_window(window, *message));
        return;
    }
    controller.last_result.reset();
    controller.completed_steps = 0;
    controller.cancelling = false;
    window.setSequenceTab(0);
    window.setSequenceStarted(false);
    window.set_sent_event_rows({});
    window.set_response_rows({});
    window.setSequenceStatus(QString());
    controller.admin_listen = window.listenAsAdmin();
    refresh_plan_view(window, controller);

    if (!ensure_posting_access()) {
        set_sequence_status(window, check_state::sequenceResult, QStringLiteral("需要辅助功能权限"),
                            QStringLiteral("请在系统设置中允许辅助功能后重试。"), QStringLiteral("测试序列"));
        return;
    }
    auto started = start_sequence_test(controller.steps, controller.admin_listen, controller.runner_settings);
    if (!started) {
        window.setSequenceStatus(tr_window(window, started.error()));
        refresh_plan_view(window, controller);
        return;
    }
    controller.running_test = std::move(*started);
    set_sequence_status(window, check_state::sequenceTesting, QStringLiteral("正在准备测试"),
                        QStringLiteral("准备完成后将倒计时，请稍候。"), QStringLiteral("取消测试"));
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
