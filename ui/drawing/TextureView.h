#pragma once
// Shows the texture of another item that provides one (a ShaderEffectSource,
// or an item with a layer) at this item's size, without a texture of its own:
// many views of one source draw one image rendered once. A ShaderEffectSource
// per view would render the source again into a layer of its own each.
//
// The source renders only while it is in the scene: keep it visible (it may
// be clipped away) for as long as a view shows it.
#include <QtQml/qqmlregistration.h>
#include <QPointer>
#include <QQuickItem>

class QSGNode;
class QSGTextureProvider;

namespace vn {

// The node of `view` that shows the texture of `source` over `rect` (in the
// view's coordinates), made or updated from `old`; null while the source has
// no texture. `provider` remembers the source's provider: the view is
// updated again whenever the source is drawn again.
QSGNode* updateTextureNode(QQuickItem* view, QQuickItem* source,
                           QPointer<QSGTextureProvider>& provider,  // NOLINT(readability-identifier-naming): in the
                                                                    // style of the window's other free functions
                           QSGNode* old, const QRectF& rect);

class TextureView : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* source READ source WRITE setSource NOTIFY sourceChanged FINAL)

public:
    explicit TextureView(QQuickItem* parent = nullptr);
    QQuickItem* source() const { return source_; }
    void setSource(QQuickItem* source);

signals:
    void sourceChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;

private:
    QPointer<QQuickItem> source_;
    QPointer<QSGTextureProvider> provider_;
};

}  // namespace vn
