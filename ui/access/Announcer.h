#pragma once
// Speaks the window's outcomes to screen readers without moving the focus.
//
// Qt 6.4 has no announcement call. Each announcement goes to the system's
// request to speak (platform/reader.h: VoiceOver's on a Mac), and, where the
// toolkit's bridge speaks a shown notification node (Orca's), to such a node.
// The announcer holds a ring of these nodes (voices), and each announcement
// names the next voice and reports it shown. A reader handles
// events late when the window sends many at once, reads the node's name only
// then, and skips a show when a later one of the same node is already queued:
// one node renamed for each message would have it drop all but the last. A
// voice is named again only after the rest of the ring has spoken.
//
// Messages asked for in one turn of the event loop go out as one, each under
// a topic: a later message of a topic replaces the earlier one, so a handler
// that sets several texts is heard once and in their final form. A paced
// topic speaks at most once in `interval` ms (its latest message waits for
// the rest), so a fast stream of progress is not read out tick by tick. Two
// shows lie at least `spacing` ms apart, what comes sooner waiting and
// joining the next, so the ring lasts the reader's delay.
//
// A topic may belong to a page: `pages` maps it to the item that shows its
// texts. Its messages are spoken only while that item exists and is visible
// when they go out, so a page never speaks for another one (a text the logic
// keeps up to date while its page is hidden is not news to anyone).
//
// A paced topic's message is progress: the system's reader is asked to speak
// it after what it is saying; any other message cuts that off.
//
// It also speaks a new label of the focused control, and a focused combo
// box's new value: Qt 6.4 reports a name change with the object where clients
// expect the new name, so Orca never reads a focused button's rename, and Orca
// reads no value change of a combo box.
#include <QtQml/qqmlregistration.h>

#include <QElapsedTimer>
#include <QMap>
#include <QMetaObject>
#include <QPointer>
#include <QQuickItem>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>
#include <optional>

#include "platform/reader.h"
#include "ui/contract/SharedValues.h"

namespace vn {

// How many voices the announcer makes under this bridge: none where a shown
// node is never spoken (the request to speak alone reaches the reader).
// NOLINTNEXTLINE(readability-identifier-naming): the name the logic calls it by
int announcer_voices(platform::AccessibilityBridge bridge);

class Announcer : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // The message last spoken.
    Q_PROPERTY(QString text READ text NOTIFY textChanged FINAL)
    Q_PROPERTY(int interval READ interval WRITE setInterval NOTIFY intervalChanged FINAL)
    Q_PROPERTY(int spacing READ spacing WRITE setSpacing NOTIFY spacingChanged FINAL)
    // Topics (Topic values) that speak at most once an interval.
    Q_PROPERTY(QList<int> pacedTopics READ pacedTopics WRITE setPacedTopics NOTIFY pacedTopicsChanged FINAL)
    // Topic (its value, the key a QML object literal makes of `[Topic.Panel]`)
    // -> the item of the page that shows it (null while the page is not built).
    Q_PROPERTY(QVariantMap pages READ pages WRITE setPages NOTIFY pagesChanged FINAL)

public:
    explicit Announcer(QQuickItem* parent = nullptr);

    QString text() const { return text_; }
    int interval() const { return interval_; }
    void setInterval(int ms);
    int spacing() const { return spacing_; }
    void setSpacing(int ms);
    QList<int> pacedTopics() const { return paced_; }
    void setPacedTopics(const QList<int>& topics);
    QVariantMap pages() const { return pages_; }
    void setPages(const QVariantMap& pages);
    // How many voices the ring holds where voices are made.
    static constexpr int kVoices = 8;

    // Queues `message` under `topic`; an empty message withdraws the topic's queued one.
    Q_INVOKABLE void announce(vn::announcement::Topic topic, const QString& message);
    // Queues `message` as the only one of this turn: every other topic's
    // message, queued or still to come in the turn, is dropped (a new language
    // rewrites every text, and only the language is news).
    Q_INVOKABLE void announceAlone(vn::announcement::Topic topic, const QString& message);

signals:
    void textChanged();
    // Each time the node is shown for a screen reader, its text new or not.
    void announced();
    void intervalChanged();
    void spacingChanged();
    void pacedTopicsChanged();
    void pagesChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& data) override;

private slots:
    void focusedNameChanged();

private:
    void flush();
    void schedule();
    void followFocus();
    QQuickItem* nextVoice();
    bool pageShown(Topic topic) const;

    struct Pending {
        Topic topic;
        QString message;
    };
    QList<Pending> pending_;
    std::optional<Topic> alone_;  // the topic that speaks alone this turn
    QList<int> paced_;
    QVariantMap pages_;
    QMap<Topic, QElapsedTimer> spoken_;  // when each paced topic last spoke
    QString text_;
    int interval_ = 1000;
    int spacing_ = 300;    // NOLINT(readability-magic-numbers): the default, named by its member
    QElapsedTimer shown_;  // when the node was last shown
    QTimer flush_;
    QList<QPointer<QQuickItem>> voices_;
    int nextVoice_ = 0;
    QPointer<QQuickWindow> window_;
    QMetaObject::Connection windowFocus_;
    QPointer<QQuickItem> focused_;
    QMetaObject::Connection focusedName_;
    QMetaObject::Connection focusedValue_;
};

}  // namespace vn
