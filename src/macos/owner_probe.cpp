#include "src/macos/owner_probe.h"

#include <unistd.h>
#include <QCoreApplication>
#include <QMetaObject>
#include <chrono>
#include <cstdio>

#include "native/marked_events.h"
#include "src/base/cf_ref.h"
#include "src/base/slices.h"
#include "src/check_status.h"
#include "src/handlers.h"
#include "src/key_names.h"
#include "standin/macos.h"

namespace vn {

namespace {

const QString kPermissionTitle = QStringLiteral("需要辅助功能权限");
const QString kPermissionDetail = QStringLiteral("在系统设置中允许 Vornacle，然后返回点击定位。");
const QString kPermissionNote = QStringLiteral("授权前不会发送快捷键");
const QString kLocateLabel = QStringLiteral("定位占用软件");

constexpr auto kKeyGap = std::chrono::milliseconds(20);
constexpr auto kObservation = std::chrono::milliseconds(900);
constexpr auto kSlice = std::chrono::milliseconds(25);

// Right Command, Command, Shift, Option, Control, right Shift, right Option,
// right Control; Caps Lock and fn are deliberately not asked.
constexpr uint16_t kModifierKeyCodes[] = {54, 55, 56, 58, 59, 60, 61, 62};

void show_permission_texts(AppWindow& window, const QString& label) {
    set_check_status(window, check_state::occupied, kPermissionTitle, kPermissionDetail, label, kPermissionNote,
                     kLocateLabel, QColor(status_color::caution));
}

// What the tap callback fills in; touched only on the worker thread, inside
// its own run-loop slices.
struct ProbeTapState {
    int64_t marker = 0;
    std::set<uint32_t> receivers;
    bool switched_off = false;
};

CGEventRef owner_probe_tap_callback(CGEventTapProxy, CGEventType type, CGEventRef event, void* context) {
    auto* state = static_cast<ProbeTapState*>(context);
    const MarkedEvent seen = read_marked_event(type, event, state->marker);
    if (seen.kind == MarkedEvent::Kind::TapSwitchedOff) state->switched_off = true;
    // A hand-over to this process is not an owner the user looks for.
    if (seen.kind == MarkedEvent::Kind::HotKeyHandedOver && seen.receiver != uint32_t(getpid()))
        state->receivers.insert(seen.receiver);
    return event;
}

}  // namespace

void open_accessibility_settings() {
    start_opener({QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility")});
}

bool accessibility_gate(const std::function<void()>& show_texts) {
    if (AXIsProcessTrusted()) return true;
    CGRequestPostEventAccess();
    show_texts();
    open_accessibility_settings();
    return false;
}

QString app_display_name(const QByteArray& path) {
    QList<QByteArray> components = path.split('/');
    while (!components.isEmpty() && components.last().isEmpty()) components.removeLast();
    if (components.isEmpty()) return {};
    for (auto it = components.crbegin(); it != components.crend(); ++it) {
        const QByteArray& part = *it;
        if (part == "..") continue;
        const qsizetype dot = part.lastIndexOf('.');
        if (dot > 0 && part.mid(dot + 1) == "app") return QString::fromUtf8(part.left(dot));
    }
    return QString::fromUtf8(components.last());
}

QString app_display_name(const QString& path) { return app_display_name(path.toUtf8()); }

std::vector<ProcessRef> process_paths(const std::set<uint32_t>& pids) {
    std::vector<ProcessRef> refs;
    refs.reserve(pids.size());
    for (uint32_t pid : pids) {
        char buffer[4096] = {};
        const int length = proc_pidpath(int(pid), buffer, sizeof buffer);
        // Invalid UTF-8 is replaced by QString::fromUtf8.
        refs.push_back({length > 0 ? QString::fromUtf8(buffer, qstrnlen(buffer, sizeof buffer)) : QString(), pid});
    }
    return refs;
}

OwnerProbeOutcome probe_receivers(const OwnerProbeJob& job) {
    if (job.cancel->load()) return {OwnerProbeOutcome::Cancelled{}};
    if (!AXIsProcessTrusted()) return {OwnerProbeOutcome::NoPermission{}};
    for (uint16_t key : kModifierKeyCodes)
        if (CGEventSourceKeyState(kCGEventSourceStateHIDSystemState, key))
            return {OwnerProbeOutcome::Failed{QStringLiteral("请松开键盘上的按键后再定位。")}};
    if (CGEventSourceKeyState(kCGEventSourceStateHIDSystemState, job.keyCode))
        return {OwnerProbeOutcome::Failed{QStringLiteral("请松开键盘上的按键后再定位。")}};

    ProbeTapState state;
    state.marker = make_event_marker();

    const CFRef<CFMachPortRef> tap(CGEventTapCreate(kCGAnnotatedSessionEventTap, kCGTailAppendEventTap,
                                                    kCGEventTapOptionListenOnly, CGEventMaskBit(kCGEventSystemDefined),
                                                    owner_probe_tap_callback, &state));
    if (!tap) return {OwnerProbeOutcome::Failed{QStringLiteral("无法观察快捷键事件，请检查辅助功能权限。")}};
    const CFRef<CFRunLoopSourceRef> source(CFMachPortCreateRunLoopSource(kCFAllocatorDefault, tap.get(), 0));
    if (!source) {
        CFMachPortInvalidate(tap.get());
        return {OwnerProbeOutcome::Failed{QStringLiteral("无法创建快捷键观察器。")}};
    }
    CFRunLoopRef runLoop = CFRunLoopGetCurrent();
    CFRunLoopAddSource(runLoop, source.get(), kCFRunLoopDefaultMode);

    OwnerProbeOutcome outcome;
    const CFRef<CGEventSourceRef> eventSource(CGEventSourceCreate(kCGEventSourceStatePrivate));
    const CFRef<CGEventRef> down(eventSource ? CGEventCreateKeyboardEvent(eventSource.get(), job.keyCode, true)
                                             : nullptr);
    const CFRef<CGEventRef> up(down ? CGEventCreateKeyboardEvent(eventSource.get(), job.keyCode, false) : nullptr);
    if (!eventSource || !down || !up) {
        outcome = {OwnerProbeOutcome::Failed{QStringLiteral("无法创建快捷键输入。")}};
    } else {
        CGEventSetFlags(down.get(), CGEventFlags(hotkey_event_flags(job.modifiers, job.keyCode)));
        CGEventSetIntegerValueField(down.get(), kCGEventSourceUserData, state.marker);
        CGEventSetFlags(up.get(), CGEventFlags(0));
        CGEventSetIntegerValueField(up.get(), kCGEventSourceUserData, state.marker);

        if (job.cancel->load()) {
            outcome = {OwnerProbeOutcome::Cancelled{}};
        } else {
            CGEventPost(kCGHIDEventTap, down.get());
            std::this_thread::sleep_for(kKeyGap);
            CGEventPost(kCGHIDEventTap, up.get());
            const auto deadline = std::chrono::steady_clock::now() + kObservation;
            run_slices_until(
                deadline, kSlice, [&] { return job.cancel->load(); },
                [](auto slice) { CFRunLoopRunInMode(kCFRunLoopDefaultMode, slice_seconds(slice), false); });

            if (job.cancel->load())
                outcome = {OwnerProbeOutcome::Cancelled{}};
            else if (state.switched_off)
                outcome = {OwnerProbeOutcome::Failed{QStringLiteral("事件观察中断，请重试。")}};
            else if (state.receivers.empty())
                outcome = {OwnerProbeOutcome::NothingObserved{}};
            else
                outcome = {OwnerProbeOutcome::Found{process_paths(state.receivers)}};
        }
    }
    CFRunLoopRemoveSource(runLoop, source.get(), kCFRunLoopDefaultMode);
    CFMachPortInvalidate(tap.get());
    return outcome;
}

void run_owner_probe(const OwnerProbeJob& job, OwnerProbeBody probe) {
    // Whatever ends the probe early, the page leaves "locating" with a failure.
    run_check_then_show(job, probe,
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
    OwnerProbeJob job{combination.keyName, combination.modifiers, combination.keyCode, label, cancel, ref};
    *checkWorker = std::thread(run_owner_probe, std::move(job), probe_receivers);
}

}  // namespace vn
