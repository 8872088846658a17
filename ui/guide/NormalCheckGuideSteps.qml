import QtQuick
import Vornacle

// The guide page of the normal check: choose modifiers, press the key, locate
// the app. The first and last explanations name the platform's keys and
// permissions, so each has a wording per platform and only one exists.
Column {
    id: page
    objectName: "normalCheckGuideSteps"

    component GuideModifierTipWindows: GuideStepText {
        text: Lang.pick("点选 Ctrl、Alt、Shift、Win；没有修饰键就直接开始。",
                        "Select Ctrl, Alt, Shift, or Win. Leave them off if not needed.",
                        "Ctrl、Alt、Shift、Win を選びます。不要なら選択せずに進みます。")
    }
    component GuideModifierTipMac: GuideStepText {
        text: Lang.pick("点选 Control、Option、Shift、Command；没有修饰键就直接开始。",
                        "Select Control, Option, Shift, or Command. Leave them off if not needed.",
                        "Control、Option、Shift、Command を選びます。不要なら選択せずに進みます。")
    }
    component GuideLocateTipWindows: GuideStepText {
        text: Lang.pick("提示占用后，点“定位占用软件”。定位可能执行原快捷键操作。",
                        "If a conflict is shown, click Locate the app. This may run the shortcut action.",
                        "競合があれば「使用中のアプリを特定」をクリック。元の操作が実行される場合があります。")
    }
    component GuideLocateTipMac: GuideStepText {
        text: Lang.pick("点“定位占用软件”，按提示允许辅助功能。定位可能执行原快捷键操作。",
                        "Click Locate the app and grant Accessibility access when prompted. This may run the shortcut action.",
                        "「使用中のアプリを特定」をクリックし、案内に従ってアクセシビリティを許可します。元の操作が実行される場合があります。")
    }

    width: 348
    // A tip that does not exist has no height, so the column gives it neither place nor spacing.
    spacing: 12

    GuideStepTitle {
        text: Lang.pick("1  选择修饰键", "1  Choose modifiers", "1  修飾キーを選ぶ")
    }
    Loader {
        objectName: "guideModifierTipWindowsSlot"
        width: page.width
        active: !AppWindow.isMacos
        visible: active
        sourceComponent: GuideModifierTipWindows {}
    }
    Loader {
        objectName: "guideModifierTipMacSlot"
        width: page.width
        active: AppWindow.isMacos
        visible: active
        sourceComponent: GuideModifierTipMac {}
    }
    GuideStepTitle {
        text: Lang.pick("2  输入目标键", "2  Press the target key", "2  対象キーを押す")
    }
    GuideStepText {
        text: Lang.pick("点“开始检测”，只按要检查的那个键。",
                        "Click Start check, then press only the target key.",
                        "「検出を開始」をクリックし、対象キーだけを押します。")
    }
    GuideStepTitle {
        text: Lang.pick("3  定位占用软件", "3  Locate the app", "3  使用中のアプリを調べる")
    }
    Loader {
        objectName: "guideLocateTipWindowsSlot"
        width: page.width
        active: !AppWindow.isMacos
        visible: active
        sourceComponent: GuideLocateTipWindows {}
    }
    Loader {
        objectName: "guideLocateTipMacSlot"
        width: page.width
        active: AppWindow.isMacos
        visible: active
        sourceComponent: GuideLocateTipMac {}
    }
}
