// The page's title and explanation tell the user what happened and what to do
// next, so none of them is ever cut: in the window's own faces, every status
// the checks show, in every language, fits its line (the font shrinking where
// needed, never below the window's smallest text), and the accessible name
// carries the whole text.
#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>
#include <QAccessible>
#include <QGuiApplication>
#include <QJSValue>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <string>

#include "src/macos/filters_messages.h"
#include "src/pages/check_status.h"
#include "tests/support/gui_app.h"
#include "ui/AppWindow.h"
#include "ui/WindowFont.h"

Q_IMPORT_QML_PLUGIN(VornaclePlugin)

namespace vn {
namespace {

using namespace Qt::Literals::StringLiterals;

// The statuses of the three checks as the logic writes them (Chinese, translated
// on the way into the window); a failure's title comes with each of its details.
struct Status {
    QString state;
    QString title;
    QStringList details;
};

QList<Status> statuses() {
    using namespace filter_text;
    return {
        {u"idle"_s, u"选择修饰键"_s, {u"点选 ⌃、⌥、⇧、⌘；开始后只按一个目标键。"_s}},
        {u"waiting-key"_s, u"请按一个目标键"_s, {u"只按 A、F9、Space 等目标键；不要再按修饰键。"_s}},
        {u"reserved"_s, u"系统设置中有此组合"_s, {u"系统设置中启用了此组合；仍可定位实际接收的软件。"_s}},
        {u"occupied"_s, u"已发现注册冲突"_s, {u"冲突已确认；定位会真实触发组合，原动作可能执行。"_s}},
        {u"available"_s, u"此组合可临时注册"_s, {u"可临时注册；定位会触发组合，用于检查共享热键。"_s}},
        {u"error"_s,
         u"检测没有完成"_s,
         {u"无法读取 macOS 系统快捷键，请重试。"_s, u"macOS 无法注册此组合；请换用 ⌘ 或 ⌃ 后重试。"_s,
          u"临时热键释放失败，请退出 Vornacle 后重试。"_s}},
        {u"occupied"_s, u"需要辅助功能权限"_s, {u"在系统设置中允许 Vornacle，然后返回点击定位。"_s}},
        {u"locating"_s, u"正在定位占用软件"_s, {u"正在观察此组合的接收进程，原动作可能执行。"_s}},
        {u"owner-found"_s, u"Holder占用了它"_s, {u"PID 4242 · /Applications/Holder.app/Contents/MacOS/Holder"_s}},
        {u"error"_s, u"没有观察到占用软件"_s, {u"未收到匹配的热键事件；目标可能忽略模拟输入，或占用已释放。"_s}},
        {u"error"_s,
         u"定位没有完成"_s,
         {u"请松开键盘上的按键后再定位。"_s, u"无法观察快捷键事件，请检查辅助功能权限。"_s, u"无法创建快捷键观察器。"_s,
          u"无法创建快捷键输入。"_s, u"事件观察中断，请重试。"_s}},
        {u"locating"_s, u"正在检查全局监听"_s, {u"将多次触发此组合，结束或取消后恢复监听。"_s}},
        {u"locating"_s, u"正在恢复全局监听"_s, {u"将多次触发此组合，结束或取消后恢复监听。"_s}},
        {u"filter-result"_s, u"全局监听检查完成"_s, {u"检查已结束，所选监听已恢复。"_s}},
        {u"filter-result"_s, u"未确认影响此组合的软件"_s, {u"检查已结束，所选监听已恢复。"_s}},
        {u"error"_s, u"全局监听检查未完成"_s,
         [] {
             QStringList details;
             for (const std::string& text :
                  {kCannotStart, kCannotList, kReleaseKeys, kSecureInput, kAllowAccessibility, kObservationBroken,
                   kStillBlocked, kInconsistent, kNotRestored, kUnsupported})
                 details << QString::fromStdString(text);
             return details;
         }()},
        {u"sequence-idle"_s, u"编排按键序列"_s, {u"按顺序发送按键，观察软件响应。"_s}},
        {u"sequence-testing"_s, u"即将发送测试序列"_s, {u"全局快捷键可停留；应用内快捷键请切到目标。"_s}},
        {u"sequence-testing"_s, u"正在测试序列"_s, {u"正在发送步骤并观察软件响应。"_s}},
        {u"sequence-result"_s, u"测试已停止"_s, {u"组件异常结束，部分发送状态未知。"_s}},
        {u"sequence-result"_s, u"测试未完成"_s, {u"部分步骤未能发送，请查看结果。"_s}},
        {u"sequence-result"_s, u"测试已取消"_s, {u"已停止发送测试序列。"_s}},
        {u"sequence-result"_s, u"测试结果不完整"_s, {u"不能确认完整序列，请查看发送记录和软件响应。"_s}},
        {u"sequence-result"_s, u"已关联到软件响应"_s, {u"软件活动绑定与测试输入相符，不代表独占。"_s}},
        {u"sequence-result"_s, u"已观察到软件响应"_s, {u"响应已记录，整段序列的关联仍未确认。"_s}},
        {u"sequence-result"_s, u"未观察到软件响应"_s, {u"不能据此判断序列可用或没有其他监听。"_s}},
        {u"sequence-result"_s, u"无法开始测试"_s, {u"检查组件或系统权限后重试。"_s}},
    };
}

QQuickItem* find_item(QQuickItem* item, const QString& name) {
    if (item->objectName() == name) return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = find_item(child, name)) return found;
    return nullptr;
}

// The pixel size the line is drawn at, after any shrinking to fit.
int shown_size(QQuickItem* line) {
    return line->property("fontInfo").value<QJSValue>().property(u"pixelSize"_s).toInt();
}

// What is wrong with a shown line: cut, too small, or heard other than shown.
std::string line_fault(QQuickItem* line) {
    const QString text = line->property("text").toString();
    const std::string shown = text.toStdString() + " (" + std::to_string(shown_size(line)) + " px)";
    if (line->property("truncated").toBool()) return "cut: " + shown;
    if (shown_size(line) < 10) return "below the smallest text: " + shown;
    if (line->property("contentWidth").toReal() > line->width()) return "wider than its line: " + shown;
    // One line may overhang its box as the toolkit draws it; more lines must fit their room.
    if (line->property("lineCount").toInt() > 1 && line->property("contentHeight").toReal() > line->height() + 0.5)
        return "taller than its room: " + shown;
    QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(line);
    if (!heard || heard->text(QAccessible::Name) != text) return "heard otherwise: " + shown;
    return {};
}

TEST(StatusLines, EveryStatusOfTheChecksFitsItsLineUncutInEachLanguage) {
    test_support::GuiApp app;
    test_support::MainWindowUnderTest main;
    AppWindow& window = main.window;
    QQuickWindow* quick = main.quick;
    ASSERT_NE(quick, nullptr);
    QQuickItem* title = find_item(quick->contentItem(), u"statusTitle"_s);
    QQuickItem* detail = find_item(quick->contentItem(), u"statusDetail"_s);
    ASSERT_TRUE(title && detail);

    int shrunk = 0;
    for (const char* language : {"zh", "en", "ja"}) {
        SCOPED_TRACE(language);
        window.setLanguage(QString::fromLatin1(language));
        for (const Status& status : statuses())
            for (const QString& explanation : status.details) {
                set_check_status(window, status.state, status.title, explanation, {}, {}, {}, QColor());
                QCoreApplication::processEvents();
                EXPECT_EQ(line_fault(title), "");
                EXPECT_EQ(line_fault(detail), "");
                // A second line stays clear of the card below (at y 178).
                EXPECT_LE(detail->mapToScene({0, detail->height()}).y(), 178.0)
                    << detail->property("text").toString().toStdString();
                shrunk += shown_size(title) < 25;
            }
    }
    // English and Japanese titles were cut at the full size before.
    EXPECT_GT(shrunk, 0);
    AppWindow::setInstance(nullptr);
}

}  // namespace
}  // namespace vn
