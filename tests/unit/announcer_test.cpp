// Where the announcer makes its notification nodes: only under a bridge that
// speaks a shown one. Elsewhere the request to the system's reader alone
// carries each text (tests/qml/window/tst_announcer.qml).
#include <gtest/gtest.h>

#include "platform/reader.h"
#include "ui/access/Announcer.h"

namespace vn {
namespace {

using platform::AccessibilityBridge;

TEST(AnnouncerVoices, MadeOnlyWhereTheBridgeSpeaksAShownNode) {
    struct Case {
        const char* platform;
        AccessibilityBridge bridge;
        int voices;
    };
    const Case cases[] = {
        {"Linux: Qt's AT-SPI bridge, Orca", AccessibilityBridge::AtSpi, Announcer::kVoices},
        {"a Mac: Qt's Cocoa bridge, VoiceOver", AccessibilityBridge::Cocoa, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(announcer_voices(c.bridge), c.voices) << c.platform;
}

// Orca must keep hearing what it hears: this build's readers take the AT-SPI bridge.
TEST(AnnouncerVoices, ThisBuildReadsThroughAtSpi) {
    EXPECT_EQ(platform::kAccessibilityBridge, AccessibilityBridge::AtSpi);
}

}  // namespace
}  // namespace vn
