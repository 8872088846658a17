// Runner of the QML component tests: the Vornacle module is linked in statically.
// Each test file runs in a process of its own with one fresh AppWindow, and
// gets the test-only helper `VnTest` (import VornacleTest) to fill models,
// stand in for the core's handlers and look at the accessibility tree.
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>
#include <QAccessible>
#include <QAnimationDriver>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QVariantAnimation>

#include "src/pages/listener_page.h"
#include "src/pages/plan_view.h"
#include "src/pages/sequence_editor.h"
#include "tests/support/cocoa_bridge.h"
#include "ui/access/AccessibleItem.h"
#include "ui/contract/AppWindow.h"

Q_IMPORT_QML_PLUGIN(VornaclePlugin)

namespace {

vn::ListenerCandidateRow candidateFrom(const QVariant& value) {
    const QVariantMap map = value.toMap();
    return {map.value("name").toString(), map.value("path").toString(), map.value("pid").toInt(),
            map.value("selected").toBool()};
}

QVariantMap describe(QAccessibleInterface* iface) {
    QVariantMap out;
    if (!iface || !iface->isValid()) return out;
    const QAccessible::State state = iface->state();
    out["role"] = int(iface->role());
    out["name"] = iface->text(QAccessible::Name);
    out["enabled"] = !state.disabled;
    out["checkable"] = bool(state.checkable);
    out["checked"] = bool(state.checked);
    out["focusable"] = bool(state.focusable);
    out["value"] =
        iface->valueInterface() ? iface->valueInterface()->currentValue().toString() : iface->text(QAccessible::Value);
    if (QAccessibleValueInterface* value = iface->valueInterface()) {
        out["minimum"] = value->minimumValue();
        out["maximum"] = value->maximumValue();
    }
    if (QAccessibleTextInterface* text = iface->textInterface()) out["text"] = text->text(0, text->characterCount());
    out["actions"] = iface->actionInterface() ? iface->actionInterface()->actionNames() : QStringList{};
    out["object"] = QVariant::fromValue(iface->object());
    return out;
}

void collect(QAccessibleInterface* iface, QVariantList& out, int depth = 0) {
    if (!iface || depth > 64) return;
    for (int i = 0; i < iface->childCount(); ++i) {
        QAccessibleInterface* child = iface->child(i);
        if (!child) continue;
        out << describe(child);
        collect(child, out, depth + 1);
    }
}

// The animation clock of the tests: it follows real time until a test holds
// it, and then moves only when the test steps it, so an animation's course can
// be checked however slowly the machine runs.
class SteppedAnimationDriver : public QAnimationDriver {
public:
    explicit SteppedAnimationDriver(QObject* parent) : QAnimationDriver(parent) {
        tick_.setInterval(16);
        QObject::connect(&tick_, &QTimer::timeout, this, [this] {
            const qint64 passed = real_.restart();
            if (!held_) {
                now_ += passed;
                advance();
            }
        });
        real_.start();
    }
    qint64 elapsed() const override { return now_ - startedAt_; }
    void hold(bool held) { held_ = held; }
    void step(int ms) {
        now_ += ms;
        advance();
    }

protected:
    void start() override {
        startedAt_ = now_;
        real_.restart();
        tick_.start();
        QAnimationDriver::start();
    }
    void stop() override {
        tick_.stop();
        QAnimationDriver::stop();
    }

private:
    QTimer tick_;
    QElapsedTimer real_;
    qint64 now_ = 0;
    qint64 startedAt_ = 0;
    bool held_ = false;
};

}  // namespace

class VnTest : public QObject {
    Q_OBJECT
public:
    // Installed before any window exists, so no render loop's driver comes first.
    explicit VnTest(QObject* parent) : QObject(parent), driver_(new SteppedAnimationDriver(this)) {
        driver_->install();
        keepRunning_.setStartValue(0.0);
        keepRunning_.setEndValue(1.0);
        keepRunning_.setDuration(1000);
        keepRunning_.setLoopCount(-1);
    }

    // Replaces the rows of listener-candidates (a model reset).
    Q_INVOKABLE void setCandidates(const QVariantList& rows) {
        QList<vn::ListenerCandidateRow> list;
        for (const QVariant& row : rows) list << candidateFrom(row);
        window()->listenerCandidates()->setRows(list);
    }

