// The X server side of the key monitor: Xlib's names clash with Qt's event
// types, so they stay in this file.
#include <QtGui/qguiapplication_platform.h>
#include <QGuiApplication>

#include <X11/XKBlib.h>

#include "standin/keymap.h"

namespace vn::standin {

void requestDetectableAutoRepeat() {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->display()) return;
    // Without it the server sends a release before every repeated press, and
    // the toolkit can tell only some of those pairs from real ones.
    Bool supported = False;
    XkbSetDetectableAutoRepeat(x11->display(), True, &supported);
}

}  // namespace vn::standin
