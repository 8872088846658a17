#include "ui/WindowFont.h"

#include <QByteArray>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QResource>

#include <memory>

#include "ui/AppWindow.h"

namespace vn {

namespace {

// "JP" for Japanese, "SC" (Simplified Chinese) for every other language.
QString cjk_form(const QString& language) {
    return language == QLatin1String("ja") ? QStringLiteral("JP") : QStringLiteral("SC");
}

// Registers one cut face of the program's resources, or says why not. The
// bytes stay where the resources are: the font database reads them in place
// and only the pages it needs are ever touched.
int add_cut_face(const QString& file) {
    const QResource font(QStringLiteral(":/Vornacle/fonts/") + file);
    const int id = font.isValid() && font.compressionAlgorithm() == QResource::NoCompression
                       ? QFontDatabase::addApplicationFontFromData(QByteArray::fromRawData(
                             reinterpret_cast<const char*>(font.data()), qsizetype(font.size())))
                       : -1;
    if (id < 0) qWarning("vornacle: the window's face %s is unusable; the full face serves instead", qPrintable(file));
    return id;
}

// The cut faces registered for one window: the Latin ones once, in the order
// Regular, SemiBold, Bold (a weight between two, 650, takes the first of them,
// as it does among the full family's), and those of one CJK form.
struct CutFaces {
    CutFaces() {
        for (const char* weight : {"Regular", "SemiBold", "Bold"})
            add_cut_face(QStringLiteral("VornacleInter-%1.otf").arg(QLatin1String(weight)));
    }
    QString form;
    QList<int> ids;
};

// Registers the CJK cut faces of one form, Regular and Bold (the weights the
// full face has, so weight matching picks the same outlines), and removes the
// other form's. Removing also flushes Qt's font cache, which keys a font's
// fallbacks by its first family alone: without it a change of form would keep
// drawing the old forms.
void use_cut_faces(CutFaces& faces, const QString& form) {
    if (form == faces.form) return;
    for (const int id : std::as_const(faces.ids)) QFontDatabase::removeApplicationFont(id);
    faces.ids.clear();
    faces.form = form;
    for (const char* weight : {"Regular", "Bold"}) {
        const int id = add_cut_face(QStringLiteral("VornacleCJK%1-%2.otf").arg(form, QLatin1String(weight)));
        if (id >= 0) faces.ids.append(id);
    }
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

void apply(AppWindow& window, CutFaces& faces) {
    use_cut_faces(faces, cjk_form(window.language()));
    const QStringList families = window_font_families(window.language());
    QFont font = QGuiApplication::font();
    font.setFamilies(families);
    QGuiApplication::setFont(font);
    if (QQuickWindow* quick = window.quickWindow()) refont(quick->contentItem(), families);
}

}  // namespace

QStringList window_font_families(const QString& language) {
    const QString form = cjk_form(language);
    return {QStringLiteral("Vornacle Inter"), QStringLiteral("Inter"), QStringLiteral("Vornacle CJK ") + form,
            QStringLiteral("Noto Sans CJK ") + form};
}

void follow_language_font(AppWindow& window) {
    // Glyphs drawn by the platform's own rasterizer at the size shown, as the
    // system's other windows draw them. The default distance-field text would
    // compute a field for every glyph before the first frame, on the render
    // thread, and keep a larger glyph atlas.
    QQuickWindow::setTextRenderType(QQuickWindow::NativeTextRendering);
    auto faces = std::make_shared<CutFaces>();
    apply(window, *faces);
    QObject::connect(&window, &AppWindow::languageChanged, &window, [&window, faces] { apply(window, *faces); });
}

}  // namespace vn
