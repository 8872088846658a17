#include "src/pages/owner_probe_page.h"

#include <QColor>
#include <QStringList>
#include <thread>

#include "src/key_names.h"
#include "src/pages/check_status.h"
#include "src/pages/posting_check.h"

namespace vn {

namespace {

const QString kPermissionTitle = QStringLiteral("需要辅助功能权限");
const QString kPermissionDetail = QStringLiteral("在系统设置中允许 Vornacle，然后返回点击定位。");
const QString kPermissionNote = QStringLiteral("授权前不会发送快捷键");
const QString kLocateLabel = QStringLiteral("定位占用软件");

void show_permission_texts(AppWindow& window, const QString& label) {
    set_check_status(window, check_state::occupied, kPermissionTitle, kPermissionDetail, label, kPermissionNote,
                     kLocateLabel, QColor(status_color::caution));
}

}  // namespace

void run_owner_probe(const OwnerProbeJob& job, const WindowRef& window, OwnerProbeBody probe) {
    // Whatever ends the probe early, the page leaves "locating" with a failure.
    run_check_then_show(job, window, probe,
                        OwnerProbeOutcome{OwnerProbeOutcome::Failed{QStringLiteral("事件观察中断，请重试。")}},
                        show_owner_result);
}

void show_owner_result(const OwnerProbeOutcome& outcome, const QString& label, const CancelFlag& cancel,
                       const WindowRef& ref) {
    if (cancel && cancel->load()) return;
    AppWindow* window = ref.get();
    if (!window) return;
    std::visit(
        [&](const auto& kind) {
            using Kind = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<Kind, OwnerProbeOutcome::Found>) {
                QStringList names;
                QStringList lines;
                for (const ProcessRef& receiver : kind.receivers) {
                    const QString name = app_display_name(receiver.path);
                    names << (name.isEmpty() ? QStringLiteral("PID %1").arg(receiver.pid) : name);
                    lines << QStringLiteral("PID %1 · %2").arg(QString::number(receiver.pid), receiver.path);
                }
                set_check_status(*window, check_state::ownerFound,
                                 names.join(QStringLiteral("、")) + QStringLiteral("占用了它"), lines.join(u'\n'),
                                 label, QStringLiteral("macOS 热键接收事件 · 已匹配本次组合"),
                                 QStringLiteral("再测一次"), QColor(status_color::success));
                if (kind.receivers.size() == 1) window->setOwnerPath(kind.receivers.front().path);
            } else if constexpr (std::is_same_v<Kind, OwnerProbeOutcome::NothingObserved>) {
                set_check_status(*window, check_state::error, QStringLiteral("没有观察到占用软件"),
                                 QStringLiteral("未收到匹配的热键事件；目标可能忽略模拟输入，或占用已释放。"), label,
                                 QStringLiteral("macOS 快捷键事件 · 未匹配"), QStringLiteral("重新检测"),
                                 QColor(status_color::caution));
            } else if constexpr (std::is_same_v<Kind, OwnerProbeOutcome::NoPermission>) {
                show_permission_texts(*window, label);
            } else if constexpr (std::is_same_v<Kind, OwnerProbeOutcome::Cancelled>) {
                reset_check_status(*window);
            } else {
                set_check_status(*window, check_state::error, QStringLiteral("定位没有完成"), kind.message, label,
                                 QStringLiteral("macOS 快捷键事件"), QStringLiteral("重新检测"),
                                 QColor(status_color::failure));
            }
        },
        outcome.value);
}

void locate_owner_clicked(const WindowRef& ref, const CapturedCell& captured, const CancelCell& checkCancel,
                          const WorkerCell& checkWorker) {
    AppWindow* window = ref.get();
    if (!window) return;
    if (window->checkState() == check_state::locating) return;
    if (!captured->has_value()) return;
    const CapturedCombination combination = **captured;
    const QString label = hotkey_label(combination.modifiers, combination.keyName);

    if (!accessibility_gate([&] { show_permission_texts(*window, label); })) return;

    CancelFlag cancel = make_cancel_flag();
    *checkCancel = cancel;
    set_check_status(*window, check_state::locating, QStringLiteral("正在定位占用软件"),
                     QStringLiteral("正在观察此组合的接收进程，原动作可能执行。"), label,
                     QStringLiteral("macOS 快捷键事件"), QStringLiteral("取消"), QColor(status_color::waiting));
    take_and_join_worker(checkWorker);
    OwnerProbeJob job{combination.keyName, combination.modifiers, combination.keyCode, label, cancel};
    *checkWorker = std::thread(run_owner_probe, std::move(job), ref, probe_receivers);
}

}  // namespace vn
