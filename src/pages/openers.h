#pragma once
// What the window opens through the system's opener: the repository page, a
// found program's file location, the Accessibility and Input Monitoring settings.
#include <QStringList>

#include "base/result.h"
#include "ui/contract/AppWindow.h"

namespace vn {

// Handler of AppWindow::openFileLocation.
void reveal_in_finder(const WindowRef& window);

// Handler of AppWindow::openRepository.
void open_repository_link();

// Opens the system settings' Accessibility page; a failure to start the opener
// is ignored.
void open_accessibility_settings();

// Opens the system settings' Input Monitoring page (the listen grant), as the
// Accessibility page above.
void open_input_monitoring_settings();

// Starts the system's opener with these arguments (argv, no shell), detached
// and never waited for. Returns the system's description of the error when it
// cannot be started.
Failure start_opener(const QStringList& arguments);

}  // namespace vn
