// The window's cut CJK faces: built into the program, holding every character
// of the window's texts with the full face's outlines and advances, and chosen
// before the full face, which still serves every other character.
#include "ui/WindowFont.h"

#include <gtest/gtest.h>

#include "ui/AppWindow.h"

#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QRawFont>
#include <QResource>
#include <QTextLayout>

namespace vn {
namespace {

struct App {
    int argc = 1;
    char name[5] = "test";
    char* argv[2] = {name, nullptr};
    QGuiApplication app{argc, argv};
};

// What the build collected from the window's sources.
QString window_chars() {
    QFile file(QStringLiteral(VORNACLE_WINDOW_CHARS));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll()).trimmed();
}

QRawFont full_face(const QString& family, QFont::Weight weight) {
    QFont font(family);
    font.setPixelSize(16);
    font.setWeight(weight);
    font.setStyleStrategy(QFont::NoFontMerging);
    return QRawFont::fromFont(font);
}

TEST(WindowFont, CutFacesHoldEveryWindowCharacterTheFullFaceHas) {
    App app;
    const QString chars = window_chars();
    ASSERT_GT(chars.size(), 300) << "the build collected too few characters from " VORNACLE_WINDOW_CHARS;
    ASSERT_TRUE(chars.contains(QChar(0x68C0))) << "检 of the idle page is missing";
    for (const QString form : {"SC", "JP"}) {
        for (const auto& [style, weight] : {std::pair{"Regular", QFont::Normal}, std::pair{"Bold", QFont::Bold}}) {
            SCOPED_TRACE((form + ' ' + style).toStdString());
            const QResource resource(QStringLiteral(":/Vornacle/fonts/VornacleCJK%1-%2.otf").arg(form, style));
            ASSERT_TRUE(resource.isValid());
            EXPECT_EQ(resource.compressionAlgorithm(), QResource::NoCompression);
            const QRawFont cut(QByteArray(reinterpret_cast<const char*>(resource.data()), qsizetype(resource.size())),
                               16);
            ASSERT_TRUE(cut.isValid());
            EXPECT_EQ(cut.familyName(), "Vornacle CJK " + form);
            EXPECT_EQ(cut.styleName(), QLatin1String(style));
            const QRawFont full = full_face("Noto Sans CJK " + form, weight);
            ASSERT_EQ(full.familyName(), "Noto Sans CJK " + form);
            ASSERT_EQ(full.styleName(), QLatin1String(style));
            QString missing, moved;
            for (const QChar c : chars) {
                if (!full.supportsCharacter(c)) continue;
                if (!cut.supportsCharacter(c)) {
                    missing += c;
                    continue;
                }
                const QList<QPointF> a = cut.advancesForGlyphIndexes(cut.glyphIndexesForString(c));
                const QList<QPointF> b = full.advancesForGlyphIndexes(full.glyphIndexesForString(c));
                if (a != b) moved += c;
            }
            EXPECT_TRUE(missing.isEmpty()) << "not in the cut face: " << missing.toStdString();
            EXPECT_TRUE(moved.isEmpty()) << "other advance than the full face: " << moved.toStdString();
        }
    }
}

// The face (family and style) each run of `text` is drawn with.
QStringList faces_used(QFont font, int weight, const QString& text) {
    font.setPixelSize(16);
    font.setWeight(QFont::Weight(weight));
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QStringList used;
    for (const QGlyphRun& run : layout.glyphRuns())
        used += run.rawFont().familyName() + ' ' + run.rawFont().styleName();
    return used;
}

// Back and forth between the forms: Qt caches a font's fallbacks by its first
// family, so a change that left the cache alone would keep the earlier forms.
TEST(WindowFont, EachLanguageDrawsHanWithItsCutFaceAndOtherHanWithTheFullFace) {
    App app;
    // 龘 is in the full faces but in no text of the window.
    ASSERT_FALSE(window_chars().contains(QChar(0x9F98)));
    AppWindow window;
    follow_language_font(window);
    const struct {
        const char* language;
        const char* form;
    } steps[] = {{"zh", "SC"}, {"en", "SC"}, {"ja", "JP"}, {"zh", "SC"}, {"ja", "JP"}, {"", "SC"}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.language);
        window.setLanguage(QLatin1String(step.language));
        const QString form = QLatin1String(step.form);
        const QFont font = QGuiApplication::font();
        EXPECT_EQ(font.families(), QStringList({"Inter", "Vornacle CJK " + form, "Noto Sans CJK " + form}));
        EXPECT_EQ(window_font_families(QLatin1String(step.language)), font.families());
        // The idle page's weights; the full faces have only Regular and Bold, and so do the cut ones.
        for (const auto& [weight, style] : {std::pair{400, "Regular"}, std::pair{650, "Bold"}, std::pair{700, "Bold"}}) {
            SCOPED_TRACE(weight);
            EXPECT_EQ(faces_used(font, weight, QStringLiteral("检")), QStringList("Vornacle CJK " + form + ' ' + style));
            EXPECT_EQ(faces_used(font, weight, QStringLiteral("龘")), QStringList("Noto Sans CJK " + form + ' ' + style));
            EXPECT_EQ(faces_used(font, weight, QStringLiteral("A")).value(0).section(' ', 0, 0), "Inter");
        }
    }
}

}  // namespace
}  // namespace vn
