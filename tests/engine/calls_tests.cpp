// Opening modules and running script calls on the call stack, with small
// modules written for each case.
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <unistd.h>
#include "engine/process.h"
#include "platform/msgbox.h"
#include "scratch.h"

namespace fs = std::filesystem;

namespace {
enum : uint8_t { opdeclare = 0, opnop = 2, opend = 176 };

class Calls : public ::testing::Test {
protected:
    Process p;
    fs::path dir;
    std::string basedir;

    void SetUp() override {
        plat::clearmessageboxes();
        dir = testsupport::makescratch("enginecalls.");
        ASSERT_FALSE(dir.empty());
        basedir = dir.string() + "\\";
        p.basedir = basedir.data();
        p.version = 2.2;
    }
    void TearDown() override {
        p.reset();
        freelist(p.frames);
        p.basedir = nullptr;
        fs::remove_all(dir);
    }
    // "<name>.bin": the version, a reserved word, then the code.
    void module(const char* name, std::vector<uint8_t> code, double version = 2.2) {
        std::vector<uint8_t> b(12);
        std::memcpy(b.data(), &version, 8);
        b.insert(b.end(), code.begin(), code.end());
        std::ofstream(dir / (std::string(name) + ".bin"), std::ios::binary)
            .write(reinterpret_cast<const char*>(b.data()), b.size());
    }
    ModuleRecord* open(const char* name) { return p.openmodule(name, nullptr, 0); }
    template <class T>
    static int count(T* head) {
        return head ? head->count(0) : 0;
    }
    EventEntry* addevent(ModuleRecord* m) {
        auto* e = new EventEntry;
        e->module = m;
        e->address = 1;
        jz3listappend(p.events, e);
        return e;
    }
    void pushcount() { push(new Number, stacknumber); }
};
}  // namespace

TEST_F(Calls, OpenModuleAppendsOnlyWhatLoaded) {
    module("m", {opend});
    EXPECT_EQ(p.openmodule("missing", nullptr, 1), nullptr);
    EXPECT_EQ(p.modules, nullptr);
    EXPECT_EQ(p.frames, nullptr);
    EXPECT_TRUE(plat::messageboxes().empty());  // a missing file is not reported

    ModuleRecord* noframe = p.openmodule("m", nullptr, 0);
    ASSERT_NE(noframe, nullptr);
    EXPECT_EQ(noframe->frame, nullptr);
    EXPECT_EQ(p.frames, nullptr);
    ModuleRecord* own = p.openmodule("m", nullptr, 1);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->frame, p.frames);
    VariableFrame* given = p.pushframe();
    ModuleRecord* shared = p.openmodule("m", given, 1);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->frame, given);
    EXPECT_EQ(count(p.frames), 2);
    EXPECT_EQ(count(p.modules), 3);
    EXPECT_EQ(p.modules->last(), shared);
}

TEST_F(Calls, PushModuleAddsACallAtItsStartWithoutRunningIt) {
    module("m", {opdeclare, 9});  // would fail if it ran
    CallFrame* c = p.pushmodule("m");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(p.currentcall(), c);
    EXPECT_EQ(c->pc, 0u);
    EXPECT_EQ(c->waiting, 0);
    ASSERT_NE(c->module, nullptr);
    EXPECT_NE(c->module->frame, nullptr);
    EXPECT_EQ(p.pushmodule("missing"), nullptr);
    EXPECT_EQ(count(p.callstack), 1);
    EXPECT_EQ(count(p.modules), 1);
}

TEST_F(Calls, StartRunsGeneralWithFrameZero) {
    module("general", {opend});
    module("main", {opend});
    EXPECT_EQ(p.start(), 1);
    EXPECT_EQ(p.generalloaded, 1);
    ASSERT_EQ(count(p.modules), 2);
    EXPECT_STREQ(p.modules->name, "general");
    EXPECT_EQ(p.modules->frame, p.frames);  // general's frame is frame 0
    EXPECT_EQ(p.callstack->module, p.modules);
}

TEST_F(Calls, StartWithoutAGoodGeneralFails) {
    EXPECT_EQ(p.start(), 0);
    EXPECT_EQ(p.generalloaded, 0);
    EXPECT_EQ(p.modules, nullptr);  // nothing left that could run
    EXPECT_EQ(p.callstack, nullptr);
    module("general", {opend}, 2.1);
    EXPECT_EQ(p.start(), 0);
    EXPECT_EQ(p.modules, nullptr);
    EXPECT_FALSE(plat::messageboxes().empty());
}

