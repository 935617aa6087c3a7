// Script calls and returns, nesting and its limits, the end of a module's
// code, and what stops a run.
#include <gtest/gtest.h>

#include "interpreter_internal.h"
#include "rig.h"

namespace {

int calls(Rig& rig) { return rig.p.callstack ? rig.p.callstack->count() : 0; }

TEST(ScriptCalls, ArgumentsResultAndReturn) {
    Rig rig;
    ASSERT_EQ(1, rig.runfresh("        decl Number\n"
                              "        invoke twice, 21\n"
                              "        pop mod:0\n"
                              "        callf wait\n"
                              "twice:  decl Number\n"
                              "        pop 0:0\n"
                              "        add 0:0, 0:0\n"
                              "        pushcopy 0:0\n"
                              "        end\n"));
    EXPECT_EQ(42.0f, rig.num(0, 0));
    // The callee's call and frame are gone; the count was taken off.
    EXPECT_EQ(1, calls(rig));
    EXPECT_EQ(1, rig.framecount());
    EXPECT_TRUE(rig.stack().empty());
    EXPECT_EQ(0, rig.p.calldepth);
}

// The argument count right in front of a script call: a bounded run that
// stops between the two leaves the count on the stack and the pc at the
// call; resumed, the call takes the count off.  Each budget stops the run
// after that many instructions.
TEST(ScriptCalls, ABoundedRunStopsBetweenTheCountAndTheCall) {
    const std::string head = "        decl Number\n"
                             "        pushf 5\n"  // a Number made before the call
                             "        pop mod:0\n"
                             "        pushf 3\n"  // the argument
                             "        pushf 1\n";  // the count
    const std::string tail = "        call f\n"
                             "        callf wait\n"
                             "f:      decl Number\n"
                             "        pop 0:0\n"
                             "        assign mod:0, 0:0\n"
                             "        end\n";
    struct Case {
        int64_t budget;
        size_t stacked;  // what the stopped run leaves on the stack
        float value;     // mod:0 when the run stops
    } cases[] = {{4, 1, 5.0f}, {5, 2, 5.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.budget);
        Rig rig;
        const uint32_t callpc = static_cast<uint32_t>(rig.assemble(head).size() - 12);
        ModuleRecord* m = nullptr;
        int64_t budget = c.budget;
        interp::instructionbudget = &budget;
        EXPECT_EQ(1, rig.runfresh(head + tail, &m));
        interp::instructionbudget = nullptr;
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(0, budget);
        EXPECT_EQ(c.stacked, rig.stack().size());
        EXPECT_EQ(c.value, rig.num(0, 0));
        EXPECT_EQ(c.budget == 5 ? callpc : callpc - 5, rig.p.currentcall()->pc);
        EXPECT_EQ(1, m->run());
        EXPECT_EQ(3.0f, rig.num(0, 0));
        EXPECT_TRUE(rig.stack().empty());
        EXPECT_EQ(1, calls(rig));
        EXPECT_EQ(1, rig.framecount());
    }
    // Run through at once, the same.
    Rig rig;
    EXPECT_EQ(1, rig.runfresh(head + tail));
    EXPECT_EQ(3.0f, rig.num(0, 0));
    EXPECT_TRUE(rig.stack().empty());
    EXPECT_EQ(1, calls(rig));
}

// pop into a Number takes the value a Number on the stack finally denotes:
// a temporary, a variable, a reference bound to a variable, an unbound
// reference (its own value).  A String on the stack is refused.
TEST(ScriptCalls, PopIntoANumber) {
    struct Case {
        const char* push;
        float value;
        bool ok;
    } cases[] = {
        {"pushf 4", 4.0f, true},
        {"pushv mod:1", 6.0f, true},
        {"pushv mod:2", 6.0f, true},
        {"pushv mod:3", 8.0f, true},
        {"pushs \"x\"", 0.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.push);
        Rig rig;
        const int r = rig.runfresh(std::string("        decl Number\n"     // mod:0 the target
                                               "        decl Number\n"     // mod:1 a variable
                                               "        declref Number\n"  // mod:2 bound to mod:1
                                               "        declref Number\n"  // mod:3 unbound
                                               "        setf mod:1, 6\n"
                                               "        assign mod:2, mod:1\n"
                                               "        setf mod:3, 8\n") +
                                   "        " + c.push + "\n"
                                   "        pop mod:0\n"
                                   "        callf wait\n");
        EXPECT_EQ(c.ok ? 1 : 0, r);
        EXPECT_EQ(c.value, rig.num(0, 0));
        EXPECT_EQ(c.ok ? 0u : 1u, rig.stack().size());
        EXPECT_EQ(6.0f, rig.num(0, 1));
    }
}

TEST(ScriptCalls, RecursionComputesFactorial) {
    Rig rig;
    ASSERT_EQ(1, rig.runfresh("        decl Number\n"
                              "        invoke fact, 10\n"
                              "        pop mod:0\n"
                              "        callf wait\n"
                              "fact:   decl Number\n"   // 0:0 n
                              "        decl Number\n"   // 0:1
                              "        pop 0:0\n"
                              "        assign 0:1, 0:0\n"
                              "        lef 0:1, 1\n"
                              "        jz 0:1, deeper\n"
                              "        pushf 1\n"
                              "        end\n"
                              "deeper: assign 0:1, 0:0\n"
                              "        subf 0:1, 1\n"
                              "        invoke fact, copy(0:1)\n"
                              "        pop 0:1\n"
                              "        mul 0:1, 0:0\n"
                              "        pushcopy 0:1\n"
                              "        end\n"));
    EXPECT_EQ(3628800.0f, rig.num(0, 0));
    EXPECT_EQ(1, calls(rig));
}

// A loop that calls a function many times in one run: calls and returns do
// not pile up.
TEST(ScriptCalls, ManyCallsInOneRun) {
    Rig rig;
    ASSERT_EQ(1, rig.runfresh("        decl Number\n"
                              "        decl Number\n"
                              "loop:   invoke inc, mod:0\n"
                              "        assign mod:1, mod:0\n"
                              "        ltf mod:1, 100000\n"
                              "        jz mod:1, done\n"
                              "        jmp loop\n"
                              "done:   callf wait\n"
                              "inc:    declref Number\n"
                              "        pop 0:0\n"
                              "        addf 0:0, 1\n"
                              "        end\n"));
    EXPECT_EQ(100000.0f, rig.num(0, 0));
    EXPECT_EQ(1, calls(rig));
    EXPECT_EQ(0, rig.p.calldepth);
}

// A reference of the caller bound to a local of the called function: once
// the function has returned, the reference is unbound, so the next
// assignment binds it afresh instead of writing into the gone local.
TEST(ScriptCalls, AReferenceToALocalIsUnboundWhenTheFunctionReturns) {
    Rig rig;
    ASSERT_EQ(1, rig.runfresh("        declref Number\n"   // mod:0
                              "        decl Number\n"      // mod:1
                              "        decl Number\n"      // mod:2
                              "        invoke bind\n"
                              "        assign mod:0, mod:1\n"
                              "        setf mod:0, 7\n"
                              "        assign mod:2, mod:0\n"
                              "        callf wait\n"
                              "bind:   decl Number\n"
                              "        setf 0:0, 5\n"
                              "        assign mod:0, 0:0\n"
                              "        end\n"));
    EXPECT_EQ(1, rig.framecount());
    EXPECT_EQ(rig.var(0, 0)->referent, rig.var(0, 1));
    EXPECT_EQ(7.0f, rig.num(0, 1));
    EXPECT_EQ(7.0f, rig.num(0, 2));
}

// Damaged code may return with one of its own variables still pushed: the
// entry goes with the frame (a temporary and a caller's variable stay), so
// the next call's count and pops never read a freed variable.
TEST(ScriptCalls, AStackEntryNamingALocalGoesWithItsFrame) {
    Rig rig;
    ASSERT_EQ(1, rig.runfresh("        decl Number\n"     // mod:0
                              "        decl Number\n"     // mod:1
                              "        setf mod:1, 4\n"
                              "        pushv mod:1\n"
                              "        invoke leak\n"
                              "        invoke take, 9\n"
                              "        pop mod:0\n"
                              "        callf wait\n"
                              "leak:   decl Number\n"
                              "        pushf 6\n"
                              "        pushv 0:0\n"
                              "        end\n"
                              "take:   decl Number\n"
                              "        pop 0:0\n"
                              "        pushcopy 0:0\n"
                              "        end\n"));
    EXPECT_EQ(9.0f, rig.num(0, 0));
    auto s = rig.stack();
    ASSERT_EQ(2u, s.size());
    EXPECT_EQ(stackvariable, s[0]->kind);
    EXPECT_EQ(rig.var(0, 1), s[0]->object);
    EXPECT_EQ(stacknumber, s[1]->kind);
    EXPECT_EQ(6.0f, static_cast<Number*>(s[1]->object)->value);
}

TEST(ScriptCalls, DeepRecursionWithinTheLimit) {
    // Recursion 1500 deep, then all the way back.
    Rig rig;
    ASSERT_EQ(1, rig.runfresh("        decl Number\n"
                              "        invoke down, 1500\n"
                              "        pop mod:0\n"
                              "        callf wait\n"
                              "down:   decl Number\n"
                              "        decl Number\n"
                              "        pop 0:0\n"
                              "        assign 0:1, 0:0\n"
                              "        jz 0:1, bottom\n"
                              "        subf 0:1, 1\n"
                              "        invoke down, copy(0:1)\n"
                              "        pop 0:1\n"
                              "        addf 0:1, 1\n"
                              "        pushcopy 0:1\n"
                              "        end\n"
                              "bottom: pushf 0\n"
                              "        end\n"));
    EXPECT_EQ(1500.0f, rig.num(0, 0));
    EXPECT_EQ(1, calls(rig));
}

// A script call that calls itself without end fails at the limit and ends
// the app, saying why once.
const std::vector<std::string> toodeep{"ソラン言語|スクリプトの呼び出しが深すぎます。"};

TEST(ScriptCalls, RunawayRecursionFailsTheCallAndEndsTheApp) {
    Rig rig;
    EXPECT_EQ(0, rig.runfresh("self: invoke self\n"));
    EXPECT_EQ(maxcalldepth, calls(rig));
    EXPECT_EQ(0, rig.p.calldepth);
    EXPECT_EQ(1, rig.p.exitflag);
    EXPECT_EQ(toodeep, messages());
}

TEST(ScriptCalls, CallIntoMain) {
    // Module "a" calls a function of main (the second module) in a loop.
    // bump lies 2 bytes into main's code, behind its callf.
    Rig rig;
    rig.writemodule("a", "        decl Number\n"
                         "        decl Number\n"
                         "loop:   invokemain 2, 0:0\n"
                         "        assign 0:1, 0:0\n"
                         "        ltf 0:1, 5000\n"
                         "        jz 0:1, done\n"
                         "        jmp loop\n"
                         "done:   callf wait\n");
    rig.writemodule("main", "        callf wait\n"
                            "bump:   declref Number\n"
                            "        pop 0:0\n"
                            "        addf 0:0, 1\n"
                            "        end\n");
    ModuleRecord* a = rig.p.openmodule("a", nullptr, 1);
    ModuleRecord* main = rig.p.openmodule("main", nullptr, 1);
    ASSERT_TRUE(a && main);
    rig.callat(a);
    // Frame 0 is a's, frame 1 main's and the current one, where a declares.
    ASSERT_EQ(1, a->run());
    EXPECT_EQ(5000.0f, rig.num(1, 0));
    EXPECT_EQ(1, calls(rig));
    EXPECT_EQ(0, rig.p.calldepth);
}

TEST(ScriptCalls, ModuleRunNestedInAFunction) {
    // runsub starts module sub and runs it inside the function; when sub's
    // code ends the caller goes on.
    Rig rig;
    rig.writemodule("sub", "setf g:0, 5\nend\n");
    ASSERT_EQ(1, rig.runfresh("decl Number\ndecl Number\ncallf runsub\nsetf mod:1, 2\ncallf wait\n"));
    EXPECT_EQ(5.0f, rig.num(0, 0));
    EXPECT_EQ(2.0f, rig.num(0, 1));
    EXPECT_EQ(1, calls(rig));
    EXPECT_EQ(0, rig.p.calldepth);
}

TEST(ScriptCalls, NestingRunsAreBounded) {
    // A module that starts itself again and again, each run nested in the
    // last: the run that would nest too deep fails, and every level returns.
    Rig rig;
    rig.writemodule("sub", "callf runsub\nend\n");
    EXPECT_EQ(0, rig.runfresh("callf runsub\ncallf wait\n"));
    EXPECT_EQ(0, rig.p.calldepth);
    EXPECT_EQ(1, rig.p.exitflag);
    EXPECT_EQ(toodeep, messages());
}

TEST(ScriptCalls, WaitingCalleeResumesLater) {
    Rig rig;
    ModuleRecord* m = nullptr;
    ASSERT_EQ(1, rig.runfresh("        decl Number\n"
                              "        invoke f\n"
                              "        setf mod:0, 2\n"
                              "        callf wait\n"
                              "f:      callf wait\n"
                              "        end\n",
                              &m));
    EXPECT_EQ(2, calls(rig));
    EXPECT_EQ(0.0f, rig.num(0, 0));
    // The scheduler resumes the waiting call on a later tick.
    CallFrame* callee = rig.p.currentcall();
    callee->waiting = 0;
    ASSERT_EQ(1, m->run());
    EXPECT_EQ(1, calls(rig));
    EXPECT_EQ(2.0f, rig.num(0, 0));
}

TEST(ScriptCalls, FailureInsideACallFailsTheCaller) {
    Rig rig;
    EXPECT_EQ(0, rig.runfresh("invoke f\ncallf wait\nf: callf fail\nend\n"));
    EXPECT_EQ(2, calls(rig));
    EXPECT_EQ(0, rig.p.calldepth);
}

// ---------------------------------------------------------------------------
// What stops a run after an instruction.

TEST(Stops, FlagsStopRightAfterTheInstruction) {
    struct {
        const char* fn;
    } cases[] = {{"wait"}, {"exit"}, {"unload"}, {"yield"}};
    for (auto& c : cases) {
        Rig rig;
        ModuleRecord* m = nullptr;
        EXPECT_EQ(1, rig.runfresh("decl Number\ncallf " + std::string(c.fn) + "\nsetf mod:0, 1\ncallf wait\n", &m))
            << c.fn;
        EXPECT_EQ(0.0f, rig.num(0, 0)) << c.fn;
        // The pc is behind the function call: 2 bytes of decl, 2 of callf.
        EXPECT_EQ(4u, rig.p.currentcall()->pc) << c.fn;
    }
}

TEST(Stops, PendingLoadStopsAtOnce) {
    Rig rig;
    ModuleRecord* m = nullptr;
    EXPECT_EQ(1, rig.runfresh("callf loadpending\ndecl Number\ncallf wait\n", &m));
    EXPECT_EQ(nullptr, rig.p.callstack);
    EXPECT_EQ(0, rig.varcount(0));  // the declaration did not run
}

TEST(Stops, WaitingMethodStops) {
    Rig rig;
    EXPECT_EQ(1, rig.runfresh("decl Probe\ndecl Number\ncallm mod:0, 2\nsetf mod:1, 1\ncallf wait\n"));
    EXPECT_EQ(0.0f, rig.num(0, 1));
}

// ---------------------------------------------------------------------------
// The end of a module's code.

TEST(End, GeneralEndsThenMainStarts) {
    Rig rig;
    rig.p.generalloaded = 0;
    rig.writemodule("general", "decl Number\nsetf g:0, 4\nend\n");
    rig.writemodule("main", "decl Number\nassign mod:0, g:0\naddf mod:0, 1\ncallf wait\n");
    ASSERT_EQ(1, rig.p.start());
    ASSERT_EQ(2, rig.p.modules->count());
    ModuleRecord* main = static_cast<ModuleRecord*>(rig.p.modules->next);
    EXPECT_STREQ("main", main->name);
    // General's call stays first, at its end; main's frame is frame 1.
    ASSERT_EQ(2, calls(rig));
    EXPECT_EQ(rig.p.modules, rig.p.callstack->module);
    EXPECT_EQ(rig.p.modules->size, rig.p.callstack->pc);
    EXPECT_EQ(main, rig.p.currentcall()->module);
    EXPECT_EQ(static_cast<VariableFrame*>(rig.p.frames->next), main->frame);
    EXPECT_EQ(5.0f, rig.num(1, 0));
}

TEST(End, EndOpcodesAndRunningOffTheEnd) {
    for (const char* tail : {"end\nsetf g:0, 9\n", "end2\nsetf g:0, 9\n", ""}) {
        Rig rig;
        rig.p.generalloaded = 0;
        rig.writemodule("general", "decl Number\n" + std::string(tail));
        rig.writemodule("main", "callf wait\n");
        ASSERT_EQ(1, rig.p.start()) << tail;
        EXPECT_EQ(2, calls(rig)) << tail;
        EXPECT_EQ(0.0f, rig.num(0, 0)) << tail;
    }
}

TEST(End, WithoutMainTheStartFails) {
    Rig rig;
    rig.p.generalloaded = 0;
    rig.writemodule("general", "decl Number\nend\n");
    EXPECT_EQ(0, rig.p.start());
    EXPECT_EQ(1, calls(rig));  // no call without a module
    EXPECT_EQ(1, rig.p.modules->count());
}

TEST(End, BrokenMainFailsTheStart) {
    Rig rig;
    rig.p.generalloaded = 0;
    rig.writemodule("general", "end\n");
    std::vector<uint8_t> main = rig.assemble("callf wait\n");
    main[0] ^= 1;  // another version
    rig.writemodule("main", main);
    EXPECT_EQ(0, rig.p.start());
    EXPECT_EQ(1, calls(rig));
    EXPECT_EQ(std::vector<std::string>{brokentext("main")}, messages());
}

TEST(End, FunctionOfGeneralReturnsWithoutStartingMain) {
    Rig rig;
    rig.p.generalloaded = 0;
    rig.writemodule("general", "decl Number\ninvoke f\nsetf g:0, 1\ncallf wait\nf: end\n");
    rig.writemodule("main", "callf wait\n");
    ASSERT_EQ(1, rig.p.start());
    EXPECT_EQ(1, rig.p.modules->count());
    EXPECT_EQ(1.0f, rig.num(0, 0));
    EXPECT_EQ(1, calls(rig));
}

TEST(End, MainsEndExitsTheApp) {
    Rig rig;
    rig.p.generalloaded = 0;
    rig.writemodule("general", "end\n");
    rig.writemodule("main", "decl Number\nend\n");
    ASSERT_EQ(1, rig.p.start());
    EXPECT_EQ(1, rig.p.exitflag);
    // Nothing was popped: main's frame and call are still there.
    EXPECT_EQ(2, calls(rig));
    EXPECT_EQ(1, rig.varcount(1));
}

TEST(End, MainsFunctionReturnsNormally) {
    Rig rig;
    rig.p.generalloaded = 0;
    rig.writemodule("general", "end\n");
    rig.writemodule("main", "decl Number\ninvoke f\nsetf mod:0, 3\ncallf wait\nf: end\n");
    ASSERT_EQ(1, rig.p.start());
    EXPECT_EQ(0, rig.p.exitflag);
    EXPECT_EQ(3.0f, rig.num(1, 0));
}

TEST(End, PendingUnloadLeavesTheCall) {
    Rig rig;
    EXPECT_EQ(1, rig.runfresh("callf unload\nend\n"));
    // The unload flag stops the run before the end opcode.
    EXPECT_EQ(1, calls(rig));
    ModuleRecord* m = rig.p.currentcall()->module;
    // Resumed with the flag still set, the end opcode runs but the end
    // handling leaves everything to the unload.
    EXPECT_EQ(1, m->run());
    EXPECT_EQ(1, calls(rig));
    EXPECT_EQ(1, rig.framecount());
}

TEST(End, ReturnToAWaitingCaller) {
    // A handler-like call on top of a waiting call: its end removes it and
    // leaves the waiting call alone.
    Rig rig;
    ModuleRecord* m = nullptr;
    ASSERT_EQ(1, rig.runfresh("        decl Number\n"
                              "        callf wait\n"
                              "        setf mod:0, 1\n"
                              "        callf wait\n"
                              "h:      setf g:0, 2\n"
                              "        end\n",
                              &m));
    // The handler's address: decl (2), callf (2), setf (1 + 3 + 4), callf (2).
    rig.callat(m, 14);
    rig.p.pushframe();
    ASSERT_EQ(1, m->run());
    EXPECT_EQ(1, calls(rig));
    EXPECT_EQ(2.0f, rig.num(0, 0));
    EXPECT_EQ(1, rig.framecount());
}

}  // namespace

