// The usage guide of the real program driven with real pointer events on an
// X server (xdotool): opening per mode, the tabs, the wheel, the repository
// button through a recording opener, and closing with ×. What the window
// shows is read back from the X server.
// With VN_E2E_SHOTS set to a folder, the test leaves screenshots there.
#include <gtest/gtest.h>

#include <QImage>

#include "tests/support/qt_printers.h"
#include "tests/support/window_fixture.h"

namespace {

using namespace vn::test_support;

// Window coordinates: the card at (28, 72), its tab row at (+20, +58), its
// scroll area at (+20, +106), the footer button at (+276, +459).
constexpr int kTabY = 72 + 58 + 15;
constexpr int kNormalTabX = 28 + 20 + 60, kSequenceTabX = 28 + 20 + 364 - 60;
// Inside each tab near its outer end, where no label lies.
constexpr int kNormalFaceX = 28 + 20 + 5, kSequenceFaceX = 28 + 20 + 364 - 5;
constexpr int kFooterX = 28 + 276 + 54, kFooterY = 72 + 459 + 15;
const QRect kScrollArea(28 + 20, 72 + 106, 348, 342);
const QRect kCard(28, 72, 404, 500);
constexpr int kCloseX = 417, kCloseY = 41;
constexpr quint32 kChosenFace = 0xF8FAFB, kCardFill = 0xEDF1F2;

QImage region(const QString& id, const QRect& rect) {
    const QImage image = windowImage(id);
    return image.isNull() ? image : image.copy(rect);
}

class Guide : public WindowTest {
protected:
    void SetUp() override {
        parkAt = {230, 12};
        recordsOpener = true;
        WindowTest::SetUp();
    }

    void wheelDown(int notches) {
        run("xdotool", {"mousemove", "--window", id, QString::number(kScrollArea.center().x()),
                        QString::number(kScrollArea.center().y()), "click", "--repeat", QString::number(notches), "5"});
        park();
    }

    bool sequenceTabChosen() {
        return near(pixel(id, kSequenceFaceX, kTabY), kChosenFace) && near(pixel(id, kNormalFaceX, kTabY), kCardFill);
    }
    bool normalTabChosen() {
        return near(pixel(id, kNormalFaceX, kTabY), kChosenFace) && near(pixel(id, kSequenceFaceX, kTabY), kCardFill);
    }

    void openGuide(bool sequence) {
        click(kCloseX, kCloseY);
        ASSERT_TRUE(wait_until([&] { return windowHeight(id) == 620; })) << "the guide did not open";
        ASSERT_TRUE(wait_until([&] { return sequence ? sequenceTabChosen() : normalTabChosen(); }))
            << "the guide opened on the wrong tab";
    }

    // Chooses a language from the header's menu; returns once the card shows it.
    void chooseLanguage(int row) {
        const QImage before = region(id, kCard);
        click(282 + 56, 26 + 15);
        ASSERT_TRUE(wait_until([&] { return !near(pixel(id, 282 + 56, 26 + 35 + 4 + 32 * row + 16), kCardFill); }))
            << "no language menu";
        click(282 + 56, 26 + 35 + 4 + 32 * row + 16);
        ASSERT_TRUE(wait_until([&] { return region(id, kCard) != before; })) << "the card did not change language";
    }
};

TEST_F(Guide, NormalModeTabsWheelLanguagesRepositoryAndClose) {
    ASSERT_NO_FATAL_FAILURE(startApp());
    openGuide(false);

    const char* languages[] = {"zh", "en", "ja"};
    for (int lang = 0; lang < 3; ++lang) {
        if (lang > 0) chooseLanguage(lang);
        // A language change shows the page from its top.
        click(kNormalTabX, kTabY);
        ASSERT_TRUE(wait_until([&] { return normalTabChosen(); }));
        shot(QString("guide-normal-%1").arg(languages[lang]));
        click(kSequenceTabX, kTabY);
        ASSERT_TRUE(wait_until([&] { return sequenceTabChosen(); })) << "the Sequence test tab was not chosen";
        const QImage top = region(id, kScrollArea);
        shot(QString("guide-sequence-%1").arg(languages[lang]));

        // The wheel moves a page taller than the area; one that fits stays
        // put. The footer's hover, drawn after the wheel events were handled,
        // tells when to look.
        wheelDown(10);
        run("xdotool", {"mousemove", "--window", id, QString::number(kFooterX - 50), QString::number(kFooterY)});
        ASSERT_TRUE(wait_until([&] { return near(pixel(id, kFooterX - 50, kFooterY), kChosenFace); })) << "no hover";
        park();
        ASSERT_TRUE(wait_until([&] { return !near(pixel(id, kFooterX - 50, kFooterY), kChosenFace); }));
        // Let a scroll come to rest before the picture of the page's end.
        QImage last;
        ASSERT_TRUE(wait_until([&] {
            const QImage now = region(id, kScrollArea);
            const bool still = now == last;
            last = now;
            return still;
        }));
        if (last != top) shot(QString("guide-sequence-%1-end").arg(languages[lang]));
        click(kSequenceTabX, kTabY);
        ASSERT_TRUE(wait_until([&] { return region(id, kScrollArea) == top; }))
            << "the tab click did not scroll to the top";
    }

    click(kFooterX, kFooterY);
    ASSERT_TRUE(wait_until([&] { return openerRecords().size() >= 3; })) << "the opener was not called";
    // Close with ×: the window returns to the Normal page.
    click(kCloseX, kCloseY);
    ASSERT_TRUE(wait_until([&] { return windowHeight(id) == 420; })) << "the guide did not close";
    app->signal(SIGTERM);
    ASSERT_NE(app->wait(std::chrono::seconds(60)), -1);
    const QList<QByteArray> records = openerRecords();
    EXPECT_EQ(records, (QList<QByteArray>{"call 1", VORNACLE_REPOSITORY_URL, ""}));
}

TEST_F(Guide, ProfessionalModeOpensOnTheSequenceTab) {
    ASSERT_NO_FATAL_FAILURE(startApp());
    click(200, 88);  // the mode switch's Professional half
    ASSERT_TRUE(wait_until([&] { return windowHeight(id) == 700; })) << "the page did not switch";
    openGuide(true);
    click(kNormalTabX, kTabY);
    ASSERT_TRUE(wait_until([&] { return normalTabChosen(); }));
    click(kCloseX, kCloseY);
    ASSERT_TRUE(wait_until([&] { return windowHeight(id) == 700; })) << "the guide did not close";
    // Opening again starts on the mode's tab, whatever was chosen last.
    openGuide(true);
}

}  // namespace
