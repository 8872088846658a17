// Program entry: one executable, three modes chosen by the first argument.
#include <csignal>
#include <cstdio>
#include <cstring>

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

#include "ui/AppWindow.h"

Q_IMPORT_QML_PLUGIN(VornaclePlugin)

namespace {

int run_windowed(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    vn::AppWindow window;
    vn::AppWindow::setInstance(&window);
    window.setIsMacos(true);
    window.setAppVersion(QStringLiteral("0.3.1"));

    QQmlApplicationEngine engine;
    // The module's qmldir lives at qrc:/Vornacle; Qt 6.4 does not look there by itself.
    engine.addImportPath(QStringLiteral("qrc:/"));
    engine.load(QUrl(QStringLiteral("qrc:/Vornacle/Main.qml")));
    if (engine.rootObjects().isEmpty()) {
        std::fprintf(stderr, "Error: Could not create the main window\n");
        return 1;
    }
    return app.exec() == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    if (argc > 1 && std::strcmp(argv[1], "--professional-sequence") == 0) return 1;
    if (argc > 1 && std::strcmp(argv[1], "--vornacle-filter-guardian") == 0) return 1;
    return run_windowed(argc, argv);
}
