import QtQuick
import Vornacle

// The line under the step editor: what picking a key awaits (while VoiceOver
// runs, no modifier: it keeps them), why the plan cannot run, or the limits of a plan.
AccessibleText {
    id: hint
    objectName: "stepEditorHint"
    text: AppWindow.pickingKey && AppWindow.keyNotListed
          ? Lang.pick("未识别此键，请重试或取消后从列表选择。",
                      "Key not recognized. Try another or cancel to use the list.",
                      "未対応のキーです。再入力か、中止して一覧から選択。")
          : AppWindow.pickingKey && AppWindow.pickLeavesModifiers
            ? Lang.pick("请按一个键；修饰键留给 VoiceOver，请从按键列表选。",
                        "Press one key. Modifiers stay with VoiceOver: use the Key list.",
                        "キーを1つ入力。修飾キーはVoiceOver用、一覧から選択。")
          : AppWindow.pickingKey
            ? Lang.pick("请按一个键；Esc 也可选，取消请用鼠标。",
                        "Press one key. Esc is selectable; click Cancel to stop.",
                        "キーを1つ入力。Escも選択できます。中止はクリック。")
            : AppWindow.planMessage !== ""
              ? AppWindow.planMessage
              : Lang.pick("最多 32 步 · 总时长 5 秒", "32 steps · 5 seconds maximum", "最大32ステップ・5秒")
    color: AppWindow.pickingKey ? StatusColors.success : AppWindow.planValid ? Theme.quietText : StatusColors.caution
    font.pixelSize: 11
    wrapMode: Text.WordWrap
    clip: true
    // While picking, what it asks for is heard: the prompt, and a key it could not take.
    onTextChanged: if (AppWindow.pickingKey) AppWindow.announce(Topic.Pick, hint.text)
}