// ---------------------------------------------------------------------------
// The persistent globals: changes made while another module runs are
// persisted; general's end reads them back before main starts.

namespace {

TEST(Globals, AssignmentsToGlobalsFromMainArePersisted) {
    struct {
        const char* code;
        bool persisted;
    } cases[] = {
        {"setf g:0, 1", true},
        {"addf g:0, 1", true},
        {"pushf 2\npop g:0", true},
        {"assign g:0, mod:0", true},
        {"sets g:1, \"x\"", true},
        {"callm g:2, 3", true},
        {"declref Number\nassign mod:1, mod:0\nsetf mod:1, 5", false},
        {"declref Number\nassign mod:1, g:0\nsetf mod:1, 5", true},  // through a reference
        {"setf mod:0, 1", false},
        {"addf mod:0, 1", false},
        {"jz g:0, 1e9", false},  // main then ends
    };
    for (auto& c : cases) {
        Rig rig;
        rig.p.generalloaded = 0;
        rig.writemodule("general", "decl Number\ndecl String\ndecl Probe\nend\n");
        rig.writemodule("main", "decl Number\n" + std::string(c.code) + "\ncallf wait\n");
        ASSERT_EQ(1, rig.p.start()) << c.code;
        EXPECT_EQ(c.persisted ? 1 : 0, rig.p.generaldirty) << c.code;
    }
}

TEST(Globals, NotWhileGeneralIsTheOnlyCall) {
    Rig rig;
    rig.p.generalloaded = 0;
    rig.writemodule("general", "decl Number\nsetf g:0, 3\ncallf wait\n");
    ASSERT_EQ(1, rig.p.start());
    EXPECT_EQ(0, rig.p.generaldirty);
}

TEST(Globals, ReadBackWhenGeneralEnds) {
    // general.dat: one variable, type 0 (Number), 7.0.
    std::vector<uint8_t> file = {1, 0, 0, 0, 0, 0, 0, 0, 0xe0, 0x40};
    {
        Rig rig;
        rig.p.generalloaded = 0;
        rig.writemodule("general", "decl Number\nsetf g:0, 1\nend\n");
        rig.writemodule("main", "decl Number\nassign mod:0, g:0\ncallf wait\n");
        rig.writemodule("general.dat", file);
        std::rename((rig.dir + "general.dat.bin").c_str(), (rig.dir + "general.dat").c_str());
        ASSERT_EQ(1, rig.p.start());
        EXPECT_EQ(7.0f, rig.num(0, 0));
        EXPECT_EQ(7.0f, rig.num(1, 0));
    }
    {
        // A file that does not match general's globals keeps main from
        // starting.
        Rig rig;
        rig.p.generalloaded = 0;
        rig.writemodule("general", "decl Number\ndecl Number\nend\n");
        rig.writemodule("main", "callf wait\n");
        rig.writemodule("general.dat", file);
        std::rename((rig.dir + "general.dat.bin").c_str(), (rig.dir + "general.dat").c_str());
        EXPECT_EQ(0, rig.p.start());
        EXPECT_EQ(1, rig.p.modules->count());
    }
}

}  // namespace
