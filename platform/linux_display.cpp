// The display's facts on Linux: the X server's extensions and /dev/dri.
#include <dirent.h>
#include <xcb/xcb.h>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include <QtGui/qguiapplication_platform.h>
#include <QGuiApplication>

#include "platform/display.h"

namespace vn::platform {

namespace {

bool render_node_exists() {
    DIR* dri = opendir("/dev/dri");
    if (!dri) return false;
    bool found = false;
    while (const dirent* entry = readdir(dri))
        if (std::string_view(entry->d_name).starts_with("renderD")) {
            found = true;
            break;
        }
    closedir(dri);
    return found;
}

// Asks the X server for the three extensions at once: one round trip.
void read_x_extensions(xcb_connection_t* connection, DisplayFacts& facts) {
    const char* const names[] = {"DRI3", "DRI2", "NV-GLX"};
    xcb_query_extension_cookie_t cookies[3];
    for (int i = 0; i < 3; ++i) cookies[i] = xcb_query_extension(connection, uint16_t(std::strlen(names[i])), names[i]);
    bool present[3] = {};
    for (int i = 0; i < 3; ++i) {
        const std::unique_ptr<xcb_query_extension_reply_t, decltype(&std::free)> reply(
            xcb_query_extension_reply(connection, cookies[i], nullptr), &std::free);
        present[i] = reply && reply->present;
    }
    facts.xDri = present[0] || present[1];
    facts.xNvGlx = present[2];
}

}  // namespace

bool mesa_true(std::string_view value) {
    std::string lower(value);
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    return lower == "1" || lower == "true" || lower == "yes" || lower == "y";
}

bool software_gl_forced() {
    const char* value = std::getenv("LIBGL_ALWAYS_SOFTWARE");
    return value && mesa_true(value);
}

bool x_display_unreachable() {
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) return false;
    xcb_connection_t* connection = xcb_connect(name, nullptr);
    const bool failed = xcb_connection_has_error(connection) != 0;
    xcb_disconnect(connection);
    return failed;
}

DisplayFacts read_display_facts() {
    DisplayFacts facts;
    facts.renderNode = render_node_exists();
    if (auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr) {
        if (xcb_connection_t* connection = x11->connection()) {
            facts.x11 = true;
            read_x_extensions(connection, facts);
        }
    }
    return facts;
}

}  // namespace vn::platform
