#pragma once
// Values C++ and QML both write or compare, each list written once (as
// CheckState.h does for the check states): the logic reads
// language_code::english, QML reads LanguageCode.english. A misspelt name
// fails the build on one side and qmllint on the other, where a misspelt
// string would pass both.
//
// Each list is X(name, value): VN_SHARED_*_CONSTANT make its C++ constants,
// VN_SHARED_STRING / VN_SHARED_INT its singleton's properties.
#include <QtQml/qqmlregistration.h>
#include <QLatin1String>
#include <QObject>
#include <QString>
#include <QStringView>

#include <cstddef>
#include <iterator>

// AppWindow's `historyError`: which access to the stored plans failed (empty
// when none did).
#define VN_HISTORY_ERRORS(X) \
    X(load, "load")          \
    X(save, "save")

// The `kind` of a row of `sentEvents`.
#define VN_SENT_EVENT_KINDS(X) \
    X(held, "held")            \
    X(repeat, "repeat")        \
    X(down, "down")            \
    X(upMissing, "up-missing") \
    X(up, "up")

// The `responseKind` of a row of `responses`: how the receiver answered.
#define VN_RESPONSE_KINDS(X) \
    X(carbon, "carbon")      \
    X(hotkey, "hotkey")      \
    X(notice, "gd-notice")

// AppWindow's `language`: the codes the window offers, in the menu's order.
#define VN_LANGUAGE_CODES(X) \
    X(chinese, "zh")         \
    X(english, "en")         \
    X(japanese, "ja")

// AppWindow's `sequenceTab`: the sequence card's tabs.
#define VN_SEQUENCE_TABS(X) \
    X(steps, 0)             \
    X(sent, 1)              \
    X(responses, 2)

// What the window lets the user pick. The plan's are the engine's own
// (src/professional_sequence.h), tied to them where the page layer reads both.
#define VN_LIMITS(X)    \
    X(minWaitMs, 20)    \
    X(maxWaitMs, 2000)  \
    X(waitStepMs, 20)   \
    X(maxPlanSteps, 32) \
    X(maxListenerApps, 6)

#define VN_SHARED_STRING_CONSTANT(name, value) inline constexpr QLatin1String name{value};
#define VN_SHARED_INT_CONSTANT(name, value) inline constexpr int name = value;

// The properties of a list's singleton, each returning the constant in `space`.
#define VN_SHARED_STRING(space, name)           \
    Q_PROPERTY(QString name READ name CONSTANT) \
public:                                         \
    QString name() const { return space::name; }
#define VN_SHARED_INT(space, name)          \
    Q_PROPERTY(int name READ name CONSTANT) \
public:                                     \
    int name() const { return space::name; }

