// Every text of the window is drawn in the window's faces for its language,
// the buttons' labels included (a toolkit control would hand its label the
// platform theme's font instead), at start and after a language change.
#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>
#include <QFont>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include "ui/AppWindow.h"
#include "ui/WindowFont.h"

Q_IMPORT_QML_PLUGIN(VornaclePlugin)

namespace vn {
namespace {

// "text: families" of each shown text whose faces are not `families`.
QStringList texts_in_other_faces(QQuickItem* item, const QStringList& families, int* seen) {
    QStringList wrong;
    if (!item->isVisible()) return wrong;
    if (item->inherits("QQuickText")) {
        ++*seen;
        const QFont font = item->property("font").value<QFont>();
        if (font.families() != families)
            wrong << item->property("text").toString() + QStringLiteral(": ") + font.families().join(u',');
    }
    for (QQuickItem* child : item->childItems()) wrong << texts_in_other_faces(child, families, seen);
    return wrong;
}

TEST(WindowFont, EveryTextTakesTheWindowsFacesForItsLanguage) {
    int argc = 1;
    char name[] = "test_window_font";
    char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);

    AppWindow window;
    AppWindow::setInstance(&window);
    follow_language_font(window);
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    engine.load(QUrl(QStringLiteral("qrc:/Vornacle/Main.qml")));
    ASSERT_FALSE(engine.rootObjects().isEmpty());
    auto* quick = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    ASSERT_NE(quick, nullptr);
    window.setQuickWindow(quick);

    for (const char* language : {"zh", "ja", "en"}) {
        SCOPED_TRACE(language);
        window.setLanguage(QString::fromLatin1(language));
        int seen = 0;
        EXPECT_EQ(texts_in_other_faces(quick->contentItem(), window_font_families(window.language()), &seen),
                  QStringList());
        EXPECT_GT(seen, 10);  // the idle page's texts, the buttons' labels among them
    }
    AppWindow::setInstance(nullptr);
}

}  // namespace
}  // namespace vn
