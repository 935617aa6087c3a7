// The execution context: its lists, lookups by position, reset and teardown.
#include <gtest/gtest.h>
#include <cstdlib>
#include <vector>
#include "engine/process.h"
#include "engine/waiter.h"

namespace {
// Ids in the order their Vars were destroyed. It is shared by the tests in this file, so SetUp
// empties it, and a test can compare the exact order of destruction.
std::vector<int> deaths;

struct Var : Number {
    int id;
    explicit Var(int id) : id(id) {}
    ~Var() override { deaths.push_back(id); }
};

class ProcessTest : public ::testing::Test {
protected:
    Process p;
    void SetUp() override { deaths.clear(); }
    // Appends a variable to a frame.
    Var* addvar(VariableFrame* f, int id) {
        auto* v = new Var(id);
        // The node takes ownership: deleting the frame deletes the variable, so a test must not
        // delete it or leave it linked into two frames that both die.
        jz3listappend(f->variables, new VariableNode(v));
        return v;
    }
    ModuleRecord* addmodule() {
        auto* m = new ModuleRecord;
        m->process = &p;
        jz3listappend(p.modules, m);
        return m;
    }
    CallFrame* addcall(ModuleRecord* m, uint32_t pc = 0) {
        auto* c = new CallFrame(m, pc, 0);
        jz3listappend(p.callstack, c);
        return c;
    }
    template <class T>
    static int count(T* head) {
        return head ? head->count(0) : 0;
    }
};
}  // namespace

TEST_F(ProcessTest, ConstructorStartsEmptyAndHandsItselfOver) {
    EXPECT_EQ(p.app, nullptr);
    EXPECT_EQ(p.plugins, &pluginlist);
    EXPECT_EQ(p.basedir, nullptr);
    EXPECT_EQ(p.modules, nullptr);
    EXPECT_EQ(p.callstack, nullptr);
    EXPECT_EQ(p.frames, nullptr);
    // The stack is reached through a cell: the cell exists from the start and holds null while the
    // stack is empty. The test stops here on null because the next line reads through it.
    ASSERT_NE(p.stuck, nullptr);
    EXPECT_EQ(*p.stuck, nullptr);
    EXPECT_EQ(p.types, nullptr);
    EXPECT_EQ(p.objects, nullptr);
    EXPECT_EQ(p.version, 0.0);
    EXPECT_EQ(p.exitflag, 0);
    EXPECT_EQ(p.generalloaded, 0);
    EXPECT_EQ(p.loadslot, -1);
    EXPECT_EQ(p.rendered, 0);
    EXPECT_EQ(p.calldepth, 0);
    EXPECT_EQ(currentprocess, &p);
    EXPECT_EQ(stackcell, p.stuck);
}

TEST_F(ProcessTest, PopFrameRemovesTheLastFrameAndWhatNamesIt) {
    VariableFrame* f0 = p.pushframe();
    VariableFrame* f1 = p.pushframe();
    addvar(f1, 1);
    addvar(f1, 2);
    ModuleRecord* m = addmodule();
    m->frame = f1;
    ModuleRecord* other = addmodule();
    other->frame = f0;
    // Each call adds a node for the last frame, with no check for one that already names it, so f1
    // ends up listed twice.
    p.lockframe();  // f1
    p.lockframe();  // f1 again
    ASSERT_EQ(count(p.lockedframes), 2);

    p.popframe();
    EXPECT_EQ(p.frames, f0);
    EXPECT_EQ(f0->next, nullptr);
    // The module outlives its frame here, so its pointer is cleared and not left naming freed
    // memory.
    EXPECT_EQ(m->frame, nullptr);
    EXPECT_EQ(other->frame, f0);
    EXPECT_EQ(count(p.lockedframes), 1);  // only the first node naming it
    // Variables die last to first: 1 was appended before 2, so 2 is logged first.
    EXPECT_EQ(deaths, (std::vector<int>{2, 1}));
    p.popframe();
    EXPECT_EQ(p.frames, nullptr);
    p.popframe();  // nothing left: nothing happens
}

