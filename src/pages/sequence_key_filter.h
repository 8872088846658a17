#pragma once
// The key-picking window-event filter of the sequence page. UI thread only.
#include <QObject>
#include <QSet>
#include <cstdint>
#include <optional>

#include "base/result.h"
#include "platform/system_rules.h"
#include "ui/contract/AppWindow.h"

class QEvent;
class QKeyEvent;

namespace vn {

// Start-up: the key-picking filter on the window's toolkit window; a failure
// when the window has none.
Failure install_key_pick_filter(AppWindow& window);

// What the platform seam tells of a key event: the mark of the program that
// posted it (0 for a typed key), its macOS virtual key code, and whether
// VoiceOver runs, whose commands hold Control and Option.
struct PlatformKeyFacts {
    int64_t sourceUserData = 0;
    std::optional<uint16_t> keyCode;
    bool voiceOverRunning = false;
};

// Takes the next real key press while picking; ends picking when it no longer
// applies; stops every key event this program posted. Keys are told apart by
// their virtual key code: on a Mac the native scan code is one constant.
class KeyPickFilter : public QObject {
public:
    // `system` is the one whose key events the filter reads.
    explicit KeyPickFilter(AppWindow* window, QObject* parent = nullptr,
                           platform::System system = platform::kThisSystem);
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The body of the filter; true when the toolkit must not see the event.
    bool filter_test_window_event(QEvent* event);
    // The decision on a key press or release, from the event and what the
    // platform tells of it; true when the toolkit must not see it.
    bool filter_key(const QKeyEvent& event, const PlatformKeyFacts& facts);

private:
    WindowRef window_;
    QSet<quint32> held_keys_;
    QSet<quint32> consumed_keys_;
    bool keyUpsLostUnderCommand_;
};

}  // namespace vn
