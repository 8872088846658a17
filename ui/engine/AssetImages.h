#pragma once
// The window's own images (resources under qrc:/Vornacle/assets/), read as
// the PNG files they are. Left to itself the toolkit finds a file's format by
// asking every image plug-in installed (GIF, ICO, JPEG, …), which loads them
// and the libraries behind them at start-up; naming the format and turning
// detection off keeps to the built-in PNG reader. The cards' shadow, made at
// build time, is stored as bare pixels and needs no reader at all.
//
// QML reaches them as "image://vornacle-assets/NAME" (NAME without ".png"):
// every engine that imports the module has the provider (see the module's
// plugin, ui/engine/VornaclePlugin.cpp).
#include <QIcon>
#include <QImage>
#include <QQuickImageProvider>
#include <QString>

namespace vn {

inline constexpr const char* kAssetImageProvider = "vornacle-assets";
// "image://vornacle-assets/chevron/RRGGBB": the language button's chevron,
// drawn in that colour; kChevronMargin pixels lie around its 8 × 4 box.
inline constexpr const char* kChevronImage = "chevron/";
inline constexpr int kChevronMargin = 2;
inline constexpr int kChevronWidth = 8 + 2 * kChevronMargin;
// "image://vornacle-assets/tick/AARRGGBB": a check box's 14 × 14 tick in that colour.
inline constexpr const char* kTickImage = "tick/";
inline constexpr int kTickSide = 14;
// A drop-down's and a number field's arrow, pointing down, in the colour
// given as RRGGBB: "arrow/RRGGBB" (10 × 6).
inline constexpr const char* kArrowImage = "arrow/";
inline constexpr int kArrowWidth = 10;
// These marks are drawn at the size asked for: an image of one sets its
// sourceSize to the mark's logical size, and is drawn sharp at any ratio.

// The asset NAME.png, or a null image when there is none or it cannot be read.
// NOLINTNEXTLINE(readability-identifier-naming): named in the style of the logic that calls it
QImage read_asset_image(const QString& name);

// The asset NAME.png as an icon of its own size that keeps no pixels: it
// reads the file each time it is drawn. The window hands its icon to the
// window manager once; a pixmap kept for it would hold the decoded image
// (a quarter of a megabyte) for the rest of the window's life.
// NOLINTNEXTLINE(readability-identifier-naming): named in the style of the logic that calls it
QIcon asset_icon(const QString& name);

class AssetImageProvider : public QQuickImageProvider {
public:
    AssetImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};

}  // namespace vn
