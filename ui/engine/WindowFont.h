#pragma once
// The window's text face. Latin text uses Inter, the closest face on Debian to
// the macOS system font's metrics, and Han characters Noto Sans CJK in the form
// of the window's language (Japanese forms for "ja", Simplified Chinese for
// every other value), whatever the process locale says. Each comes first from
// a build-time cut built into the program ("Vornacle Inter" or, in the
// Japanese window, "Vornacle Inter JP"; "Vornacle CJK SC"/"JP") holding only
// the characters of the window's own texts (and, for Latin, printable ASCII and
// U+00A0-U+017F), so start-up never opens the full faces for them, then from
// the full face for any other character (program names, paths, history
// entries).
#include <QStringList>

class QQuickWindow;

namespace vn {

class AppWindow;

// The families for `language`, first choice first.
QStringList windowFontFamilies(const QString& language);

// Makes the window's text natively rendered, sets the application font for
// the current language and follows every later change of AppWindow.language,
// registering the cut faces of a form the first time a language of that form
// is shown and keeping them. Call it before the window is built: items take the render type
// and the application font when they are made, and on a change the items of
// AppWindow.quickWindow are given the new faces.
// NOLINTNEXTLINE(readability-identifier-naming): in the style of the logic that calls it
void follow_language_font(AppWindow& window);

}  // namespace vn
