// Every text of the window is drawn in the window's faces for its language,
// the buttons' labels included (a toolkit control would hand its label the
// platform theme's font instead), at start and after a language change. Latin
// and Han characters come first from the window's cut faces, built into the
// program with every character of the window's texts and the full faces'
// outlines and advances, and from the full faces for every other character.
#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QMap>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRawFont>
#include <QResource>
#include <QTextLayout>

#include "tests/support/gui_app.h"
#include "tests/support/qt_printers.h"
#include "ui/contract/AppWindow.h"
#include "ui/engine/WindowFont.h"

Q_IMPORT_QML_PLUGIN(VornaclePlugin)

namespace vn {
namespace {

// "text: families" of each shown text whose faces are not `families`.
QStringList texts_in_other_faces(QQuickItem* item, const QStringList& families, int* seen) {
    QStringList wrong;
    if (!item->isVisible()) return wrong;
    if (item->inherits("QQuickText")) {
        ++*seen;
        const QFont font = item->property("font").value<QFont>();
        if (font.families() != families)
            wrong << item->property("text").toString() + QStringLiteral(": ") + font.families().join(u',');
    }
    for (QQuickItem* child : item->childItems()) wrong << texts_in_other_faces(child, families, seen);
    return wrong;
}

TEST(WindowFont, EveryTextTakesTheWindowsFacesForItsLanguage) {
    test_support::GuiApp app;
    test_support::MainWindowUnderTest main;
    AppWindow& window = main.window;
    QQuickWindow* quick = main.quick;
    ASSERT_NE(quick, nullptr);

    for (const char* language : {"zh", "ja", "en"}) {
        SCOPED_TRACE(language);
        window.setLanguage(QString::fromLatin1(language));
        int seen = 0;
        EXPECT_EQ(texts_in_other_faces(quick->contentItem(), windowFontFamilies(window.language()), &seen),
                  QStringList());
        EXPECT_GT(seen, 10);  // the idle page's texts, the buttons' labels among them
    }
    AppWindow::setInstance(nullptr);
}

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

// The cut face FILE of the program's resources, or an invalid font.
QRawFont cut_face(const char* file) {
    const QResource resource(QStringLiteral(":/Vornacle/fonts/%1.otf").arg(QLatin1String(file)));
    if (!resource.isValid()) return {};
    return QRawFont(QByteArray(reinterpret_cast<const char*>(resource.data()), qsizetype(resource.size())), 16);
}

// Printable ASCII and U+00A0-U+017F, which the Latin cuts hold beside the window's characters.
QString common_latin() {
    QString text;
    for (char16_t c = 0x20; c <= 0x17F; ++c)
        if (c <= 0x7E || c >= 0xA0) text += QChar(c);
    return text;
}

TEST(WindowFont, CutFacesHoldEveryWindowCharacterTheFullFaceHas) {
    test_support::GuiApp app;
    const QString chars = window_chars();
    ASSERT_GT(chars.size(), 300) << "the build collected too few characters from " VORNACLE_WINDOW_CHARS;
    ASSERT_TRUE(chars.contains(QChar(0x68C0))) << "检 of the idle page is missing";
    ASSERT_TRUE(chars.contains(QChar(0x2318))) << "⌘ of the idle page is missing";
    const struct {
        const char* file;
        const char* family;
        const char* fullFamily;
        QFont::Weight weight;
        QString chars;
    } cuts[] = {
        {"VornacleInter-Regular", "Vornacle Inter", "Inter", QFont::Normal, common_latin() + chars},
        {"VornacleInter-SemiBold", "Vornacle Inter", "Inter", QFont::DemiBold, common_latin() + chars},
        {"VornacleInter-Bold", "Vornacle Inter", "Inter", QFont::Bold, common_latin() + chars},
        {"VornacleInterJP-Regular", "Vornacle Inter JP", "Inter", QFont::Normal, common_latin() + chars},
        {"VornacleInterJP-SemiBold", "Vornacle Inter JP", "Inter", QFont::DemiBold, common_latin() + chars},
        {"VornacleInterJP-Bold", "Vornacle Inter JP", "Inter", QFont::Bold, common_latin() + chars},
        {"VornacleCJKSC-Regular", "Vornacle CJK SC", "Noto Sans CJK SC", QFont::Normal, chars},
        {"VornacleCJKSC-Bold", "Vornacle CJK SC", "Noto Sans CJK SC", QFont::Bold, chars},
        {"VornacleCJKJP-Regular", "Vornacle CJK JP", "Noto Sans CJK JP", QFont::Normal, chars},
        {"VornacleCJKJP-Bold", "Vornacle CJK JP", "Noto Sans CJK JP", QFont::Bold, chars},
    };
    for (const auto& c : cuts) {
        SCOPED_TRACE(c.file);
        const QResource resource(QStringLiteral(":/Vornacle/fonts/%1.otf").arg(QLatin1String(c.file)));
        EXPECT_EQ(resource.compressionAlgorithm(), QResource::NoCompression);
        const QRawFont cut = cut_face(c.file);
        ASSERT_TRUE(cut.isValid());
        const QRawFont full = full_face(QLatin1String(c.fullFamily), c.weight);
        ASSERT_EQ(full.familyName(), QLatin1String(c.fullFamily));
        ASSERT_EQ(full.weight(), c.weight);
        EXPECT_EQ(cut.familyName(), QLatin1String(c.family));
        EXPECT_EQ(cut.styleName(), full.styleName());
        QString missing, moved;
        for (const QChar ch : c.chars) {
            if (!full.supportsCharacter(ch)) continue;
            if (!cut.supportsCharacter(ch)) {
                missing += ch;
                continue;
            }
            const QList<QPointF> a = cut.advancesForGlyphIndexes(cut.glyphIndexesForString(ch));
            const QList<QPointF> b = full.advancesForGlyphIndexes(full.glyphIndexesForString(ch));
            if (a != b) moved += ch;
        }
        EXPECT_TRUE(missing.isEmpty()) << "not in the cut face: " << missing.toStdString();
        EXPECT_TRUE(moved.isEmpty()) << "other advance than the full face: " << moved.toStdString();
    }
}

// The characters of `han` that `inter` holds and `latin` lacks; `held`
// counts every character of `han`.
QString in_han_and_inter_only(const QRawFont& han, const QRawFont& inter, const QRawFont& latin, int* held) {
    QString found;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (!han.supportsCharacter(c)) continue;
        ++*held;
        if (inter.supportsCharacter(c) && !latin.supportsCharacter(c)) found += QString::fromUcs4(&c, 1);
    }
    return found;
}

// The Han cut is asked before full Inter, so that a Han character finds its
// face without a look at Inter first. That draws every character as the
// other order would only while each character that both hold is in the Latin
// cut, which is asked before either.
TEST(WindowFont, EveryCharacterOfTheHanCutThatInterHasIsInTheLatinCut) {
    test_support::GuiApp app;
    // The pairs a text's weight draws with (400, 650 and 700; ui/engine/WindowFont.cpp).
    const struct {
        const char* form;
        const char* han;
        const char* latin;
        QFont::Weight weight;
    } pairs[] = {
        {"SC", "Regular", "Regular", QFont::Normal}, {"SC", "Bold", "SemiBold", QFont::DemiBold},
        {"SC", "Bold", "Bold", QFont::Bold},         {"JP", "Regular", "Regular", QFont::Normal},
        {"JP", "Bold", "SemiBold", QFont::DemiBold}, {"JP", "Bold", "Bold", QFont::Bold},
    };
    for (const auto& p : pairs) {
        const QString form = QLatin1String(p.form);
        const QString hanFile = QStringLiteral("VornacleCJK%1-%2").arg(form, QLatin1String(p.han));
        const QString latinFile = QStringLiteral("VornacleInter%1-%2")
                                      .arg(form == QLatin1String("JP") ? form : QString(), QLatin1String(p.latin));
        SCOPED_TRACE((hanFile + ", " + latinFile).toStdString());
        const QRawFont han = cut_face(qPrintable(hanFile));
        const QRawFont latin = cut_face(qPrintable(latinFile));
        const QRawFont inter = full_face(QStringLiteral("Inter"), p.weight);
        ASSERT_TRUE(han.isValid());
        ASSERT_TRUE(latin.isValid());
        ASSERT_EQ(inter.familyName(), QLatin1String("Inter"));
        int held = 0;
        EXPECT_EQ(in_han_and_inter_only(han, inter, latin, &held), QString()) << "in the Han cut and Inter only";
        EXPECT_GT(held, 300);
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
// family, so a form whose first family were the other's would keep the other's
// Han faces.
TEST(WindowFont, EachLanguageDrawsWithTheCutFacesAndOtherCharactersWithTheFullFaces) {
    test_support::GuiApp app;
    // 龘 and ș are in the full faces but in no text of the window nor in the Latin cut.
    ASSERT_FALSE(window_chars().contains(QChar(0x9F98)));
    ASSERT_FALSE(window_chars().contains(QChar(0x0219)));
    AppWindow window;
    follow_language_font(window);
    const struct {
        const char* language;
        const char* form;
        const char* latinCut;
    } steps[] = {{"zh", "SC", "Vornacle Inter"}, {"en", "SC", "Vornacle Inter"},    {"ja", "JP", "Vornacle Inter JP"},
                 {"zh", "SC", "Vornacle Inter"}, {"ja", "JP", "Vornacle Inter JP"}, {"", "SC", "Vornacle Inter"}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.language);
        window.setLanguage(QLatin1String(step.language));
        const QString form = QLatin1String(step.form), latinCut = QLatin1String(step.latinCut);
        const QFont font = QGuiApplication::font();
        EXPECT_EQ(font.families(), QStringList({latinCut, "Vornacle CJK " + form, "Inter", "Noto Sans CJK " + form}));
        EXPECT_EQ(windowFontFamilies(QLatin1String(step.language)), font.families());
        // The idle page's weights. Noto Sans CJK has only Regular and Bold, and
        // so do its cuts; 650 lies halfway between Inter's SemiBold and Bold, and
        // the cut must settle it as the full family does (ș shows what that does).
        const struct {
            int weight;
            const char* latin;
            const char* han;
        } weights[] = {{400, "Regular", "Regular"}, {650, "Semi Bold", "Bold"}, {700, "Bold", "Bold"}};
        for (const auto& w : weights) {
            SCOPED_TRACE(w.weight);
            const QString latin = QLatin1String(w.latin), han = QLatin1String(w.han);
            EXPECT_EQ(faces_used(font, w.weight, QStringLiteral("检")),
                      QStringList("Vornacle CJK " + form + ' ' + han));
            EXPECT_EQ(faces_used(font, w.weight, QStringLiteral("龘")),
                      QStringList("Noto Sans CJK " + form + ' ' + han));
            EXPECT_EQ(faces_used(font, w.weight, QStringLiteral("Zoë ⌘ …")), QStringList(latinCut + ' ' + latin));
            EXPECT_EQ(faces_used(font, w.weight, QStringLiteral("ș")), QStringList("Inter " + latin));
        }
    }
}

// The faces each run of a Latin and a Han text is drawn with; equal raw fonts
// share one font engine.
QList<QRawFont> engines_used(const QFont& font) {
    QTextLayout layout(QStringLiteral("Zoë 检查"), font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QList<QRawFont> used;
    for (const QGlyphRun& run : layout.glyphRuns()) used += run.rawFont();
    return used;
}

// The render thread keeps every font engine it drew with, and its glyph cache,
// as long as the window lives: a language that comes back must find the
// engines it had, not new ones, however often the language changes.
TEST(WindowFont, AChangeOfLanguageMakesNoNewFontEngines) {
    test_support::GuiApp app;
    AppWindow window;
    follow_language_font(window);
    // Each form's faces are registered the first time a language needs them.
    for (const char* language : {"zh", "ja"}) window.setLanguage(QLatin1String(language));
    // Held as the render thread holds them.
    QMap<QString, QList<QRawFont>> first;
    for (int round = 0; round < 3; ++round) {
        for (const char* language : {"ja", "en", "zh"}) {
            SCOPED_TRACE(language);
            window.setLanguage(QLatin1String(language));
            const QList<QRawFont> used = engines_used(QGuiApplication::font());
            ASSERT_EQ(used.size(), 2);
            if (round == 0)
                first.insert(QLatin1String(language), used);
            else
                EXPECT_TRUE(used == first.value(QLatin1String(language))) << "round " << round;
        }
    }
}

}  // namespace
}  // namespace vn
