// Code that runs again after its first run: the same bytes entered at
// another offset, and operands naming frames that come and go.
#include <gtest/gtest.h>

#include "rig.h"

namespace {

// A pushf whose four float bytes are pushframe opcodes: run whole it pushes
// one Number; entered one byte in, the same bytes are four pushframes.
TEST(Translated, AJumpIntoAnInstructionRunsItsBytesFromThere) {
    Rig rig;
    ASSERT_EQ(1, rig.runfresh("decl Number\n"       // mod:0 passes
                              "decl Number\n"       // mod:1 test
                              ".byte 17\n"
                              "inner: .byte 0x20, 0x20, 0x20, 0x20\n"
                              "addf mod:0, 1\n"
                              "assign mod:1, mod:0\n"
                              "eqf mod:1, 1\n"
                              "jz mod:1, done\n"
                              "jmp inner\n"
                              "done: callf wait\n"));
    EXPECT_EQ(2.0f, rig.num(0, 0));
    EXPECT_EQ(5, rig.framecount());  // the module's frame and four more
    ASSERT_EQ(1u, rig.stack().size());
    EXPECT_STREQ("Number", rig.stack()[0]->object->typename_);
}

// Each pass declares a fresh variable in a frame of its own and counts it up
// once: a pass must never see the variable of a frame that is gone.
TEST(Translated, OperandsFollowFramesThatComeAndGo) {
    Rig rig;
    ASSERT_EQ(1, rig.runfresh("decl Number\n"   // mod:0 passes
                              "decl Number\n"   // mod:1 what the last pass counted
                              "decl Number\n"   // mod:2 test
                              "decl Number\n"   // mod:3 counted through the frame before
                              "loop: pushframe\n"
                              "decl Number\n"
                              "addf 0:0, 1\n"
                              "addf 1:3, 10\n"  // the frame before: the module's
                              "assign mod:1, 0:0\n"
                              "popframe\n"
                              "addf mod:0, 1\n"
                              "assign mod:2, mod:0\n"
                              "ltf mod:2, 3\n"
                              "jz mod:2, done\n"
                              "jmp loop\n"
                              "done: callf wait\n"));
    EXPECT_EQ(3.0f, rig.num(0, 0));
    EXPECT_EQ(1.0f, rig.num(0, 1));
    EXPECT_EQ(30.0f, rig.num(0, 3));
    EXPECT_EQ(1, rig.framecount());
}

}  // namespace
