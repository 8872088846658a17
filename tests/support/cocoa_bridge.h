#pragma once
// A model of what VoiceOver gets from a node of the window: Qt's Cocoa
// accessibility bridge as it is in qtbase v6.4.2 (the toolkit this program
// builds with), written down as facts, each with the file and line it was read
// from. Files, all under qtbase/src:
//   A  plugins/platforms/cocoa/qcocoaaccessibility.mm
//   E  plugins/platforms/cocoa/qcocoaaccessibilityelement.mm
//   B  gui/accessible/qaccessiblebridgeutils.cpp
// Only the rows the window's nodes reach are here. What VoiceOver speaks of
// an element is Apple's side: for a static text its AXValue, for any other
// element its AXTitle (or AXDescription) and its AXValue.
#include <QAccessible>
#include <QString>
#include <QStringList>

namespace vn::test_support::cocoa {

// ---- AXRole: the role table (A:82-136) and its one special case.
struct RoleRow {
    QAccessible::Role qt;
    const char* ax;
    const char* where;
};
inline constexpr RoleRow kRoles[] = {
    {QAccessible::MenuItem, "AXMenuItem", "A:85"},
    {QAccessible::ScrollBar, "AXScrollBar", "A:87"},
    {QAccessible::PopupMenu, "AXMenu", "A:94"},
    {QAccessible::SpinBox, "AXIncrementor", "A:103"},
    // No editable-state case in v6.4.2: a read-only combo box stays AXComboBox
    // (later versions make it AXMenuButton); either way it has no value of its own.
    {QAccessible::ComboBox, "AXComboBox", "A:106"},
    {QAccessible::RadioButton, "AXRadioButton", "A:107"},
    {QAccessible::CheckBox, "AXCheckBox", "A:108"},
    {QAccessible::StaticText, "AXStaticText", "A:109"},
    {QAccessible::Button, "AXButton", "A:117"},
    {QAccessible::EditableText, "AXTextField", "A:118"},
    {QAccessible::List, "AXList", "A:122"},
    {QAccessible::ListItem, "AXStaticText", "A:123"},
};
// A text field with the multi-line state becomes AXTextArea (A:154-155);
// a role without a row becomes AXGroup (A:163): the Notification role is one.
inline QString ax_role(QAccessibleInterface* node) {
    for (const RoleRow& row : kRoles)
        if (row.qt == node->role()) return QString::fromLatin1(row.ax);
    return QStringLiteral("AXGroup");
}

// ---- AXTitle: the name, except for a static text (E:205-212). AXDescription:
// the description (E:255-261).
inline QString ax_title(QAccessibleInterface* node) {
    return node->role() == QAccessible::StaticText ? QString() : node->text(QAccessible::Name);
}

// ---- AXValue: only where hasValueAttribute holds (A:311-323, asked at E:290):
// an editable or static text, a node with a value interface, a checkable node.
inline bool has_ax_value(QAccessibleInterface* node) {
    return node->role() == QAccessible::EditableText || node->role() == QAccessible::StaticText ||
           node->valueInterface() || node->state().checkable;
}
// getValueAttribute (A:325-365): a static text's name (A:328-330); an editable
// text's text (A:331-352); the value interface's current value as text
// (A:354-356); a checkable node's 0 or 1 (A:358-362).
inline QString ax_value(QAccessibleInterface* node) {
    if (!has_ax_value(node)) return {};
    if (node->role() == QAccessible::StaticText) return node->text(QAccessible::Name);
    if (node->role() == QAccessible::EditableText && node->textInterface())
        return node->textInterface()->text(0, node->textInterface()->characterCount());
    if (QAccessibleValueInterface* value = node->valueInterface()) return value->currentValue().toString();
    return node->state().checked ? QStringLiteral("1") : QStringLiteral("0");
}

// What VoiceOver has to speak on reaching the node.
inline QString spoken(QAccessibleInterface* node) {
    if (ax_role(node) == QLatin1String("AXStaticText")) return ax_value(node);
    QStringList parts{ax_title(node), node->text(QAccessible::Description), ax_value(node)};
    parts.removeAll(QString());
    return parts.join(QLatin1Char(' '));
}

// ---- Actions. The listed ones are effectiveActionNames (B:21-34: the
// interface's own, plus increase and decrease for a value interface, B:27-32),
// translated by getTranslatedAction (A:256-270), unknown ones dropped (E:509-523).
struct ActionRow {
    const QString& (*qt)();
    const char* ax;
    const char* where;
};
inline const ActionRow kActions[] = {
    {&QAccessibleActionInterface::pressAction, "AXPress", "A:258-259"},
    {&QAccessibleActionInterface::increaseAction, "AXIncrement", "A:260-261"},
    {&QAccessibleActionInterface::decreaseAction, "AXDecrement", "A:262-263"},
    {&QAccessibleActionInterface::showMenuAction, "AXShowMenu", "A:264-265"},
    {&QAccessibleActionInterface::setFocusAction, "AXRaise", "A:266-267"},
    {&QAccessibleActionInterface::toggleAction, "AXPress", "A:268-269"},
};
inline QStringList effective_action_names(QAccessibleInterface* node) {
    QStringList names = node->actionInterface() ? node->actionInterface()->actionNames() : QStringList{};
    if (node->valueInterface()) {
        for (const QString& step :
             {QAccessibleActionInterface::increaseAction(), QAccessibleActionInterface::decreaseAction()})
            if (!names.contains(step)) names << step;
    }
    return names;
}
inline QStringList ax_actions(QAccessibleInterface* node) {
    QStringList out;
    for (const QString& name : effective_action_names(node))
        for (const ActionRow& row : kActions)
            if (row.qt() == name) out << QString::fromLatin1(row.ax);
    return out;
}

// The reverse, translateAction (A:291-309): AXPress is the toggle action on a
// check box or radio button (A:293-295), else press (A:296).
inline QString qt_action(QAccessibleInterface* node, const QString& ax) {
    if (ax == QLatin1String("AXPress"))
        return node->role() == QAccessible::CheckBox || node->role() == QAccessible::RadioButton
                   ? QAccessibleActionInterface::toggleAction()
                   : QAccessibleActionInterface::pressAction();
    if (ax == QLatin1String("AXIncrement")) return QAccessibleActionInterface::increaseAction();
    if (ax == QLatin1String("AXDecrement")) return QAccessibleActionInterface::decreaseAction();
    if (ax == QLatin1String("AXShowMenu")) return QAccessibleActionInterface::showMenuAction();
    if (ax == QLatin1String("AXRaise")) return QAccessibleActionInterface::setFocusAction();
    return {};
}

// accessibilityPerformAction (E:543-549): performEffectiveAction (B:36-73) does
// the action only if the interface lists it (B:10-19, B:40); increase and
// decrease of an unlisted kind step the value interface instead (B:42-72).
inline bool perform(QAccessibleInterface* node, const QString& ax) {
    const QString name = qt_action(node, ax);
    QAccessibleActionInterface* actions = node->actionInterface();
    if (actions && actions->actionNames().contains(name)) {
        actions->doAction(name);
        return true;
    }
    if (name != QAccessibleActionInterface::increaseAction() && name != QAccessibleActionInterface::decreaseAction())
        return false;
    QAccessibleValueInterface* value = node->valueInterface();
    if (!value) return false;
    bool ok = false;
    double step = value->minimumStepSize().toDouble(&ok);
    if (!ok || qFuzzyIsNull(step)) {
        bool minOk = false, maxOk = false;
        const double min = value->minimumValue().toDouble(&minOk);
        const double max = value->maximumValue().toDouble(&maxOk);
        if (!minOk || !maxOk) return false;
        step = (max - min) / 10;
    }
    const double current = value->currentValue().toDouble(&ok);
    if (!ok) return false;
    value->setCurrentValue(current + (name == QAccessibleActionInterface::decreaseAction() ? -step : step));
    return true;
}

// AXFocused is settable on a focusable node (E:467-468); setting it calls the
// focus action on any action interface, listed or not (E:485-487).
inline bool focus_settable(QAccessibleInterface* node) { return node->state().focusable; }
inline void set_focused(QAccessibleInterface* node) {
    if (QAccessibleActionInterface* actions = node->actionInterface())
        actions->doAction(QAccessibleActionInterface::setFocusAction());
}

}  // namespace vn::test_support::cocoa
