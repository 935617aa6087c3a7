// Event entries and the new-style dispatch (apps of version 2.2 and above):
// registration, owners, the two polling passes, and what ends an entry.
#include "apphost.h"
#include "engine/events.h"
#include "engine/image.h"

namespace {

// Main's usual tail: wait for ever on the waiter in mod:0.
const char* const waitforever = "        invokem mod:0, 1, 0\n        end\n";

// A handler that traces n and ends.
std::string handler(const std::string& label, int n) {
    return label + ":  invokef trace, " + std::to_string(n) + "\n        end\n";
}

std::vector<EventEntry*> entries(Process& p) {
    std::vector<EventEntry*> out;
    for (EventEntry* e = p.events; e; e = static_cast<EventEntry*>(e->next)) out.push_back(e);
    return out;
}

TEST(Polling, PolledFirstEntriesGoFirstAndNewestFirstWithinAPass) {
    apphost app("poll_order", 2.2);
    app.module("main",
               "        decl Waiter\n"
               "        invokef setevent, 20, h1, 1\n"  // oldest, polled first
               "        invokef setevent, 21, h2, 0\n"
               "        invokef setevent, 22, h3, 0\n"
               "        invokef setevent, 23, h4, 1\n"  // newest, polled first
               + std::string(waitforever) + handler("h1", 1) + handler("h2", 2) + handler("h3", 3) +
                   handler("h4", 4));
    ASSERT_TRUE(app.start());
    ASSERT_EQ(apphost::length(app.p.events), 4);
    for (int k = 20; k <= 23; ++k) app.fire(k, true);
    app.clearlog();
    EXPECT_EQ(app.tick(), 1);
    EXPECT_EQ(app.traces(), (std::vector<int>{4, 1, 3, 2}));
    std::vector<int> checked;
    for (auto& e : app.logof(logcheck)) checked.push_back(e.kind);
    EXPECT_EQ(checked, (std::vector<int>{23, 20, 22, 21}));
    // Entries stay registered while main runs: the next tick fires them again.
    app.clearlog();
    app.tick();
    EXPECT_EQ(app.traces(), (std::vector<int>{4, 1, 3, 2}));
}

TEST(Polling, NothingFiresWithoutTheOwnersWord) {
    apphost app("poll_quiet", 2.2);
    app.module("main", "        decl Waiter\n        invokef setevent, 20, h1, 0\n" + std::string(waitforever) +
                           handler("h1", 1));
    ASSERT_TRUE(app.start());
    app.clearlog();
    app.ticks_(3);
    EXPECT_TRUE(app.traces().empty());
    EXPECT_EQ(app.logof(logcheck).size(), 3u);
    // checkevent pushed nothing, so nothing is left on the stack.
    EXPECT_EQ(*app.p.stuck, nullptr);
}

TEST(Registration, SameKindReplacesAndAddressZeroRemoves) {
    apphost app("reg_replace", 2.2);
    app.module("main",
               "        decl Waiter\n"
               "        invokef setevent, 20, h1, 0\n"
               "        invokef setevent, 20, h2, 0\n"  // replaces the first
               "        invokef setevent, 21, h1, 0\n"
               "        invokef setevent, 21, 0, 0\n"   // removes it
               + std::string(waitforever) + ".byte 200, 201, 1\n" + handler("h1", 1) + ".byte 200, 201, 2\n" +
                   handler("h2", 2));
    ASSERT_TRUE(app.start());
    auto list = entries(app.p);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->kind, 20);
    EXPECT_EQ(list[0]->address, app.mark("main", 2) + 3);
    app.fire(20, true);
    app.fire(21, true);
    app.tick();
    EXPECT_EQ(app.traces(), (std::vector<int>{2}));
}

TEST(Registration, DataBlocksAreKeptOrHandedBack) {
    apphost app("reg_data", 2.2);
    app.module("main",
               "        decl Waiter\n"
               "        invokef setdataevent, 30, h1, 0, 7\n"
               "        invokef setdataevent, 30, h1, 0, 8\n"  // another block: a second entry
               "        invokef setdataevent, 31, 0, 0, 9\n"   // nothing keeps this block
               + std::string(waitforever) + handler("h1", 1));
    ASSERT_TRUE(app.start());
    auto list = entries(app.p);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(static_cast<probedata*>(list[0]->data)->value, 7);
    EXPECT_EQ(static_cast<probedata*>(list[1]->data)->value, 8);
    auto deleted = app.logof(logdelete);
    ASSERT_EQ(deleted.size(), 1u);
    EXPECT_EQ(deleted[0].value, 9);
    // The newest entry is polled first and pushes its data's value.
    app.fire(30, true);
    app.clearlog();
    app.tick();
    std::vector<int> checked;
    for (auto& e : app.logof(logcheck)) checked.push_back(e.value);
    EXPECT_EQ(checked, (std::vector<int>{8, 7}));
}

