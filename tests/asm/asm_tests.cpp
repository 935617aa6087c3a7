// The assembler's output checked byte by byte against the module format:
// the header, every opcode with its operand kinds and widths, constants,
// labels, the calling helpers, raw bytes and source errors.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tqasm/tqasm.h"

namespace {

using bytes = std::vector<uint8_t>;

// The code of a module assembled from src, without the 12-byte header.
bytes code(const std::string& src) {
    tqasm::result r = tqasm::assemble(src);
    EXPECT_TRUE(r.ok) << src << "\n" << r.error;
    if (r.bytes.size() < 12) return {};
    return bytes(r.bytes.begin() + 12, r.bytes.end());
}

TEST(Assembler, HeaderHoldsVersionDoubleAndReservedWord) {
    tqasm::result r = tqasm::assemble(".version 2.4\n.reserved 0x01020304\nend\n");
    ASSERT_TRUE(r.ok) << r.error;
    // 2.4 = 0x4003333333333333, little-endian; then the reserved word; then 176.
    EXPECT_EQ(r.bytes, (bytes{0x33, 0x33, 0x33, 0x33, 0x33, 0x33, 0x03, 0x40, 0x04, 0x03, 0x02, 0x01, 0xB0}));

    r = tqasm::assemble(".version 2\n");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.bytes, (bytes{0, 0, 0, 0, 0, 0, 0x00, 0x40, 0, 0, 0, 0}));
}

struct insn {
    const char* version;
    const char* source;
    bytes expected;
};

