#pragma once
// AppWindow: the one contract between the logic and the user interface.
// The logic writes and reads typed properties; QML binds to them and emits the
// callback signals, whose single handler each the program entry installs.
#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QHash>
#include <QMetaMethod>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QStringListModel>
#include <functional>

#include "ui/contract/CheckState.h"
#include "ui/contract/RowModel.h"
#include "ui/contract/Rows.h"
#include "ui/contract/SharedValues.h"
#include "ui/contract/StatusColors.h"

class QQmlEngine;
class QJSEngine;

// A stored property with getter, equality-checked setter and change signal.
#define VN_PROPERTY(Type, name, Name, init) VN_PROPERTY_READ(Type, name, Name, name, init)

// The same, read in C++ through a getter of another name (one the logic uses by name).
#define VN_PROPERTY_READ(Type, name, Name, getter, init)                   \
    Q_PROPERTY(Type name READ getter WRITE set##Name NOTIFY name##Changed) \
public:                                                                    \
    Type getter() const { return name##_; }                                \
    void set##Name(const Type& value) {                                    \
        if (name##_ == value) return;                                      \
        name##_ = value;                                                   \
        emit name##Changed();                                              \
        updateDerived();                                                   \
    }                                                                      \
    Q_SIGNAL void name##Changed();                                         \
                                                                           \
private:                                                                   \
    Type name##_ = init;

// A property computed from others; it is never set.
#define VN_DERIVED(Type, name)                           \
    Q_PROPERTY(Type name READ name NOTIFY name##Changed) \
public:                                                  \
    Type name() const { return name##_; }                \
    Q_SIGNAL void name##Changed();                       \
                                                         \
private:                                                 \
    Type name##_{};

// A list model that the window owns for its whole life; the logic replaces its rows.
// QML sees it as Face: a registered class without template arguments that
// carries `count`, named with its namespace so QML tooling finds its description.
// NOLINTBEGIN(bugprone-macro-parentheses): the arguments are a type and a name, which take no parentheses
#define VN_MODEL(Type, Face, name)                       \
    Q_PROPERTY(vn::Face* name READ name##Model CONSTANT) \
public:                                                  \
    Type* name() const { return name##_; }               \
    Face* name##Model() const { return name##_; }        \
                                                         \
private:                                                 \
    Type* name##_ = new Type(this);
// NOLINTEND(bugprone-macro-parentheses)

namespace vn {

using CandidateModel = RowModel<ListenerCandidateRow>;
using StepModel = RowModel<SequenceStepRow>;
using SentEventModel = RowModel<SentEventItem>;
using ResponseModel = RowModel<ResponseItem>;

class AppWindow : public QObject {
    Q_OBJECT

    VN_PROPERTY(QColor, statusColor, StatusColor, QColor::fromRgba(status_color::waiting))
    VN_PROPERTY(bool, actionEnabled, ActionEnabled, true)
    VN_PROPERTY(QString, actionLabel, ActionLabel, QStringLiteral("开始检测"))
    VN_PROPERTY(bool, optionSelected, OptionSelected, false)
    VN_PROPERTY(QString, appVersion, AppVersion, {})
    VN_PROPERTY(bool, controlSelected, ControlSelected, false)
    VN_PROPERTY(QString, statusNote, StatusNote, QStringLiteral("安全输入 · 不发送完整组合"))
    VN_PROPERTY(bool, combinationReady, CombinationReady, false)
    VN_MODEL(CandidateModel, RowModelBase, listenerCandidates)
    VN_PROPERTY(QString, appPanelStatus, AppPanelStatus, {})
    VN_PROPERTY(QString, resultDetails, ResultDetails, {})
    VN_PROPERTY(bool, listenerCheckRunning, ListenerCheckRunning, false)
    VN_PROPERTY(int, selectedAppCount, SelectedAppCount, 0)
    VN_PROPERTY(bool, appPanelOpen, AppPanelOpen, false)
    VN_DERIVED(qreal, pageHeight)
    VN_PROPERTY(bool, guideSequenceTab, GuideSequenceTab, false)
    VN_PROPERTY(qreal, guideScrollY, GuideScrollY, 0)
    VN_PROPERTY(bool, guideOpen, GuideOpen, false)
    VN_PROPERTY(bool, listenAsAdmin, ListenAsAdmin, false)
    VN_PROPERTY(bool, isMacos, IsMacos, false)
    VN_PROPERTY(QString, language, Language, QString(language_code::chinese))
    VN_PROPERTY(QString, checkState, CheckState, QString(check_state::idle))
    VN_PROPERTY(QString, ownerPath, OwnerPath, {})
    VN_PROPERTY(bool, professionalMode, ProfessionalMode, false)
    VN_DERIVED(bool, sequenceRunning)
    VN_MODEL(SentEventModel, RowModelBase, sentEvents)
    VN_MODEL(ResponseModel, RowModelBase, responses)
    VN_PROPERTY(QString, planSummary, PlanSummary, {})
    VN_PROPERTY(bool, sequenceAdminListening, SequenceAdminListening, false)
    VN_PROPERTY(QString, sequenceStatus, SequenceStatus, {})
    VN_PROPERTY(int, stepActionIndex, StepActionIndex, 0)
    VN_PROPERTY_READ(int, waitMs, WaitMs, get_wait_ms, 100)
    VN_DERIVED(bool, sequenceEditable)
    VN_MODEL(StringListModel, StringListModel, historyEntries)
    VN_PROPERTY(QString, historyError, HistoryError, {})
    VN_PROPERTY(int, selectedKeyIndex, SelectedKeyIndex, 0)
    VN_PROPERTY(bool, keyNotListed, KeyNotListed, false)
    // Pick key leaves the modifiers to VoiceOver, which ran as picking began.
    VN_PROPERTY(bool, pickLeavesModifiers, PickLeavesModifiers, false)
    VN_PROPERTY_READ(bool, pickingKey, PickingKey, get_picking_key, false)
    VN_MODEL(StringListModel, StringListModel, keyOptions)
    VN_PROPERTY(bool, sequenceStarted, SequenceStarted, false)
    VN_MODEL(StepModel, RowModelBase, planSteps)
    VN_PROPERTY(int, sequenceTab, SequenceTab, sequence_tab::steps)
    VN_PROPERTY(bool, planValid, PlanValid, false)
    VN_PROPERTY(QString, planMessage, PlanMessage, {})
    VN_PROPERTY(bool, shiftSelected, ShiftSelected, false)
    VN_PROPERTY(QString, combinationLabel, CombinationLabel, QStringLiteral("等待目标键"))
    VN_PROPERTY(QString, statusDetail, StatusDetail,
                QStringLiteral("单击 Ctrl、Alt、Shift、Win；开始后只按一个目标键。"))
    VN_PROPERTY(QString, statusTitle, StatusTitle, QStringLiteral("选择修饰键"))
    VN_PROPERTY(bool, commandSelected, CommandSelected, false)

public:
    explicit AppWindow(QObject* parent = nullptr);
    ~AppWindow() override;

    // The QML singleton hands out the instance the entry made (or makes one for
    // component tests that run without an entry).
    static AppWindow* create(QQmlEngine*, QJSEngine*);
    static void setInstance(AppWindow* window);
    static AppWindow* instance();

    // Typed operations the logic uses by name.
    // NOLINTNEXTLINE(readability-identifier-naming): the name the logic calls it by
    void set_sent_event_rows(QList<SentEventItem> rows) { sentEvents_->setRows(std::move(rows)); }
    // NOLINTNEXTLINE(readability-identifier-naming): the name the logic calls it by
    void set_response_rows(QList<ResponseItem> rows) { responses_->setRows(std::move(rows)); }

    // The toolkit window that shows this contract (set by whoever loads the QML).
    QQuickWindow* quickWindow() const { return quickWindow_.data(); }
    void setQuickWindow(QQuickWindow* window) { quickWindow_ = window; }

    // Asks the window's announcer to speak `message` under `topic` (ui/access/Announcer.h):
    // how a component that shows an outcome has it heard.
    Q_INVOKABLE void announce(vn::announcement::Topic topic, const QString& message) {
        emit announcementRequested(topic, message);
    }

    // Installs the one handler of a callback; a second install replaces the first.
    template <typename... Args, typename F>
    void install(void (AppWindow::*signal)(Args...), F&& handler) {
        const int key = QMetaMethod::fromSignal(signal).methodIndex();
        if (auto it = handlers_.find(key); it != handlers_.end()) disconnect(it.value());
        handlers_.insert(key, connect(this, signal, this, std::forward<F>(handler)));
    }

signals:
    // Public callbacks.
    void captureKeyPressed(const QString& keyText, bool control, bool option, bool shift, bool command);
    void startCheck(bool control, bool option, bool shift, bool command);
    void cancelCheck();
    void switchMode(bool professional);
    void languageChosen(const QString& code);
    void locateOwner();
    void resetCheck();
    void openRepository();
    void openFileLocation();
    void startSequenceTest();
    void addStep();
    void togglePickKey();
    void clearSteps();
    void editStep(int index, int op);
    void historyEntryChosen(int index, bool remove);
    void pickerKeyPressed(int keyCode);
    void listListenerCandidates();
    void startListenerCheck();
    void appRowToggled(int index, bool ticked);
    // Window-internal: what announce() asked for.
    void announcementRequested(vn::announcement::Topic topic, const QString& message);

private:
    void updateDerived();

    QHash<int, QMetaObject::Connection> handlers_;
    QPointer<QQuickWindow> quickWindow_;
};

// The QML face of AppWindow. Qt 6.4 constructs a default-constructible
// singleton itself and ignores its create(); going through a foreign type
// makes QML use the factory, so QML and the logic share the one instance.
struct AppWindowForeign {
    Q_GADGET
    QML_FOREIGN(vn::AppWindow)
    QML_NAMED_ELEMENT(AppWindow)
    QML_SINGLETON

public:
    static AppWindow* create(QQmlEngine* engine, QJSEngine* js) { return AppWindow::create(engine, js); }
};

// A weak handle to the window: yields it only on the UI thread and only while it exists.
class WindowRef {
public:
    WindowRef() = default;
    explicit WindowRef(AppWindow* window) : window_(window) {}
    AppWindow* get() const;
    explicit operator bool() const { return get() != nullptr; }

private:
    QPointer<AppWindow> window_;
};

}  // namespace vn
