// The real program's window driven with real pointer and key events on an X
// server (xdotool), against a fresh world in which a simulated program holds
// ⌃⌥K and another one swallows it. What the window shows is read back from the X server: its size and the
// colour of its main action button.
#include <gtest/gtest.h>

#include "tests/support/qt_printers.h"
#include "tests/support/window_fixture.h"

namespace {

using namespace vn::test_support;

class WindowFlow : public WindowTest {
protected:
    void SetUp() override {
        recordsOpener = true;
        WindowTest::SetUp();
    }
};

TEST_F(WindowFlow, CaptureLocateRevealThenFindTheListenerThatSwallowsIt) {
    const Output started =
        run(VORNACLE_WORLD_BIN, {"program", "start", "HotkeyDemo", "--hotkey", "ctrl+option+k"}, env);
    ASSERT_EQ(started.code, 0);

    ASSERT_NO_FATAL_FAILURE(startApp());
    // The idle page's button in the waiting colour.
    const int buttonX = 420, buttonY = 360;
    ASSERT_TRUE(wait_until([&] { return near(pixel(id, buttonX, buttonY), 0xC9342A); }));

    ASSERT_NO_FATAL_FAILURE(captureControlOptionK());

    // "occupied": the combination is captured (the page grows for the listener
    // button) and the button stays in the waiting colour, ready to locate.
    ASSERT_TRUE(wait_until([&] { return windowHeight(id) == 468; })) << "no verdict after K";
    EXPECT_TRUE(wait_until([&] { return near(pixel(id, buttonX, buttonY), 0xC9342A); }));

    click(355, 376);  // Locate
    ASSERT_TRUE(wait_until([&] { return near(pixel(id, buttonX, buttonY), 0x007A7E); })) << "no receiver found";

    click(94, 376);  // Open file location
    ASSERT_TRUE(wait_until([&] { return openerRecords().size() >= 4; })) << "the opener was not called";
    const QList<QByteArray> records = openerRecords();
    ASSERT_EQ(records.size(), 4);  // one call with two arguments
    EXPECT_EQ(records[0], "call 2");
    EXPECT_EQ(records[1], "-R");
    EXPECT_TRUE(records[2].endsWith("/programs/HotkeyDemo.app/Contents/MacOS/HotkeyDemo")) << records[2].constData();

    // A background program now swallows the combination with an active key tap.
    ASSERT_EQ(
        run(VORNACLE_WORLD_BIN, {"program", "start", "KeyRemapper", "--tap", "active:drop:ctrl+option+k"}, env).code,
        0);
    ASSERT_NO_FATAL_FAILURE(checkListenersOfTheOnlyCandidate());
    ASSERT_TRUE(wait_until([&] { return windowHeight(id) == 468; })) << "the check did not start";
    // The findings panel takes the check card's place (its fill where the card
    // casts its shadow), and the check ends in the success colour.
    ASSERT_TRUE(wait_until([&] { return near(pixel(id, 230, 330), 0xEDF1F2); })) << "no findings shown";
    // The button's colour fades over to the new state's.
    EXPECT_TRUE(wait_until([&] { return near(pixel(id, buttonX, buttonY), 0x007A7E); }));
}

}  // namespace
