import QtQuick
import Vornacle

// The guide page of the sequence test: add key steps (with an example plan),
// test the sequence, read the results. The tip before the last step names
// the platform's permission or option, so it has one wording per platform.
Column {
    id: page
    objectName: "sequenceTestGuideSteps"

    component GuideTestTipWindows: GuideStepText {
        text: Lang.pick("检查管理员软件时，勾选“以管理员权限监听”后再测试。",
                        "To check administrator apps, enable Listen as administrator before testing.",
                        "管理者アプリを調べるときは「管理者権限で監視」を選んでからテストします。")
    }
    component GuideTestTipMac: GuideStepText {
        text: Lang.pick("首次测试请按提示允许 Vornacle 使用辅助功能。",
                        "Grant Vornacle Accessibility access when prompted before testing.",
                        "初回テストでは、案内に従って Vornacle のアクセシビリティを許可します。")
    }

    width: 348
    // A tip that does not exist has no height, so the column gives it neither place nor spacing.
    spacing: 12

    GuideStepTitle {
        text: Lang.pick("1  添加按键步骤", "1  Add key steps", "1  キーステップを追加")
    }
    GuideStepText {
        text: Lang.pick("选择动作，点“按键选取”按一个键，再点“添加”。等待步骤填写时长。",
                        "Choose an action, click Pick key and press one key, then click Add. For Wait, set a duration.",
                        "動作を選び、「キーを入力」でキーを押して「追加」。待機は時間を指定します。")
    }
    GuideStepText {
        text: Lang.pick("Ctrl+C+C：按下 Ctrl → 点按 C → 等待 100 ms → 点按 C → 松开 Ctrl。",
                        "Ctrl+C+C: Ctrl down → tap C → wait 100 ms → tap C → Ctrl up.",
                        "Ctrl+C+C：Ctrl 押下 → C を押して離す → 100 ms 待機 → C を押して離す → Ctrl 解放。")
    }
    GuideStepTitle {
        text: Lang.pick("2  测试序列", "2  Test the sequence", "2  シーケンスをテスト")
    }
    GuideStepText {
        text: Lang.pick("点“测试序列”；应用内快捷键请在 3 秒内切到目标窗口。测试会执行原操作，点“取消测试”停止后续按键。",
                        "Click Test sequence. For in-app shortcuts, switch to the target window within 3 seconds. Actions will run; Cancel test stops later keys.",
                        "「シーケンスをテスト」をクリック。アプリ内操作は3秒以内に対象へ切り替えます。元の操作も実行され、「テストを取消」で後続のキーを止めます。")
    }
    Loader {
        objectName: "guideTestTipWindowsSlot"
        width: page.width
        active: !AppWindow.isMacos
        visible: active
        sourceComponent: GuideTestTipWindows {}
    }
    Loader {
        objectName: "guideTestTipMacSlot"
        width: page.width
        active: AppWindow.isMacos
        visible: active
        sourceComponent: GuideTestTipMac {}
    }
    GuideStepTitle {
        text: Lang.pick("3  查看结果", "3  Read the results", "3  結果を見る")
    }
    GuideStepText {
        text: Lang.pick("在“发送记录”和“软件响应”中核对按键与响应的软件；无响应不代表未被使用。",
                        "Check Sent and Responses for the keys and responding apps. No response does not mean the shortcut is unused.",
                        "送信と応答でキーと反応したアプリを確認します。応答がなくても未使用とは限りません。")
    }
}
