// The usage guide of the real program driven with real pointer events on an
// X server (xdotool): opening per mode, the tabs, the wheel, the repository
// button through a recording opener, and closing with ×. What the window
// shows is read back from the X server.
// With VN_E2E_SHOTS set to a folder, the test leaves screenshots there.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QStandardPaths>
#include <QtEndian>

#include "x_window.h"

namespace {

using namespace vn::xwindow;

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

// The window's pixels, from an xwd dump (32-bit TrueColor).
QImage windowImage(const QString& id) {
    const QByteArray dump = run("xwd", {"-id", id, "-silent"}).out;
    if (dump.size() < 100) return {};
    const auto field = [&](int i) { return qFromBigEndian<quint32>(dump.constData() + 4 * i); };
    const quint32 header = field(0), width = field(4), height = field(5), order = field(7), bpp = field(11),
                  line = field(12), colours = field(19);
    if (bpp != 32 || dump.size() < qsizetype(header) + 12 * qsizetype(colours) + qsizetype(height) * line) return {};
    QImage image(int(width), int(height), QImage::Format_RGB32);
    for (quint32 y = 0; y < height; ++y)
        for (quint32 x = 0; x < width; ++x) {
            const char* at = dump.constData() + header + 12 * colours + y * line + x * 4;
            const quint32 v = order == 0 ? qFromLittleEndian<quint32>(at) : qFromBigEndian<quint32>(at);
            image.setPixel(int(x), int(y), 0xFF000000u | (v & 0xFFFFFF));
        }
    return image;
}

QImage region(const QString& id, const QRect& rect) {
    const QImage image = windowImage(id);
    return image.isNull() ? image : image.copy(rect);
}

class Guide : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY") || QStandardPaths::findExecutable("xdotool").isEmpty() ||
            QStandardPaths::findExecutable("xwd").isEmpty())
            GTEST_SKIP() << "needs an X server with xdotool and xwd (run the suite under xvfb-run)";
        char pattern[] = "/tmp/vn-guide-e2e-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        env = QProcessEnvironment::systemEnvironment();
        env.insert("VORNACLE_WORLD", dir + "/world");
        env.insert("HOME", dir);
        env.insert("QT_QPA_PLATFORM", "xcb");
        // The opener stub appends one record per call: its argument count, then each argument on a line.
        opened = dir + "/opened.txt";
        const QString stub = dir + "/opener.sh";
        QFile file(stub);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("#!/bin/sh\n{ printf 'call %s\\n' \"$#\"; printf '%s\\n' \"$@\"; } >> '") +
                   opened.toLocal8Bit() + "'\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert("VORNACLE_OPENER", stub);
    }

    void TearDown() override {
        if (app.state() != QProcess::NotRunning) {
            app.terminate();
            if (!app.waitForFinished(8000)) {
                app.kill();
                app.waitForFinished(2000);
            }
        }
        if (!dir.isEmpty()) {
            run(VORNACLE_WORLD_BIN, {"reset"}, env);
            QDir(dir).removeRecursively();
        }
    }

    void start() {
        app.setProcessEnvironment(env);
        app.start(VORNACLE_BIN, {});
        ASSERT_TRUE(waitFor([&] { return !(id = findWindow("^Vornacle v")).isEmpty(); }, 60000)) << "no window";
        ASSERT_TRUE(waitFor([&] { return windowHeight(id) == 420; }));
    }

    void click(int x, int y) {
        run("xdotool", {"mousemove", "--window", id, QString::number(x), QString::number(y), "click", "1"});
        park();
    }
    // Away from every control, so no hover changes what is read back.
    void park() { run("xdotool", {"mousemove", "--window", id, "230", "12"}); }

    void wheelDown(int notches) {
        run("xdotool", {"mousemove", "--window", id, QString::number(kScrollArea.center().x()),
                        QString::number(kScrollArea.center().y()), "click", "--repeat", QString::number(notches),
                        "5"});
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
        ASSERT_TRUE(waitFor([&] { return windowHeight(id) == 620; })) << "the guide did not open";
        ASSERT_TRUE(waitFor([&] { return sequence ? sequenceTabChosen() : normalTabChosen(); }))
            << "the guide opened on the wrong tab";
    }

    // Chooses a language from the header's menu; returns once the card shows it.
    void chooseLanguage(int row) {
        const QImage before = region(id, kCard);
        click(282 + 56, 26 + 15);
        ASSERT_TRUE(waitFor([&] { return !near(pixel(id, 282 + 56, 26 + 35 + 4 + 32 * row + 16), kCardFill); }))
            << "no language menu";
        click(282 + 56, 26 + 35 + 4 + 32 * row + 16);
        ASSERT_TRUE(waitFor([&] { return region(id, kCard) != before; })) << "the card did not change language";
    }

    QList<QByteArray> openerRecords() {
        QFile file(opened);
        if (!file.open(QIODevice::ReadOnly)) return {};
        return file.readAll().split('\n');
    }

    void shot(const QString& name) {
        const QString folder = qEnvironmentVariable("VN_E2E_SHOTS");
        if (!folder.isEmpty()) windowImage(id).save(folder + "/" + name + ".png");
    }

    QString dir, opened, id;
    QProcessEnvironment env;
    QProcess app;
};

