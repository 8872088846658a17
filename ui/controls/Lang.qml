pragma Singleton
import QtQuick
import Vornacle

// The one way to choose a text by the window's language: English for "en",
// Japanese for "ja", Chinese for every other value. A binding that calls
// pick() re-evaluates when AppWindow.language changes.
QtObject {
    function pick(zh, en, ja) {
        return AppWindow.language === LanguageCode.english ? en : AppWindow.language === LanguageCode.japanese ? ja : zh
    }
}