// One case per opcode and operand kind; floats are IEEE singles, strings a
// 32-bit length and the inverted bytes, variables a frame selector and an
// index of one byte below 2.4 and two bytes from 2.4.
const insn instructions[] = {
    {"2.3", "decl 3", {0x00, 0x03}},
    {"2.3", "declref 255", {0x01, 0xFF}},
    {"2.3", "pushv g:1", {0x10, 0xFF, 0x01}},
    {"2.4", "pushv g:1", {0x10, 0xFF, 0x01, 0x00}},
    {"2.3", "pushf 1.5", {0x11, 0x00, 0x00, 0xC0, 0x3F}},
    {"2.3", "pushf -0.0", {0x11, 0x00, 0x00, 0x00, 0x80}},
    {"2.3", "pushf -2", {0x11, 0x00, 0x00, 0x00, 0xC0}},
    {"2.3", "pushf inf", {0x11, 0x00, 0x00, 0x80, 0x7F}},
    {"2.4", "pushcopy main:2", {0x12, 0xFE, 0x02, 0x00}},
    {"2.3", "pushs \"abc\"", {0x13, 0x03, 0x00, 0x00, 0x00, 0x9E, 0x9D, 0x9C}},
    {"2.3", "pushs \"\"", {0x13, 0x00, 0x00, 0x00, 0x00}},
    {"2.4", "pop mod:513", {0x15, 0xFD, 0x01, 0x02}},
    {"2.3", "pop2 0:7", {0x16, 0x00, 0x07}},
    {"2.3", "pushframe", {0x20}},
    {"2.3", "popframe", {0x21}},
    {"2.3", "popframe2", {0x22}},
    {"2.3", "assign 1:4, 0:5", {0x30, 0x01, 0x04, 0x00, 0x05}},
    {"2.4", "assign 1:4, 0:5", {0x30, 0x01, 0x04, 0x00, 0x00, 0x05, 0x00}},
    {"2.3", "setf g:0, 2", {0x31, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x40}},
    {"2.3", "sets g:0, \"a\"", {0x32, 0xFF, 0x00, 0x01, 0x00, 0x00, 0x00, 0x9E}},
    {"2.3", "jmp 12", {0x70, 0x00, 0x00, 0x40, 0x41}},
    {"2.3", "jz 0:0, 0", {0x71, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {"2.3", "callf 5", {0x80, 0x05}},
    {"2.3", "callm g:2, 7", {0x90, 0xFF, 0x02, 0x07}},
    {"2.4", "callm 3:258, 0", {0x90, 0x03, 0x02, 0x01, 0x00}},
    {"2.3", "call 12", {0xA0, 0x00, 0x00, 0x40, 0x41}},
    {"2.3", "callmain 0.5", {0xA2, 0x00, 0x00, 0x00, 0x3F}},
    {"2.3", "end", {0xB0}},
    {"2.3", "end2", {0xB1}},
};

TEST(Assembler, EachInstructionEncodesItsOperands) {
    for (const insn& c : instructions) {
        std::string src = std::string(".version ") + c.version + "\n" + c.source + "\n";
        EXPECT_EQ(code(src), c.expected) << c.source << " at " << c.version;
    }
}

// Arithmetic, comparison and logic pairs: the first opcode takes a second
// variable, the second a float constant.
TEST(Assembler, ArithmeticPairsTakeVariableThenFloat) {
    const struct {
        const char* name;
        uint8_t code;
    } pairs[] = {{"add", 65}, {"sub", 67}, {"mul", 69}, {"div", 71}, {"rem", 73}, {"eq", 80}, {"ne", 82},
                 {"gt", 84},  {"lt", 86},  {"ge", 88},  {"le", 90},  {"and", 96}, {"or", 98}};
    for (const auto& p : pairs) {
        std::string v = std::string(".version 2.3\n") + p.name + " 0:1, g:2\n";
        EXPECT_EQ(code(v), (bytes{p.code, 0x00, 0x01, 0xFF, 0x02})) << p.name;
        std::string f = std::string(".version 2.3\n") + p.name + "f 0:1, 1\n";
        EXPECT_EQ(code(f), (bytes{static_cast<uint8_t>(p.code + 1), 0x00, 0x01, 0x00, 0x00, 0x80, 0x3F}))
            << p.name << "f";
    }
}

TEST(Assembler, TableHasExactlyTheModuleOpcodes) {
    const std::pair<int, const char*> expected[] = {
        {0, "b"},    {1, "b"},    {16, "v"},   {17, "f"},   {18, "v"},   {19, "s"},   {21, "v"},   {22, "v"},
        {32, ""},    {33, ""},    {34, ""},    {48, "vv"},  {49, "vf"},  {50, "vs"},  {65, "vv"},  {66, "vf"},
        {67, "vv"},  {68, "vf"},  {69, "vv"},  {70, "vf"},  {71, "vv"},  {72, "vf"},  {73, "vv"},  {74, "vf"},
        {80, "vv"},  {81, "vf"},  {82, "vv"},  {83, "vf"},  {84, "vv"},  {85, "vf"},  {86, "vv"},  {87, "vf"},
        {88, "vv"},  {89, "vf"},  {90, "vv"},  {91, "vf"},  {96, "vv"},  {97, "vf"},  {98, "vv"},  {99, "vf"},
        {112, "f"},  {113, "vf"}, {128, "b"},  {144, "vb"}, {160, "f"},  {162, "f"},  {176, ""},   {177, ""}};
    ASSERT_EQ(tqasm::opcodes().size(), std::size(expected));
    std::set<std::string> names;
    for (const auto& [code, kinds] : expected) {
        const tqasm::opinfo* found = nullptr;
        for (const tqasm::opinfo& op : tqasm::opcodes())
            if (op.code == code) found = &op;
        ASSERT_NE(found, nullptr) << code;
        EXPECT_STREQ(found->operands, kinds) << code;
        EXPECT_EQ(tqasm::findopcode(found->name), found);
        names.insert(found->name);
    }
    EXPECT_EQ(names.size(), std::size(expected));
}

TEST(Assembler, VariableWidthFollowsVersion) {
    EXPECT_EQ(tqasm::varwidth(2.3), 2);
    EXPECT_EQ(tqasm::varwidth(2.39999), 2);
    EXPECT_EQ(tqasm::varwidth(2.4), 3);
    EXPECT_EQ(tqasm::varwidth(3.0), 3);
    EXPECT_EQ(code(".version 2.4\npushv 0:65535\n"), (bytes{0x10, 0x00, 0xFF, 0xFF}));
    EXPECT_EQ(code(".version 2.39\npushv 255:255\n"), (bytes{0x10, 0xFF, 0xFF}));
    EXPECT_FALSE(tqasm::assemble(".version 2.4\npushv 0:65536\n").ok);
    EXPECT_FALSE(tqasm::assemble(".version 2.3\npushv 0:256\n").ok);
}

TEST(Assembler, LabelsResolveToCodeOffsetsAsFloats) {
    const char* src =
        ".version 2.3\n"
        "top:  pushframe        ; offset 0\n"
        "      jmp fwd          ; offset 1\n"
        "      jz 0:1, top      ; offset 6\n"
        "fwd:  pushf fwd        ; offset 13\n"
        "      end\n";
    // fwd = 13.0 = 0x41500000; top = 0.0.
    EXPECT_EQ(code(src), (bytes{0x20, 0x70, 0x00, 0x00, 0x50, 0x41, 0x71, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00,
                                0x11, 0x00, 0x00, 0x50, 0x41, 0xB0}));
    // Offsets count from the first byte after the header, with or without it.
    tqasm::result r = tqasm::assemble(".noheader\n.version 2.3\n.byte 1, 2\nhere: jmp here\n");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.bytes, (bytes{0x01, 0x02, 0x70, 0x00, 0x00, 0x00, 0x40}));
}

TEST(Assembler, StringsAreWrittenAsInvertedCp932) {
    // "ソ" is 83 5C in CP932; the trail byte 5C must not be taken for an escape.
    const bytes so{0x13, 0x02, 0x00, 0x00, 0x00, 0x7C, 0xA3};
    tqasm::result r = tqasm::assemble(u8".version 2.3\npushs \"ソ\"\n");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(bytes(r.bytes.begin() + 12, r.bytes.end()), so);
    // Narrow literals here are already CP932; that encoding copies them.
    r = tqasm::assemble(".version 2.3\npushs \"ソ\"\n", tqasm::encoding::cp932);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(bytes(r.bytes.begin() + 12, r.bytes.end()), so);

    // Escapes: a " b \ and raw bytes 00 FF.
    EXPECT_EQ(code(".version 2.3\npushs \"a\\\"b\\\\\\x00\\xff\"\n"),
              (bytes{0x13, 0x06, 0x00, 0x00, 0x00, 0x9E, 0xDD, 0x9D, 0xA3, 0xFF, 0x00}));
    // A ';' inside a string is text, not a comment.
    EXPECT_EQ(code(".version 2.3\npushs \";\" ; comment\n"), (bytes{0x13, 0x01, 0x00, 0x00, 0x00, 0xC4}));

    // A character CP932 lacks is an error on its line.
    r = tqasm::assemble(u8".version 2.3\n\npushs \"\U0001F600\"\n");
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("line 3:"), std::string::npos) << r.error;
}