TEST(Registration, ReRegisteringTheSameBlockKeepsItAlive) {
    apphost app("reg_sameblock", 2.2);
    app.module("main", "        decl Waiter\n        invokef setdataevent, 30, h1, 0, 5\n" + std::string(waitforever) +
                           handler("h1", 1));
    ASSERT_TRUE(app.start());
    ASSERT_EQ(apphost::length(app.p.events), 1);
    EventEntry* e = app.p.events;
    void* block = e->data;
    plat::module* owner = e->owner;
    // A plug-in registering again with the block the entry holds (from
    // main's call, the current one).
    ASSERT_EQ(app.p.setevent(owner, 30, 99, 0, block), 1);
    ASSERT_EQ(apphost::length(app.p.events), 1);
    EXPECT_EQ(app.p.events->data, block);
    EXPECT_EQ(app.p.events->address, 99u);
    EXPECT_EQ(static_cast<probedata*>(block)->magic, probemagic);
    EXPECT_TRUE(app.logof(logdelete).empty());
}

struct ownercase {
    double version;
    const char* function;  // the registering function
    int owner;             // 0 none, 1 the base plug-in, 2 the other plug-in
};

class Owners : public ::testing::TestWithParam<ownercase> {};

TEST_P(Owners, FollowTheVersion) {
    const ownercase& c = GetParam();
    apphost app("owners_" + std::to_string(int(c.version * 100)) + "_" + c.function, c.version);
    app.module("main", std::string("        decl Waiter\n        invokef ") + c.function + ", 20, h1, 0\n" +
                           waitforever + handler("h1", 1));
    ASSERT_TRUE(app.start());
    ASSERT_EQ(apphost::length(app.p.events), 1);
    plat::module* want = c.owner == 0 ? nullptr : c.owner == 1 ? app.base() : app.other();
    ASSERT_TRUE(c.owner == 0 || want);
    EXPECT_EQ(app.p.events->owner, want);
}

INSTANTIATE_TEST_SUITE_P(
    Versions, Owners,
    ::testing::Values(ownercase{2.1, "setevent", 0}, ownercase{2.1, "setownevent", 0},
                      ownercase{2.1, "othersetevent", 0}, ownercase{2.15, "othersetevent", 0},
                      ownercase{2.2, "setevent", 1}, ownercase{2.2, "setownevent", 1},
                      ownercase{2.2, "othersetevent", 2}, ownercase{2.4, "setevent", 1}));

TEST(Polling, EachOwnerChecksItsOwnEntries) {
    apphost app("poll_owners", 2.2);
    app.module("main",
               "        decl Waiter\n"
               "        invokef setevent, 20, h1, 0\n"
               "        invokef othersetevent, 20, h2, 0\n" +
                   std::string(waitforever) + handler("h1", 1) + handler("h2", 2));
    ASSERT_TRUE(app.start());
    app.fire(20, true, app.other());
    app.clearlog();
    app.tick();
    EXPECT_EQ(app.traces(), (std::vector<int>{2}));
    EXPECT_EQ(app.logof(logcheck).size(), 1u);
    EXPECT_EQ(app.logof(logcheck, app.other()).size(), 1u);
}

TEST(Polling, APendingLoadStopsThePolling) {
    apphost app("poll_load", 2.2);
    app.module("main",
               "        decl Waiter\n"
               "        decl Number\n"
               "        invokef save, 0\n"
               "        pop mod:1\n"
               "        invokef setevent, 21, h2, 0\n"  // older
               "        invokef setevent, 20, h1, 0\n"  // newer: polled first, requests the load
               + std::string(waitforever) +
                   "h1:     invokef trace, 1\n"
                   "        invokef load, 0\n"
                   "        invokef trace, 11\n"
                   "        end\n" +
                   handler("h2", 2));
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(app.exists("data000.dat"));
    app.fire(20, true);
    app.fire(21, true);
    app.clearlog();
    app.tick();
    EXPECT_EQ(app.traces(), (std::vector<int>{1}));
    std::vector<int> checked;
    for (auto& e : app.logof(logcheck)) checked.push_back(e.kind);
    EXPECT_EQ(checked, (std::vector<int>{20}));
    EXPECT_NE(app.p.oldmodules, nullptr);
    EXPECT_EQ(app.p.loadslot, 0);
}

