// CP932 <-> UTF-8 conversion.
#include <gtest/gtest.h>

#include "platform/strings.h"
#include "tempdir.h"

using testsupport::u8s;

// The build compiles narrow literals to CP932; everything below relies on it.
TEST(Strings, LiteralsAreCp932) {
    EXPECT_EQ(std::string("ソ表"), "\x83\x5C\x95\x5C");
}

TEST(Strings, RoundTrips) {
    struct row {
        std::string cp932;
        std::string utf8;
    };
    const row rows[] = {
        {"abc", "abc"},
        {"\x5C", "\\"},                                  // backslash, not a yen sign
        {"\x7E", "~"},
        {"\x83\x5C\x95\x5C", u8s(u8"ソ表")},              // trail byte 0x5C
        {"\xFA\x5C", u8s(u8"纊")},                        // IBM extension, trail byte 0x5C
        {"\xB1\xDF", u8s(u8"ｱﾟ")},                        // half-width katakana
        {"\x81\x60", u8s(u8"～")},                        // U+FF5E in code page 932
        {"\x87\x40", u8s(u8"①")},                         // NEC special characters
        {"\x82\xA0\x82\xA2" "a", u8s(u8"あいa")},
        {std::string("a\0b", 3), std::string("a\0b", 3)},  // NUL passes through
    };
    for (const row& r : rows) {
        EXPECT_EQ(plat::cp932toutf8(r.cp932), r.utf8) << r.utf8;
        std::string back;
        EXPECT_EQ(plat::utf8tocp932(r.utf8, back), 1) << r.utf8;
        EXPECT_EQ(back, r.cp932) << r.utf8;
    }
}

TEST(Strings, InvalidCp932BecomesReplacement) {
    const std::string fffd = u8s(u8"\uFFFD");
    struct row {
        std::string in, out;
    };
    const row rows[] = {
        {"\x83", fffd},                        // lead byte at the end
        {"a\x83", "a" + fffd},
        {"\x83 b", fffd + " b"},               // lead byte without a trail byte: the next byte is its own
        {"\x85\x40", fffd},                     // well-formed pair without a character: one replacement
        {"\x80", fffd},
        {"\xFF\xFFx", fffd + fffd + "x"},
    };
    for (const row& r : rows) EXPECT_EQ(plat::cp932toutf8(r.in), r.out);
    EXPECT_EQ(plat::cp932decode("\x83\x5C" "a\x83"), (std::u32string{U'ソ', U'a', U'\uFFFD'}));
}

TEST(Strings, UnencodableUtf8BecomesQuestionMark) {
    struct row {
        std::string in, out;
    };
    const row rows[] = {
        {u8s(u8"a😀b"), "a?b"},       // no CP932 form
        {"\xC3", "?"},                 // truncated sequence
        {"\xE3\x81", "??"},          // one per byte of a malformed sequence
        {"\xC0\xAF", "??"},            // overlong
        {"\xED\xA0\x80", "???"},       // surrogate
        {"\xFF", "?"},
    };
    for (const row& r : rows) {
        std::string out;
        EXPECT_EQ(plat::utf8tocp932(r.in, out), 0);
        EXPECT_EQ(out, r.out);
    }
    // A character that no CP932 code decodes to but that has an encoding.
    EXPECT_EQ(plat::utf8tocp932(u8s(u8"〜")), "\x81\x60");
    // Of two codes for one character, the one of the JIS rows.
    EXPECT_EQ(plat::utf8tocp932(u8s(u8"≒")), "\x81\xE0");
}

TEST(Strings, CharacterHelpers) {
    const std::string s = "a\x83\x5C\x83";
    EXPECT_EQ(plat::cp932charlen(s, 0), 1u);
    EXPECT_EQ(plat::cp932charlen(s, 1), 2u);
    EXPECT_EQ(plat::cp932charlen(s, 3), 1u);  // lone lead byte at the end
    EXPECT_EQ(plat::cp932charlen(s, 4), 0u);
    EXPECT_TRUE(plat::iscp932lead(0x81));
    EXPECT_TRUE(plat::iscp932lead(0xFC));
    EXPECT_FALSE(plat::iscp932lead(0xA0));
    EXPECT_FALSE(plat::iscp932lead(0xB1));  // half-width katakana are single bytes
    // Lower-casing leaves trail bytes in 'A'-'Z' alone: "ア" is 83 41.
    EXPECT_EQ(plat::cp932lower("ZbpBase.DLL\x83\x41"), "zbpbase.dll\x83\x41");
    EXPECT_TRUE(plat::cp932iequal("zbpBase.Dll", "ZBPBASE.DLL"));
    EXPECT_FALSE(plat::cp932iequal("\x83\x41", "\x83\x61"));
}
