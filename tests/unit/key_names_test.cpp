#include "src/key_names.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <QSet>

namespace vn {
namespace {

using namespace Qt::Literals::StringLiterals;

TEST(KeyNameTable, OrderAndUniqueness) {
    const auto table = key_name_table();
    ASSERT_EQ(table.size(), 125u);
    const QString head[] = {u"Ctrl"_s, u"Option"_s, u"Shift"_s, u"Command"_s, u"A"_s, u"B"_s};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(table[i].name, head[i]);
    EXPECT_EQ(table[123].name, u"Brightness Up"_s);
    EXPECT_EQ(table[124].name, u"Brightness Down"_s);
    EXPECT_EQ(table[90].name, u"' \""_s);
    EXPECT_EQ(table[88].name, u"\\ |"_s);

    QSet<KeyCode> codes;
    QSet<QString> names;
    for (std::size_t i = 0; i < table.size(); ++i) {
        codes.insert(table[i].code);
        names.insert(table[i].name);
        // The position helper and the table agree.
        EXPECT_EQ(key_name_position(table[i].code), int(i));
        EXPECT_EQ(key_name_lookup(table[i].code), table[i].name);
    }
    EXPECT_EQ(codes.size(), 125);
    EXPECT_EQ(names.size(), 125);
    EXPECT_EQ(key_name_position(8), 6);
    EXPECT_EQ(key_name_position(127), -1);
}

TEST(KeyNameLookup, KnownAndUnknownCodes) {
    const std::pair<KeyCode, const char*> cases[] = {
        {0, "A"},
        {8, "C"},
        {10, "ISO Section"},
        {54, "RCommand"},
        {59, "Ctrl"},
        {71, "Num Clear"},
        {16, "Y"},
        {0x10010, "Media Play/Pause"},
        {0x10007, "Volume Mute"},
        {127, "VK 127"},
        {0x10004, "VK 65540"},
        {4294967295u, "VK 4294967295"},
    };
    for (const auto& [code, name] : cases) EXPECT_EQ(key_name_lookup(code).toStdString(), name) << code;
}

TEST(HotkeyLabel, GlyphOrderAndJoins) {
    EXPECT_EQ(hotkey_label(0x1B00, u"F1"_s), u"⌃ + ⌥ + ⇧ + ⌘ + F1"_s);
    EXPECT_EQ(hotkey_label(0x1100, u"A"_s), u"⌃ + ⌘ + A"_s);
    EXPECT_EQ(hotkey_label(0, u"Space"_s), u"Space"_s);
    EXPECT_EQ(hotkey_label(0x0280, u"A"_s), u"⇧ + A"_s);  // 0x80 is no modifier bit
    EXPECT_EQ(key_label(0x0A00, 105), u"⌥ + ⇧ + F13"_s);
    EXPECT_EQ(key_pair_label({0, 11, 0x100}), u"⌘ + A → ⌘ + B"_s);
    EXPECT_EQ(key_pair_label({0, 0, 0}), u"A"_s);
    EXPECT_EQ(key_pair_label({49, 0, 0x200}), u"⇧ + Space"_s);
    EXPECT_EQ(key_pair_label({0, 127, 0x1000}), u"⌃ + A → ⌃ + VK 127"_s);
}

TEST(HotkeyEventFlags, ModifiersAndSecondaryFunction) {
    struct Case {
        HotkeyModifiers modifiers;
        KeyCode code;
        std::uint64_t flags;
    };
    const Case cases[] = {
        {0x300, 122, 0x920000},   // command + shift, F1
        {0x1800, 0, 0xC0000},     // control + option, A
        {0x200, 114, 0x20000},    // Help/Insert gets no secondary-function flag
        {0, 123, 0x800000},       // Left
        {0, 90, 0x800000},        // F20
        {0, 117, 0x800000},       // Forward Delete
        {0, 51, 0},               // Delete
        {0x1000, 126, 0x840000},  // control, Up
        {~0x1B00u, 0, 0},         // every bit but the four modifiers is dropped
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hotkey_event_flags(c.modifiers, c.code), c.flags)
            << std::hex << "modifiers 0x" << c.modifiers << " code " << std::dec << c.code;
    }
}

}  // namespace
}  // namespace vn
