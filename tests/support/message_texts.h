#pragma once
// The texts a test expects the window to show, by the message's name: a test
// never writes a message's text, so it follows the table.
#include <QString>

#include "src/pages/messages.h"
#include "tests/support/message_printers.h"

namespace vn::test_support {

// The text the window shows for a message in one language.
inline QString shown_text(const MessageText& text, LanguageIndex language = kLanguageChinese) {
    return translate_message(language, text);
}

}  // namespace vn::test_support
