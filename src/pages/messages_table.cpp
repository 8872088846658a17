// The fixed message texts: whole messages and the value-carrying patterns.
// Order matters only where rows share a text (the two accessibility-permission
// rows): the earlier row wins.
#include "src/pages/messages.h"

#include <array>

namespace vn {

namespace {

constexpr std::array<MessageRow, kMessageRowCount> kRows{{
    {{u"辅助功能权限已失效，按键释放状态无法确认；请手动按下并松开。",
      u"Accessibility access was lost. Key release is unconfirmed; press and release the keys manually.",
      u"アクセシビリティの許可が失われ、キー解放は未確認です。手動で押して離してください。"}},  // 0
    {{u"按顺序发送按键，观察软件响应。", u"Send keys in order and observe app responses.",
      u"キーを順に送信し、アプリの応答を確認します。"}},  // 1
    {{u"全局快捷键可停留；应用内快捷键请切到目标。", u"Global shortcuts work here; switch apps for in-app shortcuts.",
      u"グローバルキーはこの画面で、アプリ内操作は対象へ切替。"}},  // 2
    {{u"测试组件异常结束，释放状态未确认；如有按键保持按下，请手动按下并松开。",
      u"The tester exited unexpectedly. Key release is unconfirmed; press and release any held keys manually.",
      u"テストが異常終了し、キーの解放は未確認です。押下状態のキーがあれば、手動で押して離してください。"}},  // 3
    {{u"测试已停止", u"Test stopped", u"テストを停止しました"}},                                              // 4
    {{u"组件异常结束，部分发送状态未知。", u"The tester exited unexpectedly; some input state is unknown.",
      u"テストが異常終了し、一部の送信状態は不明です。"}},  // 5
    {{u"正在发送步骤并观察软件响应。", u"Sending steps and observing app responses.",
      u"ステップを送信し、アプリの応答を観測しています。"}},                // 6
    {{u"已完成步骤：", u"Steps completed:", u"完了ステップ："}},            // 7
    {{u"编排按键序列", u"Build a key sequence", u"キーシーケンスを編集"}},  // 8
    {{u"测试会执行原操作；倒计时内切到目标软件。", u"Actions will run. Switch to the target app during the countdown.",
      u"テストでは元の操作が実行されます。カウントダウン中に対象アプリへ切り替えてください。"}},  // 9
    {{u"测试序列", u"Test sequence", u"シーケンスをテスト"}},                                     // 10
    {{u"再次测试", u"Test again", u"再テスト"}},                                                  // 11
    {{u"取消测试", u"Cancel test", u"テストを取消"}},                                             // 12
    {{u"正在准备测试", u"Preparing test", u"テストを準備中"}},                                    // 13
    {{u"准备完成后将倒计时，请稍候。", u"The countdown will start when ready.",
      u"準備ができたらカウントを開始します。"}},                              // 14
    {{u"即将发送测试序列", u"Sequence starts soon", u"まもなく入力を送信"}},  // 15
    {{u"请切换到目标软件，原操作会正常执行。", u"Switch to the target app. Its shortcut actions will run.",
      u"対象アプリに切り替えてください。元の操作はそのまま実行されます。"}},                    // 16
    {{u"秒后发送", u"seconds until sending", u"秒後に送信"}},                                   // 17
    {{u"正在测试序列", u"Testing sequence", u"シーケンスをテスト中"}},                          // 18
    {{u"正在等待软件响应。", u"Waiting for app responses.", u"アプリの応答を待っています。"}},  // 19
    {{u"正在取消并松开本次按键…", u"Canceling and releasing this test's keys…",
      u"取消し、このテストのキーを解放しています…"}},                    // 20
    {{u"测试未完成", u"Test did not complete", u"テストは未完了です"}},  // 21
    {{u"部分步骤未能发送，请查看结果。", u"Some steps could not be sent. Check the results.",
      u"一部のステップを送信できませんでした。結果を確認してください。"}},                               // 22
    {{u"测试已取消", u"Test canceled", u"テストを取消しました"}},                                        // 23
    {{u"已停止发送测试序列。", u"Stopped sending the sequence.", u"シーケンスの送信を停止しました。"}},  // 24
    {{u"测试结果不完整", u"Test results incomplete", u"テスト結果が不完全です"}},                        // 25
    {{u"不能确认完整序列，请查看发送记录和软件响应。", u"The full sequence is unconfirmed. Check Sent and Responses.",
      u"シーケンス全体は未確認です。送信記録と応答を確認してください。"}},           // 26
    {{u"已关联到软件响应", u"App response linked", u"アプリ応答を関連付けました"}},  // 27
    {{u"软件活动绑定与测试输入相符，不代表独占。",
      u"The active binding matches test input; this does not prove exclusive ownership.",
      u"実行中の設定とテスト入力が一致します。独占は証明しません。"}},                  // 28
    {{u"已观察到软件响应", u"App responses observed", u"アプリの応答を観測しました"}},  // 29
    {{u"响应已记录，整段序列的关联仍未确认。", u"Responses recorded; the link to the full sequence is unconfirmed.",
      u"応答を記録しました。シーケンス全体との対応は未確認です。"}},                    // 30
    {{u"未观察到软件响应", u"No app response observed", u"アプリの応答は未観測です"}},  // 31
    {{u"不能据此判断序列可用或没有其他监听。", u"This does not show the sequence is free or rule out other listeners.",
      u"未使用とは判断できず、他の監視も除外できません。"}},                                           // 32
    {{u"无法开始测试", u"Could not start the test", u"テストを開始できません"}},                       // 33
    {{u"请先添加按键步骤。", u"Add key steps first.", u"キーのステップを追加してください。"}},         // 34
    {{u"最多编排 32 个步骤。", u"A sequence can have up to 32 steps.", u"最大32ステップまでです。"}},  // 35
    {{u"等待时间应为 20 至 2000 毫秒。", u"Wait must be between 20 and 2000 ms.",
      u"待機は20～2000 msにしてください。"}},                                          // 36
    {{u"请选择有效按键。", u"Select a valid key.", u"有効なキーを選んでください。"}},  // 37
    {{u"该按键已按住，请先添加松开步骤。", u"This key is held. Add a Key up step first.",
      u"このキーは押下中です。先に解放を追加してください。"}},  // 38
    {{u"系统保留组合不能自动测试。", u"System-reserved shortcuts cannot be tested automatically.",
      u"システム予約の組み合わせは自動テストできません。"}},  // 39
    {{u"松开前需要先按下该键。", u"Add Key down before Key up for this key.",
      u"解放の前に同じキーの押下を追加してください。"}},  // 40
    {{u"序列总时长不能超过 5 秒。", u"The sequence cannot exceed 5 seconds.",
      u"合計時間は5秒以内にしてください。"}},                                                                    // 41
    {{u"至少添加一个按键步骤。", u"Add at least one key step.", u"キーのステップを1つ以上追加してください。"}},  // 42
    {{u"请补上松开步骤，避免按键保持按下。", u"Add a Key up step for every held key.",
      u"押下したキーに解放ステップを追加してください。"}},  // 43
    {{u"序列测试组件缺失，请重新完整解压。", u"Sequence test components are missing. Extract the full package again.",
      u"シーケンステストのコンポーネントがありません。パッケージ全体を展開し直してください。"}},  // 44
    {{u"无法启动序列测试组件。", u"Could not start the sequence tester.",
      u"シーケンステストを起動できません。"}},  // 45
    {{u"序列测试组件提前退出，结果可能不完整。", u"The sequence tester exited early; results may be incomplete.",
      u"シーケンステストが途中で終了しました。結果が不完全な可能性があります。"}},  // 46
    {{u"序列测试组件未能就绪。", u"The sequence tester did not become ready.",
      u"シーケンステストを準備できませんでした。"}},                                                         // 47
    {{u"序列测试已取消。", u"The sequence test was canceled.", u"シーケンステストをキャンセルしました。"}},  // 48
    {{u"无法发送测试序列。", u"Could not send the test sequence.", u"テスト入力を送信できません。"}},        // 49
    {{u"序列测试超时，结果可能不完整。", u"The sequence test timed out; results may be incomplete.",
      u"シーケンステストがタイムアウトしました。結果が不完全な可能性があります。"}},  // 50
    {{u"序列测试组件返回了不一致的步骤。", u"The sequence tester returned inconsistent steps.",
      u"シーケンステストから一致しないステップが返されました。"}},  // 51
    {{u"请先松开按住的按键后再测试。", u"Release held keys before testing.",
      u"押しているキーを離してからテストしてください。"}},  // 52
    {{u"发送按键失败，请检查目标窗口权限。", u"Could not send keys. Check the target window's permissions.",
      u"キーを送信できません。対象ウィンドウの権限を確認してください。"}},  // 53
    {{u"部分按键可能未松开，请手动按下并松开它们。", u"Some keys may remain held. Press and release them manually.",
      u"一部のキーが押下状態の可能性があります。手動で押して離してください。"}},  // 54
    {{u"管理员监听未获授权。", u"Administrator access was not approved.",
      u"管理者権限での監視が承認されませんでした。"}},  // 55
    {{u"管理员监听组件启动失败。", u"Could not start the administrator response observer.",
      u"管理者権限の応答監視を開始できません。"}},  // 56
    {{u"管理员监听组件未取得管理员权限。", u"The response observer did not obtain administrator access.",
      u"応答監視が管理者権限を取得できませんでした。"}},  // 57
    {{u"此平台不支持管理员监听。", u"Administrator response observation is not available on this platform.",
      u"このプラットフォームは管理者権限の応答監視に対応していません。"}},            // 58
    {{u"软件响应已记录", u"App responses recorded", u"アプリの応答を記録しました"}},  // 59
    {{u"已记录软件收到的组合，可在软件响应中查看。", u"Received combinations are listed in App responses.",
      u"アプリが受信した組み合わせを記録しました。アプリの応答で確認できます。"}},  // 60
    {{u"部分按键未录到按下事件", u"Some key-down events were not observed",
      u"一部のキー押下を観測できませんでした"}},  // 61
    {{u"部分按下事件未观测到，请同时查看软件响应。",
      u"Some key-down events were not observed. Check App responses too.",
      u"一部のキー押下を観測できませんでした。アプリの応答も確認してください。"}},  // 62
    {{u"键盘录制组件启动失败。", u"Could not start the keyboard recorder.",
      u"キーボード記録を開始できません。"}},  // 63
    {{u"键盘录制组件提前退出。", u"The keyboard recorder exited before starting.",
      u"キーボード記録が開始前に終了しました。"}},  // 64
    {{u"键盘录制启动超时。", u"The keyboard recorder did not start in time.",
      u"キーボード記録の開始がタイムアウトしました。"}},                                       // 65
    {{u"已关联快捷键输入", u"Shortcut input linked", u"ショートカット入力を関連付けました"}},  // 66
    {{u"活动绑定与输入一致；不表示独占该快捷键。", u"Active binding matches the input; other apps may also respond.",
      u"実行中の設定と入力が一致します。ショートカットの独占を示すものではありません。"}},  // 67
    {{u"专业模式组件不完整，请重新完整解压。", u"Professional components are missing. Extract the full package again.",
      u"プロモードのコンポーネントが不足しています。パッケージ全体を展開し直してください。"}},  // 68
    {{u"检查组件或系统权限后重试。", u"Check the app components or system permissions and retry.",
      u"コンポーネントまたはシステム権限を確認して再試行してください。"}},                 // 69
    {{u"按键与响应已记录", u"Keys and responses recorded", u"キーと応答を記録しました"}},  // 70
    {{u"录制结果不代表已确认整段序列的占用软件。", u"Responses do not prove which app owns the entire sequence.",
      u"記録結果は、シーケンス全体を使用するアプリを確定するものではありません。"}},                               // 71
    {{u"响应或按键记录不完整", u"Key or response recording is incomplete", u"キーまたは応答の記録が不完全です"}},  // 72
    {{u"另一个专业录制正在运行，请先结束。", u"Stop the other professional recording first.",
      u"別のプロ記録が実行中です。先に終了してください。"}},                                               // 73
    {{u"专业消息监听启动失败。", u"Could not start response observers.", u"応答監視を開始できません。"}},  // 74
    {{u"专业消息监听组件提前退出。", u"A response observer exited before starting.",
      u"応答監視が開始前に終了しました。"}},  // 75
    {{u"专业消息监听启动超时。", u"Response observers did not start in time.",
      u"応答監視の開始がタイムアウトしました。"}},                             // 76
    {{u"录制完整快捷键", u"Record a key sequence", u"キーシーケンスを記録"}},  // 77
    {{u"直接操作组合键、连续按键或双击修饰键。", u"Enter a shortcut, key sequence, or double-tap a modifier.",
      u"ショートカット、連続したキー、または修飾キーのダブルタップを入力します。"}},  // 78
    {{u"开始录制", u"Start recording", u"記録を開始"}},                               // 79
    {{u"结束录制", u"Stop recording", u"記録を終了"}},                                // 80
    {{u"重新录制", u"Record again", u"再記録"}},                                      // 81
    {{u"正在录制", u"Recording keys", u"記録中"}},                                    // 82
    {{u"按实际快捷键操作，完成后用鼠标结束。", u"Press the actual shortcut; click Stop recording when done.",
      u"実際のショートカットを操作し、終わったらマウスで記録を終了してください。"}},  // 83
    {{u"无法开始录制", u"Could not start recording", u"記録を開始できません"}},       // 84
    {{u"检查系统权限后重试。", u"Check system permissions and try again.",
      u"システム権限を確認して再試行してください。"}},  // 85
    {{u"请在系统设置中允许辅助功能后重试。", u"Allow Accessibility in System Settings, then try again.",
      u"システム設定でアクセシビリティを許可して再試行してください。"}},  // 86
    {{u"无法启动全局按键录制。", u"Could not start global key recording.",
      u"グローバルキーの記録を開始できません。"}},  // 87
    {{u"无法启动本地按键录制。", u"Could not start local key recording.",
      u"ローカルキーの記録を開始できません。"}},                     // 88
    {{u"录制已结束", u"Recording stopped", u"記録を終了しました"}},  // 89
    {{u"录制中断，内容可能不完整", u"Recording interrupted; events may be missing",
      u"記録が中断されました。内容が不完全な可能性があります"}},                       // 90
    {{u"已到录制上限", u"Recording limit reached", u"記録の上限に達しました"}},        // 91
    {{u"没有录到按键", u"No keys recorded", u"キーは記録されませんでした"}},           // 92
    {{u"按键序列已记录", u"Key sequence recorded", u"キーシーケンスを記録しました"}},  // 93
    {{u"录制结果不代表已确认占用软件。", u"Recording alone does not identify the app using it.",
      u"記録結果だけでは使用中のアプリを特定できません。"}},                            // 94
    {{u"正在恢复全局监听", u"Restoring global listeners", u"グローバル監視を復元中"}},  // 95
    {{u"没有找到可参与检查的全局监听软件。", u"No eligible global listener apps found.",
      u"検査できるグローバル監視アプリがありません。"}},  // 96
    {{u"这里只列出候选软件，尚未确认它们使用了此组合。",
      u"These are candidates; use of this shortcut has not been confirmed.",
      u"候補の一覧です。この組み合わせの使用はまだ確認していません。"}},  // 97
    {{u"在系统设置中允许 Vornacle，然后返回点击开始检查。",
      u"Allow Vornacle in System Settings, then return and start the check.",
      u"システム設定で Vornacle を許可してから検査を開始してください。"}},             // 98
    {{u"正在检查全局监听", u"Checking global listeners", u"グローバル監視を検査中"}},  // 99
    {{u"将多次触发此组合，结束或取消后恢复监听。",
      u"The shortcut runs several times. Listeners are restored after completion or cancellation.",
      u"組み合わせを複数回送信し、完了・キャンセル後に監視を復元します。"}},                              // 100
    {{u"仅检查所选软件", u"Selected apps only", u"選択したアプリのみ"}},                                  // 101
    {{u"全局监听检查未完成", u"Global listener check incomplete", u"グローバル監視の検査が未完了です"}},  // 102
    {{u"未输出定位结论", u"No attribution result", u"特定結果はありません"}},                             // 103
    {{u"改变按键传递的软件", u"Apps that changed key delivery", u"キーの伝達を変更したアプリ"}},          // 104
    {{u"热键接收者", u"Hotkey receivers", u"ホットキーの受信アプリ"}},                                    // 105
    {{u"所选软件未改变此次按键传递，不能排除未参与检查的软件。",
      u"Selected apps did not change this key delivery. Other apps were not ruled out.",
      u"選択したアプリは今回のキー伝達を変更しませんでした。未選択のアプリは除外できません。"}},            // 106
    {{u"全局监听检查完成", u"Global listener check complete", u"グローバル監視の検査が完了しました"}},      // 107
    {{u"未确认影响此组合的软件", u"No affecting app confirmed", u"影響するアプリを確認できませんでした"}},  // 108
    {{u"检查已结束，所选监听已恢复。", u"Check finished. Selected listeners restored.",
      u"検査が終了し、選択した監視を復元しました。"}},  // 109
    {{u"参与软件的监听状态已改变，请刷新列表后重试。",
      u"A selected app's listeners changed. Refresh the list and retry.",
      u"選択したアプリの監視状態が変わりました。一覧を更新して再試行してください。"}},  // 110
    {{u"无法确认监听器已全部恢复，请重新打开参与检查的软件。",
      u"Listener restoration could not be confirmed. Reopen the selected apps.",
      u"監視の復元を確認できません。選択したアプリを開き直してください。"}},  // 111
    {{u"无法启动全局监听检查，请重试。", u"Could not start the global listener check. Please retry.",
      u"グローバル監視の検査を開始できません。再試行してください。"}},  // 112
    {{u"无法读取全局监听软件，请重试。", u"Could not list global listener apps. Please retry.",
      u"グローバル監視アプリを取得できません。再試行してください。"}},  // 113
    {{u"此系统无法执行全局监听检查。", u"Global listener checking is unavailable on this system.",
      u"このシステムではグローバル監視を検査できません。"}},  // 114
    {{u"安全输入已启用，请关闭密码输入窗口后重试。",
      u"Secure Input is enabled. Close password entry windows and retry.",
      u"セキュア入力が有効です。パスワード入力画面を閉じて再試行してください。"}},  // 115
    {{u"请在系统设置中允许辅助功能后重试。", u"Allow Accessibility in System Settings, then retry.",
      u"システム設定でアクセシビリティを許可して再試行してください。"}},  // 116
    {{u"请选择一到六个软件参与检查。", u"Select one to six apps to check.",
      u"検査するアプリを1〜6個選択してください。"}},  // 117
    {{u"停用所选监听后按键仍未正常传递，无法确认原因。",
      u"Key delivery did not recover with selected listeners paused. The cause is unconfirmed.",
      u"選択した監視を停止してもキーの伝達が回復せず、原因を確認できません。"}},  // 118
    {{u"多次检查结果不一致，请稍后重试。", u"Repeated checks disagreed. Please try again later.",
      u"複数回の検査結果が一致しません。後で再試行してください。"}},                                       // 119
    {{u"系统设置中有此组合", u"Shortcut enabled in system settings", u"システム設定で有効な組み合わせ"}},  // 120
    {{u"没有观察到占用软件", u"No receiving app observed", u"受信するアプリが見つかりませんでした"}},      // 121
    {{u"可临时注册；定位会触发组合，用于检查共享热键。",
      u"Registration succeeded. Locate sends the shortcut to check shared hotkeys.",
      u"一時登録に成功。「特定」は共有ホットキーを確認するため組み合わせを送信します。"}},               // 122
    {{u"需要辅助功能权限", u"Accessibility permission required", u"アクセシビリティの許可が必要です"}},  // 123
    {{u"在系统设置中允许 Vornacle，然后返回点击定位。",
      u"Allow Vornacle in System Settings, then return and choose Locate.",
      u"システム設定で Vornacle を許可し、戻って「特定」を押してください。"}},  // 124
    {{u"授权前不会发送快捷键", u"No shortcut sent before permission is granted",
      u"許可前にはショートカットを送信しません"}},  // 125
    {{u"正在观察此组合的接收进程，原动作可能执行。", u"Observing the receiving process. The shortcut action may run.",
      u"受信プロセスを確認しています。元の操作が実行される場合があります。"}},           // 126
    {{u"macOS 快捷键事件", u"macOS shortcut events", u"macOS ショートカットイベント"}},  // 127
    {{u"macOS 热键接收事件 · 已匹配本次组合", u"macOS hotkey receiver · Matched this shortcut",
      u"macOS ホットキー受信先 · 今回の組み合わせと一致"}},  // 128
    {{u"macOS 快捷键事件 · 未匹配", u"macOS shortcut events · No match",
      u"macOS ショートカットイベント · 一致なし"}},  // 129
    {{u"未收到匹配的热键事件；目标可能忽略模拟输入，或占用已释放。",
      u"No matching hotkey event. The app may ignore synthetic input or have released the shortcut.",
      u"一致するイベントがありません。疑似入力が無視されたか、登録が解放された可能性があります。"}},  // 130
    {{u"请松开键盘上的按键后再定位。", u"Release held keys before locating the app.",
      u"押しているキーを離してから特定してください。"}},  // 131
    {{u"无法观察快捷键事件，请检查辅助功能权限。", u"Cannot observe shortcut events. Check Accessibility permission.",
      u"イベントを確認できません。アクセシビリティの許可を確認してください。"}},  // 132
    {{u"无法创建快捷键观察器。", u"Could not create the shortcut observer.",
      u"イベント監視を開始できません。"}},                                                                      // 133
    {{u"无法创建快捷键输入。", u"Could not create shortcut input.", u"ショートカット入力を作成できません。"}},  // 134
    {{u"事件观察中断，请重试。", u"Event observation was interrupted. Try again.",
      u"イベント監視が中断されました。再試行してください。"}},                                // 135
    {{u"此组合可临时注册", u"Temporary registration succeeded", u"一時登録に成功しました"}},  // 136
    {{u"临时注册已释放；应用内快捷键与监听不在检测范围。", u"Released; app shortcuts and listeners are not checked.",
      u"一時登録を解放しました。アプリ内ショートカットと監視は検出の対象外です。"}},  // 137
    {{u"点选 ⌃、⌥、⇧、⌘；开始后只按一个目标键。", u"Select ⌃, ⌥, ⇧, or ⌘, then press only the target key.",
      u"⌃、⌥、⇧、⌘ を選び、対象キーだけを押します。"}},  // 138
    {{u"系统设置中启用了此组合；仍可定位实际接收的软件。",
      u"Enabled in system settings. Locate can still identify the receiving app.",
      u"システム設定で有効です。実際に受信するアプリを引き続き特定できます。"}},  // 139
    {{u"macOS 系统快捷键 · 未尝试注册", u"macOS system shortcut · No registration attempted",
      u"macOS のシステム設定 · 登録は未実行"}},  // 140
    {{u"无法读取 macOS 系统快捷键，请重试。", u"Could not read macOS system shortcuts. Try again.",
      u"macOS のシステム設定を読み取れません。再試行してください。"}},  // 141
    {{u"临时热键释放失败，请退出 Vornacle 后重试。", u"Could not release the test hotkey. Quit Vornacle and retry.",
      u"一時登録を解放できません。Vornacle を終了して再試行してください。"}},  // 142
    {{u"macOS 无法注册此组合；请换用 ⌘ 或 ⌃ 后重试。", u"macOS rejected registration. Try a combination with ⌘ or ⌃.",
      u"macOS が登録を拒否しました。⌘ または ⌃ で再試行してください。"}},                 // 143
    {{u"系统保留快捷键", u"System-reserved shortcut", u"システム予約のショートカット"}},  // 144
    {{u"没有识别到目标键", u"Target key not recognized", u"対象キーを認識できません"}},   // 145
    {{u"请再试一次", u"Please try again", u"もう一度お試しください"}},                    // 146
    {{u"本地输入 · 未发送完整组合", u"Local input · Full shortcut not sent",
      u"ローカル入力 · ショートカット未送信"}},     // 147
    {{u"重新选择", u"Choose again", u"選び直す"}},  // 148
    {{u"没有可用于定位的软件冲突，请重新检测。", u"No software conflict is available to locate. Run the check again.",
      u"特定できるアプリの競合がありません。もう一度検出してください。"}},  // 149
    {{u"无法打开文件位置 · 请按上方路径手动打开", u"Could not open the file location · Open the path above manually",
      u"ファイルの場所を開けません · 上のパスを手動で開いてください"}},                       // 150
    {{u"未发现注册冲突", u"No registration conflict", u"登録の競合は見つかりませんでした"}},  // 151
    {{u"其他软件仍可能监听此键；本次临时注册已释放。", u"Other apps may listen; test registration released.",
      u"他のアプリがこのキーを監視している可能性があります。一時登録は解放しました。"}},   // 152
    {{u"再测一次", u"Check another", u"もう一度検出"}},                                    // 153
    {{u"已发现注册冲突", u"Registration conflict found", u"登録の競合が見つかりました"}},  // 154
    {{u"定位占用软件", u"Locate the app", u"使用中のアプリを特定"}},                       // 155
    {{u"检测没有完成", u"Check did not complete", u"検出を完了できません"}},               // 156
    {{u"重新检测", u"Run again", u"再検出"}},                                              // 157
    {{u"冲突已确认；定位会真实触发组合，原动作可能执行。",
      u"Conflict confirmed. Locating sends the shortcut, so its original action may run.",
      u"競合を確認しました。特定時はショートカットを送信するため、元の操作が実行される場合があります。"}},  // 158
    {{u"正在定位占用软件", u"Locating the app", u"使用中のアプリを特定中"}},                                // 159
    {{u"正在自动检查占用软件；如需更高权限，Windows 会请求一次确认。",
      u"Checking automatically. Windows will ask once if higher privileges are needed.",
      u"使用中のアプリを自動で確認しています。より高い権限が必要な場合、Windows が一度確認を求めます。"}},  // 160
    {{u"自动深度定位 · x64 / x86", u"Automatic deep scan · x64 / x86", u"自動詳細特定 · x64 / x86"}},       // 161
    {{u"定位中…", u"Locating…", u"特定中…"}},                                                               // 162
    {{u"已占用，但没有观察到软件", u"In use, but no app was observed",
      u"使用中ですが、アプリを観測できませんでした"}},  // 163
    {{u"可能来自低级 Hook、Raw Input、驱动，或目标忽略了模拟输入。",
      u"It may use a low-level hook, Raw Input, a driver, or ignore simulated input.",
      u"低レベル Hook、Raw Input、ドライバーによるものか、対象が疑似入力を無視した可能性があります。"}},  // 164
    {{u"x64 + x86 深度定位 · 未观察到 WM_HOTKEY", u"x64 + x86 deep scan · WM_HOTKEY not observed",
      u"x64 + x86 詳細特定 · WM_HOTKEY は未観測"}},                                            // 165
    {{u"定位没有完成", u"Location did not complete", u"特定を完了できません"}},                // 166
    {{u"占用软件未知", u"Unknown app", u"使用中のアプリは不明"}},                              // 167
    {{u"深度定位组件错误", u"Deep scan component error", u"詳細特定コンポーネントのエラー"}},  // 168
    {{u"注册检测 · 不涵盖所有键盘监听", u"Registration check · Not all key listeners",
      u"登録を検査 · すべてのキー監視は対象外"}},  // 169
    {{u"Windows 系统规则 · 未尝试注册", u"Windows rule · Registration not attempted",
      u"Windows のシステム規則 · 登録は未実行"}},                                         // 170
    {{u"检测证据不可用", u"Probe evidence unavailable", u"検出の根拠を取得できません"}},  // 171
    {{u"选择修饰键", u"Choose modifiers", u"修飾キーを選択"}},                            // 172
    {{u"单击 Ctrl、Alt、Shift、Win；开始后只按一个目标键。",
      u"Select Ctrl, Alt, Shift, or Win, then press only one target key.",
      u"Ctrl、Alt、Shift、Win を選び、開始後は対象キーを 1 つだけ押します。"}},  // 173
    {{u"等待目标键", u"Waiting for a key", u"対象キー待ち"}},                    // 174
    {{u"安全输入 · 不发送完整组合", u"Safe input · Full shortcut not sent",
      u"安全入力 · ショートカット未送信"}},                                            // 175
    {{u"开始检测", u"Start check", u"検出を開始"}},                                    // 176
    {{u"请按一个目标键", u"Press one target key", u"対象キーを 1 つ押してください"}},  // 177
    {{u"只按 A、F9、Space 等目标键；不要再按修饰键。", u"Press A, F9, Space, or another target key without modifiers.",
      u"A、F9、Space などの対象キーだけを押してください。"}},  // 178
    {{u"取消", u"Cancel", u"キャンセル"}},                     // 179
    {{u"按目标键…", u"Press a key…", u"対象キーを押す…"}},     // 180
    {{u"未知进程", u"Unknown process", u"不明なプロセス"}},    // 181
    {{u"深度定位组件返回错误，请再试一次。", u"The deep scan component returned an error. Please try again.",
      u"詳細特定コンポーネントがエラーを返しました。もう一度お試しください。"}},  // 182
    {{u"Ctrl + Alt + Delete 由 Windows 安全桌面保留", u"Ctrl + Alt + Delete is reserved by Windows Secure Desktop",
      u"Ctrl + Alt + Delete は Windows のセキュリティ画面用に予約されています"}},  // 183
    {{u"Win + L 由 Windows 锁屏功能保留", u"Win + L is reserved for Windows lock",
      u"Win + L は Windows のロック用に予約されています"}},  // 184
    {{u"F12 为调试器保留，请换一个键。", u"F12 is reserved for debuggers. Choose another key.",
      u"F12 はデバッガー用に予約されています。別のキーを選んでください。"}},  // 185
    {{u"请按一个目标键，例如 A、F9 或 Space。", u"Press a target key such as A, F9, or Space.",
      u"A、F9、Space などの対象キーを 1 つ押してください。"}},  // 186
    {{u"Ctrl、Alt、Shift、Win 请使用上方标签选择，只按目标键。",
      u"Choose Ctrl, Alt, Shift, and Win with the tags above; press only the target key.",
      u"Ctrl、Alt、Shift、Win は上のタグで選び、対象キーだけを押してください。"}},  // 187
    {{u"测试组件未松开它按下的按键，已由本程序松开。",
      u"The tester did not release the keys it pressed; this app released them.",
      u"テストが押したキーを解放しなかったため、このアプリで解放しました。"}},  // 188
    {{u"已取消按键选取", u"Key picking canceled", u"キー入力を中止しました"}},  // 189
}};

constexpr std::array<MessagePattern, kMessagePatternCount> kPatterns{{
    {{u"专业消息监听启动失败：", u"Response observer failed to start: ", u"応答監視を開始できません："},
     {u"", u"", u""}},
    {{u"macOS 系统错误 · ", u"macOS system error · ", u"macOS システムエラー · "}, {u"", u"", u""}},
    {{u"Windows 返回了系统错误 ", u"Windows returned system error ", u"Windows がシステムエラー "},
     {u"，请再试一次。", u". Please try again.", u" を返しました。もう一度お試しください。"}},
    {{u"", u"", u""}, {u"占用了它", u" is using it", u" が使用しています"}},
    {{u"运行时探测 · 错误 ", u"Runtime probe · Error ", u"実行時プローブ · エラー "},
     {u" · owner 未知", u" · Unknown owner", u" · 所有者不明"}},
    {{u"Windows 系统错误 · ", u"Windows system error · ", u"Windows システムエラー · "}, {u"", u"", u""}},
}};

}  // namespace

std::span<const MessageRow> message_table() { return kRows; }

std::span<const MessagePattern> message_patterns() { return kPatterns; }

}  // namespace vn
