#pragma once
// The words of a step row, written once: the row shows them and names its
// buttons with them (ui/sequence/StepRowShared.qml, through the StepWords
// singleton, given the window's language), and the page layer hears a step
// edit in them (src/pages/plan_view.cpp).
#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QStringView>

#include <cstddef>

#include "ui/contract/SharedValues.h"
#include "ui/contract/StepVocabulary.h"

namespace vn {

// A step row's buttons, and the form's Add, in the order of StepRowWords::button.
enum class StepEditButton { Add, MoveUp, MoveDown, Delete };

struct StepRowWords {
    QStringView action[4];  // by StepAction, before the key or the wait
    QStringView numbered;   // "Step %1: " before the step's text
    QStringView button[4];  // by StepEditButton
    QStringView heard;      // a step edit: the button's name, then the step's row
};

// Per language, in the rows of languageRow.
inline constexpr StepRowWords kStepRowWords[3] = {
    {{u"点按 ", u"按下 ", u"松开 ", u"等待 "}, u"第 %1 步：", {u"添加", u"上移", u"下移", u"删除步骤"}, u"%1，%2"},
    {{u"Tap ", u"Key down ", u"Key up ", u"Wait "},
     u"Step %1: ",
     {u"Add", u"Move up", u"Move down", u"Delete step"},
     u"%1, %2"},
    {{u"押して離す ", u"押下 ", u"解放 ", u"待機 "},
     u"ステップ %1：",
     {u"追加", u"上へ", u"下へ", u"ステップを削除"},
     u"%1、%2"},
};
static_assert(int(step_action_enum::StepAction::Tap) == 0 && int(step_action_enum::StepAction::KeyDown) == 1 &&
              int(step_action_enum::StepAction::KeyUp) == 2 && int(step_action_enum::StepAction::Wait) == 3);

// The words in the window's language (AppWindow.language): a binding that
// passes it re-evaluates when the language changes.
class StepWordsSource : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(StepWords)
    QML_SINGLETON
public:
    using QObject::QObject;
    // "Tap ", "Wait ": the word before a step's key or wait (a StepAction).
    Q_INVOKABLE QString action(const QString& language, int action) const {
        return std::size_t(action) < 4 ? words(language).action[action].toString() : QString();
    }
    // "Step %1: ".
    Q_INVOKABLE QString numbered(const QString& language) const { return words(language).numbered.toString(); }
    Q_INVOKABLE QString addName(const QString& language) const { return name(language, StepEditButton::Add); }
    Q_INVOKABLE QString moveUpName(const QString& language) const { return name(language, StepEditButton::MoveUp); }
    Q_INVOKABLE QString moveDownName(const QString& language) const { return name(language, StepEditButton::MoveDown); }
    Q_INVOKABLE QString deleteName(const QString& language) const { return name(language, StepEditButton::Delete); }

private:
    static const StepRowWords& words(const QString& language) { return kStepRowWords[languageRow(language)]; }
    static QString name(const QString& language, StepEditButton button) {
        return words(language).button[std::size_t(button)].toString();
    }
};

}  // namespace vn
