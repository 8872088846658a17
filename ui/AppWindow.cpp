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
    if (m_guideOpen)
        height = 620;
    else if (m_professionalMode)
        height = 700;
    else if (m_appPanelOpen)
        height = 560;
    else if (m_isMacos && m_combinationReady)
        height = 468;
    const bool running = m_checkState == check_state::sequenceTesting;
    const bool editable = !running && !m_pickingKey;

    if (m_pageHeight != height) {
        m_pageHeight = height;
        emit pageHeightChanged();
    }
    if (m_sequenceRunning != running) {
        m_sequenceRunning = running;
        emit sequenceRunningChanged();
    }
    if (m_sequenceEditable != editable) {
        m_sequenceEditable = editable;
        emit sequenceEditableChanged();
    }
}

AppWindow* WindowRef::get() const {
    auto* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) return nullptr;
    return m_window.data();
}

}  // namespace vn
