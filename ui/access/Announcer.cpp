#include "ui/access/Announcer.h"

#include <QAccessible>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>

#include "ui/access/AccessibleItem.h"
#include "ui/contract/SharedValues.h"
#include "ui/items/FocusItem.h"

namespace vn {

int announcer_voices(platform::AccessibilityBridge bridge) {
    return bridge == platform::AccessibilityBridge::AtSpi ? Announcer::kVoices : 0;
}

Announcer::Announcer(QQuickItem* parent) : QQuickItem(parent) {
    flush_.setSingleShot(true);
    connect(&flush_, &QTimer::timeout, this, &Announcer::flush);
}

void Announcer::setInterval(int ms) {
    if (ms == interval_) return;
    interval_ = ms;
    emit intervalChanged();
    flush_.stop();
    schedule();
}

void Announcer::setSpacing(int ms) {
    if (ms == spacing_) return;
    spacing_ = ms;
    emit spacingChanged();
    flush_.stop();
    schedule();
}

void Announcer::setPacedTopics(const QList<int>& topics) {
    if (topics == paced_) return;
    paced_ = topics;
    emit pacedTopicsChanged();
}

void Announcer::setPages(const QVariantMap& pages) {
    if (pages == pages_) return;
    pages_ = pages;
    emit pagesChanged();
}

// A topic of no page is the window's own and always heard.
bool Announcer::pageShown(Topic topic) const {
    const auto page = pages_.constFind(QString::number(int(topic)));
    if (page == pages_.cend()) return true;
    const auto* item = qobject_cast<const QQuickItem*>(page->value<QObject*>());
    return item && item->isVisible();
}

void Announcer::announce(Topic topic, const QString& message) {
    if (alone_ && topic != *alone_) return;
    auto it = std::find_if(pending_.begin(), pending_.end(), [&](const Pending& p) { return p.topic == topic; });
    if (message.trimmed().isEmpty()) {
        if (it != pending_.end()) pending_.erase(it);
        return;
    }
    if (it != pending_.end())
        it->message = message;
    else
        pending_.append({topic, message});
    schedule();
}

void Announcer::announceAlone(Topic topic, const QString& message) {
    pending_.clear();
    alone_ = topic;
    announce(topic, message);
    // Alone until the end of this turn, even when the message must wait for its interval.
    QTimer::singleShot(0, this, [this] { alone_.reset(); });
}

// Fires when the earliest queued topic may speak: at once, or when its
// interval has passed, and not before the node's spacing has.
void Announcer::schedule() {
    qint64 wait = -1;
    for (const Pending& p : std::as_const(pending_)) {
        const auto last = spoken_.constFind(p.topic);
        const qint64 left = last == spoken_.cend() ? 0 : qMax<qint64>(0, interval_ - last->elapsed());
        wait = wait < 0 ? left : qMin(wait, left);
    }
    if (wait < 0) return;
    if (shown_.isValid()) wait = qMax(wait, spacing_ - shown_.elapsed());
    if (flush_.isActive() && flush_.remainingTime() <= wait) return;
    flush_.start(int(wait));
}

void Announcer::flush() {
    if (shown_.isValid() && shown_.elapsed() < spacing_) {
        schedule();
        return;
    }
    QStringList ready;
    QString focusLabel;
    bool progressOnly = true;
    for (auto it = pending_.begin(); it != pending_.end();) {
        const auto last = spoken_.constFind(it->topic);
        if (last != spoken_.cend() && last->elapsed() < interval_) {
            ++it;
            continue;
        }
        if (!pageShown(it->topic)) {
            it = pending_.erase(it);
            continue;
        }
        if (paced_.contains(int(it->topic)))
            spoken_[it->topic].start();
        else
            progressOnly = false;
        if (it->topic == Topic::Focus)
            focusLabel = it->message;
        else if (!ready.contains(it->message))
            ready.append(it->message);
        it = pending_.erase(it);
    }
    if (!focusLabel.isEmpty() && !ready.contains(focusLabel)) ready.append(focusLabel);
    schedule();
    if (ready.isEmpty()) return;
    const QString text = ready.join(QLatin1Char(' '));
    if (text != text_) {
        text_ = text;
        emit textChanged();
    }
    shown_.start();
    emit announced();
    const uintptr_t view = window_ && window_->handle() ? uintptr_t(window_->winId()) : 0;
    platform::request_announcement(
        view, text.toStdString(),
        progressOnly ? platform::AnnouncementPriority::Medium : platform::AnnouncementPriority::High);
    QQuickItem* voice = nextVoice();
    if (!voice) return;
    accessible_attached(voice)->setProperty("name", text);
    // Unnamed, a voice stays hidden: a reader would say "notification" for it.
    if (!voice->isVisible()) {
        voice->setVisible(true);  // reported shown by the toolkit
        return;
    }
    if (!QAccessible::isActive()) return;
    QAccessibleEvent shown(voice, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
}

// The voices are made on first use, in the announcer's own engine, from the
// module's compiled file: a node of the accessible tree is an item with an
// `Accessible` attached object.
QQuickItem* Announcer::nextVoice() {
    if (voices_.isEmpty()) {
        static const int voices = announcer_voices(platform::kAccessibilityBridge);
        if (voices == 0) return nullptr;
        QQmlEngine* engine = qmlEngine(this);
        if (!engine) return nullptr;
        QQmlComponent component(engine, QUrl(QStringLiteral("qrc:/Vornacle/controls/AnnouncerVoice.qml")));
        for (int i = 0; i < voices; ++i) {
            auto* voice = qobject_cast<QQuickItem*>(component.create(qmlContext(this)));
            if (!voice) return nullptr;
            voice->setParent(this);
            voice->setParentItem(this);
            voices_.append(voice);
        }
    }
    QQuickItem* voice = voices_.at(nextVoice_);
    nextVoice_ = (nextVoice_ + 1) % int(voices_.size());
    return voice;
}

void Announcer::itemChange(ItemChange change, const ItemChangeData& data) {
    QQuickItem::itemChange(change, data);
    if (change != ItemSceneChange) return;
    disconnect(windowFocus_);
    window_ = data.window;
    if (window_) windowFocus_ = connect(window_, &QQuickWindow::activeFocusItemChanged, this, &Announcer::followFocus);
    followFocus();
}

// Follows the control a screen reader takes as current: the node that holds
// the focus or the one around the focused item. Focus on an item that is no
// node (a key-capture scope) leaves the reader on the last control, and so the announcer.
void Announcer::followFocus() {
    QQuickItem* focused = window_ ? window_->activeFocusItem() : nullptr;
    for (QQuickItem* item = focused; item; item = item->parentItem()) {
        QObject* attached = accessible_attached(item);
        if (!attached) continue;
        if (item == focused_) return;
        disconnect(focusedName_);
        disconnect(focusedValue_);
        focused_ = item;
        if (auto* control = qobject_cast<FocusItem*>(item))
            focusedName_ = connect(control, &FocusItem::accessibleNameChanged, this, &Announcer::focusedNameChanged);
        else
            focusedName_ = connect(attached, SIGNAL(nameChanged()), this, SLOT(focusedNameChanged()));
        QAccessible::queryAccessibleInterface(item);  // makes the item's state notifier
        if (auto* notifier = item->findChild<AccessibleStateNotifier*>(QString(), Qt::FindDirectChildrenOnly))
            focusedValue_ = connect(notifier, &AccessibleStateNotifier::comboValueChanged, this,
                                    [this](const QString& value) { announce(Topic::Value, value); });
        return;
    }
}

void Announcer::focusedNameChanged() {
    if (!focused_ || !focused_->isVisible()) return;
    if (QAccessibleInterface* node = QAccessible::queryAccessibleInterface(focused_.data()))
        announce(Topic::Focus, node->text(QAccessible::Name));
}

}  // namespace vn
