#include "ui/TextureView.h"

#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGRendererInterface>
#include <QSGTextureProvider>

namespace vn {

TextureView::TextureView(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents); }

void TextureView::setSource(QQuickItem* source) {
    if (source == source_) return;
    source_ = source;
    update();
    emit sourceChanged();
}

QSGNode* TextureView::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    auto* node = static_cast<QSGImageNode*>(old);
    // Asked for here, where the scene graph lives.
    QSGTextureProvider* provider = source_ && source_->isTextureProvider() ? source_->textureProvider() : nullptr;
    if (provider != provider_) {
        if (provider_) disconnect(provider_, nullptr, this, nullptr);
        provider_ = provider;
        // A source drawn again (or drawn for the first time) is shown again.
        if (provider) connect(provider, &QSGTextureProvider::textureChanged, this, &QQuickItem::update);
    }
    QSGTexture* texture = provider ? provider->texture() : nullptr;
    if (!texture || width() <= 0 || height() <= 0) {
        delete node;
        return nullptr;
    }
    if (!node) {
        node = window()->createImageNode();
        node->setOwnsTexture(false);
    }
    node->setTexture(texture);
    node->setFiltering(smooth() ? QSGTexture::Linear : QSGTexture::Nearest);
    node->setRect(boundingRect());
    node->setSourceRect(QRectF(QPointF(0, 0), texture->textureSize()));
    // A ShaderEffectSource draws its texture mirrored as told (vertically by
    // default) and undoes it as it shows it: so does a view of it. The
    // hardware scene graphs keep a vertical mirroring in the texture's own
    // orientation, which an image node already reads upright; the software
    // one flips the pixels. Drawn upright instead, a shape rasterises a little
    // differently.
    const QVariant mirroring = source_->property("textureMirroring");
    int transform = mirroring.isValid() ? mirroring.toInt() : QSGImageNode::NoTransform;
    if (window()->rendererInterface()->graphicsApi() != QSGRendererInterface::Software)
        transform &= ~int(QSGImageNode::MirrorVertically);
    node->setTextureCoordinatesTransform(QSGImageNode::TextureCoordinatesTransformMode(transform));
    node->markDirty(QSGNode::DirtyMaterial);
    return node;
}

}  // namespace vn
