#include "ui/AppWindow.h"

#include "ui/AccessibleItem.h"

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

AppWindow* AppWindow::instance() { return g_instance.data(); }

void AppWindow::updateDerived() {
    qreal height = 420;
    if (guideOpen_)
        height = 620;
    else if (professionalMode_)
        height = 700;
    else if (appPanelOpen_)
        height = 560;
    else if (isMacos_ && combinationReady_)
        height = 468;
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
