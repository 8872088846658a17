#include "ui/WindowFont.h"

#include <QFont>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>

#include "ui/AppWindow.h"

namespace vn {

namespace {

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

void apply(AppWindow& window) {
    const QStringList families = window_font_families(window.language());
    QFont font = QGuiApplication::font();
    font.setFamilies(families);
    QGuiApplication::setFont(font);
    if (QQuickWindow* quick = window.quickWindow()) refont(quick->contentItem(), families);
}

}  // namespace

QStringList window_font_families(const QString& language) {
    return {QStringLiteral("Inter"),
            language == QLatin1String("ja") ? QStringLiteral("Noto Sans CJK JP") : QStringLiteral("Noto Sans CJK SC")};
}

void follow_language_font(AppWindow& window) {
    apply(window);
    QObject::connect(&window, &AppWindow::languageChanged, &window, [&window] { apply(window); });
}

}  // namespace vn
