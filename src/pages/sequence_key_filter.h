#pragma once
// The key-picking window-event filter of the sequence page. UI thread only.
#include <QObject>
#include <QSet>

#include "base/result.h"
#include "ui/AppWindow.h"

class QEvent;

namespace vn {

// Start-up: the key-picking filter on the window's toolkit window; a failure
// when the window has none.
Failure install_key_pick_filter(AppWindow& window);

// Takes the next real key press while picking; ends picking when it no longer
// applies; stops every key event this program posted. Keys are told apart by
// their native scan code.
class KeyPickFilter : public QObject {
public:
    explicit KeyPickFilter(AppWindow* window, QObject* parent = nullptr);
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The body of the filter; true when the toolkit must not see the event.
    bool filter_test_window_event(QEvent* event);

private:
    WindowRef window_;
    QSet<quint32> held_keys_;
    QSet<quint32> consumed_keys_;
};

}  // namespace vn
