// The scene-graph choice: the software scene graph exactly where OpenGL has
// no GPU of its own, and the user's setting always first. These machines have
// no GPU, so the choice is tested as a table of what a machine can show.
#include <gtest/gtest.h>

#include "platform/display.h"
#include "ui/engine/SceneGraph.h"

namespace vn {
namespace {

TEST(SceneGraphChoice, SoftwareOnlyWithoutAGpuAndNeverAgainstTheUser) {
    using G = SceneGraph;
    struct Case {
        const char* name;
        SceneGraphInputs in;
        SceneGraph expected;
    };
    // user, LIBGL_ALWAYS_SOFTWARE, X, DRI3/2, NV-GLX, render node, a Mac
    const Case cases[] = {
        {"X with Mesa on a GPU", {false, false, true, true, false, true}, G::Default},
        {"X with NVIDIA's driver", {false, false, true, false, true, false}, G::Default},
        {"X with NVIDIA's driver and a render node", {false, false, true, false, true, true}, G::Default},
        {"virtual X server on a machine with a GPU", {false, false, true, false, false, true}, G::Software},
        {"X server offering DRI but no render node here", {false, false, true, true, false, false}, G::Software},
        {"X server without a GPU", {false, false, true, false, false, false}, G::Software},
        {"Wayland on a GPU", {false, false, false, false, false, true}, G::Default},
        {"no X, no render node", {false, false, false, false, false, false}, G::Software},
        {"software GL forced on a GPU", {false, true, true, true, false, true}, G::Software},
        {"software GL forced on NVIDIA", {false, true, true, false, true, true}, G::Software},
        {"the user's backend on a GPU", {true, false, true, true, false, true}, G::UserChoice},
        {"the user's backend without a GPU", {true, false, true, false, false, false}, G::UserChoice},
        {"the user's backend with software GL forced", {true, true, false, false, false, false}, G::UserChoice},
        {"a Mac", {false, false, false, false, false, false, true}, G::Default},
        {"the user's backend on a Mac", {true, false, false, false, false, false, true}, G::UserChoice},
    };
    for (const Case& c : cases) EXPECT_EQ(choose_scene_graph(c.in), c.expected) << c.name;
}

TEST(SceneGraphChoice, ReadsMesasBooleanAsMesaDoes) {
    for (const char* yes : {"1", "true", "TRUE", "yes", "Y"}) EXPECT_TRUE(platform::mesa_true(yes)) << yes;
    for (const char* no : {"", "0", "false", "no", "2", "on", " 1"}) EXPECT_FALSE(platform::mesa_true(no)) << no;
}

}  // namespace
}  // namespace vn