// Bindings into a popped frame may sit in an older frame or in an object a waiter awaits. popframe
// has to find both kinds, since they would otherwise point at deleted variables.
TEST_F(ProcessTest, PoppingAFrameUnbindsTheReferencesIntoIt) {
    VariableFrame* globals = p.pushframe();
    Var* x = addvar(globals, 1);
    Var* toplocal = addvar(globals, 2);  // will be bound to a local
    toplocal->isref = 1;
    Var* tosurvivor = addvar(globals, 3);
    tosurvivor->isref = 1;
    ASSERT_EQ(tosurvivor->bind(x), 1);
    VariableFrame* outer = p.pushframe();
    Var* tolocalref = addvar(outer, 4);  // bound to a reference that dies
    tolocalref->isref = 1;
    VariableFrame* local = p.pushframe();
    Var* l = addvar(local, 5);
    Var* lr = addvar(local, 6);
    lr->isref = 1;
    ASSERT_EQ(lr->bind(x), 1);
    ASSERT_EQ(toplocal->bind(l), 1);
    // lr is itself bound to x, which survives. The binding is still to lr and not to x, so it has
    // to be dropped with lr.
    ASSERT_EQ(tolocalref->bind(lr), 1);
    Waiter w;  // joins p's waiters
    // This object is in no frame, so the pop can reach it just through p's list of waiters.
    w.awaited = new Object;
    w.awaited->isref = 1;
    ASSERT_EQ(w.awaited->bind(l), 1);

    p.popframe();
    EXPECT_EQ(deaths, (std::vector<int>{6, 5}));
    EXPECT_EQ(p.currentframe(), outer);
    // What was bound into the popped frame reads as unbound; the rest keeps
    // its binding.
    EXPECT_EQ(toplocal->referent, nullptr);
    EXPECT_EQ(toplocal->resolve(), toplocal);
    EXPECT_EQ(tolocalref->referent, nullptr);
    EXPECT_EQ(w.awaited->referent, nullptr);
    EXPECT_EQ(tosurvivor->referent, x);
    EXPECT_EQ(tosurvivor->resolve(), x);
}

TEST_F(ProcessTest, AResetUnbindsTheGlobalsFromTheFramesItDrops) {
    // With this set, reset keeps frame 0 and drops the frames after it.
    p.generalloaded = 1;
    VariableFrame* globals = p.pushframe();
    Var* g = addvar(globals, 1);
    g->isref = 1;
    Var* own = addvar(globals, 2);
    Var* tokept = addvar(globals, 3);
    tokept->isref = 1;
    ASSERT_EQ(tokept->bind(own), 1);
    Var* l = addvar(p.pushframe(), 4);
    addvar(p.pushframe(), 5);
    ASSERT_EQ(g->bind(l), 1);

    p.reset();
    EXPECT_EQ(p.frames, globals);
    EXPECT_EQ(globals->next, nullptr);
    EXPECT_EQ(deaths, (std::vector<int>{5, 4}));
    EXPECT_EQ(g->referent, nullptr);
    EXPECT_EQ(tokept->referent, own);
}

TEST_F(ProcessTest, IndexesAreListPositions) {
    ModuleRecord* m0 = addmodule();
    ModuleRecord* m1 = addmodule();
    VariableFrame* f0 = p.pushframe();
    VariableFrame* f1 = p.pushframe();
    CallFrame* c0 = addcall(m0);
    CallFrame* c1 = addcall(m1);
    // Never linked into p, so each lookup must run off the end of its list and report 65535, the
    // largest uint16_t, as not found.
    ModuleRecord stray;
    VariableFrame strayframe;
    CallFrame straycall;
    EXPECT_EQ(p.moduleindex(m0), 0);
    EXPECT_EQ(p.moduleindex(m1), 1);
    EXPECT_EQ(p.moduleindex(&stray), 65535);
    EXPECT_EQ(p.moduleindex(nullptr), 65535);
    EXPECT_EQ(p.frameindex(f0), 0);
    EXPECT_EQ(p.frameindex(f1), 1);
    EXPECT_EQ(p.frameindex(&strayframe), 65535);
    EXPECT_EQ(p.callframeindex(c0), 0);
    EXPECT_EQ(p.callframeindex(c1), 1);
    EXPECT_EQ(p.callframeindex(&straycall), 65535);
}

TEST_F(ProcessTest, LocateFindsTheFirstFrameHoldingTheObject) {
    VariableFrame* f0 = p.pushframe();
    VariableFrame* f1 = p.pushframe();
    VariableFrame* f2 = p.pushframe();
    addvar(f0, 0);
    addvar(f1, 10);
    Var* shared = addvar(f1, 11);
    // The same object also held by a later frame (never owned twice in
    // practice; taken out again before the frames die).
    addvar(f2, 20);
    jz3listappend(f2->variables, new VariableNode(shared));
    uint16_t fi = 0;
    int32_t vi = 0;
    // shared sits at position 1 in both f1 and f2. The search goes from the first frame on, so it
    // answers frame 1, variable 1, and not frame 2.
    EXPECT_EQ(p.locate(shared, &fi, &vi), 1);
    EXPECT_EQ(fi, 1);
    EXPECT_EQ(vi, 1);
    Number absent;
    EXPECT_EQ(p.locate(&absent, &fi, &vi), 0);
    // A miss overwrites both outputs, so the 1 and 1 of the search before do not linger.
    EXPECT_EQ(fi, 65535);
    EXPECT_EQ(vi, -1);
    // nth(1) is the second node of f2, the one added for shared. Emptying it leaves f1 as the sole
    // owner; otherwise shared would be deleted twice when p's frames are freed.
    static_cast<VariableNode*>(f2->variables->nth(1))->object = nullptr;
}

