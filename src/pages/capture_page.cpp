#include "src/pages/capture_page.h"

#include <QColor>
#include <QStringList>

#include "src/key_names.h"
#include "src/pages/check_status.h"

namespace vn {

namespace {

// What the page shows of a verdict, badge and note aside.
struct VerdictTexts {
    QString state;
    QString title;
    QString detail;
    QString action;
    QRgb colour;
};

VerdictTexts verdict_texts(const CaptureOutcome& outcome) {
    const QString locate = QStringLiteral("定位占用软件");
    switch (outcome.kind) {
    case CaptureOutcome::Kind::Reserved:
        return {check_state::reserved, QStringLiteral("系统设置中有此组合"),
                QStringLiteral("系统设置中启用了此组合；仍可定位实际接收的软件。"), locate, status_color::caution};
    case CaptureOutcome::Kind::Occupied:
        return {check_state::occupied, QStringLiteral("已发现注册冲突"),
                QStringLiteral("冲突已确认；定位会真实触发组合，原动作可能执行。"), locate, status_color::waiting};
    case CaptureOutcome::Kind::Available:
        return {check_state::available, QStringLiteral("此组合可临时注册"),
                QStringLiteral("可临时注册；定位会触发组合，用于检查共享热键。"), locate, status_color::success};
    case CaptureOutcome::Kind::Failed: break;
    }
    return {check_state::error, QStringLiteral("检测没有完成"), outcome.message, QStringLiteral("重新检测"),
            status_color::failure};
}

}  // namespace

QString verdict_note_text(const CaptureOutcome& outcome) {
    switch (outcome.kind) {
    case CaptureOutcome::Kind::Reserved: return QStringLiteral("macOS 系统快捷键 · 未尝试注册");
    case CaptureOutcome::Kind::Occupied: return QStringLiteral("运行时探测 · 错误 %1 · owner 未知").arg(outcome.status);
    case CaptureOutcome::Kind::Available: return QStringLiteral("注册检测 · 不涵盖所有键盘监听");
    case CaptureOutcome::Kind::Failed: return QStringLiteral("macOS 系统错误 · %1").arg(outcome.status);
    }
    return {};
}

void show_capture_verdict(AppWindow* window, const CapturedCell& captured, const CaptureOutcome& outcome,
                          const QString& keyName, uint32_t modifiers, uint16_t keyCode) {
    if (outcome.kind == CaptureOutcome::Kind::Failed)
        captured->reset();
    else
        *captured = CapturedCombination{keyName, modifiers, keyCode};

    const QString badge = hotkey_label(modifiers, keyName);
    const QString note = verdict_note_text(outcome);
    const VerdictTexts texts = verdict_texts(outcome);
    set_check_status(*window, texts.state, texts.title, texts.detail, badge, note, texts.action, QColor(texts.colour));
    window->setCombinationReady(captured->has_value());
}

void start_normal_check(const WindowRef& ref, const CapturedCell& captured, bool control, bool option, bool shift,
                        bool command) {
    AppWindow* window = ref.get();
    if (!window) return;
    captured->reset();
    QStringList glyphs;
    if (control) glyphs << QStringLiteral("⌃");
    if (option) glyphs << QStringLiteral("⌥");
    if (shift) glyphs << QStringLiteral("⇧");
    if (command) glyphs << QStringLiteral("⌘");
    const QString badge =
        glyphs.isEmpty() ? QStringLiteral("按目标键…") : glyphs.join(QStringLiteral(" + ")) + QStringLiteral(" + …");
    set_check_status(*window, check_state::waitingKey, QStringLiteral("请按一个目标键"),
                     QStringLiteral("只按 A、F9、Space 等目标键；不要再按修饰键。"), badge, QString(),
                     QStringLiteral("取消"), QColor(status_color::waiting));
}

NSEvent* handle_capture_key_event(CaptureMonitorState& state, NSEvent* event) {
    const KeyPress key = read_key_press(*event);
    const uint16_t code = key.keyCode;
    if (key.keyUp) return state.held_keys.erase(code) ? nullptr : event;
    if (key.repeat && state.held_keys.count(code)) return nullptr;
    state.held_keys.erase(code);
    AppWindow* window = state.window.get();
    if (!window) return event;
    if (window->checkState() != check_state::waitingKey) return event;

    // From here on the key press belongs to the check: its repeats and its
    // key-up are taken as well, whether or not a verdict follows.
    state.held_keys.insert(code);
    if (reject_capture_key(code, key.modifierFlags, key.repeat)) return nullptr;

    window = state.window.get();
    if (!window) return nullptr;
    const uint32_t modifiers = hotkey_modifiers(window->controlSelected(), window->optionSelected(),
                                                window->shiftSelected(), window->commandSelected());
    const QString keyName = target_key_name(code, key.characters);
    show_capture_verdict(window, state.captured, check_combination(code, modifiers), keyName, modifiers, code);
    return nullptr;
}

}  // namespace vn
