#pragma once
// Lets a failing test name the window's messages: without these, GoogleTest
// prints a MessageText as a dump of its bytes. The names are read from the
// enumerations' own declaration, so the printer follows every row added.
// Included by qt_printers.h and message_texts.h, so that all files of a binary
// print the same way.
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "src/message_names.h"

namespace vn::test_support {

// The names of enum class `type`'s enumerators in src/message_names.h, in order.
inline std::vector<std::string> enumerator_names(std::string_view type) {
    std::string here = __FILE__;
    const std::string header = here.substr(0, here.rfind("tests/support/")) + "src/message_names.h";
    std::ifstream in(header);
    std::stringstream text;
    text << in.rdbuf();
    const std::string all = text.str();
    const std::string opening = "enum class " + std::string(type) + " ";
    std::vector<std::string> names;
    const auto start = all.find(opening);
    if (start == std::string::npos) return names;
    std::istringstream body(all.substr(all.find('{', start) + 1, all.find("};", start) - all.find('{', start) - 1));
    for (std::string line; std::getline(body, line);) {
        const auto first = line.find_first_not_of(' ');
        if (first == std::string::npos || line.compare(first, 2, "//") == 0) continue;
        const auto end = line.find_first_of(",= /", first);
        names.push_back(line.substr(first, end - first));
    }
    return names;
}

inline std::string enumerator_name(std::string_view type, std::size_t index) {
    const auto names = enumerator_names(type);
    std::ostringstream out;
    out << type << "::";
    if (index < names.size())
        out << names[index];
    else
        out << '#' << index;
    return out.str();
}

}  // namespace vn::test_support

namespace vn {

inline void PrintTo(Message message, std::ostream* out) {
    *out << test_support::enumerator_name("Message", static_cast<std::size_t>(message));
}

inline void PrintTo(MessagePattern pattern, std::ostream* out) {
    *out << test_support::enumerator_name("MessagePattern", static_cast<std::size_t>(pattern));
}

inline void PrintTo(const MessageText& text, std::ostream* out) {
    switch (text.kind()) {
    case MessageText::Kind::Empty: *out << "MessageText()"; return;
    case MessageText::Kind::Row:
        *out << "MessageText(";
        PrintTo(text.row(), out);
        break;
    case MessageText::Kind::Pattern:
        *out << "MessageText(";
        PrintTo(text.pattern(), out);
        *out << ", \"" << text.value() << '"';
        break;
    case MessageText::Kind::UnsupportedKey: *out << "MessageText::unsupported_key(\"" << text.value() << '"'; break;
    case MessageText::Kind::AsIs: *out << "MessageText::as_is(\"" << text.value() << '"'; break;
    }
    *out << ')';
}

}  // namespace vn
