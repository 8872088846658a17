#include "src/pages/language_choice.h"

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

}  // namespace vn
