#pragma once
// The fixed Chinese messages of the global-listener check, plain UTF-8 as its
// failures carry them (turned into QString and translated only when they are
// written into the window), and the codes of its failures.
#include <string>

#include "base/result.h"

namespace vn {

namespace filter_text {

inline const std::string kCannotStart = "无法启动全局监听检查，请重试。";
inline const std::string kCannotList = "无法读取全局监听软件，请重试。";
inline const std::string kCandidatesOnly = "这里只列出候选软件，尚未确认它们使用了此组合。";
inline const std::string kNoCandidates = "没有找到可参与检查的全局监听软件。";
inline const std::string kAllowThenStart = "在系统设置中允许 Vornacle，然后返回点击开始检查。";
inline const std::string kStateChanged = "参与软件的监听状态已改变，请刷新列表后重试。";
inline const std::string kReleaseKeys = "请松开键盘上的按键后再定位。";
inline const std::string kSecureInput = "安全输入已启用，请关闭密码输入窗口后重试。";
inline const std::string kAllowAccessibility = "请在系统设置中允许辅助功能后重试。";
inline const std::string kObservationBroken = "事件观察中断，请重试。";
inline const std::string kStillBlocked = "停用所选监听后按键仍未正常传递，无法确认原因。";
inline const std::string kInconsistent = "多次检查结果不一致，请稍后重试。";
inline const std::string kNotRestored = "无法确认监听器已全部恢复，请重新打开参与检查的软件。";
inline const std::string kUnsupported = "此系统无法执行全局监听检查。";

}  // namespace filter_text

// Why the global-listener check, or one of its steps, did not succeed.
enum class ListenerFault {
    CannotStart,
    CannotList,
    StateChanged,
    ReleaseKeys,
    SecureInput,
    AllowAccessibility,
    ObservationBroken,
    StillBlocked,
    Inconsistent,
    NotRestored,  // some listener may still be off: the user must learn it, also after a cancel
    Unsupported,
};

using ListenerError = Error<ListenerFault>;
using ListenerFailure = CodedFailure<ListenerFault>;

// The fault with its message: the one place a fault gets its text.
inline ListenerError listener_error(ListenerFault fault) {
    using namespace filter_text;
    switch (fault) {
    case ListenerFault::CannotStart: return {fault, kCannotStart};
    case ListenerFault::CannotList: return {fault, kCannotList};
    case ListenerFault::StateChanged: return {fault, kStateChanged};
    case ListenerFault::ReleaseKeys: return {fault, kReleaseKeys};
    case ListenerFault::SecureInput: return {fault, kSecureInput};
    case ListenerFault::AllowAccessibility: return {fault, kAllowAccessibility};
    case ListenerFault::ObservationBroken: return {fault, kObservationBroken};
    case ListenerFault::StillBlocked: return {fault, kStillBlocked};
    case ListenerFault::Inconsistent: return {fault, kInconsistent};
    case ListenerFault::NotRestored: return {fault, kNotRestored};
    case ListenerFault::Unsupported: return {fault, kUnsupported};
    }
    return {ListenerFault::CannotStart, kCannotStart};
}

}  // namespace vn