TEST_F(Calls, EndCallReturnsToAWaitingCaller) {
    module("g", {opend});
    module("m", {opend});
    ModuleRecord* g = open("g");
    ModuleRecord* m = open("m");
    p.pushframe();
    VariableFrame* f1 = p.pushframe();
    p.pushframe();
    jz3listappend(p.callstack, new CallFrame(g, 0, 1));
    jz3listappend(p.callstack, new CallFrame(m, 0, 0));
    EventEntry* keep = addevent(g);
    addevent(m);
    EXPECT_EQ(p.endcall(), 1);
    EXPECT_EQ(p.currentframe(), f1);
    ASSERT_EQ(count(p.callstack), 1);
    EXPECT_EQ(p.callstack->module, g);
    // The handler of the module whose call returned is gone; the caller's stays.
    EXPECT_EQ(p.events, keep);
    EXPECT_EQ(count(p.events), 1);
}

TEST_F(Calls, EndCallOfTheLastCallDropsEveryEvent) {
    module("m", {opend});
    ModuleRecord* m = open("m");
    p.pushframe();
    jz3listappend(p.callstack, new CallFrame(m, 0, 0));
    addevent(m);
    addevent(nullptr);
    EXPECT_EQ(p.endcall(), 1);
    EXPECT_EQ(p.callstack, nullptr);
    EXPECT_EQ(p.events, nullptr);
    EXPECT_EQ(p.frames, nullptr);
}

TEST_F(Calls, EndCallResumesACallerThatDoesNotWait) {
    // The caller goes on at its pc: with a yield pending it yields after one
    // instruction (and the yield is then cleared); without one it runs to its
    // own end and returns in turn.
    module("g", {opnop, opnop, opend});
    module("m", {opend});
    for (int yield : {1, 0}) {
        SCOPED_TRACE(yield);
        p.reset();
        ModuleRecord* g = open("g");
        ModuleRecord* m = open("m");
        p.pushframe();
        p.pushframe();
        auto* caller = new CallFrame(g, 1, 0);
        jz3listappend(p.callstack, caller);
        jz3listappend(p.callstack, new CallFrame(m, 0, 0));
        p.yield = yield;
        EXPECT_EQ(p.endcall(), 1);
        EXPECT_EQ(p.yield, 0);
        if (yield) {
            ASSERT_EQ(p.callstack, caller);
            EXPECT_EQ(caller->pc, 2u);
            EXPECT_EQ(count(p.frames), 1);
        } else {
            EXPECT_EQ(p.callstack, nullptr);
            EXPECT_EQ(p.frames, nullptr);
        }
    }
}

TEST_F(Calls, CallRunsInTheCurrentModuleOnceGeneralHasLoaded) {
    // At offset 3 module g fails (it declares a type the app lacks); module m
    // ends.  Which one ran shows in the result and in the call left behind.
    module("g", {opnop, opnop, opnop, opdeclare, 9});
    module("m", {opnop, opnop, opnop, opend});
    ModuleRecord* g = open("g");
    ModuleRecord* m = open("m");
    VariableFrame* f0 = p.pushframe();
    CallFrame* caller = new CallFrame(m, 0, 1);
    jz3listappend(p.callstack, caller);

    p.generalloaded = 1;
    pushcount();
    EXPECT_EQ(p.call(3), 1);
    EXPECT_EQ(p.currentcall(), caller);  // returned to the waiting caller
    EXPECT_EQ(p.currentframe(), f0);
    EXPECT_EQ(*p.stuck, nullptr);        // the argument count was taken

    // Before general has loaded, every call runs in the first module.
    p.generalloaded = 0;
    pushcount();
    EXPECT_EQ(p.call(3), 0);
    ASSERT_NE(p.currentcall(), caller);
    EXPECT_EQ(p.currentcall()->module, g);
    EXPECT_EQ(count(p.frames), 2);
}

TEST_F(Calls, CallMainRunsInTheSecondModule) {
    module("g", {opnop, opnop, opnop, opend});
    module("m", {opnop, opnop, opnop, opdeclare, 9});
    ModuleRecord* g = open("g");
    p.pushframe();
    jz3listappend(p.callstack, new CallFrame(g, 0, 1));
    pushcount();
    EXPECT_EQ(p.callmain(3), 0);  // no second module yet: nothing runs
    EXPECT_EQ(count(p.callstack), 1);
    ModuleRecord* m = open("m");
    p.generalloaded = 1;
    EXPECT_EQ(p.callmain(3), 0);  // m's code at 3 fails
    EXPECT_EQ(p.currentcall()->module, m);
}

TEST_F(Calls, CallWithoutAModuleRunsNothing) {
    pushcount();
    EXPECT_EQ(p.call(0), 0);
    EXPECT_EQ(p.callstack, nullptr);
    EXPECT_EQ(p.frames, nullptr);
    p.clearstack();
}