    // Replaces the rows of sent-events.
    Q_INVOKABLE void setSentEvents(const QVariantList& rows) {
        QList<vn::SentEventItem> list;
        for (const QVariant& row : rows) {
            const QVariantMap map = row.toMap();
            list << vn::SentEventItem{map.value("eventKind").toString(), map.value("key").toString(),
                                      map.value("time").toString(), map.value("eventFlag").toBool()};
        }
        window()->set_sent_event_rows(list);
    }

    // Replaces one record of sent-events in place (a data change, not a reset).
    Q_INVOKABLE void setSentEvent(int index, const QVariantMap& map) {
        window()->sentEvents()->setRow(
            index, vn::SentEventItem{map.value("eventKind").toString(), map.value("key").toString(),
                                     map.value("time").toString(), map.value("eventFlag").toBool()});
    }

    // Replaces the rows of responses.
    Q_INVOKABLE void setResponses(const QVariantList& rows) {
        QList<vn::ResponseItem> list;
        for (const QVariant& row : rows) {
            const QVariantMap m = row.toMap();
            list << vn::ResponseItem{
                m.value("app").toString(),   m.value("bitness").toString(),      m.value("binding").toString(),
                m.value("input").toString(), m.value("responseKind").toString(), m.value("path").toString(),
                m.value("time").toString(),  m.value("detail").toString(),       m.value("pid").toInt(),
                m.value("tid").toInt(),      m.value("linked").toBool()};
        }
        window()->set_response_rows(list);
    }

    // Replaces the stored-plan summaries and the plan's steps (only their number matters here).
    Q_INVOKABLE void setHistory(const QStringList& summaries) { window()->historyEntries()->setStringList(summaries); }
    Q_INVOKABLE void setStepCount(int count) {
        QList<vn::SequenceStepRow> list;
        for (int i = 0; i < count; ++i) list << vn::SequenceStepRow{QStringLiteral("A"), 0, 0, false};
        window()->planSteps()->setRows(list);
    }