TEST(Polling, AFailingHandlerDoesNotStopThePolling) {
    apphost app("poll_fail", 2.2);
    app.module("main",
               "        decl Waiter\n"
               "        decl Probe\n"
               "        invokef setevent, 21, h2, 0\n"
               "        invokef setevent, 20, h1, 0\n" +
                   std::string(waitforever) +
                   "h1:     invokef trace, 1\n"
                   "        invokem mod:1, 3\n"  // Probe.fail() stops the interpreter
                   "        invokef trace, 11\n"
                   "        end\n" +
                   handler("h2", 2));
    ASSERT_TRUE(app.start());
    app.fire(20, true);
    app.fire(21, true);
    app.clearlog();
    EXPECT_EQ(app.tick(), 1);
    // h1 stops at the failing method; h2 still runs.  The failed call stays
    // on the stack (nothing is undone), so when h2's call ends, h1's call
    // below it goes on after the failed instruction.
    EXPECT_EQ(app.traces(), (std::vector<int>{1, 2, 11}));
}

TEST(Polling, HandlerResultIsDroppedAndTheYieldEnds) {
    apphost app("poll_discard", 2.2);
    app.module("main", "        decl Waiter\n        invokef setevent, 20, h1, 0\n" + std::string(waitforever) +
                           "h1:     pushf 5\n"  // a result the handler leaves behind
                           "        end\n");
    ASSERT_TRUE(app.start());
    app.fire(20, true);
    app.tick();
    // The value checkevent pushed is still below the handler's result: only
    // one value is dropped per handler.
    ASSERT_NE(*app.p.stuck, nullptr);
    EXPECT_EQ((*app.p.stuck)->count(), 1);
    EXPECT_EQ(app.p.yield, 0);
}

TEST(EndCall, EntriesOfAModuleThatLeftTheCallStackGo) {
    apphost app("endcall_entries", 2.2);
    app.module("main", "        decl Waiter\n        invokef setevent, 20, h1, 0\n" + std::string(waitforever) +
                           handler("h1", 1));
    app.module("sub", "        invokef setevent, 21, s1, 0\n        end\n" + handler("s1", 2));
    ASSERT_TRUE(app.start());
    ASSERT_EQ(apphost::length(app.p.events), 1);
    // Module sub runs as a call of its own and registers an entry; when its
    // code ends its call leaves the stack and its entry goes with it.
    CallFrame* c = app.p.pushmodule("sub");
    ASSERT_NE(c, nullptr);
    ModuleRecord* sub = c->module;
    ASSERT_EQ(sub->run(), 1);
    auto list = entries(app.p);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->kind, 20);
    EXPECT_NE(list[0]->module, sub);
}

TEST(Hover, PickFollowsDrawingOrderAndParamPrecedence) {
    struct pickcase {
        int param1, param2;  // the params of the sprite drawn first and second
        int picked;          // 1 or 2
    };
    for (pickcase c : {pickcase{1, 0, 1}, pickcase{0, 1, 2}, pickcase{1, 1, 2}, pickcase{0, 0, 2}}) {
        SCOPED_TRACE(testing::Message() << c.param1 << "," << c.param2);
        apphost app("hover_pick_" + std::to_string(c.param1) + std::to_string(c.param2), 2.2);
        app.module("main", "        decl Waiter\n        decl Sprite\n        decl Sprite\n        decl Sprite\n"
                           "        invokem mod:1, 0, 0, 0, 100, 100\n"
                           "        invokem mod:2, 0, 50, 50, 100, 100\n"
                           "        invokem mod:3, 0, 300, 300, 10, 10\n"  // elsewhere
                           "        invokem mod:1, 1, " +
                               std::to_string(c.param1) + "\n        invokem mod:2, 2, " +
                               std::to_string(c.param2) + "\n        invokem mod:3, 1, 0\n" + waitforever);
        ASSERT_TRUE(app.start());
        Image* s1 = static_cast<Image*>(app.p.variable(1, 1));
        Image* s2 = static_cast<Image*>(app.p.variable(1, 2));
        app.input.mousex = 70;
        app.input.mousey = 70;
        app.tick();
        ASSERT_NE(app.p.hover, nullptr);
        EXPECT_EQ(app.p.hover->object, c.picked == 1 ? s1 : s2);
        EXPECT_EQ(app.p.lasthover, nullptr);
        // Off both: the previous hover is kept as the last one.
        ObjectRecord* was = app.p.hover;
        app.input.mousex = 20;
        app.input.mousey = 20;
        app.tick();
        EXPECT_EQ(app.p.hover->object, s1);
        EXPECT_EQ(app.p.lasthover, c.picked == 1 ? nullptr : was);
        app.input.mousex = 600;
        app.tick();
        EXPECT_EQ(app.p.hover, nullptr);
    }
}

