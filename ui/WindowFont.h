#pragma once
// The window's text face. Latin text uses Inter, the closest face on Debian to
// the macOS system font's metrics; Han characters fall back to Noto Sans CJK in
// the form of the window's language (Japanese forms for "ja", Simplified
// Chinese for every other value), whatever the process locale says.
#include <QStringList>

class QQuickWindow;

namespace vn {

class AppWindow;

QStringList window_font_families(const QString& language);

// Sets the application font for the current language and follows every later
// change of AppWindow.language. Call it before the window is built: items take
// the application font when they are made, and on a change the items of
// AppWindow.quickWindow are given the new faces.
void follow_language_font(AppWindow& window);

}  // namespace vn
