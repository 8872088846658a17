#include "ui/engine/MainWindow.h"

#include <QQmlComponent>
#include <QUrl>

namespace vn {

std::unique_ptr<QQuickWindow> create_main_window(QQmlEngine& engine) {
    // The module's qmldir lives at qrc:/Vornacle; Qt 6.4 does not look there by itself.
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Vornacle/Main.qml")));
    std::unique_ptr<QObject> root(component.create());
    if (!root) {
        for (const QQmlError& error : component.errors()) qWarning("%s", qPrintable(error.toString()));
        return nullptr;
    }
    if (!qobject_cast<QQuickWindow*>(root.get())) {
        qWarning("vornacle: Main.qml does not make a window");
        return nullptr;
    }
    return std::unique_ptr<QQuickWindow>(static_cast<QQuickWindow*>(root.release()));
}

}  // namespace vn
