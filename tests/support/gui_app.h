#pragma once
// The toolkit for tests of the window's C++: an application for the test's
// body, and the main window's QML loaded as the windowed mode loads it.
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QUrl>

#include "ui/AppWindow.h"
#include "ui/WindowFont.h"

namespace vn::test_support {

struct GuiApp {
    int argc = 1;
    char name[5] = "test";
    char* argv[2] = {name, nullptr};
    QGuiApplication app{argc, argv};
};

// Main.qml loaded into the engine; null when it did not load.
inline QQuickWindow* load_main_window(QQmlApplicationEngine& engine) {
    engine.addImportPath(QStringLiteral("qrc:/"));
    engine.load(QUrl(QStringLiteral("qrc:/Vornacle/Main.qml")));
    return engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(engine.rootObjects().first());
}

// The window as the windowed mode sets it up: the shared AppWindow, following
// the language's faces, with Main.qml loaded over it; `quick` is null when the
// QML did not load.
struct MainWindowUnderTest {
    AppWindow window;
    QQmlApplicationEngine engine;
    QQuickWindow* quick = nullptr;

    MainWindowUnderTest() {
        AppWindow::setInstance(&window);
        follow_language_font(window);
        quick = load_main_window(engine);
        if (quick) window.setQuickWindow(quick);
    }
};

}  // namespace vn::test_support
