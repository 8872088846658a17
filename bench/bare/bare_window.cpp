// A bare Qt Quick window, built like the program (same toolkit, same CMake,
// QML compiled to byte code at build time), to measure the program's start-up against.
#include <QGuiApplication>
#include <QQmlApplicationEngine>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.load(QUrl(QStringLiteral("qrc:/BareWindow/bare/BareWindow.qml")));
    if (engine.rootObjects().isEmpty()) return 1;
    return app.exec();
}
