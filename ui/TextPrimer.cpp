#include "ui/TextPrimer.h"

#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QQuickWindow>
#include <QRawFont>
#include <QSGRendererInterface>
#include <QSet>
#include <QTextLayout>
#include <QTimerEvent>

namespace vn {

namespace {

// The texts prepared so far, each with its face's key: a handful per language.
QSet<QString>& preparedTexts() {
    static QSet<QString> prepared;
    return prepared;
}

QString preparedKey(const QFont& font, const QString& text) { return font.key() + QChar(0) + text; }

// Lays `text` out on one line in `font`, which has its font engines load each
// glyph's metrics; with `draw`, draws its glyph runs through the raster
// engine too, which has the engines keep each glyph's image where the run
// places it (the glyphs are loaded before they are clipped, so a one-pixel
// image does), and asks each glyph's image at a whole pixel, where the scene
// graph measures its box.
void prepareText(const QFont& font, const QString& text, bool draw) {
    constexpr qreal kUnbounded = 100000;
    QTextLayout layout(text, font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) line.setLineWidth(kUnbounded);
    layout.endLayout();
    if (!draw) return;
    QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    const QList<QGlyphRun> runs = layout.glyphRuns();
    for (const QGlyphRun& run : runs) {
        painter.drawGlyphRun(QPointF(0, 0), run);
        const QRawFont face = run.rawFont();
        const QList<quint32> glyphs = run.glyphIndexes();
        for (const quint32 glyph : glyphs) face.alphaMapForGlyph(glyph, QRawFont::PixelAntialiasing);
    }
}

}  // namespace

TextPrimer::TextPrimer(QQuickItem* parent) : QQuickItem(parent) {}

TextPrimer::~TextPrimer() { stop(); }

void TextPrimer::setActive(bool active) {
    if (active_ == active) return;
    active_ = active;
    emit activeChanged();
    schedule();
}

void TextPrimer::setFont(const QFont& font) {
    if (font_ == font) return;
    font_ = font;
    emit fontChanged();
    schedule();
}

void TextPrimer::setTexts(const QStringList& texts) {
    if (texts_ == texts) return;
    texts_ = texts;
    emit textsChanged();
    schedule();
}

void TextPrimer::schedule() {
    stop();
    if (!active_) return;
    for (const QString& text : std::as_const(texts_))
        if (!text.isEmpty() && !preparedTexts().contains(preparedKey(font_, text))) pending_.append(text);
    QQuickWindow* shown = window();
    if (pending_.isEmpty() || !shown) return;
    frameWait_ = connect(shown, &QQuickWindow::frameSwapped, this, [this] {
        disconnect(frameWait_);
        turn_.start(0, this);
    });
}

void TextPrimer::stop() {
    turn_.stop();
    disconnect(frameWait_);
    pending_.clear();
}

void TextPrimer::timerEvent(QTimerEvent* event) {
    if (event->timerId() != turn_.timerId()) {
        QQuickItem::timerEvent(event);
        return;
    }
    QQuickWindow* shown = window();
    if (pending_.isEmpty() || !shown) {
        stop();
        return;
    }
    const QString text = pending_.takeFirst();
    const bool software = shown->rendererInterface()->graphicsApi() == QSGRendererInterface::Software;
    prepareText(font_, text, software);
    preparedTexts().insert(preparedKey(font_, text));
    if (pending_.isEmpty()) stop();
}

}  // namespace vn