    // Replaces the plan's step rows with the given records: every row rebuilt,
    // or, as an edit does, only the rows that changed; told as the user's
    // edit of one row ("remove" or "swap" with the next) where `edit` names one.
    Q_INVOKABLE void setSteps(const QVariantList& rows) { window()->planSteps()->setRows(stepRows(rows)); }
    Q_INVOKABLE void editSteps(const QVariantList& rows, const QString& edit = {}, int row = 0) {
        const auto kind = edit == QLatin1String("remove") ? vn::RowEdit::Kind::Remove
                          : edit == QLatin1String("swap") ? vn::RowEdit::Kind::SwapWithNext
                                                          : vn::RowEdit::Kind::None;
        window()->planSteps()->updateRows(stepRows(rows), {kind, row});
    }
    static QList<vn::SequenceStepRow> stepRows(const QVariantList& rows) {
        QList<vn::SequenceStepRow> list;
        for (const QVariant& row : rows) {
            const QVariantMap m = row.toMap();
            list << vn::SequenceStepRow{m.value("keyLabel").toString(), m.value("action").toInt(),
                                        m.value("parameter").toInt(), m.value("sent").toBool()};
        }
        return list;
    }
    // The window's pixels under `item`'s box, in device pixels, row by row: a
    // test's grabImage() scales a window of another ratio down to its size.
    Q_INVOKABLE QVariantMap devicePixels(QQuickItem* item) const {
        QQuickWindow* shown = item ? item->window() : nullptr;
        if (!shown) return {};
        const QImage grabbed = shown->grabWindow();
        const qreal ratio = qreal(grabbed.width()) / shown->width();
        const QRect box = QRectF(item->mapRectToScene(item->boundingRect()).topLeft() * ratio, item->size() * ratio)
                              .toAlignedRect()
                              .intersected(grabbed.rect());
        QVariantList pixels;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x) pixels << uint(grabbed.pixel(x, y));
        return {{"width", box.width()}, {"height", box.height()}, {"ratio", ratio}, {"pixels", pixels}};
    }
    // The page layer's step editor over a plan of taps of the given key
    // codes, in place of the tests' stand-ins until removeSequenceEditor().
    Q_INVOKABLE void installSequenceEditor(const QList<int>& keyCodes) {
        auto controller = std::make_shared<vn::SequenceController>();
        for (int code : keyCodes) controller->steps.push_back({vn::StepAction::Tap, uint32_t(code), 0});
        vn::install_sequence_editor_handlers(*window(), controller);
        vn::refresh_plan_view(*window(), *controller);
    }
    Q_INVOKABLE void removeSequenceEditor() {
        auto* w = window();
        w->install(&vn::AppWindow::addStep, [] {});
        w->install(&vn::AppWindow::editStep, [](int, int) {});
        w->install(&vn::AppWindow::switchMode, [](bool) {});
        w->install(&vn::AppWindow::clearSteps, [] {});
        w->install(&vn::AppWindow::historyEntryChosen, [](int, bool) {});
        w->install(&vn::AppWindow::togglePickKey, [] {});
        w->install(&vn::AppWindow::pickerKeyPressed, [](int) {});
    }
    // Fills the key drop-down's names.
    Q_INVOKABLE void setKeyOptions(const QStringList& names) { window()->keyOptions()->setStringList(names); }

    Q_INVOKABLE QVariantMap candidate(int index) const {
        const auto* model = window()->listenerCandidates();
        if (index < 0 || index >= model->rowCount()) return {};
        const auto& row = model->at(index);
        return {{"name", row.name}, {"path", row.path}, {"pid", row.pid}, {"selected", row.selected}};
    }

    // A stand-in for the core's listing handler, with its observable rules
    // (listing opens the panel and resets every row unticked), and the core's
    // own selection handler.
    Q_INVOKABLE void installListenerHandlers(const QVariantList& rows, const QString& status) {
        QList<vn::ListenerCandidateRow> list;
        for (const QVariant& row : rows) {
            auto record = candidateFrom(row);
            record.selected = false;
            list << record;
        }
        auto* w = window();
        w->install(&vn::AppWindow::listListenerCandidates, [w, list, status] {
            ++s_listings;
            w->setAppPanelOpen(true);
            w->setSelectedAppCount(0);
            w->listenerCandidates()->setRows(list);
            w->setAppPanelStatus(status);
        });
        w->install(&vn::AppWindow::appRowToggled,
                   [w](int index, bool ticked) { vn::toggle_candidate_selection(vn::WindowRef(w), index, ticked); });
    }
    Q_INVOKABLE int listings() const { return s_listings; }
    // A selection handler that writes nothing back.
    Q_INVOKABLE void ignoreToggles() {
        window()->install(&vn::AppWindow::appRowToggled, [](int, bool) {});
    }

    // The accessibility node of an item as an assistive client sees it.
    Q_INVOKABLE QVariantMap accessible(QObject* item) const {
        return describe(QAccessible::queryAccessibleInterface(item));
    }
    // Every accessible node inside an item, found from the window down as an
    // assistive client walks the tree.
    Q_INVOKABLE QVariantList accessibleTree(QQuickItem* root) const {
        QVariantList all, out;
        if (!root || !root->window()) return out;
        collect(QAccessible::queryAccessibleInterface(root->window()), all);
        for (const QVariant& node : all) {
            auto* item = qobject_cast<QQuickItem*>(node.toMap().value("object").value<QObject*>());
            if (item && (item == root || root->isAncestorOf(item))) out << node;
        }
        return out;
    }
    // Runs the node's default action, as an assistive client would.
    Q_INVOKABLE bool accessibleDefaultAction(QObject* item) const {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(item);
        if (!iface || !iface->actionInterface()) return false;
        const QStringList names = iface->actionInterface()->actionNames();
        if (names.isEmpty()) return false;
        iface->actionInterface()->doAction(names.first());
        return true;
    }

    // Runs one named action of the node ("Press", "Increase", …).
    Q_INVOKABLE bool accessibleAction(QObject* item, const QString& name) const {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(item);
        if (!iface || !iface->actionInterface() || !iface->actionInterface()->actionNames().contains(name))
            return false;
        iface->actionInterface()->doAction(name);
        return true;
    }

    // Sets the node's value, as an assistive client would; false when it has none.
    Q_INVOKABLE bool accessibleSetValue(QObject* item, const QVariant& value) const {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(item);
        if (!iface || !iface->valueInterface()) return false;
        iface->valueInterface()->setCurrentValue(value);
        return true;
    }

    // The requests to the system's screen reader made since the last call,
    // as the stand-in recorded them ({text, priority}), in order.
    Q_INVOKABLE QVariantList takeAnnouncementRequests() const {
        QVariantList out;
        QFile record(qEnvironmentVariable("VORNACLE_ANNOUNCEMENTS"));
        if (!record.open(QIODevice::ReadWrite)) return out;
        for (const QByteArray& line : record.readAll().split('\n'))
            if (!line.isEmpty()) out << QJsonDocument::fromJson(line).object().toVariantMap();
        record.resize(0);
        return out;
    }

    // The interface as the named bridge reads it: "cocoa" (VoiceOver) or "atspi" (Orca).
    Q_INVOKABLE void readThrough(const QString& bridge) const {
        vn::set_accessible_bridge(bridge == QLatin1String("cocoa") ? vn::platform::AccessibilityBridge::Cocoa
                                                                   : vn::platform::AccessibilityBridge::AtSpi);
    }
    // The node as VoiceOver gets it through Qt 6.4's Cocoa bridge (tests/support/cocoa_bridge.h).
    Q_INVOKABLE QVariantMap voiceOver(QObject* item) const {
        namespace cocoa = vn::test_support::cocoa;
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(item);
        if (!node || !node->isValid()) return {};
        return {{"role", cocoa::ax_role(node)},
                {"title", cocoa::ax_title(node)},
                {"hasValue", cocoa::has_ax_value(node)},
                {"value", cocoa::ax_value(node)},
                {"spoken", cocoa::spoken(node)},
                {"actions", cocoa::ax_actions(node)},
                {"focusSettable", cocoa::focus_settable(node)}};
    }
    // VoiceOver's action on the node ("AXPress", "AXIncrement"): true when the bridge did something.
    Q_INVOKABLE bool voiceOverAction(QObject* item, const QString& action) const {
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(item);
        return node && vn::test_support::cocoa::perform(node, action);
    }
    // VoiceOver sets AXFocused on the node, as "keyboard focus follows the VoiceOver cursor" does.
    Q_INVOKABLE void voiceOverFocus(QObject* item) const {
        if (QAccessibleInterface* node = QAccessible::queryAccessibleInterface(item))
            vn::test_support::cocoa::set_focused(node);
    }

    // Holds the animation clock (true) or lets it follow real time again.
    // While held, an endless animation keeps the driver running: a stopped
    // driver would let the animation system fall back on real time.
    Q_INVOKABLE void holdAnimations(bool held) {
        driver()->hold(held);
        if (!held) {
            keepRunning_.stop();
            return;
        }
        keepRunning_.start();
        stepAnimations(0);  // started, and the animation system's last tick is now
    }
    // Lets queued animation starts happen, then moves the held clock on by `ms`.
    Q_INVOKABLE void stepAnimations(int ms) {
        // A changed property starts its animation two queued calls later.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        driver()->step(ms);
    }

