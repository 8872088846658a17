#include "ui/engine/AssetImages.h"

#include <QColor>
#include <QIconEngine>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QResource>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

namespace vn {

namespace {

constexpr qreal kStrokeWidth = 1.4;

// A stroke kStrokeWidth wide and `length` long, from `start` at `angle`
// degrees (square cap: it starts half its width before its start point when
// asked).
void fillStroke(QPainter& painter, QPointF start, qreal angle, qreal length, const QColor& color) {
    painter.save();
    painter.translate(start);
    painter.rotate(angle);
    QPainterPath stroke;
    stroke.addRect(QRectF(0, -kStrokeWidth / 2, length, kStrokeWidth));
    painter.fillPath(stroke, color);
    painter.restore();
}

// A transparent image `scale` times the logical size, in device pixels.
QImage scaledCanvas(QSize logical, qreal scale, QImage::Format format) {
    QImage image(qRound(logical.width() * scale), qRound(logical.height() * scale), format);
    image.fill(Qt::transparent);
    return image;
}

// The language button's chevron in `color`: two strokes 1.4 wide from (0, 0)
// to (4, 4) to (8, 0), the first with a square start cap, the second with a
// square end cap, smoothed, drawn with a margin of kChevronMargin. An image,
// so that both scene graphs show the same pixels: each rounds a turned
// rectangle to pixels its own way.
QImage drawChevron(const QColor& color, qreal scale) {
    QImage image =
        scaledCanvas(QSize(kChevronWidth, 4 + 2 * kChevronMargin), scale, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(scale, scale);
    painter.translate(kChevronMargin, kChevronMargin);
    // The first stroke's start cap, squared back along its own slope.
    constexpr qreal kCapInset = 0.495;
    constexpr qreal kSlope = 45;
    const qreal length = 4 * M_SQRT2 + kStrokeWidth / 2;
    fillStroke(painter, QPointF(-kCapInset, -kCapInset), kSlope, length, color);
    fillStroke(painter, QPointF(4, 4), -kSlope, length, color);
    return image;
}

// A check box's tick: one smoothed stroke 1.8 wide, down to the turn and up
// again, squared at its ends and bevelled at the turn, in a 14 × 14 image,
// laid over `color` (whose alpha it keeps).
QImage drawTick(const QColor& color, qreal scale) {
    constexpr qreal kPenWidth = 1.8;
    constexpr std::array<QPointF, 3> kTurns{{{5.39, 7.8}, {7, 11}, {9.23, 3.86}}};
    QImage image = scaledCanvas(QSize(kTickSide, kTickSide), scale, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(scale, scale);
    QPainterPath tick;
    tick.moveTo(kTurns[0]);
    tick.lineTo(kTurns[1]);
    tick.lineTo(kTurns[2]);
    painter.setPen(QPen(Qt::black, kPenWidth, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.drawPath(tick);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRectF(0, 0, kTickSide, kTickSide), color);
    return image;
}

// The drop-down arrow: a small solid triangle pointing down, its slanted
// edges half covered, as the toolkit's own arrow has always looked here. At
// other scales the same triangle, (1, 1) (9, 1) (5, 5), smoothed.
QImage drawArrow(const QColor& color, qreal scale) {
    constexpr int kWidth = kArrowWidth;
    constexpr int kHeight = 6;
    constexpr int kCore = 0xb9;  // the coverage inside the triangle
    if (scale != 1) {
        QImage image = scaledCanvas(QSize(kWidth, kHeight), scale, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(scale, scale);
        // Corners: the first row's two ends, then the tip at the middle.
        constexpr qreal kTop = 1, kLeft = 1, kRight = kWidth - 1, kTip = 5, kMiddle = kWidth / 2.0;
        QPainterPath triangle;
        triangle.moveTo(kLeft, kTop);
        triangle.lineTo(kRight, kTop);
        triangle.lineTo(kMiddle, kTip);
        triangle.closeSubpath();
        painter.fillPath(triangle, QColor(color.red(), color.green(), color.blue(), kCore));
        return image;
    }
    // Coverage of each pixel, 0-255.
    static constexpr std::array<std::array<unsigned char, kWidth>, kHeight> kCoverage{{
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {0, 0x56, kCore, kCore, kCore, kCore, kCore, kCore, 0x5c, 0},
        {0, 0, 0x56, kCore, kCore, kCore, kCore, 0x5c, 0, 0},
        {0, 0, 0, 0x56, kCore, kCore, 0x5c, 0, 0, 0},
        {0, 0, 0, 0, 0x5d, 0x5d, 0, 0, 0, 0},
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    }};
    QImage image(kWidth, kHeight, QImage::Format_ARGB32);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            image.setPixelColor(x, y, QColor(color.red(), color.green(), color.blue(), kCoverage[y][x]));
    return image;
}

// For a drawn asset's name, `prefix` then `digits` hexadecimal digits: its
// colour, invalid when the digits are not; none for a name without `prefix`.
constexpr qsizetype kRgbDigits = 6;
constexpr qsizetype kArgbDigits = 8;
std::optional<QColor> colorAfter(const QString& id, const char* prefix, qsizetype digits) {
    if (!id.startsWith(QLatin1String(prefix))) return std::nullopt;
    const QString hex = id.mid(qsizetype(std::char_traits<char>::length(prefix)));
    return hex.size() == digits ? QColor::fromString(QLatin1Char('#') + hex) : QColor();
}

// A drawn asset in `color`, `scale` times its logical size; nothing for a colour that is not one.
QImage drawnIn(const QColor& color, qreal scale, QImage (*draw)(const QColor&, qreal)) {
    return color.isValid() ? draw(color, scale) : QImage();
}

// The device pixels per logical pixel asked of a drawn asset `logicalWidth`
// wide: an image that sets its source size (its logical size) is asked for it
// times the screen's ratio. Bounded, and 1 when nothing is asked.
qreal scaleAsked(const QSize& requested, int logicalWidth) {
    constexpr qreal kMostScale = 8;
    if (requested.width() <= 0) return 1;
    return std::clamp(qreal(requested.width()) / logicalWidth, qreal(1), kMostScale);
}

QString assetPath(const QString& name) { return QStringLiteral(":/Vornacle/assets/") + name + QStringLiteral(".png"); }

// The cards' shadow as the build wrote it (tools/card_shadow.cpp): its size,
// then its pixels, read with no decoding: decoded from a PNG, it cost about
// two million instructions before the first frame. Null for a resource of
// another length than its size needs.
QImage readCardShadow() {
    constexpr int kMostSide = 1024;
    const QResource resource(QStringLiteral(":/Vornacle/assets/card-shadow.argb32"));
    std::uint32_t header[2] = {0, 0};
    if (!resource.isValid() || resource.compressionAlgorithm() != QResource::NoCompression ||
        resource.size() < qint64(sizeof header))
        return {};
    std::memcpy(header, resource.data(), sizeof header);
    if (header[0] == 0 || header[1] == 0 || header[0] > kMostSide || header[1] > kMostSide) return {};
    QImage image(static_cast<int>(header[0]), static_cast<int>(header[1]), QImage::Format_ARGB32);
    if (resource.size() != qint64(sizeof header) + image.sizeInBytes()) return {};
    // Copied, not wrapped: a resource's bytes need not lie on the 4-byte
    // boundary an image's rows must.
    std::memcpy(image.bits(), resource.data() + sizeof header, std::size_t(image.sizeInBytes()));
    return image;
}

// Draws the asset at the size asked for, read afresh each time.
class AssetIconEngine : public QIconEngine {
public:
    AssetIconEngine(QString name, QSize size) : name_(std::move(name)), size_(size) {}
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
        painter->drawImage(rect, read_asset_image(name_));
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override {
        const QImage image = read_asset_image(name_);
        return QPixmap::fromImage(
            size == image.size() ? image : image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return {size_}; }
    QIconEngine* clone() const override { return new AssetIconEngine(name_, size_); }
    QString key() const override { return QStringLiteral("vornacle-asset"); }

private:
    QString name_;
    QSize size_;
};

}  // namespace

QIcon asset_icon(const QString& name) {
    // The size from the file's header alone.
    QImageReader reader(assetPath(name), "png");
    reader.setAutoDetectImageFormat(false);
    const QSize size = reader.size();
    return size.isEmpty() ? QIcon() : QIcon(new AssetIconEngine(name, size));
}

QImage read_asset_image(const QString& name) {
    QImageReader reader(assetPath(name), "png");
    reader.setAutoDetectImageFormat(false);
    QImage image = reader.read();
    if (image.isNull())
        qWarning("vornacle: the image %s is unreadable: %s", qPrintable(name), qPrintable(reader.errorString()));
    return image;
}

// The drawn marks at the size asked for, so that they keep their logical size
// at every device pixel ratio; the files at their own size.
QImage AssetImageProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize) {
    QImage image;
    if (const auto color = colorAfter(id, kChevronImage, kRgbDigits)) {
        // "chevron/RRGGBB"
        image = drawnIn(*color, scaleAsked(requestedSize, kChevronWidth), drawChevron);
    } else if (const auto color = colorAfter(id, kTickImage, kArgbDigits)) {
        image = drawnIn(*color, scaleAsked(requestedSize, kTickSide), drawTick);  // "tick/AARRGGBB"
    } else if (const auto color = colorAfter(id, kArrowImage, kRgbDigits)) {
        image = drawnIn(*color, scaleAsked(requestedSize, kArrowWidth), drawArrow);  // "arrow/RRGGBB"
    } else if (id == QLatin1String("card-shadow")) {
        image = readCardShadow();
    } else {
        image = read_asset_image(id);
    }
    if (size) *size = image.size();
    return image;
}

}  // namespace vn
