#pragma once
// Handlers of the main window's callbacks that belong to the core: the
// language choice, cancelling and resetting the check page, and the two
// openers (the repository page, a found program's file location).
#include <QString>
#include <QStringList>
#include <optional>

#include "src/worker_cells.h"
#include "ui/AppWindow.h"

namespace vn {

// Handler of `language-chosen`: stores the code and re-translates every text the
// logic wrote into the window (`resultDetails` line by line).
void apply_language_choice(const WindowRef& window, const QString& code);

// `resultDetails` translated line by line.
QString translate_lines(uint8_t language, const QString& text);

// Handler of `cancel-check`.
void cancel_running_check(const WindowRef& window, const CancelCell& checkCancel);

// Handler of `reset-check`.
void reset_normal_check(const WindowRef& window);

// Handler of `open-file-location`.
void reveal_in_finder(const WindowRef& window);

// Handler of `open-repository`.
void open_repository_link();

// Starts the system's opener with these arguments (argv, no shell), detached
// and never waited for. Returns the system's description of the error when it
// cannot be started.
std::optional<QString> start_opener(const QStringList& arguments);

}  // namespace vn
