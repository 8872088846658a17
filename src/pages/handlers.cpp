#include "src/pages/handlers.h"

#include <cstdio>

#include "platform/opener.h"
#include "src/pages/check_status.h"
#include "src/pages/messages.h"

namespace vn {

QString translate_lines(uint8_t language, const QString& text) {
    QStringList lines = text.split(u'\n');
    // A text ending in a line break has no empty last line.
    if (text.endsWith(u'\n')) lines.removeLast();
    for (QString& line : lines) {
        if (line.endsWith(u'\r')) line.chop(1);
        line = translate_message(language, line);
    }
    return lines.join(u'\n');
}

void apply_language_choice(const WindowRef& ref, const QString& code) {
    AppWindow* window = ref.get();
    if (!window) return;
    const LanguageIndex language = language_index(code);
    window->setLanguage(code);
    window->setSequenceStatus(translate_message(language, window->sequenceStatus()));
    window->setPlanMessage(translate_message(language, window->planMessage()));
    window->setAppPanelStatus(translate_message(language, window->appPanelStatus()));
    window->setResultDetails(translate_lines(language, window->resultDetails()));
    window->setStatusTitle(translate_message(language, window->statusTitle()));
    window->setStatusDetail(translate_message(language, window->statusDetail()));
    window->setCombinationLabel(translate_message(language, window->combinationLabel()));
    window->setStatusNote(translate_message(language, window->statusNote()));
    window->setActionLabel(translate_message(language, window->actionLabel()));
}

void cancel_running_check(const WindowRef& ref, const CancelCell& checkCancel) {
    take_and_set_cancel(checkCancel);
    AppWindow* window = ref.get();
    if (!window) return;
    if (window->listenerCheckRunning()) {
        // The listener check must switch the listeners back on before it ends;
        // its outcome writes the next state.
        window->setStatusTitle(translate_for_window(*window, QStringLiteral("正在恢复全局监听")));
        window->setActionEnabled(false);
        return;
    }
    reset_check_status(*window);
}

void reset_normal_check(const WindowRef& ref) {
    if (AppWindow* window = ref.get()) reset_check_status(*window);
}

void reveal_in_finder(const WindowRef& ref) {
    AppWindow* window = ref.get();
    if (!window) return;
    const QString path = window->ownerPath();
    if (path.isEmpty()) return;
    if (start_opener({QStringLiteral("-R"), path}))
        window->setStatusNote(translate_for_window(*window, QStringLiteral("无法打开文件位置 · 请按上方路径手动打开")));
}

void open_repository_link() {
    if (auto error = start_opener({QStringLiteral(VORNACLE_REPOSITORY_URL)}))
        std::fprintf(stderr, "Could not open GitHub: %s\n", error->toUtf8().constData());
}

}  // namespace vn

namespace vn {

std::optional<QString> start_opener(const QStringList& arguments) {
    std::vector<std::string> args;
    for (const QString& argument : arguments) args.push_back(argument.toStdString());
    if (auto error = platform::open_with_system(args)) return QString::fromStdString(*error);
    return std::nullopt;
}

}  // namespace vn
