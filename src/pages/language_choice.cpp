#include "src/pages/language_choice.h"

#include "src/pages/messages.h"

namespace vn {

QString translate_lines(uint8_t language, const QString& text) {
    QStringList lines = text.split(u'\n');
    // A text ending in a line break has no empty last line.
    if (text.endsWith(u'\n')) lines.removeLast();
    for (QString& line : lines) {
        if (line.endsWith(u'\r')) line.chop(1);
        line = retranslate_shown(language, line);
    }
    return lines.join(u'\n');
}

void apply_language_choice(const WindowRef& ref, const QString& code) {
    AppWindow* window = ref.get();
    if (!window) return;
    const LanguageIndex language = language_index(code);
    window->setLanguage(code);
    window->setSequenceStatus(retranslate_shown(language, window->sequenceStatus()));
    window->setPlanMessage(retranslate_shown(language, window->planMessage()));
    window->setAppPanelStatus(retranslate_shown(language, window->appPanelStatus()));
    window->setResultDetails(translate_lines(language, window->resultDetails()));
    window->setStatusTitle(retranslate_shown(language, window->statusTitle()));
    window->setStatusDetail(retranslate_shown(language, window->statusDetail()));
    window->setCombinationLabel(retranslate_shown(language, window->combinationLabel()));
    window->setStatusNote(retranslate_shown(language, window->statusNote()));
    window->setActionLabel(retranslate_shown(language, window->actionLabel()));
}

}  // namespace vn
