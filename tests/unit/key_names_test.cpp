#include "src/key_names.h"
#include "src/key_table.h"
#include "src/macos/sequence_host.h"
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

// The flags a key's own events are posted with, by the combination's probe
// and by the sequence test: both give the secondary-function flag to F1-F20
// and the navigation keys, never to Help (which has a flag of its own) nor to
// the keypad.
TEST(PostedKeyFlags, SecondaryFunctionKeysAndKeyClasses) {
    struct Case {
        const char* key;
        KeyCode code;
        std::uint64_t combination;  // hotkey_event_flags without modifiers
        std::uint64_t sequence;     // key_class_flags
    };
    const Case cases[] = {
        {"F1", 122, 0x800000, 0x800000},
        {"F13", 105, 0x800000, 0x800000},
        {"F20", 90, 0x800000, 0x800000},
        {"Home", 115, 0x800000, 0x800000},
        {"End", 119, 0x800000, 0x800000},
        {"Page Up", 116, 0x800000, 0x800000},
        {"Page Down", 121, 0x800000, 0x800000},
        {"Forward Delete", 117, 0x800000, 0x800000},
        {"Left", 123, 0x800000, 0xA00000},
        {"Up", 126, 0x800000, 0xA00000},
        {"Help", 114, 0, 0x400000},
        {"keypad 5", 87, 0, 0x200000},
        {"keypad Enter", 76, 0, 0x200000},
        {"keypad Clear", 71, 0, 0x200000},
        {"A", 0, 0, 0},
        {"Delete", 51, 0, 0},
        {"Escape", 53, 0, 0},
        {"Volume Up", 0x10000, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(hotkey_event_flags(0, c.code), c.combination);
        EXPECT_EQ(key_class_flags(c.code), c.sequence);
    }
    // Over every named key, the two agree on the secondary-function flag.
    constexpr std::uint64_t kSecondaryFn = 0x800000;
    for (const KeyTableRow& row : key_table())
        EXPECT_EQ(hotkey_event_flags(0, row.code) & kSecondaryFn, key_class_flags(row.code) & kSecondaryFn)
            << "code " << row.code;
}

}  // namespace
}  // namespace vn
