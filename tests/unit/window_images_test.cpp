// The window's images come from its own provider, read as PNG by the built-in
// reader: the idle page and the window icon show them without loading any of
// the image plug-ins (GIF, ICO, JPEG and the libraries behind them), which a
// format search would load at start-up.
#include <gtest/gtest.h>

#include <algorithm>

#include <QtQml/qqmlextensionplugin.h>
#include <QColor>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QQuickItem>
#include <QQuickWindow>

#include "tests/support/gui_app.h"
#include "tests/support/qt_printers.h"
#include "ui/engine/AssetImages.h"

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

// The cards' shadow as the build rendered it: transparent at its corners, the
// shadow colour at full strength in its middle, faded in between.
TEST(WindowImages, CardShadowAsRendered) {
    test_support::GuiApp app;
    AssetImageProvider provider;
    QSize size;
    const QImage shadow = provider.requestImage(QStringLiteral("card-shadow"), &size, QSize());
    ASSERT_FALSE(shadow.isNull());
    EXPECT_EQ(size, QSize(132, 132));
    EXPECT_EQ(shadow.format(), QImage::Format_ARGB32);
    EXPECT_EQ(shadow.pixel(0, 0), qRgba(0x26, 0x34, 0x3C, 0));
    EXPECT_EQ(shadow.pixel(66, 66), qRgba(0x26, 0x34, 0x3C, 0xFF));
    const int edge = qAlpha(shadow.pixel(18, 66));
    EXPECT_GT(edge, 0);
    EXPECT_LT(edge, 0xFF);
}

// The marks the provider draws in the colour their name gives: the tick's
// colour carries an alpha, which the mark keeps; a malformed colour draws nothing.
TEST(WindowImages, DrawnMarksInTheirColour) {
    test_support::GuiApp app;
    AssetImageProvider provider;
    const struct {
        const char* id;
        QSize size;
        QColor color;
    } cases[] = {
        {"tick/D2000000", QSize(14, 14), QColor(0, 0, 0, 0xD2)},
        {"tick/D29E9E9E", QSize(14, 14), QColor(0x9E, 0x9E, 0x9E, 0xD2)},
        {"chevron/536168", QSize(8 + 2 * kChevronMargin, 4 + 2 * kChevronMargin), QColor(0x53, 0x61, 0x68)},
        {"tick/9E9E9E", QSize(), QColor()},
        {"tick/D2zz0000", QSize(), QColor()},
        {"chevron/D2000000", QSize(), QColor()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        QSize size;
        const QImage image = provider.requestImage(QString::fromLatin1(c.id), &size, QSize());
        EXPECT_EQ(size, image.size());
        if (!c.size.isValid()) {
            EXPECT_TRUE(image.isNull());
            continue;
        }
        ASSERT_EQ(image.size(), c.size);
        int opaquest = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                if (pixel.alpha() == 0) continue;
                opaquest = std::max(opaquest, pixel.alpha());
                // What premultiplying a faint pixel loses of its colour.
                const int slack = 1 + 255 / pixel.alpha();
                EXPECT_NEAR(pixel.red(), c.color.red(), slack) << x << "," << y;
                EXPECT_NEAR(pixel.blue(), c.color.blue(), slack) << x << "," << y;
            }
        }
        // The strokes' cores take the colour's own alpha, never more.
        EXPECT_LE(opaquest, c.color.alpha());
        EXPECT_GT(opaquest, c.color.alpha() / 2);
    }
}

// The window icon keeps no pixels, so it reads its file whenever asked: it
// must still offer the window manager the file's one size, with the file's
// pixels, every time, and scale for any other size.
TEST(WindowImages, IconDrawnFromItsFileEachTime) {
    test_support::GuiApp app;
    const QImage file = read_asset_image(QStringLiteral("icon"));
    ASSERT_FALSE(file.isNull());
    const QIcon icon = asset_icon(QStringLiteral("icon"));
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.availableSizes(), QList<QSize>{file.size()});
    // The pixels of the file as a pixmap made of it holds them.
    const QImage expected = QPixmap::fromImage(file).toImage();
    for (int round = 0; round < 2; ++round) EXPECT_EQ(icon.pixmap(file.size()).toImage(), expected);
    EXPECT_EQ(icon.pixmap(QSize(32, 32)).size(), QSize(32, 32));
    EXPECT_TRUE(asset_icon(QStringLiteral("no-such-image")).isNull());
}

}  // namespace
}  // namespace vn
