#pragma once
// Values C++ and QML both write or compare, each defined once (as
// CheckState.h does for the check states): the logic reads
// history_error::kLoad, QML reads HistoryError.load.
#include <QtQml/qqmlregistration.h>
#include <QLatin1String>
#include <QObject>
#include <QString>

namespace vn {

// AppWindow's `historyError`: which access to the stored plans failed (empty
// when none did).
namespace history_error {
inline constexpr QLatin1String kLoad{"load"};
inline constexpr QLatin1String kSave{"save"};
}  // namespace history_error

// The `kind` of a row of `sentEvents`.
namespace sent_event_kind {
inline constexpr QLatin1String kHeld{"held"};
inline constexpr QLatin1String kRepeat{"repeat"};
inline constexpr QLatin1String kDown{"down"};
inline constexpr QLatin1String kUpMissing{"up-missing"};
inline constexpr QLatin1String kUp{"up"};
}  // namespace sent_event_kind

// AppWindow's `language`: the codes the window offers, in the menu's order.
namespace language_code {
inline constexpr QLatin1String kChinese{"zh"};
inline constexpr QLatin1String kEnglish{"en"};
inline constexpr QLatin1String kJapanese{"ja"};
}  // namespace language_code

// AppWindow's `sequenceTab`: the sequence card's tabs.
namespace sequence_tab {
inline constexpr int kSteps = 0;
inline constexpr int kSent = 1;
inline constexpr int kResponses = 2;
}  // namespace sequence_tab

class HistoryErrorNames : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(HistoryError)
    QML_SINGLETON
    Q_PROPERTY(QString load READ load CONSTANT)
    Q_PROPERTY(QString save READ save CONSTANT)

public:
    using QObject::QObject;
    QString load() const { return history_error::kLoad; }
    QString save() const { return history_error::kSave; }
};

class SentEventKindNames : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(SentEventKind)
    QML_SINGLETON
    Q_PROPERTY(QString held READ held CONSTANT)
    Q_PROPERTY(QString repeat READ repeat CONSTANT)
    Q_PROPERTY(QString down READ down CONSTANT)
    Q_PROPERTY(QString upMissing READ upMissing CONSTANT)
    Q_PROPERTY(QString up READ up CONSTANT)

public:
    using QObject::QObject;
    QString held() const { return sent_event_kind::kHeld; }
    QString repeat() const { return sent_event_kind::kRepeat; }
    QString down() const { return sent_event_kind::kDown; }
    QString upMissing() const { return sent_event_kind::kUpMissing; }
    QString up() const { return sent_event_kind::kUp; }
};

class LanguageCodeNames : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(LanguageCode)
    QML_SINGLETON
    Q_PROPERTY(QString chinese READ chinese CONSTANT)
    Q_PROPERTY(QString english READ english CONSTANT)
    Q_PROPERTY(QString japanese READ japanese CONSTANT)

public:
    using QObject::QObject;
    QString chinese() const { return language_code::kChinese; }
    QString english() const { return language_code::kEnglish; }
    QString japanese() const { return language_code::kJapanese; }
};

class SequenceTabNumbers : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(SequenceTab)
    QML_SINGLETON
    Q_PROPERTY(int steps READ steps CONSTANT)
    Q_PROPERTY(int sent READ sent CONSTANT)
    Q_PROPERTY(int responses READ responses CONSTANT)

public:
    using QObject::QObject;
    int steps() const { return sequence_tab::kSteps; }
    int sent() const { return sequence_tab::kSent; }
    int responses() const { return sequence_tab::kResponses; }
};

}  // namespace vn
