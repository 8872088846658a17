#include "ui/drawing/TextureView.h"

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
    return updateTextureNode(this, source_, provider_, old, boundingRect());
}

QSGNode* updateTextureNode(QQuickItem* view, QQuickItem* source, QPointer<QSGTextureProvider>& provider, QSGNode* old,
                           const QRectF& rect) {
    auto* node = static_cast<QSGImageNode*>(old);
    // Asked for here, where the scene graph lives.
    QSGTextureProvider* current = source && source->isTextureProvider() ? source->textureProvider() : nullptr;
    if (current != provider) {
        if (provider) QObject::disconnect(provider, nullptr, view, nullptr);
        provider = current;
        // A source drawn again (or drawn for the first time) is shown again.
        if (current) QObject::connect(current, &QSGTextureProvider::textureChanged, view, &QQuickItem::update);
    }
    QSGTexture* texture = current ? current->texture() : nullptr;
    if (!texture || rect.isEmpty()) {
        delete node;
        return nullptr;
    }
    QQuickWindow* window = view->window();
    if (!node) {
        node = window->createImageNode();
        node->setOwnsTexture(false);
    }
    node->setTexture(texture);
    node->setFiltering(view->smooth() ? QSGTexture::Linear : QSGTexture::Nearest);
    node->setRect(rect);
    node->setSourceRect(QRectF(QPointF(0, 0), texture->textureSize()));
    // A ShaderEffectSource draws its texture mirrored as told (vertically by
    // default) and undoes it as it shows it: so does a view of it. The
    // hardware scene graphs keep a vertical mirroring in the texture's own
    // orientation, which an image node already reads upright; the software
    // one flips the pixels, into a copy kept by each node that shows them (a
    // source not mirrored needs none). Drawn upright instead, a shape
    // rasterises a little differently.
    const QVariant mirroring = source->property("textureMirroring");
    int transform = mirroring.isValid() ? mirroring.toInt() : QSGImageNode::NoTransform;
    if (window->rendererInterface()->graphicsApi() != QSGRendererInterface::Software)
        transform &= ~int(QSGImageNode::MirrorVertically);
    node->setTextureCoordinatesTransform(QSGImageNode::TextureCoordinatesTransformMode(transform));
    node->markDirty(QSGNode::DirtyMaterial);
    return node;
}

}  // namespace vn
