#pragma once
// The toolkit for tests of the window's C++: an application for the test's
// body, and the main window's QML loaded as the windowed mode loads it.
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickWindow>
#include <memory>

#include "ui/contract/AppWindow.h"
#include "ui/engine/MainWindow.h"
#include "ui/engine/WindowFont.h"

namespace vn::test_support {

struct GuiApp {
    int argc = 1;
    char name[5] = "test";
    char* argv[2] = {name, nullptr};
    QGuiApplication app{argc, argv};
};

// The window as the windowed mode sets it up: the shared AppWindow, following
// the language's faces, with Main.qml loaded over it; `quick` is null when the
// QML did not load.
struct MainWindowUnderTest {
    AppWindow window;
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> mainWindow;
    QQuickWindow* quick = nullptr;

    MainWindowUnderTest() {
        AppWindow::setInstance(&window);
        follow_language_font(window);
        mainWindow = create_main_window(engine);
        quick = mainWindow.get();
        if (quick) window.setQuickWindow(quick);
    }
};

}  // namespace vn::test_support
