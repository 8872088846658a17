#include "ui/engine/WindowFont.h"

#include <QByteArray>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QResource>

#include <memory>

#include "ui/contract/AppWindow.h"
#include "ui/contract/SharedValues.h"

namespace vn {

namespace {

// "JP" for Japanese, "SC" (Simplified Chinese) for every other language.
QString cjkForm(const QString& language) {
    return language == language_code::japanese ? QStringLiteral("JP") : QStringLiteral("SC");
}

// Qt keeps the fallbacks of a font under its first family alone, so each form
// has a Latin cut of its own name: a language of the other form would
// otherwise be handed the first form's Han faces.
QString latinFamily(const QString& form) {
    return form == QLatin1String("JP") ? QStringLiteral("Vornacle Inter JP") : QStringLiteral("Vornacle Inter");
}

// Registers one cut face of the program's resources, or says why not. The
// bytes stay where the resources are: the font database reads them in place
// and only the pages it needs are ever touched.
void addCutFace(const QString& file) {
    const QResource font(QStringLiteral(":/Vornacle/fonts/") + file);
    const int id = font.isValid() && font.compressionAlgorithm() == QResource::NoCompression
                       ? QFontDatabase::addApplicationFontFromData(QByteArray::fromRawData(
                             reinterpret_cast<const char*>(font.data()), qsizetype(font.size())))
                       : -1;
    if (id < 0) qWarning("vornacle: the window's face %s is unusable; the full face serves instead", qPrintable(file));
}

// Registers the cut faces of one form the first time a language needs them
// and keeps them: Latin Regular, SemiBold and Bold, in that order (a weight
// between two, 650, takes the first of them, as it does among the full
// family's), and Han Regular and Bold (the weights the full face has). Faces
// are never removed. That would flush Qt's font cache, and every text drawn
// afterwards would be given new font engines, while the render thread keeps
// each engine it drew with, and its glyph cache, as long as the window lives.
void registerForm(QStringList& registered, const QString& form) {
    if (registered.contains(form)) return;
    registered.append(form);
    const QString latin =
        form == QLatin1String("JP") ? QStringLiteral("VornacleInterJP") : QStringLiteral("VornacleInter");
    for (const char* weight : {"Regular", "SemiBold", "Bold"})
        addCutFace(QStringLiteral("%1-%2.otf").arg(latin, QLatin1String(weight)));
    for (const char* weight : {"Regular", "Bold"})
        addCutFace(QStringLiteral("VornacleCJK%1-%2.otf").arg(form, QLatin1String(weight)));
}

// Items keep the font they were built with, so each one is given the new faces.
void refont(QQuickItem* item, const QStringList& families) {
    const QVariant current = item->property("font");
    if (current.canConvert<QFont>()) {
        QFont font = current.value<QFont>();
        if (font.families() != families) {
            font.setFamilies(families);
            item->setProperty("font", font);
        }
    }
    for (QQuickItem* child : item->childItems()) refont(child, families);
}

void apply(AppWindow& window, QStringList& registered) {
    registerForm(registered, cjkForm(window.language()));
    const QStringList families = windowFontFamilies(window.language());
    QFont font = QGuiApplication::font();
    font.setFamilies(families);
    QGuiApplication::setFont(font);
    if (QQuickWindow* quick = window.quickWindow()) refont(quick->contentItem(), families);
}

}  // namespace

QStringList windowFontFamilies(const QString& language) {
    // The Han cut before full Inter: a Han character is found without asking
    // fontconfig about Inter at each size first. No character changes face:
    // every one that both hold is in the Latin cut, asked before either.
    const QString form = cjkForm(language);
    return {latinFamily(form), QStringLiteral("Vornacle CJK ") + form, QStringLiteral("Inter"),
            QStringLiteral("Noto Sans CJK ") + form};
}

void follow_language_font(AppWindow& window) {
    // Glyphs drawn by the platform's own rasterizer at the size shown, as the
    // system's other windows draw them. The default distance-field text would
    // compute a field for every glyph before the first frame, on the render
    // thread, and keep a larger glyph atlas.
    QQuickWindow::setTextRenderType(QQuickWindow::NativeTextRendering);
    auto registered = std::make_shared<QStringList>();
    apply(window, *registered);
    QObject::connect(&window, &AppWindow::languageChanged, &window,
                     [&window, registered] { apply(window, *registered); });
}

}  // namespace vn
