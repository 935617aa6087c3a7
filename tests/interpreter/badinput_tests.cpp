// Broken modules: truncated instructions, oversized operands, garbage.  None
// may crash or hang, each fails with the module-broken message, and after a
// failed instruction the pc is at the next one.
#include <gtest/gtest.h>

#include <cstring>

#include "interpreter_internal.h"
#include "rig.h"

namespace {

// Instructions of every operand layout, none of which stops the run.
const char* const program[] = {
    "decl Number",      "declref Number",  "decl String",       "pushs \"abcd\"",   "pop mod:2",
    "pushv mod:0",      "pushf 1.5",       "pushcopy mod:0",    "pop mod:0",          "pop2 mod:0",
    "pop mod:0",        "setf mod:0, 2",   "sets mod:2, \"x\"", "assign mod:1, mod:0", "addf mod:0, 3",
    "add mod:0, mod:0", "ltf mod:0, 100",  "jz mod:0, 0",       "callm mod:2, 9",     "pushframe",
    "popframe",         "jmp 1e9",
};
// callm mod:2, 9 fails (a String has no methods); the rest runs.
const size_t failing = 18;

// Bounds the runs of a test.
struct Budget {
    int64_t left;
    explicit Budget(int64_t n) : left(n) { interp::instructionbudget = &left; }
    ~Budget() { interp::instructionbudget = nullptr; }
};

std::string source(size_t upto) {
    std::string s;
    for (size_t i = 0; i < upto; ++i) s += std::string(program[i]) + "\n";
    return s;
}

TEST(Truncated, EveryLength) {
    Rig shape;
    const size_t count = sizeof program / sizeof *program;
    // The code offset where each instruction starts, and the whole module.
    std::vector<size_t> starts;
    for (size_t i = 0; i <= count; ++i) starts.push_back(shape.assemble(source(i)).size() - 12);
    std::vector<uint8_t> whole = shape.assemble(source(count));

    for (size_t len = 12; len <= whole.size(); ++len) {
        Rig rig;
        size_t code = len - 12;
        std::vector<uint8_t> bytes(whole.begin(), whole.begin() + static_cast<long>(len));
        rig.writemodule("cut", bytes);
        ModuleRecord* m = rig.p.openmodule("cut", nullptr, 1);
        ASSERT_TRUE(m) << len;
        CallFrame* call = rig.callat(m);
        // The instruction the cut falls into, if any.
        size_t inside = count;
        for (size_t i = 0; i < count; ++i)
            if (code > starts[i] && code < starts[i + 1]) inside = i;
        Budget budget(1000);
        int r = m->run();
        if (code > starts[failing] && (inside == count || inside > failing)) {
            // The failing method call comes first; a later resume then meets
            // the cut.
            EXPECT_EQ(0, r) << len;
            EXPECT_EQ(starts[failing + 1], call->pc) << len;
            EXPECT_TRUE(messages().empty()) << len;
            if (inside == count) continue;
            r = m->run();
        }
        if (inside < count) {
            EXPECT_EQ(0, r) << len;
            EXPECT_EQ(code, call->pc) << len;  // at the end: nothing after it can be decoded
            EXPECT_EQ(std::vector<std::string>{brokentext("cut")}, messages()) << len;
            // The next resume ends the code instead of decoding the rest.
            clearmessages();
            EXPECT_EQ(1, m->run()) << len;
            EXPECT_TRUE(messages().empty()) << len;
        } else {
            EXPECT_EQ(1, r) << len;
            EXPECT_TRUE(messages().empty()) << len;
        }
    }
}

TEST(Truncated, OperandsPastTheEnd) {
    // Raw instructions whose operands run past the end of the code.
    const char* cases[] = {
        ".byte 0",                        // declare without its type
        ".byte 17, 0, 0",                 // float cut short
        ".byte 16, 253",                  // variable without its index
        ".byte 16, 253, 1",               // 16-bit index cut short (2.4)
        ".byte 19\n.bytes ffffff7f 9e",   // string longer than the code
        ".byte 19\n.bytes 05000000 9e9d", // string cut short
        ".byte 19, 3, 0",                 // length cut short
        ".byte 48, 253, 0, 0, 253",       // second variable cut short
        ".byte 144, 253, 0, 0",           // method number missing
        ".byte 50, 253, 0, 0\n.bytes 10000000",
    };
    for (const char* c : cases) {
        Rig rig;
        ModuleRecord* m = nullptr;
        EXPECT_EQ(0, rig.runfresh("decl Number\n" + std::string(c) + "\n", &m)) << c;
        EXPECT_EQ(std::vector<std::string>{brokentext("test")}, messages()) << c;
        EXPECT_EQ(m->size, rig.p.currentcall()->pc) << c;
        EXPECT_EQ(1, rig.varcount(0)) << c;  // the instructions before it ran
    }
}

TEST(FailedInstruction, PcIsAtTheNextInstruction) {
    // Each failing instruction is followed by one that sets mod:0 and a wait;
    // resuming after the failure runs exactly those.
    const char* cases[] = {
        "assign mod:0, mod:1", "add mod:1, mod:0", "addf mod:1, 1", "callf fail", "callm mod:2, 1",
        "decl 200",            "pop mod:1",        "jz mod:1, 0",   "pushv 9:9",  "callf 99",
        "callm mod:2, 77",     "eq mod:0, mod:1",
    };
    for (const char* c : cases) {
        Rig rig;
        std::string prefix = "decl Number\ndecl String\ndecl Probe\npushf 1\n" + std::string(c) + "\n";
        size_t next = rig.assemble(prefix).size() - 12;
        ModuleRecord* m = nullptr;
        EXPECT_EQ(0, rig.runfresh(prefix + "setf mod:0, 6\ncallf wait\n", &m)) << c;
        EXPECT_EQ(next, rig.p.currentcall()->pc) << c;
        EXPECT_EQ(1, m->run()) << c;
        EXPECT_EQ(6.0f, rig.num(0, 0)) << c;
    }
}

// Deterministic garbage after a valid header: the run is bounded and must
// not crash, whatever it meets.
TEST(Garbage, RandomCodeNeverCrashes) {
    uint32_t state = 2463534242u;
    auto next = [&] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    for (int round = 0; round < 400; ++round) {
        for (double version : {2.0, 2.4}) {
            Rig rig(version);
            std::vector<uint8_t> bytes = rig.assemble("");
            size_t n = next() % 200;
            for (size_t i = 0; i < n; ++i) {
                // Mostly real opcodes and small operands, so that the code gets
                // somewhere.
                uint32_t r = next();
                static const uint8_t ops[] = {0, 1, 16, 17, 18, 19, 21, 22, 32, 33, 34, 48, 49, 50, 65, 66,
                                              73, 74, 80, 97, 112, 113, 128, 144, 160, 162, 176, 255, 253, 254};
                bytes.push_back((r & 3) ? ops[(r >> 8) % sizeof ops] : static_cast<uint8_t>(r >> 16));
            }
            // In the module list, as every module that runs is (dropping a
            // frame clears the frame of every listed module that has it).
            auto* m = new ModuleRecord;
            jz3listappend(rig.p.modules, m);
            ASSERT_EQ(1, interp::loadimage(m, &rig.p, "junk", bytes.data(), bytes.size(), nullptr, 1));
            rig.callat(m);
            Budget budget(5000);
            m->run();
            clearmessages();
        }
    }
}

}  // namespace
