// The QML module's plugin: registers the module's types, as the generated
// one would, and gives every engine that imports the module the window's
// image provider.
#include <QtQml/qqmlextensionplugin.h>
#include <QQmlEngine>

#include "ui/engine/AssetImages.h"

extern void qml_register_types_Vornacle();  // NOLINT(readability-identifier-naming): the name Qt generates
Q_GHS_KEEP_REFERENCE(qml_register_types_Vornacle)

class VornaclePlugin : public QQmlEngineExtensionPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QQmlEngineExtensionInterface_iid)

public:
    explicit VornaclePlugin(QObject* parent = nullptr) : QQmlEngineExtensionPlugin(parent) {
        volatile auto registration = &qml_register_types_Vornacle;
        Q_UNUSED(registration)
    }

    void initializeEngine(QQmlEngine* engine, const char*) override {
        const QString id = QString::fromLatin1(vn::kAssetImageProvider);
        if (!engine->imageProvider(id)) engine->addImageProvider(id, new vn::AssetImageProvider);
    }
};

#include "VornaclePlugin.moc"
