#pragma once
// Lets a failing test show the toolkit's texts as text: without these,
// GoogleTest prints a QString as a list of "2-byte object <8B-4E>" entries.
// Include it in every test file of a binary that compares them, so that all
// of its files print the same way.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <ostream>

#include "tests/support/message_printers.h"

QT_BEGIN_NAMESPACE

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

// Printable ASCII as it is, every other byte as \xNN.
inline void PrintTo(const QByteArray& bytes, std::ostream* out) {
    static const char hex[] = "0123456789ABCDEF";
    *out << "QByteArray(\"";
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F && byte != '\\' && byte != '"')
            *out << c;
        else
            *out << "\\x" << hex[byte >> 4] << hex[byte & 0xF];
    }
    *out << "\")";
}

inline void PrintTo(const QStringList& list, std::ostream* out) {
    *out << '{';
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (i > 0) *out << ", ";
        PrintTo(list[i], out);
    }
    *out << '}';
}

inline void PrintTo(const QVariant& value, std::ostream* out) {
    *out << "QVariant(" << (value.isValid() ? value.typeName() : "invalid");
    if (value.canConvert<QString>()) {
        *out << ", ";
        PrintTo(value.toString(), out);
    }
    *out << ')';
}

QT_END_NAMESPACE
