#include "ui/SceneGraph.h"

#include <dirent.h>
#include <xcb/xcb.h>
#include <cstring>
#include <memory>

#include <QtGui/qguiapplication_platform.h>
#include <QByteArray>
#include <QGuiApplication>
#include <QQuickWindow>

namespace vn {

SceneGraph choose_scene_graph(const SceneGraphInputs& inputs) {
    if (inputs.userChoseBackend) return SceneGraph::UserChoice;
    if (inputs.softwareGlForced) return SceneGraph::Software;
    // On X, Mesa renders on the GPU only through DRI3 or DRI2 to a render
    // node; NVIDIA's driver through its own GLX. Elsewhere (Wayland) a
    // render node is the GPU.
    const bool gpu = inputs.x11 ? inputs.xNvGlx || (inputs.xDri && inputs.renderNode) : inputs.renderNode;
    return gpu ? SceneGraph::Default : SceneGraph::Software;
}

bool mesa_true(const QByteArray& value) {
    const QByteArray v = value.toLower();
    return v == "1" || v == "true" || v == "yes" || v == "y";
}

namespace {

bool render_node_exists() {
    DIR* dri = opendir("/dev/dri");
    if (!dri) return false;
    bool found = false;
    while (const dirent* entry = readdir(dri))
        if (std::strncmp(entry->d_name, "renderD", 7) == 0) {
            found = true;
            break;
        }
    closedir(dri);
    return found;
}

// Asks the X server for the three extensions at once: one round trip.
void read_x_extensions(xcb_connection_t* connection, SceneGraphInputs& inputs) {
    const char* const names[] = {"DRI3", "DRI2", "NV-GLX"};
    xcb_query_extension_cookie_t cookies[3];
    for (int i = 0; i < 3; ++i) cookies[i] = xcb_query_extension(connection, uint16_t(std::strlen(names[i])), names[i]);
    bool present[3] = {};
    for (int i = 0; i < 3; ++i) {
        const std::unique_ptr<xcb_query_extension_reply_t, decltype(&std::free)> reply(
            xcb_query_extension_reply(connection, cookies[i], nullptr), &std::free);
        present[i] = reply && reply->present;
    }
    inputs.xDri = present[0] || present[1];
    inputs.xNvGlx = present[2];
}

}  // namespace

SceneGraphInputs read_scene_graph_inputs() {
    SceneGraphInputs inputs;
    inputs.userChoseBackend = !qgetenv("QT_QUICK_BACKEND").isEmpty() || !qgetenv("QSG_RHI_BACKEND").isEmpty();
    inputs.softwareGlForced = mesa_true(qgetenv("LIBGL_ALWAYS_SOFTWARE"));
    // Either settles the choice: the folder and the X server are not asked.
    if (inputs.userChoseBackend || inputs.softwareGlForced) return inputs;
    inputs.renderNode = render_node_exists();
    if (auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr) {
        if (xcb_connection_t* connection = x11->connection()) {
            inputs.x11 = true;
            read_x_extensions(connection, inputs);
        }
    }
    return inputs;
}

SceneGraph apply_scene_graph_choice() {
    const SceneGraphInputs inputs = read_scene_graph_inputs();
    const SceneGraph choice = choose_scene_graph(inputs);
    if (choice == SceneGraph::Software) QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    return choice;
}

QString scene_graph_name(SceneGraph choice) {
    switch (choice) {
    case SceneGraph::UserChoice: return QStringLiteral("user's choice");
    case SceneGraph::Default: return QStringLiteral("default");
    case SceneGraph::Software: return QStringLiteral("software");
    }
    return {};
}

QString graphics_api_name(QSGRendererInterface::GraphicsApi api) {
    switch (api) {
    case QSGRendererInterface::Software: return QStringLiteral("software");
    case QSGRendererInterface::OpenGL: return QStringLiteral("opengl");
    case QSGRendererInterface::Vulkan: return QStringLiteral("vulkan");
    default: return QStringLiteral("other (%1)").arg(int(api));
    }
}

}  // namespace vn
