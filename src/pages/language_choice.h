#pragma once
// The language choice: the window's texts re-translated into the chosen language.
#include <QString>

#include <cstdint>

#include "ui/contract/AppWindow.h"

namespace vn {

// Handler of AppWindow::languageChosen: stores the code and re-translates every text the
// logic wrote into the window (`resultDetails` line by line).
void apply_language_choice(const WindowRef& window, const QString& code);

// `resultDetails` translated line by line.
QString translate_lines(uint8_t language, const QString& text);

}  // namespace vn
