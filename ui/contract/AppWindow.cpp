#include "ui/contract/AppWindow.h"

#include "ui/access/AccessibleItem.h"

#include <QCoreApplication>
#include <QJSEngine>
#include <QQmlEngine>
#include <QThread>

namespace vn {

namespace {
QPointer<AppWindow> g_instance;
}

AppWindow::AppWindow(QObject* parent) : QObject(parent) { updateDerived(); }

AppWindow::~AppWindow() = default;

AppWindow* AppWindow::create(QQmlEngine*, QJSEngine*) {
    if (!g_instance) g_instance = new AppWindow(QCoreApplication::instance());
    QJSEngine::setObjectOwnership(g_instance.data(), QJSEngine::CppOwnership);
    return g_instance.data();
}

void AppWindow::setInstance(AppWindow* window) {
    // Before any window is built: the controls are described by our own interfaces.
    install_accessible_items();
    g_instance = window;
}

namespace {

// The window's height on each page.
constexpr qreal kPageHeightNormal = 420;
constexpr qreal kPageHeightGuide = 620;
constexpr qreal kPageHeightProfessional = 700;
constexpr qreal kPageHeightAppPanel = 560;
constexpr qreal kPageHeightWithLocate = 468;  // the normal page with the locate row

}  // namespace

AppWindow* AppWindow::instance() { return g_instance.data(); }

void AppWindow::updateDerived() {
    qreal height = kPageHeightNormal;
    if (guideOpen_)
        height = kPageHeightGuide;
    else if (professionalMode_)
        height = kPageHeightProfessional;
    else if (appPanelOpen_)
        height = kPageHeightAppPanel;
    else if (isMacos_ && combinationReady_)
        height = kPageHeightWithLocate;
    const bool running = checkState_ == check_state::sequenceTesting;
    const bool editable = !running && !pickingKey_;

    if (pageHeight_ != height) {
        pageHeight_ = height;
        emit pageHeightChanged();
    }
    if (sequenceRunning_ != running) {
        sequenceRunning_ = running;
        emit sequenceRunningChanged();
    }
    if (sequenceEditable_ != editable) {
        sequenceEditable_ = editable;
        emit sequenceEditableChanged();
    }
}

AppWindow* WindowRef::get() const {
    auto* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) return nullptr;
    return window_.data();
}

}  // namespace vn
