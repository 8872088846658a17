#pragma once
// Hands a closure from a worker to the UI thread through the event loop. When
// no application (and so no event loop) is left, the closure is dropped unrun.
#include <QCoreApplication>
#include <QMetaObject>
#include <utility>

namespace vn {

template <typename F>
void post_to_ui_thread(F&& closure) {  // NOLINT(readability-identifier-naming): in the style of the logic that calls it
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    QMetaObject::invokeMethod(app, std::forward<F>(closure), Qt::QueuedConnection);
}

}  // namespace vn
