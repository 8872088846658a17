#include "ui/engine/SceneGraph.h"

#include <QByteArray>
#include <QQuickWindow>

#include "platform/display.h"

namespace vn {

SceneGraph choose_scene_graph(const SceneGraphInputs& inputs) {
    if (inputs.userChoseBackend) return SceneGraph::UserChoice;
    if (inputs.softwareGlForced) return SceneGraph::Software;
    if (inputs.alwaysGpu) return SceneGraph::Default;
    // On X, Mesa renders on the GPU only through DRI3 or DRI2 to a render
    // node; NVIDIA's driver through its own GLX. Elsewhere (Wayland) a
    // render node is the GPU.
    const bool gpu = inputs.x11 ? inputs.xNvGlx || (inputs.xDri && inputs.renderNode) : inputs.renderNode;
    return gpu ? SceneGraph::Default : SceneGraph::Software;
}

SceneGraphInputs read_scene_graph_inputs() {
    SceneGraphInputs inputs;
    inputs.userChoseBackend = !qgetenv("QT_QUICK_BACKEND").isEmpty() || !qgetenv("QSG_RHI_BACKEND").isEmpty();
    inputs.softwareGlForced = platform::software_gl_forced();
    // Either settles the choice: the folder and the X server are not asked.
    if (inputs.userChoseBackend || inputs.softwareGlForced) return inputs;
    const platform::DisplayFacts facts = platform::read_display_facts();
    inputs.alwaysGpu = facts.alwaysGpu;
    inputs.x11 = facts.x11;
    inputs.xDri = facts.xDri;
    inputs.xNvGlx = facts.xNvGlx;
    inputs.renderNode = facts.renderNode;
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
