#pragma once
// The listener page as the UI thread sees it once a check's closure has run.
#include <QString>

#include "src/pages/listener_page.h"
#include "ui/contract/AppWindow.h"

namespace vn::test_support {

// Shows `outcome` on a window that was locating ⌃⌥K, as the page does when
// the worker hands the result back.
inline void show_listener_outcome(AppWindow& window, const ListenerCheckOutcome& outcome, const CancelFlag& cancel) {
    window.setListenerCheckRunning(true);
    window.setCheckState(QStringLiteral("locating"));
    window.setCombinationLabel(QStringLiteral("⌃ + ⌥ + K"));
    show_listener_result(outcome, cancel, WindowRef(&window));
}

}  // namespace vn::test_support