TEST_F(Guide, NormalModeTabsWheelLanguagesRepositoryAndClose) {
    start();
    openGuide(false);

    const char* languages[] = {"zh", "en", "ja"};
    for (int lang = 0; lang < 3; ++lang) {
        if (lang > 0) chooseLanguage(lang);
        // A language change shows the page from its top.
        click(kNormalTabX, kTabY);
        ASSERT_TRUE(waitFor([&] { return normalTabChosen(); }));
        shot(QString("guide-normal-%1").arg(languages[lang]));
        click(kSequenceTabX, kTabY);
        ASSERT_TRUE(waitFor([&] { return sequenceTabChosen(); })) << "the Sequence test tab was not chosen";
        const QImage top = region(id, kScrollArea);
        shot(QString("guide-sequence-%1").arg(languages[lang]));

        // The wheel moves a page taller than the area; one that fits stays
        // put. The footer's hover, drawn after the wheel events were handled,
        // tells when to look.
        wheelDown(10);
        run("xdotool", {"mousemove", "--window", id, QString::number(kFooterX - 50), QString::number(kFooterY)});
        ASSERT_TRUE(waitFor([&] { return near(pixel(id, kFooterX - 50, kFooterY), kChosenFace); })) << "no hover";
        park();
        ASSERT_TRUE(waitFor([&] { return !near(pixel(id, kFooterX - 50, kFooterY), kChosenFace); }));
        // Let a scroll come to rest before the picture of the page's end.
        QImage last;
        ASSERT_TRUE(waitFor([&] {
            const QImage now = region(id, kScrollArea);
            const bool still = now == last;
            last = now;
            return still;
        }));
        if (last != top) shot(QString("guide-sequence-%1-end").arg(languages[lang]));
        click(kSequenceTabX, kTabY);
        ASSERT_TRUE(waitFor([&] { return region(id, kScrollArea) == top; })) << "the tab click did not scroll to the top";
    }

    click(kFooterX, kFooterY);
    ASSERT_TRUE(waitFor([&] { return openerRecords().size() >= 3; })) << "the opener was not called";
    // Close with ×: the window returns to the Normal page.
    click(kCloseX, kCloseY);
    ASSERT_TRUE(waitFor([&] { return windowHeight(id) == 420; })) << "the guide did not close";
    app.terminate();
    ASSERT_TRUE(app.waitForFinished(15000));
    const QList<QByteArray> records = openerRecords();
    EXPECT_EQ(records, (QList<QByteArray>{"call 1", VORNACLE_REPOSITORY_URL, ""}));
}

TEST_F(Guide, ProfessionalModeOpensOnTheSequenceTab) {
    start();
    click(200, 88);  // the mode switch's Professional half
    ASSERT_TRUE(waitFor([&] { return windowHeight(id) == 700; })) << "the page did not switch";
    openGuide(true);
    click(kNormalTabX, kTabY);
    ASSERT_TRUE(waitFor([&] { return normalTabChosen(); }));
    click(kCloseX, kCloseY);
    ASSERT_TRUE(waitFor([&] { return windowHeight(id) == 700; })) << "the guide did not close";
    // Opening again starts on the mode's tab, whatever was chosen last.
    openGuide(true);
}

}  // namespace