TEST(Assembler, CallingHelpersPushArgumentsThenCount) {
    // Arguments first to last: a variable as itself, a copy, a float, a
    // string; then the count 4.0 as a Number constant; then the call.
    EXPECT_EQ(code(".version 2.3\n.funcs save load\ninvokef load, g:1, copy(g:2), 1.5, \"a\"\n"),
              (bytes{0x10, 0xFF, 0x01,                          // pushv g:1
                     0x12, 0xFF, 0x02,                          // pushcopy g:2
                     0x11, 0x00, 0x00, 0xC0, 0x3F,              // pushf 1.5
                     0x13, 0x01, 0x00, 0x00, 0x00, 0x9E,        // pushs "a"
                     0x11, 0x00, 0x00, 0x80, 0x40,              // pushf 4
                     0x80, 0x01}));                             // callf 1
    EXPECT_EQ(code(".version 2.4\ninvokem mod:1, 3\n"),
              (bytes{0x11, 0x00, 0x00, 0x00, 0x00, 0x90, 0xFD, 0x01, 0x00, 0x03}));
    // A label argument is pushed as its address.
    EXPECT_EQ(code(".version 2.3\nf: invoke f, f\ninvokemain 8, 2\n"),
              (bytes{0x11, 0x00, 0x00, 0x00, 0x00, 0x11, 0x00, 0x00, 0x80, 0x3F, 0xA0, 0x00, 0x00, 0x00, 0x00,
                     0x11, 0x00, 0x00, 0x00, 0x40, 0x11, 0x00, 0x00, 0x80, 0x3F, 0xA2, 0x00, 0x00, 0x00, 0x41}));
}

TEST(Assembler, TypeNamesAndRawBytes) {
    EXPECT_EQ(code(".version 2.3\n.types Number String\ndecl String\ndeclref Number\n"),
              (bytes{0x00, 0x01, 0x01, 0x00}));
    EXPECT_EQ(code(".version 2.3\n.byte 2, 200\n.bytes 9e9d 9C\n"), (bytes{0x02, 0xC8, 0x9E, 0x9D, 0x9C}));
    // A file shorter than a header.
    tqasm::result r = tqasm::assemble(".noheader\n.bytes 0102\n");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.bytes, (bytes{0x01, 0x02}));
}

TEST(Assembler, SourceErrorsNameTheirLines) {
    const struct {
        const char* source;
        const char* message;
    } cases[] = {
        {".version 2.4\nend\nfrobnicate 1\n", "line 3: unknown mnemonic 'frobnicate'"},
        {".version 2.4\n\njmp nowhere\n", "line 3: undefined label 'nowhere'"},
        {".version 2.4\npushv 1.5\n", "line 2: bad variable operand"},
        {".version 2.4\npushf g:1\n", "line 2: bad float operand"},
        {".version 2.4\npushs 3\n", "line 2: bad string operand"},
        {".version 2.4\npushv x:1\n", "line 2: unknown frame 'x'"},
        {".version 2.4\ndecl 256\n", "line 2: byte operand '256' is not 0-255"},
        {".version 2.4\ndecl Image\n", "line 2: unknown name 'Image'"},
        {".version 2.4\nassign g:1\n", "line 2: assign takes 2 operands, not 1"},
        {".version 2.4\na: end\na: end\n", "line 3: label 'a' defined twice"},
        {".version 2.4\npushs \"abc\n", "line 2: unterminated string"},
        {".version 2.4\npushf 1e99\n", "line 2: float '1e99' is out of range"},
        {"end\n", "line 1: .version must come before the first instruction"},
        {"\n", "line 1: no .version given"},
        {".version 2.4\n.bytes 123\n", "line 2: .bytes needs an even number"},
        {".version 2.4\n.frob\n", "line 2: unknown directive '.frob'"},
    };
    for (const auto& c : cases) {
        tqasm::result r = tqasm::assemble(c.source);
        EXPECT_FALSE(r.ok) << c.source;
        EXPECT_TRUE(r.bytes.empty()) << c.source;
        EXPECT_NE(r.error.find(c.message), std::string::npos) << c.source << "\ngot: " << r.error;
    }
    // Every error is reported, in line order.
    tqasm::result r = tqasm::assemble(".version 2.4\njmp later\nbogus\n");
    EXPECT_EQ(r.error, "line 2: undefined label 'later'\nline 3: unknown mnemonic 'bogus'");
}

}  // namespace
