#include "src/pages/openers.h"

#include <cstdio>
#include <string>
#include <vector>

#include "platform/opener.h"
#include "src/pages/messages.h"

namespace vn {

void reveal_in_finder(const WindowRef& ref) {
    AppWindow* window = ref.get();
    if (!window) return;
    const QString path = window->ownerPath();
    if (path.isEmpty()) return;
    if (start_opener({QStringLiteral("-R"), path}))
        window->setStatusNote(translate_for_window(*window, Message::CannotOpenFileLocation));
}

void open_repository_link() {
    if (auto error = start_opener({QStringLiteral(VORNACLE_REPOSITORY_URL)}))
        std::fprintf(stderr, "Could not open GitHub: %s\n", error->c_str());
}

// Failures are ignored on purpose: the window already shows the permission
// texts, which say where to grant it, so a settings page that did not open
// leaves the user nothing the window has not told them.
void open_accessibility_settings() {
    (void)start_opener(
        {QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility")});
}

void open_input_monitoring_settings() {
    (void)start_opener({QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_ListenEvent")});
}

Failure start_opener(const QStringList& arguments) {
    std::vector<std::string> args;
    for (const QString& argument : arguments) args.push_back(argument.toStdString());
    return platform::open_with_system(args);
}

}  // namespace vn
