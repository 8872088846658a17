#include "ui/AssetImages.h"

#include <QImageReader>

namespace vn {

QImage read_asset_image(const QString& name) {
    QImageReader reader(QStringLiteral(":/Vornacle/assets/") + name + QStringLiteral(".png"), "png");
    reader.setAutoDetectImageFormat(false);
    QImage image = reader.read();
    if (image.isNull())
        qWarning("vornacle: the image %s is unreadable: %s", qPrintable(name), qPrintable(reader.errorString()));
    return image;
}

// The assets are drawn at their own size (the window scales none of them).
QImage AssetImageProvider::requestImage(const QString& id, QSize* size, const QSize&) {
    QImage image = read_asset_image(id);
    if (size) *size = image.size();
    return image;
}

}  // namespace vn
