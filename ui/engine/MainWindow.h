#pragma once
// The main window's QML (qrc:/Vornacle/Main.qml), made in a plain engine. An
// application engine would also ask a file selector about every document it
// loads, which opens each one's resource, and look for translation catalogues
// the window does not use.
#include <QQmlEngine>
#include <QQuickWindow>

#include <memory>

namespace vn {

// The window, or null when it could not be made (the reasons are logged).
// Destroy it before `engine`, as an application engine destroys its objects.
// NOLINTNEXTLINE(readability-identifier-naming): named in the style of the logic that calls it
std::unique_ptr<QQuickWindow> create_main_window(QQmlEngine& engine);

}  // namespace vn