TEST_F(ProcessTest, VariableByPosition) {
    VariableFrame* f0 = p.pushframe();
    VariableFrame* f1 = p.pushframe();
    Var* a = addvar(f0, 0);
    Var* b = addvar(f1, 1);
    Var* c = addvar(f1, 2);
    struct Case {
        uint16_t frame;
        int32_t var;
        Object* want;
    };
    // f1 holds two variables and there are two frames, so 1/2 and 2/0 are each one past the end.
    // 65535 and -1 are what locate reports for a miss, and they look up as null too.
    for (const Case& t : {Case{0, 0, a}, Case{1, 0, b}, Case{1, 1, c}, Case{1, 2, nullptr}, Case{2, 0, nullptr},
                          Case{0, -1, nullptr}, Case{65535, 0, nullptr}}) {
        SCOPED_TRACE(testing::Message() << t.frame << "/" << t.var);
        EXPECT_EQ(p.variable(t.frame, t.var), t.want);
    }
}

TEST_F(ProcessTest, ProgramCounterOfTheCurrentCall) {
    ModuleRecord* m = addmodule();
    CallFrame* first = addcall(m, 100);
    CallFrame* cur = addcall(m, 10);
    // advance returns the position before the step: 10 comes back and the pc becomes 13.
    EXPECT_EQ(p.advance(3), 10u);
    EXPECT_EQ(p.pc(), 13u);
    // 13 + 65535 is 65548, which needs more than 16 bits, so the counter must not wrap there.
    EXPECT_EQ(p.advance(65535), 13u);
    EXPECT_EQ(cur->pc, 13u + 65535u);
    p.jump(7);
    EXPECT_EQ(cur->pc, 7u);
    EXPECT_EQ(first->pc, 100u);

    EXPECT_EQ(p.iswaiting(), 0);
    EXPECT_EQ(p.setwaiting(1), cur);
    EXPECT_EQ(p.iswaiting(), 1);
    p.setwaiting(0);
    p.yield = 1;
    EXPECT_EQ(p.iswaiting(), 1);
    p.yield = 0;
    EXPECT_EQ(first->waiting, 0);

    p.exit();
    EXPECT_EQ(p.exitflag, 1);
    EXPECT_EQ(p.eventlist(), &p.events);
}

TEST_F(ProcessTest, WithoutACallThereIsNoProgramCounter) {
    EXPECT_EQ(p.advance(4), 0u);
    EXPECT_EQ(p.pc(), 0u);
    p.jump(9);
    EXPECT_EQ(p.iswaiting(), 0);
    EXPECT_EQ(p.setwaiting(1), nullptr);
}

namespace {
// Fills every list that a reset clears, and a few it keeps.
struct Filled {
    VariableFrame* frame0;
    Object** target = nullptr;
};
// Variable 1 goes into the first frame and 2 into the second, so the log of deaths tells which
// frames a reset dropped.
Filled fill(Process& p, std::vector<int>& ids) {
    Filled f;
    f.frame0 = p.pushframe();
    VariableFrame* f1 = p.pushframe();
    auto add = [&](VariableFrame* fr, int id) { jz3listappend(fr->variables, new VariableNode(new Var(id))); };
    add(f.frame0, 1);
    add(f1, 2);
    p.lockframe();
    auto* m = new ModuleRecord;
    jz3listappend(p.modules, m);
    jz3listappend(p.callstack, new CallFrame(m, 0, 0));
    auto* e = new EventEntry;
    e->module = m;
    e->data = std::malloc(16);  // ownerless: freed by the entry
    jz3listappend(p.events, e);
    jz3listappend(p.display, new DisplayEntry(nullptr, 1, 0));
    p.addunresolved(f.target, 0, 0);
    auto* rec = new ObjectRecord(nullptr);
    jz3listappend(p.objects, rec);
    // The record itself survives a reset, so hover and lasthover can be null afterwards just
    // because the reset cleared them.
    p.hover = p.lasthover = rec;
    jz3listappend(p.types, new UsedTypeNode(nullptr));
    jz3listappend(p.functions, new UsedFunctionNode(nullptr));
    push(new Number, stacknumber);
    // Both flags are made nonzero so that the zeros checked after a reset prove it wrote them.
    p.unloading = 1;
    p.exitflag = 1;
    (void)ids;
    return f;
}
}  // namespace

