#pragma once
// Which of Qt Quick's scene graphs draws the window. Where OpenGL is only a
// software rasteriser (no GPU of its own), the software scene graph shows the
// window in about half the time and a third of the memory of the default one;
// with a GPU the default draws it. Chosen before the window exists, from what
// costs no GL context: the environment, the X server's extensions, /dev/dri
// (on a Mac the default, always).
#include <QSGRendererInterface>
#include <QString>

namespace vn {

struct SceneGraphInputs {
    // QT_QUICK_BACKEND or QSG_RHI_BACKEND, set and not empty: the user's choice.
    bool userChoseBackend = false;
    // Software OpenGL forced where Mesa draws (platform/display.h).
    bool softwareGlForced = false;
    // The window goes to an X server, which offers direct rendering through
    // DRI3 or DRI2, or NVIDIA's own GLX.
    bool x11 = false;
    bool xDri = false;
    bool xNvGlx = false;
    // A GPU render node (/dev/dri/renderD*) exists.
    bool renderNode = false;
    // Every window of this system draws on a GPU (macOS).
    bool alwaysGpu = false;

    bool operator==(const SceneGraphInputs&) const = default;
};

enum class SceneGraph {
    UserChoice,  // Qt follows the user's setting
    Default,     // the toolkit's default: OpenGL on the GPU
    Software,    // Qt Quick's software scene graph
};

// The scene graph for these inputs.
// NOLINTNEXTLINE(readability-identifier-naming): the name the logic calls it by
SceneGraph choose_scene_graph(const SceneGraphInputs& inputs);

// The inputs of this process; needs the QGuiApplication (its X connection,
// one round trip) and must run before the window exists. A backend the user
// set, or software GL forced, settles the choice: what follows them is left
// unread.
// NOLINTNEXTLINE(readability-identifier-naming): the name the logic calls it by
SceneGraphInputs read_scene_graph_inputs();

// Reads the inputs, chooses and applies the choice to every window made from
// now on; returns what was chosen, for the log.
// NOLINTNEXTLINE(readability-identifier-naming): the name the logic calls it by
SceneGraph apply_scene_graph_choice();

// "software", "default" or "user's choice", for the log.
// NOLINTNEXTLINE(readability-identifier-naming): the name the logic calls it by
QString scene_graph_name(SceneGraph choice);
// "software", "opengl", …: the scene graph a window draws with, for the log.
// NOLINTNEXTLINE(readability-identifier-naming): the name the logic calls it by
QString graphics_api_name(QSGRendererInterface::GraphicsApi api);

}  // namespace vn
