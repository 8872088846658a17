// QML must see the very AppWindow the program entry made, not one of its own.
#include "tests/support/gui_app.h"
#include "tests/support/qt_printers.h"
#include "ui/contract/AppWindow.h"

#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <memory>

Q_IMPORT_QML_PLUGIN(VornaclePlugin)

namespace vn {
namespace {

TEST(AppWindowSingleton, QmlSharesTheEntrysInstance) {
    test_support::GuiApp app;

    AppWindow window;
    AppWindow::setInstance(&window);
    window.setAppVersion(QStringLiteral("9.9"));

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent component(&engine);
    component.setData(
        "import QtQml\nimport Vornacle\nQtObject { property var seen: AppWindow; property string version: "
        "AppWindow.appVersion }",
        QUrl(QStringLiteral("qrc:/probe.qml")));
    std::unique_ptr<QObject> probe(component.create());
    ASSERT_TRUE(probe) << component.errorString().toStdString();
    EXPECT_EQ(probe->property("seen").value<QObject*>(), &window);
    EXPECT_EQ(probe->property("version").toString(), QStringLiteral("9.9"));
    AppWindow::setInstance(nullptr);
}

}  // namespace
}  // namespace vn
