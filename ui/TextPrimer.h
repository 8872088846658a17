#pragma once
// Texts a page may show next, prepared while the page waits: each is laid out
// once in the face that will show it, and on the software scene graph drawn
// once off screen as well. The face's font engine, which every layout and
// painter of that face shares, then holds the glyphs' metrics and images:
// the frame that first shows the text (a check's verdict, after the key)
// loads no glyph of it.
//
// A primer works only while `active`, one text per turn of the event loop,
// starting after the window's next frame, so the frame that showed the wait
// is not delayed and a key pressed meanwhile is handled between two texts.
// Each text is prepared once per face for the life of the process: a primer
// made again, or activated again, finds it done.
#include <QtQml/qqmlregistration.h>
#include <QBasicTimer>
#include <QFont>
#include <QMetaObject>
#include <QQuickItem>
#include <QStringList>

namespace vn {

class TextPrimer : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged FINAL)
    Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY fontChanged FINAL)
    Q_PROPERTY(QStringList texts READ texts WRITE setTexts NOTIFY textsChanged FINAL)

public:
    explicit TextPrimer(QQuickItem* parent = nullptr);
    ~TextPrimer() override;
    TextPrimer(const TextPrimer&) = delete;
    TextPrimer& operator=(const TextPrimer&) = delete;

    bool active() const { return active_; }
    void setActive(bool active);
    QFont font() const { return font_; }
    void setFont(const QFont& font);
    QStringList texts() const { return texts_; }
    void setTexts(const QStringList& texts);

signals:
    void activeChanged();
    void fontChanged();
    void textsChanged();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    // The texts of `texts` not yet prepared in `font`, then the wait for the next frame.
    void schedule();
    void stop();

    bool active_ = false;
    QFont font_;
    QStringList texts_;
    QStringList pending_;
    QBasicTimer turn_;
    QMetaObject::Connection frameWait_;
};

}  // namespace vn
