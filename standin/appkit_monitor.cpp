// The application's local key monitor: an application-wide Qt event filter.
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QThread>
#include <QWindow>

#include <map>
#include <optional>
#include <set>

#include "standin/AppKit.h"
#include "standin/internal.h"
#include "standin/key_events.h"
#include "standin/keymap.h"

using namespace vn::standin::detail;
using vn::world::Call;

// ---- Local key monitor ------------------------------------------------------------------

namespace {
class KeyMonitorFilter;

// Sees a window's key events after every application-wide filter, among them
// Qt's accessibility bridge: the bridge holds each spontaneous key event back
// until the screen reader has answered, drops the keys the reader consumes
// (its own commands) and sends the others to the window again.
class WindowKeyFilter : public QObject {
public:
    WindowKeyFilter(KeyMonitorFilter* monitor, QObject* parent) : QObject(parent), monitor_(monitor) {}
    bool eventFilter(QObject* receiver, QEvent* event) override;

private:
    KeyMonitorFilter* monitor_;
};

class KeyMonitorFilter : public QObject {
public:
    KeyMonitorFilter(NSEventMask mask, NSEvent::Handler handler)
        : mask_(mask), handler_(std::move(handler)), windowFilter_(new WindowKeyFilter(this, this)) {}

    ~KeyMonitorFilter() override {
        for (const QPointer<QWindow>& window : windows_)
            if (window) window->removeEventFilter(windowFilter_);
    }

    // Application-wide: the order among application filters changes as the
    // accessibility bridge installs and removes its own, so key events are
    // taken only at the window (WindowKeyFilter). A shortcut override is not
    // asked about either: it comes before the bridge has seen the key, and
    // the page that waits for a key holds shortcuts back itself.
    bool eventFilter(QObject* receiver, QEvent* event) override {
        switch (event->type()) {
        case QEvent::ApplicationStateChange:
            // A key released while another application had the keyboard sends us
            // no release; it must not make its next press look like a repeat.
            if (QGuiApplication::applicationState() != Qt::ApplicationActive) down_.clear();
            return false;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            if (auto* window = qobject_cast<QWindow*>(receiver); window && !windows_.contains(window)) {
                windows_.append(window);
                window->installEventFilter(windowFilter_);  // in time for this very event
            }
            return false;
        default: return false;
        }
    }

    bool windowKeyEvent(QKeyEvent& k) {
        const bool press = k.type() == QEvent::KeyPress;
        if (!press && k.isAutoRepeat()) {
            // X11 sends a release before each repeated press; AppKit does not.
            auto it = swallowedPress_.find(k.nativeScanCode());
            return it != swallowedPress_.end() && it->second;
        }
        if (!press) down_.erase(k.nativeScanCode());
        return decide(k, press).value_or(false);
    }

private:
    // Runs the handler; nothing when the event is not one for this monitor.
    std::optional<bool> decide(const QKeyEvent& k, bool press) {
        std::optional<uint16_t> code = vn::standin::macKeyCode(k);
        if (!code || vn::standin::isModifierKeyCode(*code)) return std::nullopt;  // flags-changed on macOS
        NSEventType type = press ? NSEventTypeKeyDown : NSEventTypeKeyUp;
        if (!(mask_ & (NSEventMask(1) << type))) return std::nullopt;
        // The toolkit marks only some X11 repeats; a press of a key that is
        // already down is one whatever it says.
        const bool repeat = press && (!down_.insert(k.nativeScanCode()).second || k.isAutoRepeat());
        NSAutoreleasePool pool;
        NSEvent* ev = vn::standin::makeKeyEvent(type, *code, vn::standin::macModifierFlags(k, *code), repeat,
                                                vn::standin::appKitCharacters(k, *code).toStdU16String());
        busy = true;
        bool swallow = handler_(ev) == nullptr;
        busy = false;
        if (press) swallowedPress_[k.nativeScanCode()] = swallow;
        return swallow;
    }

    NSEventMask mask_;
    NSEvent::Handler handler_;

public:
    bool busy = false;  // inside the handler: removing the monitor must not free it yet

private:
    WindowKeyFilter* windowFilter_;  // a child
    QList<QPointer<QWindow>> windows_;
    std::map<quint32, bool> swallowedPress_;
    std::set<quint32> down_;  // scan codes of the keys pressed and not yet released
};

bool WindowKeyFilter::eventFilter(QObject* receiver, QEvent* event) {
    if (!receiver->isWindowType()) return false;
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
    return monitor_->windowKeyEvent(*static_cast<QKeyEvent*>(event));
}
}  // namespace

struct VnEventMonitor : VnObject {
    VnEventMonitor() : VnObject(kMonitor) {}
    ~VnEventMonitor() override { delete filter; }
    QPointer<KeyMonitorFilter> filter;
    bool installed = false;
};

NSEventMonitorRef NSEvent::addLocalMonitorForEventsMatchingMask(NSEventMask mask, Handler handler) {
    auto* app = QCoreApplication::instance();
    if (!app || !handler || QThread::currentThread() != app->thread()) return nullptr;
    if (faultFires(Call::NSEventAddLocalMonitor)) return nullptr;
    vn::standin::requestDetectableAutoRepeat();
    auto* m = new VnEventMonitor;
    m->filter = new KeyMonitorFilter(mask, std::move(handler));
    app->installEventFilter(m->filter);
    m->installed = true;
    CFRetain(m);  // AppKit's own reference while installed
    return m;
}

void NSEvent::removeMonitor(NSEventMonitorRef monitor) {
    if (!monitor || !monitor->installed) return;
    monitor->installed = false;
    if (auto* app = QCoreApplication::instance(); app && monitor->filter) app->removeEventFilter(monitor->filter);
    if (monitor->filter && monitor->filter->busy) {
        monitor->filter->deleteLater();  // removed from inside its own handler
        monitor->filter = nullptr;
    } else {
        delete monitor->filter;
    }
    CFRelease(monitor);
}