namespace vn {

// What the window announces (AppWindow::announce, the Announcer in Main.qml):
// a message replaces the queued one of its topic, and Main.qml says which
// topics are paced and which belong to a page. `Focus` is the announcer's own:
// a focused control's new label. An enumeration on both sides (Topic::Panel in
// C++, Topic.Panel in QML), so that no string can make a topic of its own.
namespace announcement {
Q_NAMESPACE
QML_NAMED_ELEMENT(Topic)
enum class Topic { Status, Panel, Sequence, Plan, Steps, Pick, History, Recent, Notice, Page, Value, Language, Focus };
Q_ENUM_NS(Topic)
}  // namespace announcement
using announcement::Topic;

// The toolkit's values that the window's QML compares and passes, under their
// own names: `Toolkit.Key_Space` for Qt::Key_Space. Looking one up as
// `Qt.Key_Space` would first build the engine's table of every enumeration in
// the toolkit's namespace, about six million instructions, before the first
// frame (the first control's focus reason) or on a window's first key.
namespace toolkit {
Q_NAMESPACE
QML_NAMED_ELEMENT(Toolkit)
#define VN_TOOLKIT_VALUES(X)   \
    X(Key_Space)               \
    X(Key_Return)              \
    X(Key_Enter)               \
    X(Key_Escape)              \
    X(Key_Left)                \
    X(Key_Up)                  \
    X(Key_Right)               \
    X(Key_Down)                \
    X(Key_Home)                \
    X(Key_End)                 \
    X(Key_Shift)               \
    X(Key_Control)             \
    X(Key_Meta)                \
    X(Key_Alt)                 \
    X(Key_AltGr)               \
    X(Key_Super_L)             \
    X(Key_Super_R)             \
    X(Key_Hyper_L)             \
    X(Key_Hyper_R)             \
    X(ShiftModifier)           \
    X(ControlModifier)         \
    X(AltModifier)             \
    X(MetaModifier)            \
    X(KeypadModifier)          \
    X(MouseFocusReason)        \
    X(TabFocusReason)          \
    X(BacktabFocusReason)      \
    X(ActiveWindowFocusReason) \
    X(OtherFocusReason)        \
    X(AllButtons)
#define VN_TOOLKIT_VALUE(name) name = Qt::name,
enum Value { VN_TOOLKIT_VALUES(VN_TOOLKIT_VALUE) };
#undef VN_TOOLKIT_VALUE
Q_ENUM_NS(Value)
}  // namespace toolkit

namespace history_error {
VN_HISTORY_ERRORS(VN_SHARED_STRING_CONSTANT)
}
namespace sent_event_kind {
VN_SENT_EVENT_KINDS(VN_SHARED_STRING_CONSTANT)
}
namespace response_kind {
VN_RESPONSE_KINDS(VN_SHARED_STRING_CONSTANT)
}
namespace language_code {
VN_LANGUAGE_CODES(VN_SHARED_STRING_CONSTANT)
}

// The row of a window's language in the tables kept per language, which
// follow VN_LANGUAGE_CODES: every code the window does not offer reads as
// the first, Chinese.
inline std::size_t languageRow(QStringView code) {
#define VN_LANGUAGE_CODE_ENTRY(name, value) language_code::name,
    constexpr QLatin1String kCodes[] = {VN_LANGUAGE_CODES(VN_LANGUAGE_CODE_ENTRY)};
#undef VN_LANGUAGE_CODE_ENTRY
    for (std::size_t row = 0; row < std::size(kCodes); ++row) {
        if (code == kCodes[row]) return row;
    }
    return 0;
}
namespace sequence_tab {
VN_SEQUENCE_TABS(VN_SHARED_INT_CONSTANT)
}
namespace limit {
VN_LIMITS(VN_SHARED_INT_CONSTANT)
}

class HistoryErrorNames : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(HistoryError)
    QML_SINGLETON
#define VN_HISTORY_ERROR_PROPERTY(name, value) VN_SHARED_STRING(history_error, name)
    VN_HISTORY_ERRORS(VN_HISTORY_ERROR_PROPERTY)
#undef VN_HISTORY_ERROR_PROPERTY
public:
    using QObject::QObject;
};

class SentEventKindNames : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(SentEventKind)
    QML_SINGLETON
#define VN_SENT_EVENT_KIND_PROPERTY(name, value) VN_SHARED_STRING(sent_event_kind, name)
    VN_SENT_EVENT_KINDS(VN_SENT_EVENT_KIND_PROPERTY)
#undef VN_SENT_EVENT_KIND_PROPERTY
public:
    using QObject::QObject;
};

class ResponseKindNames : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(ResponseKind)
    QML_SINGLETON
#define VN_RESPONSE_KIND_PROPERTY(name, value) VN_SHARED_STRING(response_kind, name)
    VN_RESPONSE_KINDS(VN_RESPONSE_KIND_PROPERTY)
#undef VN_RESPONSE_KIND_PROPERTY
public:
    using QObject::QObject;
};

class LanguageCodeNames : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(LanguageCode)
    QML_SINGLETON
#define VN_LANGUAGE_CODE_PROPERTY(name, value) VN_SHARED_STRING(language_code, name)
    VN_LANGUAGE_CODES(VN_LANGUAGE_CODE_PROPERTY)
#undef VN_LANGUAGE_CODE_PROPERTY
public:
    using QObject::QObject;
};

class SequenceTabNumbers : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(SequenceTab)
    QML_SINGLETON
#define VN_SEQUENCE_TAB_PROPERTY(name, value) VN_SHARED_INT(sequence_tab, name)
    VN_SEQUENCE_TABS(VN_SEQUENCE_TAB_PROPERTY)
#undef VN_SEQUENCE_TAB_PROPERTY
public:
    using QObject::QObject;
};

class LimitNumbers : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Limits)
    QML_SINGLETON
#define VN_LIMIT_PROPERTY(name, value) VN_SHARED_INT(limit, name)
    VN_LIMITS(VN_LIMIT_PROPERTY)
#undef VN_LIMIT_PROPERTY
public:
    using QObject::QObject;
};

}  // namespace vn
