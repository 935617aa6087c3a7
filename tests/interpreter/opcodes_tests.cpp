// The effect of every opcode, one table per group.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "interpreter_internal.h"
#include "rig.h"
#include "tqasm/tqasm.h"

namespace {

const float inf = std::numeric_limits<float>::infinity();
const float nan_ = std::numeric_limits<float>::quiet_NaN();

// Writes a float as a literal for the assembler. Nine significant digits are enough to get the
// same float back: -7.9f becomes -7.9000001. NaN and the infinities are spelled out here so that
// the text does not depend on how the C library prints them.
std::string lit(float v) {
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    char b[64];
    std::snprintf(b, sizeof b, "%.9g", v);
    return b;
}

// NaN is unequal to itself, so EXPECT_EQ would fail on a correct NaN result. Zeros of either sign
// count as the same.
void expectsame(float want, float got, const std::string& what) {
    if (std::isnan(want)) EXPECT_TRUE(std::isnan(got)) << what;
    else EXPECT_EQ(want, got) << what;
}

// Little-endian bytes of a float, for raw fixtures.
std::string floatbytes(float f) {
    // Shifting the integer value, rather than reading memory in order, puts the low byte first on
    // a host of either byte order. 4.0f is 0x40800000 and gives 00008040.
    uint32_t u;
    std::memcpy(&u, &f, 4);
    char b[64];
    std::snprintf(b, sizeof b, "%02x%02x%02x%02x", u & 0xff, (u >> 8) & 0xff, (u >> 16) & 0xff, u >> 24);
    return b;
}

// ---------------------------------------------------------------------------
// Arithmetic, comparison and logic.

struct FamilyCase {
    // The opcodes overwrite their first operand, so want is what the variable that held a must
    // hold afterwards.
    const char* op;  // mnemonic of the form with a second variable
    float a, b, want;
};

// Comparisons and logic give 1 or 0. In the first rem case -7.9 and 2.5 truncate to -7 and 2,
// which leaves -1. A divisor that truncates to 0, such as 0.9, gives 0 instead of a fault, and so
// does the lowest 32-bit integer divided by -1, whose quotient does not fit.
const FamilyCase familycases[] = {
    {"add", 1.5f, 2.25f, 3.75f},
    {"add", -1.0f, 1.0f, 0.0f},
    {"sub", 1.5f, 2.25f, -0.75f},
    {"mul", 1.5f, -2.0f, -3.0f},
    {"div", 1.0f, 4.0f, 0.25f},
    {"div", 1.0f, 0.0f, inf},
    {"div", 0.0f, 0.0f, nan_},
    // Remainder of the truncated values, sign of the dividend.
    {"rem", -7.9f, 2.5f, -1.0f},
    {"rem", 7.9f, -2.5f, 1.0f},
    {"rem", 9.0f, 4.0f, 1.0f},
    {"rem", 5.0f, 0.0f, 0.0f},
    {"rem", 5.0f, 0.9f, 0.0f},
    {"rem", -2147483648.0f, -1.0f, 0.0f},
    {"rem", 3e9f, 10.0f, 7.0f},      // 3e9 saturates to 2147483647
    {"rem", nan_, 3.0f, 0.0f},       // NaN truncates to 0
    {"eq", 2.0f, 2.0f, 1.0f},
    {"eq", 2.0f, 3.0f, 0.0f},
    {"eq", nan_, nan_, 0.0f},
    {"eq", 0.0f, -0.0f, 1.0f},
    {"ne", 2.0f, 2.0f, 0.0f},
    {"ne", nan_, nan_, 1.0f},
    {"gt", 3.0f, 2.0f, 1.0f},
    {"gt", 2.0f, 2.0f, 0.0f},
    {"lt", 2.0f, 3.0f, 1.0f},
    {"lt", 3.0f, 3.0f, 0.0f},
    {"ge", 2.0f, 2.0f, 1.0f},
    {"ge", 1.0f, 2.0f, 0.0f},
    {"le", 2.0f, 2.0f, 1.0f},
    {"le", 3.0f, 2.0f, 0.0f},
    {"and", 1.0f, 2.0f, 1.0f},
    {"and", 0.5f, 1.0f, 0.0f},  // 0.5 truncates to 0: false
    {"and", -1.0f, -1.0f, 1.0f},
    {"and", -0.9f, 1.0f, 0.0f},
    {"or", 0.5f, 0.9f, 0.0f},
    {"or", 0.0f, -1.5f, 1.0f},
    {"or", 0.0f, 0.0f, 0.0f},
};

// Runs each row twice: once with b in a second variable, once with b as a float inside the
// instruction, which is the same mnemonic with an f added. Both forms must give the same result.
TEST(Family, VariableAndFloatForms) {
    for (const FamilyCase& c : familycases) {
        for (bool floatform : {false, true}) {
            Rig rig;
            std::string src = "decl Number\ndecl Number\nsetf mod:0, " + lit(c.a) + "\nsetf mod:1, " + lit(c.b) + "\n";
            if (floatform) src += std::string(c.op) + "f mod:0, " + lit(c.b) + "\n";
            else src += std::string(c.op) + " mod:0, mod:1\n";
            // The program stops at wait with its frame still in place. Running off the end would
            // end the call and remove the frame, as PastTheEndEndsTheCode shows, and rig.num()
            // would find nothing to read.
            src += "callf wait\n";
            std::string what = std::string(c.op) + (floatform ? "f " : " ") + lit(c.a) + " " + lit(c.b);
            ASSERT_EQ(1, rig.runfresh(src)) << what;
            expectsame(c.want, rig.num(0, 0), what);
            expectsame(c.b, rig.num(0, 1), what + " (b unchanged)");
            EXPECT_TRUE(messages().empty()) << what;
        }
    }
}

// The opcode numbers and the kind of their second operand, from raw bytes:
// a = 6, b = 4 (a variable for the first opcode of a pair, a float for the
// second).
TEST(Family, OpcodeNumbersAndOperandKinds) {
    struct {
        int op;
        float want;
    } cases[] = {
        {65, 10}, {66, 10}, {67, 2}, {68, 2}, {69, 24}, {70, 24}, {71, 1.5f}, {72, 1.5f}, {73, 2}, {74, 2},
        {80, 0},  {81, 0},  {82, 1}, {83, 1}, {84, 1},  {85, 1},  {86, 0},    {87, 0},    {88, 1}, {89, 1},
        {90, 0},  {91, 0},  {96, 1}, {97, 1}, {98, 1},  {99, 1},
    };
    for (auto& c : cases) {
        Rig rig;
        // Opcodes 65 to 74 come in pairs that start on an odd number, so 66 is a float form; from
        // 80 on the pairs start on an even number, so 81 is one.
        bool floatform = (c.op >= 65 && c.op <= 74) ? ((c.op - 65) & 1) : ((c.op & 1) == 1);
        char head[64];
        // The first operand is written by hand as a selector byte and a two-byte index, low byte
        // first, the width used at the rig's default version 2.4.
        std::snprintf(head, sizeof head, ".byte %d, 253, 0, 0\n", c.op);
        std::string src = "decl Number\ndecl Number\nsetf mod:0, 6\nsetf mod:1, 4\n";
        src += head;
        // A wrong operand kind would also show as a wrong length: a float takes four bytes and a
        // variable three, so the following callf would be read from the wrong place.
        src += floatform ? ".bytes " + floatbytes(4.0f) + "\n" : ".byte 253, 1, 0\n";
        src += "callf wait\n";
        ASSERT_EQ(1, rig.runfresh(src)) << c.op;
        EXPECT_EQ(c.want, rig.num(0, 0)) << c.op;
        EXPECT_EQ(4.0f, rig.num(0, 1)) << c.op;
    }
}

TEST(Family, ComparesThroughReferences) {
    // gt and gtf on a reference bound to a variable holding 9.
    for (const char* cmp : {"gt mod:1, mod:2", "gtf mod:1, 8"}) {
        Rig rig;
        ASSERT_EQ(1, rig.runfresh(
                         "decl Number\ndeclref Number\ndecl Number\n"
                         "setf mod:0, 9\nassign mod:1, mod:0\nsetf mod:2, 8\n" +
                         std::string(cmp) + "\ncallf wait\n"))
            << cmp;
        // The result lands in the referent; the reference stays bound.
        EXPECT_EQ(1.0f, rig.num(0, 0)) << cmp;
        EXPECT_EQ(rig.var(0, 0), rig.var(0, 1)->referent) << cmp;
    }
}

TEST(Family, OperandsThatAreNotNumbersFail) {
    const char* cases[] = {
        "add mod:1, mod:0",  // a is a String
        "add mod:0, mod:1",  // b is a String
        "addf mod:1, 1",
        "eq mod:0, mod:2",   // b is a Probe
        "and mod:2, mod:0",
    };
    for (const char* c : cases) {
        Rig rig;
        ModuleRecord* m = nullptr;
        EXPECT_EQ(0, rig.runfresh("decl Number\ndecl String\ndecl Probe\nsetf mod:0, 5\n" + std::string(c) +
                                      "\ncallf wait\n",
                                  &m))
            << c;
        // Both operands are checked before anything is written: in the second case a is a good
        // Number, yet it keeps its 5 when b is refused.
        EXPECT_EQ(5.0f, rig.num(0, 0)) << c;
        EXPECT_TRUE(messages().empty()) << c;  // without a message
    }
}

// ---------------------------------------------------------------------------
// Jumps.

TEST(Jumps, JumpIfZeroTestsTheFloat) {
    // Unlike and and or, which truncate first, jz compares the float with zero: 0.5 counts as
    // false there but does not jump here. Negative zero equals zero and jumps; NaN equals nothing
    // and falls through.
    struct {
        float v;
        bool jumps;
    } cases[] = {{0.0f, true}, {-0.0f, true}, {0.5f, false}, {-0.5f, false}, {1e-30f, false}, {nan_, false}};
    for (auto& c : cases) {
        Rig rig;
        ASSERT_EQ(1, rig.runfresh("decl Number\ndecl Number\nsetf mod:0, " + lit(c.v) +
                                  "\njz mod:0, skip\nsetf mod:1, 1\nskip: callf wait\n"))
            << c.v;
        // mod:1 starts at 0 and is set to 1 only when the jump is not taken.
        EXPECT_EQ(c.jumps ? 0.0f : 1.0f, rig.num(0, 1)) << c.v;
    }
}

TEST(Jumps, JumpIfZeroReadsTheReferenceItself) {
    // The reference's own value is 0.0 whatever its referent holds.
    Rig rig;
    // The referent holds 5, so a jz that followed the reference would fall through and set mod:2
    // to 1. pushcopy differs: it does follow references.
    ASSERT_EQ(1, rig.runfresh("decl Number\ndeclref Number\ndecl Number\nsetf mod:0, 5\nassign mod:1, mod:0\n"
                              "jz mod:1, skip\nsetf mod:2, 1\nskip: callf wait\n"));
    EXPECT_EQ(0.0f, rig.num(0, 2));
}

TEST(Jumps, JumpIfZeroOnAnotherTypeFails) {
    Rig rig;
    // The target is the very next instruction, so jumping and falling through lead to the same
    // place. Only the String operand can make this run fail.
    EXPECT_EQ(0, rig.runfresh("decl String\njz mod:0, skip\nskip: callf wait\n"));
}

TEST(Jumps, UnconditionalJump) {
    Rig rig;
    ASSERT_EQ(1, rig.runfresh("decl Number\njmp over\nsetf mod:0, 1\nover: callf wait\n"));
    EXPECT_EQ(0.0f, rig.num(0, 0));
}

// Targets are floats in the code and are turned into a code offset by cutting the fraction;
// negative values, negative infinity and NaN all become 0.
TEST(Jumps, TargetsTruncateAndSaturate) {
    struct {
        const char* target;
        uint32_t pc;
    } cases[] = {{"5.9", 5}, {"0.99", 0}, {"-3", 0}, {"nan", 0}, {"-inf", 0}};
    for (auto& c : cases) {
        Rig rig;
        ModuleRecord* m = rig.open("test", "jmp " + std::string(c.target) + "\ncallf wait\n");
        ASSERT_TRUE(m);
        CallFrame* call = rig.callat(m);
        // With room for one instruction, the run returns right after the jump and call->pc still
        // holds the target. Offset 0 is the jump itself, so without the limit the cases that land
        // there would loop for ever.
        int64_t budget = 1;  // the jump only
        interp::instructionbudget = &budget;
        EXPECT_EQ(1, m->run()) << c.target;
        // The pointer is shared by all runs and budget is a local, so it must be cleared before
        // the loop body ends.
        interp::instructionbudget = nullptr;
        EXPECT_EQ(c.pc, call->pc) << c.target;
    }
}

// A target beyond the code is not an error: it acts like reaching the end, and the run still
// returns 1.
TEST(Jumps, PastTheEndEndsTheCode) {
    Rig rig;
    ModuleRecord* m = rig.open("test", "decl Number\njmp 1e9\ncallf wait\n");
    ASSERT_TRUE(m);
    rig.callat(m);
    // The only call ends: its frame and the call are gone.
    EXPECT_EQ(1, m->run());
    EXPECT_EQ(nullptr, rig.p.callstack);
}

// ---------------------------------------------------------------------------
// Declarations.

TEST(Declare, PlainAndReference) {
    Rig rig;
    ASSERT_EQ(1, rig.runfresh("decl Number\ndeclref Number\ndecl String\ndecl Probe\ncallf wait\n"));
    // Variables are numbered in the order of their declarations, starting from 0.
    ASSERT_EQ(4, rig.varcount(0));
    EXPECT_STREQ("Number", rig.var(0, 0)->typename_);
    EXPECT_EQ(0, rig.var(0, 0)->isref);
    EXPECT_EQ(1, rig.var(0, 1)->isref);
    // A new reference is bound to nothing until the first assign gives it a referent.
    EXPECT_EQ(nullptr, rig.var(0, 1)->referent);
    EXPECT_STREQ("String", rig.var(0, 2)->typename_);
    EXPECT_STREQ("Probe", rig.var(0, 3)->typename_);
}

TEST(Declare, GoesIntoTheCurrentFrame) {
    Rig rig;
    // Only the first decl runs while the module's own frame is current; after pushframe the new
    // frame at position 1 receives the other two.
    ASSERT_EQ(1, rig.runfresh("decl Number\npushframe\ndecl Number\ndecl Number\ncallf wait\n"));
    EXPECT_EQ(2, rig.framecount());
    EXPECT_EQ(1, rig.varcount(0));
    EXPECT_EQ(2, rig.varcount(1));
}

// A type number is a position in the list the Rig was built with, so adding a fifth name to
// Rig::typenames() would make 4 valid and break this test.
TEST(Declare, UnknownTypeNumberFails) {
    Rig rig;
    EXPECT_EQ(0, rig.runfresh("decl 4\ncallf wait\n"));  // four types: 0 to 3
    EXPECT_EQ(0, rig.varcount(0));
}

TEST(Declare, WithoutAFrameFails) {
    Rig rig;
    rig.writemodule("test", "decl Number\ncallf wait\n");
    // Rig::open always asks for a frame, so the module is opened directly here, with no frame
    // given and the flag at 0. That leaves the process with no frame that could take the
    // declaration.
    ModuleRecord* m = rig.p.openmodule("test", nullptr, 0);
    ASSERT_TRUE(m);
    EXPECT_EQ(nullptr, m->frame);
    rig.callat(m);
    EXPECT_EQ(0, m->run());
}

// ---------------------------------------------------------------------------
// Pushes and pops.

TEST(Stack, PushKinds) {
    Rig rig;
    ASSERT_EQ(1, rig.runfresh("decl Number\nsetf mod:0, 7\npushv mod:0\npushf 2.5\npushcopy mod:0\n"
                              "pushs \"abc\"\ncallf wait\n"));
    // The list runs from the first push to the last, so the indexes follow the order of the
    // program.
    auto s = rig.stack();
    ASSERT_EQ(4u, s.size());
    EXPECT_EQ(stackvariable, s[0]->kind);
    EXPECT_EQ(rig.var(0, 0), s[0]->object);  // the variable itself
    EXPECT_EQ(stacknumber, s[1]->kind);
    EXPECT_EQ(2.5f, static_cast<Number*>(s[1]->object)->value);
    EXPECT_EQ(stacknumber, s[2]->kind);
    EXPECT_NE(rig.var(0, 0), s[2]->object);  // a copy
    EXPECT_EQ(7.0f, static_cast<Number*>(s[2]->object)->value);
    EXPECT_EQ(stackstring, s[3]->kind);
    EXPECT_EQ("abc", static_cast<TestString*>(s[3]->object)->text);
}

TEST(Stack, PushCopyFollowsReferences) {
    Rig rig;
    // The copy must hold the referent's 3; the reference's own value would be 0.
    ASSERT_EQ(1, rig.runfresh("decl Number\ndeclref Number\nsetf mod:0, 3\nassign mod:1, mod:0\n"
                              "pushcopy mod:1\ncallf wait\n"));
    auto s = rig.stack();
    ASSERT_EQ(1u, s.size());
    EXPECT_EQ(3.0f, static_cast<Number*>(s[0]->object)->value);
}

// After the opcode comes a four-byte length, low byte first and not inverted, then the characters
// with every bit flipped: 0x9e is the inverse of 0x61, the letter a. In the negative case,
// fbffffff is -5 and no characters follow, so the callf after it decodes only if nothing more was
// consumed.
TEST(Stack, StringConstantsAreStoredInverted) {
    struct {
        const char* bytes;  // after opcode 19
        std::string want;
    } cases[] = {
        {"03000000 9e9d9c", "abc"},
        {"00000000", ""},
        {"fbffffff", ""},  // a negative length: empty, and only the length is read
        {"02000000 b7bd", "HB"},
    };
    for (auto& c : cases) {
        Rig rig;
        ASSERT_EQ(1, rig.runfresh(".byte 19\n.bytes " + std::string(c.bytes) + "\ncallf wait\n")) << c.bytes;
        auto s = rig.stack();
        ASSERT_EQ(1u, s.size()) << c.bytes;
        EXPECT_EQ(c.want, static_cast<TestString*>(s[0]->object)->text) << c.bytes;
    }
}

// A pushed constant becomes an object of the app's own Number or String type. Each block leaves
// the needed type out of the list, so the push has to fail, and the two constant forms must leave
// no half-made entry on the stack.
TEST(Stack, ConstantsNeedTheirTypes) {
    {
        Rig rig(2.4, {"String"});
        EXPECT_EQ(0, rig.runfresh("pushf 1\n"));
        EXPECT_TRUE(rig.stack().empty());
    }
    {
        Rig rig(2.4, {"Probe"});
        EXPECT_EQ(0, rig.runfresh("decl Probe\npushcopy mod:0\n"));
    }
    {
        Rig rig(2.4, {"Number"});
        EXPECT_EQ(0, rig.runfresh("pushs \"x\"\n"));
        EXPECT_TRUE(rig.stack().empty());
    }
}

// Each pop takes the top entry and assigns it to the variable. The pushes and pops alternate, so a
// form that left its entry behind would show in the final check for an empty stack.
TEST(Stack, PopBothForms) {
    Rig rig;
    ASSERT_EQ(1, rig.runfresh("decl Number\ndecl Number\npushf 4.5\npop mod:0\npushf 1\npop2 mod:1\ncallf wait\n"));
    EXPECT_EQ(4.5f, rig.num(0, 0));
    EXPECT_EQ(1.0f, rig.num(0, 1));
    EXPECT_TRUE(rig.stack().empty());
}

TEST(Stack, PopTypeMismatchFailsWithItsMessage) {
    Rig rig;
    EXPECT_EQ(0, rig.runfresh("decl String\npushf 1\npop mod:0\ncallf wait\n"));
    // A refused pop shows one message box, whereas an assign between different types fails
    // silently.
    ASSERT_EQ(1u, messages().size());
    EXPECT_EQ(1u, rig.stack().size());  // left on the stack
}

TEST(Stack, OperandThatDoesNotResolveFails) {
    // The module has one frame with one variable. The indexes 3, 9 and 7 are past its end, and
    // both frame 5 and main, which is the second frame, do not exist.
    for (const char* c : {"pushv mod:3", "pushcopy 5:0", "pop mod:9", "setf main:0, 1", "callm mod:7, 0"}) {
        Rig rig;
        EXPECT_EQ(0, rig.runfresh("decl Number\n" + std::string(c) + "\ncallf wait\n")) << c;
    }
}

// ---------------------------------------------------------------------------
// Frames and frame selectors.

TEST(Frames, PushAndPop) {
    for (const char* pop : {"popframe", "popframe2"}) {
        Rig rig;
        ASSERT_EQ(1, rig.runfresh("pushframe\npushframe\ndecl Number\n" + std::string(pop) + "\ncallf wait\n"));
        // The module's own frame and two pushed ones make three, and the pop leaves two. The
        // removed frame must be the last one, which had the variable, so the frame now at position
        // 1 is empty.
        EXPECT_EQ(2, rig.framecount()) << pop;
        EXPECT_EQ(0, rig.varcount(1)) << pop;
    }
}

// A number counts back from the current frame: 0 is frame 2, 1 is frame 1 and 2 is frame 0. g,
// main and mod do not move with the current frame. g and mod meet in frame 0 here only because the
// module's own frame was the first one made.
TEST(Frames, Selectors) {
    // Frames 0 (the module's own), 1 and 2, each with one Number; the current
    // frame is 2.  Each case sets the selected variable to 1.
    struct {
        const char* v;
        int frame;  // -1: does not resolve
    } cases[] = {{"0:0", 2}, {"1:0", 1}, {"2:0", 0}, {"3:0", -1}, {"g:0", 0}, {"main:0", 1}, {"mod:0", 0}, {"2:1", -1}};
    for (auto& c : cases) {
        Rig rig;
        int r = rig.runfresh("decl Number\npushframe\ndecl Number\npushframe\ndecl Number\nsetf " + std::string(c.v) +
                             ", 1\ncallf wait\n");
        if (c.frame < 0) {
            EXPECT_EQ(0, r) << c.v;
            continue;
        }
        ASSERT_EQ(1, r) << c.v;
        // Checking all three frames also catches a write that reached the right frame and another
        // one as well.
        for (int f = 0; f < 3; ++f) EXPECT_EQ(f == c.frame ? 1.0f : 0.0f, rig.num(f, 0)) << c.v << " frame " << f;
    }
}

TEST(Frames, ModuleFrameIsTheModulesOwn) {
    // A module opened on the middle one of three frames sees it as mod.
    Rig rig;
    rig.p.pushframe();
    VariableFrame* own = rig.p.pushframe();
    // The variable is added by hand because a decl in the module would put it in the current
    // frame, which is the third one, not the module's.
    jz3listappend(own->variables, new VariableNode(new Number));
    rig.p.pushframe();
    rig.writemodule("test", "setf mod:0, 8\ndecl Number\ncallf wait\n");
    ModuleRecord* m = rig.p.openmodule("test", own, 0);
    ASSERT_TRUE(m);
    EXPECT_EQ(own, m->frame);
    rig.callat(m);
    ASSERT_EQ(1, m->run());
    EXPECT_EQ(8.0f, rig.num(1, 0));
    EXPECT_EQ(1, rig.varcount(2));  // declarations go into the current frame
}

// ---------------------------------------------------------------------------
// Operand widths.

TEST(Widths, VariableIndexIsSixteenBitsFromTwoPointFour) {
    for (double version : {2.3, 2.4, 2.5}) {
        Rig rig(version);
        std::string src;
        // 514 declarations make 513 the highest valid index, the one that the two index bytes 1
        // and 2 form from version 2.4 on: 2 * 256 + 1.
        for (int i = 0; i < 514; ++i) src += "decl Number\n";
        // pushv with the bytes 253, 1, 2.
        src += ".byte 16, 253, 1, 2\ncallf wait\n";
        ASSERT_EQ(1, rig.runfresh(src)) << version;
        auto s = rig.stack();
        ASSERT_EQ(1u, s.size()) << version;
        // From 2.4: variable 513 (0x0201).  Below: variable 1, then 2 is a
        // one-byte no-op.
        EXPECT_EQ(rig.var(0, version >= 2.4 ? 513 : 1), s[0]->object) << version;
    }
}

// The assembler learns the version from the header line and picks the index width from it. If it
// chose another width than the interpreter, the operands after the first index would shift and the
// sum 3 + 4 would not arrive in mod:0.
TEST(Widths, AssemblerAndInterpreterAgreeBelowTwoPointFour) {
    Rig rig(2.1);
    ASSERT_EQ(1, rig.runfresh("decl Number\ndecl Number\nsetf mod:1, 3\naddf mod:1, 4\nassign mod:0, mod:1\n"
                              "callf wait\n"));
    EXPECT_EQ(7.0f, rig.num(0, 0));
}

// ---------------------------------------------------------------------------
// Assignment and set.

TEST(Assign, CopiesBindsAndAssignsThrough) {
    Rig rig;
    // What assign does to a reference depends on its state: the first one binds it, and a later
    // one writes to the referent. So mod:0 goes from 0 to 2 and then to 9, while mod:1, which was
    // only copied from, stays at 2.
    ASSERT_EQ(1, rig.runfresh(
                     "decl Number\ndecl Number\ndeclref Number\ndecl Number\n"
                     "setf mod:1, 2\nassign mod:0, mod:1\n"  // copy
                     "assign mod:2, mod:0\n"                 // bind the reference to mod:0
                     "setf mod:3, 9\nassign mod:2, mod:3\n"  // assigns through it
                     "callf wait\n"));
    EXPECT_EQ(9.0f, rig.num(0, 0));
    EXPECT_EQ(2.0f, rig.num(0, 1));
    EXPECT_EQ(rig.var(0, 0), rig.var(0, 2)->referent);
    EXPECT_EQ(0.0f, static_cast<Number*>(rig.var(0, 2))->value);  // the reference's own value untouched
}

TEST(Assign, BindsToTheVariableItselfNotItsResolution) {
    Rig rig;
    ASSERT_EQ(1, rig.runfresh("decl Number\ndeclref Number\ndeclref Number\n"
                              "assign mod:1, mod:0\nassign mod:2, mod:1\ncallf wait\n"));
    // The binding is to mod:1, itself a reference, and resolve() walks the chain of two steps to
    // mod:0.
    EXPECT_EQ(rig.var(0, 1), rig.var(0, 2)->referent);
    EXPECT_EQ(rig.var(0, 0), rig.var(0, 2)->resolve());
}

// A cycle must be refused when the binding is made, since a chain that returns to its start has no
// variable at its end to resolve to.
TEST(Assign, Failures) {
    const char* cases[] = {
        "assign mod:0, mod:1",  // Number and String
        "assign mod:1, mod:0",
        "assign mod:2, mod:3\nassign mod:3, mod:2",  // the second binding would close a cycle
        "assign mod:2, mod:2",                       // a reference bound to itself
    };
    for (const char* c : cases) {
        Rig rig;
        EXPECT_EQ(0, rig.runfresh("decl Number\ndecl String\ndeclref Number\ndeclref Number\n" + std::string(c) +
                                  "\ncallf wait\n"))
            << c;
        EXPECT_TRUE(messages().empty()) << c;
        // mod:3 stays unbound in each case. In the cycle case mod:2 was already bound to it, and
        // the refused second assign must not have set its referent.
        EXPECT_EQ(nullptr, rig.var(0, 3)->referent) << c;
    }
}

TEST(Assign, SetFloatAndString) {
    Rig rig;
    ASSERT_EQ(1, rig.runfresh("decl Number\ndecl String\ndeclref Number\nassign mod:2, mod:0\n"
                              "setf mod:2, -1.25\nsets mod:1, \"hello\"\ncallf wait\n"));
    // The reference was bound first, so setf writes -1.25 to mod:0 and not to the reference's own
    // value.
    EXPECT_EQ(-1.25f, rig.num(0, 0));
    EXPECT_EQ("hello", static_cast<TestString*>(rig.var(0, 1))->text);
}

TEST(Assign, UntypedObjectIsReportedAndUsed) {
    Rig rig;
    // The program declares one variable, so mod:1 exists only through the call to untyped. The
    // message does not stop the run, and the later setf must still work on that object.
    ASSERT_EQ(1, rig.runfresh("decl Number\ncallf untyped\nsetf mod:1, 3\ncallf wait\n"));
    auto m = messages();
    ASSERT_EQ(1u, m.size());
    EXPECT_EQ("OK|オブジェクトタイプが不明です。", m[0]);
    // rig.num() insists on the type name Number, so the value is read directly.
    EXPECT_EQ(3.0f, static_cast<Number*>(rig.var(0, 1))->value);
}

// ---------------------------------------------------------------------------
// Plug-in functions and methods.

TEST(Calls, FunctionTakesItsArgumentsFromTheStack) {
    Rig rig;
    // invokef pushes its arguments and then calls. sum takes 1.5, 10 and 2 off the stack and
    // leaves 13.5 for the pop. The functions remove their own arguments, which is why the stack is
    // empty at the end.
    ASSERT_EQ(1, rig.runfresh("decl Number\ndecl Number\nsetf mod:0, 10\n"
                              "invokef sum, 1.5, mod:0, 2\npop mod:1\n"
                              "invokef record, 1, 2, copy(mod:0)\ncallf wait\n"));
    EXPECT_EQ(13.5f, rig.num(0, 1));
    EXPECT_EQ((std::vector<float>{10, 2, 1}), recorded);  // popped last first
    EXPECT_TRUE(rig.stack().empty());
}

TEST(Calls, FunctionFailures) {
    for (const char* c : {"callf 200", "callf 11", "callf fail"}) {
        Rig rig;
        EXPECT_EQ(0, rig.runfresh(std::string(c) + "\ncallf wait\n")) << c;
        // The run stops with 0, but unlike a pop of the wrong type it shows no message box.
        EXPECT_TRUE(messages().empty()) << c;
    }
}

TEST(Calls, MethodsOnObjectsAndThroughReferences) {
    Rig rig;
    ASSERT_EQ(1, rig.runfresh("decl Probe\ndeclref Probe\ndecl Probe\n"
                              "invokem mod:0, 0, 7\n"
                              "assign mod:1, mod:2\ninvokem mod:1, 0, 5\n"
                              "callm mod:2, 3\ncallf wait\n"));
    EXPECT_EQ(7.0f, static_cast<Probe*>(rig.var(0, 0))->value);
    EXPECT_EQ(5.0f, static_cast<Probe*>(rig.var(0, 2))->value);
    // Two calls reached this object: the one made through the reference and the direct callm. The
    // value is still 5, so method 3 left it alone.
    EXPECT_EQ(2, static_cast<Probe*>(rig.var(0, 2))->calls);
}

TEST(Calls, MethodFailures) {
    // Methods belong to the object's type: number 0 works on a Probe in the test above, but fails
    // on the Number and the Other here.
    for (const char* c : {"callm mod:0, 1", "callm mod:0, 9", "callm mod:1, 0", "callm mod:2, 0"}) {
        Rig rig;
        EXPECT_EQ(0, rig.runfresh("decl Probe\ndecl Number\ndecl Other\n" + std::string(c) + "\ncallf wait\n")) << c;
    }
}

// ---------------------------------------------------------------------------
// Other opcode values are one-byte no-ops.

TEST(NoOps, UnknownOpcodesAreOneByte) {
    for (int op : {2, 3, 15, 20, 23, 35, 47, 51, 64, 75, 79, 92, 95, 100, 111, 114, 127, 129, 143, 145, 159, 161,
                   163, 175, 178, 200, 255}) {
        Rig rig;
        char src[128];
        // The setf directly after the byte is the probe. If the unknown opcode took even one byte
        // more, the setf would be decoded from its middle and mod:0 would not become 1.
        std::snprintf(src, sizeof src, "decl Number\n.byte %d\nsetf mod:0, 1\ncallf wait\n", op);
        ASSERT_EQ(1, rig.runfresh(src)) << op;
        EXPECT_EQ(1.0f, rig.num(0, 0)) << op;
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Operand layouts.

// The assembler's instruction table is written apart from the interpreter:
// every opcode it knows must decode with the same operand kinds, and every
// byte it does not know must be a one-byte instruction.
TEST(Layouts, EveryOpcodeDecodesWithTheAssemblersOperands) {
    // Bytes missing from the assembler's table keep an empty string, which is then the expected
    // operand list for them.
    std::string kinds[256];
    for (const tqasm::opinfo& op : tqasm::opcodes()) kinds[op.code] = op.operands;
    // The counter is an int because a uint8_t would wrap from 255 to 0 and never end the loop.
    for (int op = 0; op < 256; ++op)
        EXPECT_EQ(kinds[op], interp::operandkinds(interp::layoutof(static_cast<uint8_t>(op)))) << "opcode " << op;
}
