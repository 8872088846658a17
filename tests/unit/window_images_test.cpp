// The window's images come from its own provider, read as PNG by the built-in
// reader: the idle page and the window icon show them without loading any of
// the image plug-ins (GIF, ICO, JPEG and the libraries behind them), which a
// format search would load at start-up.
#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>
#include <QFile>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>

#include "tests/support/gui_app.h"
#include "tests/support/qt_printers.h"
#include "ui/AssetImages.h"

Q_IMPORT_QML_PLUGIN(VornaclePlugin)

namespace vn {
namespace {

// The image plug-ins mapped into this process.
QStringList mapped_image_plugins() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) return {QStringLiteral("(no /proc/self/maps)")};
    QStringList found;
    for (const QByteArray& line : maps.readAll().split('\n'))
        if (line.contains("/imageformats/")) found << QString::fromLocal8Bit(line.mid(line.lastIndexOf(' ') + 1));
    found.removeDuplicates();
    return found;
}

void collect_images(QQuickItem* item, QList<QQuickItem*>& out) {
    if (item->inherits("QQuickImageBase")) out << item;
    for (QQuickItem* child : item->childItems()) collect_images(child, out);
}

TEST(WindowImages, ShownWithoutTheImagePlugins) {
    test_support::GuiApp app;
    test_support::MainWindowUnderTest main;
    QQuickWindow* quick = main.quick;
    ASSERT_NE(quick, nullptr);

    // The card's shadow: read, at the size it was made.
    QList<QQuickItem*> images;
    collect_images(quick->contentItem(), images);
    ASSERT_FALSE(images.isEmpty());
    for (QQuickItem* image : std::as_const(images)) {
        SCOPED_TRACE(image->property("source").toString().toStdString());
        EXPECT_EQ(image->property("status").toInt(), 1);  // Ready
        EXPECT_FALSE(image->property("sourceSize").toSize().isEmpty());
    }

    // The window icon, and a name that is no asset.
    EXPECT_FALSE(read_asset_image(QStringLiteral("icon")).isNull());
    EXPECT_TRUE(read_asset_image(QStringLiteral("no-such-image")).isNull());

    EXPECT_EQ(mapped_image_plugins(), QStringList());
}

}  // namespace
}  // namespace vn
