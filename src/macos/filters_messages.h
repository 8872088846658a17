#pragma once
// The fixed Chinese messages of the global-listener check (translated only
// when they are written into the window).
#include <QString>

namespace vn::filter_text {

inline const QString kCannotStart = QStringLiteral("无法启动全局监听检查，请重试。");
inline const QString kCannotList = QStringLiteral("无法读取全局监听软件，请重试。");
inline const QString kCandidatesOnly = QStringLiteral("这里只列出候选软件，尚未确认它们使用了此组合。");
inline const QString kNoCandidates = QStringLiteral("没有找到可参与检查的全局监听软件。");
inline const QString kAllowThenStart = QStringLiteral("在系统设置中允许 Vornacle，然后返回点击开始检查。");
inline const QString kStateChanged = QStringLiteral("参与软件的监听状态已改变，请刷新列表后重试。");
inline const QString kReleaseKeys = QStringLiteral("请松开键盘上的按键后再定位。");
inline const QString kSecureInput = QStringLiteral("安全输入已启用，请关闭密码输入窗口后重试。");
inline const QString kAllowAccessibility = QStringLiteral("请在系统设置中允许辅助功能后重试。");
inline const QString kObservationBroken = QStringLiteral("事件观察中断，请重试。");
inline const QString kStillBlocked = QStringLiteral("停用所选监听后按键仍未正常传递，无法确认原因。");
inline const QString kInconsistent = QStringLiteral("多次检查结果不一致，请稍后重试。");
inline const QString kNotRestored = QStringLiteral("无法确认监听器已全部恢复，请重新打开参与检查的软件。");
inline const QString kUnsupported = QStringLiteral("此系统无法执行全局监听检查。");

}  // namespace vn::filter_text