private:
    static vn::AppWindow* window() { return vn::AppWindow::instance(); }
    SteppedAnimationDriver* driver() { return driver_; }
    SteppedAnimationDriver* driver_;
    QVariantAnimation keepRunning_;
    static inline int s_listings = 0;
};

class Setup : public QObject {
    Q_OBJECT
public slots:
    void applicationAvailable() {
        // The component tests run against the one real window contract.
        vn::AppWindow::setInstance(new vn::AppWindow(QCoreApplication::instance()));
        // The stand-in records each request to the system's screen reader here.
        if (announcements_.isValid())
            qputenv("VORNACLE_ANNOUNCEMENTS", announcements_.filePath(QStringLiteral("announcements")).toLocal8Bit());
    }
    void qmlEngineAvailable(QQmlEngine* engine) {
        // The module's qmldir lives at qrc:/Vornacle; Qt 6.4 does not look there by itself.
        engine->addImportPath(QStringLiteral("qrc:/"));
        static bool registered = false;
        if (registered) return;
        registered = true;
        qmlRegisterSingletonInstance("VornacleTest", 1, 0, "VnTest", new VnTest(this));
    }

private:
    QTemporaryDir announcements_;  // under TMPDIR, removed with the run
};

QUICK_TEST_MAIN_WITH_SETUP(vornacle, Setup)

#include "quick_main.moc"