TEST(Hover, ARecordThatGoesIsNoLongerTheHover) {
    apphost app("hover_gone", 2.2);
    app.module("main", "        decl Waiter\n        decl Sprite\n"
                       "        invokem mod:1, 0, 0, 0, 100, 100\n"
                       "        invokem mod:1, 1, 0\n" +
                           std::string(waitforever));
    ASSERT_TRUE(app.start());
    app.input.mousex = app.input.mousey = 10;
    app.tick();
    ASSERT_NE(app.p.hover, nullptr);
    app.input.mousex = 500;
    app.tick();
    ASSERT_NE(app.p.lasthover, nullptr);
    app.p.hover = app.p.lasthover;
    // The sprite's object dies (its frame goes): neither record may point at it.
    app.p.reset();
    EXPECT_EQ(app.p.hover, nullptr);
    EXPECT_EQ(app.p.lasthover, nullptr);
    EXPECT_EQ(app.p.objects, nullptr);
}

TEST(Scheduler, UpdatesEveryVariableFrameZeroFirst) {
    apphost app("sched_update", 2.2);
    app.module("general", "        decl Probe\n        invokem g:0, 2, 1\n        end\n");
    app.module("main",
               "        decl Waiter\n        decl Probe\n        decl Probe\n"
               "        invokem mod:1, 2, 2\n        invokem mod:2, 2, 3\n" +
                   std::string(waitforever));
    ASSERT_TRUE(app.start());
    app.flag(flaglogupdate, true);
    app.clearlog();
    app.tick();
    std::vector<int> order;
    for (auto& e : app.logof(logupdate)) order.push_back(e.value);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(Unload, CutsTheCallStackAndDropsTheModuleAtTheNextTick) {
    apphost app("unload", 2.2);
    app.module("main",
               "        decl Waiter\n"
               "        invokef trace, 1\n" +
                   std::string(waitforever));
    app.module("sub", "        invokef setevent, 21, s1, 0\n        decl Waiter\n        invokem 0:0, 1, 0\n"
                      "        end\n" +
                          handler("s1", 2));
    ASSERT_TRUE(app.start());
    VariableFrame* mainframe = app.p.currentframe();
    CallFrame* c = app.p.pushmodule("sub");
    ASSERT_NE(c, nullptr);
    ModuleRecord* sub = c->module;
    ASSERT_EQ(sub->run(), 1);  // registers and sleeps
    ASSERT_EQ(apphost::length(app.p.events), 1);
    ASSERT_EQ(apphost::length(app.p.frames), 3);

    // Refused: the first call, a call not on the stack, a frame not in the list.
    EXPECT_EQ(app.p.unloadmodule(app.p.callstack, mainframe), 0);
    CallFrame stray;
    EXPECT_EQ(app.p.unloadmodule(&stray, mainframe), 0);
    VariableFrame strayframe;
    EXPECT_EQ(app.p.unloadmodule(c, &strayframe), 0);
    EXPECT_EQ(apphost::length(app.p.callstack), 3);
    EXPECT_EQ(app.p.unloading, 0);

    // The waiter in sub's frame held sub's call: cutting the stack must leave
    // it holding nothing.
    ASSERT_EQ(app.p.unloadmodule(c, mainframe), 1);
    EXPECT_EQ(apphost::length(app.p.callstack), 2);
    EXPECT_EQ(apphost::length(app.p.frames), 2);
    EXPECT_EQ(app.p.dropmodule, sub);
    EXPECT_EQ(app.p.unloading, 1);
    app.clearlog();
    app.tick();
    EXPECT_EQ(app.p.unloading, 0);
    EXPECT_EQ(app.p.dropmodule, nullptr);
    EXPECT_EQ(app.p.events, nullptr);
    EXPECT_EQ(apphost::length(app.p.modules), 2);
    // Main still sleeps: it is not resumed, not even for one instruction.
    EXPECT_EQ(app.p.currentcall()->waiting, 1);
    EXPECT_EQ(app.p.exitflag, 0);
    EXPECT_EQ(app.traces(), std::vector<int>{});
}

TEST(FrameLive, LockedFramesHideOlderFrames) {
    apphost app("framelive", 2.2);
    app.module("main", std::string("        decl Waiter\n") + waitforever);
    ASSERT_TRUE(app.start());
    VariableFrame* f1 = app.p.currentframe();
    VariableFrame* f2 = app.p.pushframe();
    VariableFrame gone;
    EXPECT_EQ(app.p.isframelive(&gone), 1);  // no locked frames: any frame
    EXPECT_EQ(app.p.isframelive(nullptr), 1);
    app.p.lockframe();  // locks f2
    EXPECT_EQ(app.p.isframelive(app.p.frames), 0);
    EXPECT_EQ(app.p.isframelive(f1), 0);
    EXPECT_EQ(app.p.isframelive(f2), 1);
    VariableFrame* f3 = app.p.pushframe();
    EXPECT_EQ(app.p.isframelive(f3), 1);
    EXPECT_EQ(app.p.isframelive(&gone), 0);
    app.p.popframe();
    app.p.popframe();  // f2 goes, and its lock with it
    EXPECT_EQ(app.p.isframelive(f1), 1);
}

}  // namespace