TEST_F(ProcessTest, ResetBeforeAndAfterGeneralLoaded) {
    // Both rounds use the same p, so each must end with empty lists; the second would otherwise
    // count the first one's leftovers.
    for (int general : {0, 1}) {
        SCOPED_TRACE(general);
        deaths.clear();
        std::vector<int> ids;
        Filled f = fill(p, ids);
        p.generalloaded = general;
        p.reset();
        EXPECT_EQ(p.unloading, 0);
        EXPECT_EQ(p.exitflag, 0);
        EXPECT_EQ(p.lockedframes, nullptr);
        EXPECT_EQ(*p.stuck, nullptr);
        if (general) {
            ASSERT_EQ(p.frames, f.frame0);  // frame 0 keeps general's globals
            EXPECT_EQ(p.frames->next, nullptr);
            EXPECT_EQ(count(p.frames->variables), 1);
            EXPECT_EQ(deaths, std::vector<int>{2});
        } else {
            EXPECT_EQ(p.frames, nullptr);
            EXPECT_EQ(deaths, (std::vector<int>{2, 1}));
        }
        EXPECT_EQ(p.events, nullptr);
        EXPECT_EQ(p.callstack, nullptr);
        EXPECT_EQ(p.modules, nullptr);
        EXPECT_EQ(p.display, nullptr);
        EXPECT_EQ(p.unresolved, nullptr);
        EXPECT_EQ(p.hover, nullptr);
        EXPECT_EQ(p.lasthover, nullptr);
        // Not a reset's business: object records and the app's type lists.
        EXPECT_EQ(count(p.objects), 1);
        EXPECT_EQ(count(p.types), 1);
        EXPECT_EQ(count(p.functions), 1);
        freelist(p.objects);
        freelist(p.types);
        freelist(p.functions);
        freelist(p.frames);
    }
}

TEST_F(ProcessTest, TeardownFreesEverything) {
    std::vector<int> ids;
    fill(p, ids);
    jz3listappend(p.oldmodules, new ModuleRecord);
    p.addwaiter(nullptr);
    p.generalloaded = 1;
    freelist(p.objects);
    freelist(p.types);
    freelist(p.functions);
    p.teardown();
    EXPECT_EQ(p.frames, nullptr);
    EXPECT_EQ(p.modules, nullptr);
    EXPECT_EQ(p.oldmodules, nullptr);
    EXPECT_EQ(p.stuck, nullptr);
    EXPECT_EQ(p.waiters, nullptr);
    // Unlike a reset, teardown also takes frame 0 while generalloaded is set, so both variables
    // die.
    EXPECT_EQ(deaths.size(), 2u);
    p.teardown();  // a second teardown (the destructor's) finds nothing to do
}

TEST_F(ProcessTest, WaitersLetGoOfACallThatIsDeleted) {
    ModuleRecord* m = addmodule();
    CallFrame* keep = addcall(m);
    CallFrame* dying = addcall(m);
    CallFrame* held1 = dying;
    CallFrame* held2 = keep;
    CallFrame* held3 = dying;
    // These are not real objects, so the test may only have them stored and compared. It pushes no
    // frame: popping one looks at what the waiters await and would read through these addresses.
    auto* w1 = reinterpret_cast<Waiter*>(0x10);
    auto* w2 = reinterpret_cast<Waiter*>(0x20);
    auto* w3 = reinterpret_cast<Waiter*>(0x30);
    // The waiter passes the address of its pointer to the call, so deleting that call can set the
    // pointer to null.
    p.addwaiter(w1, &held1);
    p.addwaiter(w2, &held2);
    p.addwaiter(w3, &held3);
    p.addwaiter(nullptr);  // a waiter that gave no hold
    jz3listremove(p.callstack, dying);
    EXPECT_EQ(held1, nullptr);
    EXPECT_EQ(held2, keep);
    EXPECT_EQ(held3, nullptr);
    p.removewaiter(w2);
    // Four were added and w2 was taken out; the entry with the null waiter counts as well.
    EXPECT_EQ(count(p.waiters), 3);
    EXPECT_EQ(p.waiters->waiter, w1);
    p.reset();  // deletes every call; a removed waiter is no longer told
    EXPECT_EQ(held2, keep);
    // Emptied here so that p's destructor does not meet the made-up addresses.
    freelist(p.waiters);
}

TEST_F(ProcessTest, UnresolvedReferencesAndLockedFrames) {
    Object* slot = nullptr;
    p.addunresolved(&slot, 2, 5);
    ASSERT_NE(p.unresolved, nullptr);
    EXPECT_EQ(p.unresolved->target, &slot);
    EXPECT_EQ(p.unresolved->frame, 2);
    EXPECT_EQ(p.unresolved->variable, 5);
    p.lockframe();  // no frame: nothing to lock
    EXPECT_EQ(p.lockedframes, nullptr);
    VariableFrame* f = p.pushframe();
    p.lockframe();
    ASSERT_NE(p.lockedframes, nullptr);
    EXPECT_EQ(p.lockedframes->frame, f);
}
