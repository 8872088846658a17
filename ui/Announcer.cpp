#include "ui/Announcer.h"

#include <QAccessible>
#include <QQuickWindow>

#include "ui/AccessibleItem.h"

namespace vn {

namespace {

// The focused control's new label comes after the outcome that changed it.
const QString kFocusTopic = QStringLiteral("focus");
const QString kValueTopic = QStringLiteral("value");

}  // namespace

Announcer::Announcer(QQuickItem* parent) : QQuickItem(parent) {
    m_flush.setSingleShot(true);
    connect(&m_flush, &QTimer::timeout, this, &Announcer::flush);
}

int Announcer::accessibleRole() { return QAccessible::Notification; }

void Announcer::setInterval(int ms) {
    if (ms == m_interval) return;
    m_interval = ms;
    emit intervalChanged();
    m_flush.stop();
    schedule();
}

void Announcer::setSpacing(int ms) {
    if (ms == m_spacing) return;
    m_spacing = ms;
    emit spacingChanged();
    m_flush.stop();
    schedule();
}

void Announcer::setPacedTopics(const QStringList& topics) {
    if (topics == m_paced) return;
    m_paced = topics;
    emit pacedTopicsChanged();
}

void Announcer::announce(const QString& topic, const QString& message) {
    if (!m_alone.isEmpty() && topic != m_alone) return;
    auto it = std::find_if(m_pending.begin(), m_pending.end(), [&](const Pending& p) { return p.topic == topic; });
    if (message.trimmed().isEmpty()) {
        if (it != m_pending.end()) m_pending.erase(it);
        return;
    }
    if (it != m_pending.end())
        it->message = message;
    else
        m_pending.append({topic, message});
    schedule();
}

void Announcer::announceAlone(const QString& topic, const QString& message) {
    m_pending.clear();
    m_alone = topic;
    announce(topic, message);
    // Alone until the end of this turn, even when the message must wait for its interval.
    QTimer::singleShot(0, this, [this] { m_alone.clear(); });
}

// Fires when the earliest queued topic may speak: at once, or when its
// interval has passed, and not before the node's spacing has.
void Announcer::schedule() {
    qint64 wait = -1;
    for (const Pending& p : std::as_const(m_pending)) {
        const auto last = m_spoken.constFind(p.topic);
        const qint64 left = last == m_spoken.cend() ? 0 : qMax<qint64>(0, m_interval - last->elapsed());
        wait = wait < 0 ? left : qMin(wait, left);
    }
    if (wait < 0) return;
    if (m_shown.isValid()) wait = qMax(wait, m_spacing - m_shown.elapsed());
    if (m_flush.isActive() && m_flush.remainingTime() <= wait) return;
    m_flush.start(int(wait));
}

void Announcer::flush() {
    if (m_shown.isValid() && m_shown.elapsed() < m_spacing) {
        schedule();
        return;
    }
    QStringList ready;
    QString focusLabel;
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        const auto last = m_spoken.constFind(it->topic);
        if (last != m_spoken.cend() && last->elapsed() < m_interval) {
            ++it;
            continue;
        }
        if (m_paced.contains(it->topic)) m_spoken[it->topic].start();
        if (it->topic == kFocusTopic)
            focusLabel = it->message;
        else if (!ready.contains(it->message))
            ready.append(it->message);
        it = m_pending.erase(it);
    }
    if (!focusLabel.isEmpty() && !ready.contains(focusLabel)) ready.append(focusLabel);
    schedule();
    if (ready.isEmpty()) return;
    const QString text = ready.join(QLatin1Char(' '));
    if (text != m_text) {
        m_text = text;
        emit textChanged();
    }
    m_shown.start();
    emit announced();
    if (!QAccessible::isActive()) return;
    QAccessibleEvent shown(this, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
}

void Announcer::itemChange(ItemChange change, const ItemChangeData& data) {
    QQuickItem::itemChange(change, data);
    if (change != ItemSceneChange) return;
    disconnect(m_windowFocus);
    m_window = data.window;
    if (m_window)
        m_windowFocus = connect(m_window, &QQuickWindow::activeFocusItemChanged, this, &Announcer::followFocus);
    followFocus();
}

// Follows the control a screen reader takes as current: the node that holds
// the focus or the one around the focused item. Focus on an item that is no
// node (a key-capture scope) leaves the reader on the last control, and so the announcer.
void Announcer::followFocus() {
    QQuickItem* focused = m_window ? m_window->activeFocusItem() : nullptr;
    for (QQuickItem* item = focused; item; item = item->parentItem()) {
        QObject* attached = accessible_attached(item);
        if (!attached) continue;
        if (item == m_focused) return;
        disconnect(m_focusedName);
        disconnect(m_focusedValue);
        m_focused = item;
        m_focusedName = connect(attached, SIGNAL(nameChanged()), this, SLOT(focusedNameChanged()));
        QAccessible::queryAccessibleInterface(item);  // makes the item's state notifier
        if (auto* notifier = item->findChild<AccessibleStateNotifier*>(QString(), Qt::FindDirectChildrenOnly))
            m_focusedValue = connect(notifier, &AccessibleStateNotifier::comboValueChanged, this,
                                     [this](const QString& value) { announce(kValueTopic, value); });
        return;
    }
}

void Announcer::focusedNameChanged() {
    if (!m_focused || !m_focused->isVisible()) return;
    QObject* attached = sender();
    if (attached) announce(kFocusTopic, attached->property("name").toString());
}

}  // namespace vn
