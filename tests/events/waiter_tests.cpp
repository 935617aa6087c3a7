// The script type Waiter: sleep, waitobject and cancel, run by the
// scheduler's waiter ticks, and what happens when a waiter or the call it
// holds goes away.
#include "apphost.h"
#include "engine/waiter.h"

namespace {

// Each test assembles a small script, starts it and advances the scheduler tick by tick, then
// checks the traced numbers against the state of the Waiter and of the call it holds. In the
// scripts a method is picked by its index, so 0 on a Waiter is cancel, 1 is sleep and 2 is
// waitobject, while 0 on a Probe makes it busy. Most scripts end in a sleep of 0, which parks main
// so that its variables can still be inspected. A trace shows how far the script got, and the
// logged tick shows when.
TEST(Sleep, ThreeTicksReleaseInTheThirdTickAndTheScriptGoesOnInIt) {
    apphost app("sleep_three", 2.2);
    app.module("main",
               "        decl Waiter\n"
               "        invokef trace, 1\n"
               "        invokem mod:0, 1, 3\n"
               "        invokef trace, 2\n"
               "        invokem mod:0, 1, 0\n"
               "        end\n");
    ASSERT_TRUE(app.start());
    auto* w = static_cast<Waiter*>(app.p.variable(1, 0));
    EXPECT_EQ(w->countdown, 3.0f);
    EXPECT_EQ(w->waiting, app.p.currentcall());
    EXPECT_EQ(app.traces(), std::vector<int>{1});
    app.tick();
    EXPECT_EQ(w->countdown, 2.0f);
    app.tick();
    EXPECT_EQ(app.traces(), std::vector<int>{1});
    app.tick();
    EXPECT_EQ(app.traces(), (std::vector<int>{1, 2}));
    for (auto& e : app.logof(logtrace)) {
        if (e.value == 2) {
            EXPECT_EQ(e.tick, 3);
        }
    }
}

// A sleep counts down by whole ticks, so 2.5 would step over zero to -0.5, and 0 or -3 start with
// nothing to count. All of these hold the call until cancel releases it, which makes a sleep of 0
// the way to park a script.
TEST(Sleep, CountsThatAreNotWholeAndPositiveNeverRunOutButCancelEndsThem) {
    for (const char* count : {"0", "0.5", "2.5", "-3"}) {
        SCOPED_TRACE(count);
        // The minus sign is spelled m, so that -3 gives the name sleep_forever_m3.
        apphost app(std::string("sleep_forever_") + (count[0] == '-' ? "m" : "") + (count[0] == '-' ? count + 1 : count),
                    2.2);
        app.module("main", std::string("        decl Waiter\n"
                                       "        invokef setevent, 20, hcancel, 0\n"
                                       "        invokem mod:0, 1, ") +
                               count +
                               "\n"
                               "        invokef trace, 2\n"
                               "        invokem mod:0, 1, 0\n"
                               "        end\n"
                               "hcancel: invokef trace, 5\n"
                               "        invokem mod:0, 0\n"
                               "        end\n");
        ASSERT_TRUE(app.start());
        // Twenty ticks are well past 2.5 rounded either way, so a count that did run out would
        // already have traced 2.
        app.ticks_(20);
        EXPECT_TRUE(app.traces().empty());
        auto* w = static_cast<Waiter*>(app.p.variable(1, 0));
        EXPECT_NE(w->waiting, nullptr);
        // The handler runs after the current call had its turn and cancels;
        // when the handler's call ends, the caller below it (main, no longer
        // held) goes on in the same run.
        app.fire(20, true);
        app.tick();
        // The event is on for a single tick. Left on, it would fire again and add another 5 to the
        // traces.
        app.fire(20, false);
        EXPECT_EQ(app.traces(), (std::vector<int>{5, 2}));
        // Main has gone to sleep again, for ever.
        EXPECT_EQ(w->waiting, app.p.currentcall());
        // The second sleep has overwritten the old count with its own 0, so nothing of the first
        // count, such as 2.5, is left over.
        EXPECT_EQ(w->countdown, 0.0f);
        app.tick();
        EXPECT_EQ(app.traces(), (std::vector<int>{5, 2}));
    }
}

// Sleep takes one argument and the script passes two, 3 and 4. The start itself fails before trace
// 1 is reached, and it does so silently, unlike the refused constant in the waitobject test, which
// brings up a message box.
TEST(Sleep, TheArgumentCountMustBeExact) {
    apphost app("sleep_count", 2.2);
    app.module("main", "        decl Waiter\n        invokem mod:0, 1, 3, 4\n        invokef trace, 1\n        end\n");
    EXPECT_EQ(app.start(), 0);
    EXPECT_TRUE(app.traces().empty());
    EXPECT_TRUE(plat::messageboxes().empty());
}

TEST(WaitObject, ReleasesInTheTickTheBusyFlagDrops) {
    apphost app("waitobject", 2.2);
    app.module("main",
               "        decl Waiter\n"
               "        decl Probe\n"
               "        invokem mod:1, 0, 3\n"      // busy for three ticks
               "        invokem mod:0, 2, mod:1\n"  // waitobject
               "        invokef trace, 2\n"
               "        invokem mod:0, 1, 0\n"
               "        end\n");
    ASSERT_TRUE(app.start());
    auto* w = static_cast<Waiter*>(app.p.variable(1, 0));
    // The waiter reaches the object through a separate record whose referent is the Probe. The
    // record has to exist before the next line reads through it.
    ASSERT_NE(w->awaited, nullptr);
    EXPECT_EQ(w->awaited->referent, app.p.variable(1, 1));
    app.tick();
    app.tick();
    EXPECT_TRUE(app.traces().empty());
    app.tick();  // the probe's update drops the flag before the waiters tick
    EXPECT_EQ(app.traces(), std::vector<int>{2});
    // A finished wait clears the record, so the later sleep of 0 in the same script holds the call
    // without any awaited object.
    EXPECT_EQ(w->awaited, nullptr);
}

// The wait is given mod:2, a reference assigned from mod:1, while the busy ticks are set on mod:1
// itself. Two busy ticks must therefore hold the call through the first tick and release it in the
// second, which works only if the wait looks at the Probe behind the reference.
TEST(WaitObject, FollowsReferencesToTheObject) {
    apphost app("waitobject_ref", 2.2);
    app.module("main",
               "        decl Waiter\n"
               "        decl Probe\n"
               "        declref Probe\n"
               "        assign mod:2, mod:1\n"
               "        invokem mod:1, 0, 2\n"
               "        invokem mod:0, 2, mod:2\n"
               "        invokef trace, 2\n"
               "        invokem mod:0, 1, 0\n"
               "        end\n");
    ASSERT_TRUE(app.start());
    app.tick();
    EXPECT_TRUE(app.traces().empty());
    app.tick();
    EXPECT_EQ(app.traces(), std::vector<int>{2});
}

TEST(WaitObject, AConstantIsRefusedWithTheMessage) {
    apphost app("waitobject_constant", 2.2);
    app.module("main", "        decl Waiter\n        invokem mod:0, 2, 5\n        end\n");
    EXPECT_EQ(app.start(), 0);
    auto boxes = plat::messageboxes();
    // Exactly one box is required before its entry is read. An empty list would otherwise be
    // indexed out of range.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "参照体に定数をpopしようとしました\n参照体の引数に定数を渡してないか確認してください\n");
    EXPECT_EQ(boxes[0].caption, "ソラン言語");
}

// The Probe is a local of fn and busy for 1000 ticks, so a release in the very next tick can only
// come from its disappearance. Both calls then run on in that one tick: fn traces 2 and ends, and
// main traces 3.
TEST(WaitObject, AnObjectThatGoesWhileAwaitedEndsTheWait) {
    apphost app("waitobject_gone", 2.2);
    app.module("main",
               "        decl Waiter\n"
               "        invoke fn\n"
               "        invokef trace, 3\n"
               "        invokem mod:0, 1, 0\n"
               "        end\n"
               "fn:     decl Probe\n"
               "        invokem 0:0, 0, 1000\n"
               "        invokem mod:0, 2, 0:0\n"
               "        invokef trace, 2\n"
               "        end\n");
    ASSERT_TRUE(app.start());
    auto* w = static_cast<Waiter*>(app.p.variable(1, 0));
    ASSERT_NE(w->awaited, nullptr);
    // The awaited object dies while the call still waits.
    VariableFrame* f = app.p.currentframe();
    // The list head is passed both as the list and as the entry to remove. That hits the Probe
    // because it is the one variable fn declares.
    jz3listremove(f->variables, f->variables);
    app.tick();
    EXPECT_EQ(app.traces(), (std::vector<int>{2, 3}));
    EXPECT_EQ(w->awaited, nullptr);
}

// Here the waiter is the local that dies, not the object waited for. It sleeps with 0 and would
// hold fn for ever, so the call can go on only if the waiter's end takes back its hold.
TEST(Destroyed, AWaiterThatGoesReleasesItsCall) {
    apphost app("waiter_destroyed", 2.2);
    app.module("main",
               "        decl Waiter\n"
               "        invoke fn\n"
               "        invokef trace, 3\n"
               "        invokem mod:0, 1, 0\n"
               "        end\n"
               "fn:     decl Waiter\n"
               "        invokem 0:0, 1, 0\n"
               "        invokef trace, 2\n"
               "        end\n");
    ASSERT_TRUE(app.start());
    CallFrame* fn = app.p.currentcall();
    // In the call, waiting is a number and not a pointer: it is 1 while the local waiter holds fn
    // and must be back at 0 once that waiter is gone, before any tick runs.
    ASSERT_EQ(fn->waiting, 1);
    VariableFrame* f = app.p.currentframe();
    jz3listremove(f->variables, f->variables);  // the waiter goes
    EXPECT_EQ(fn->waiting, 0);
    app.tick();
    EXPECT_EQ(app.traces(), (std::vector<int>{2, 3}));
}

// The waiter is a global of the module general, so it outlives main's call. Were its pointer to
// the call not cleared, the next tick would follow it into a call that no longer exists.
TEST(Destroyed, ACallThatGoesIsLetGoByEveryWaiterHoldingIt) {
    apphost app("waiter_callgone", 2.2);
    app.module("general", "        decl Waiter\n        decl Probe\n        end\n");
    app.module("main",
               "        invokem g:1, 0, 1000\n"
               "        invokem g:0, 2, g:1\n"  // the global waiter holds main's call
               "        end\n");
    ASSERT_TRUE(app.start());
    auto* w = static_cast<Waiter*>(app.p.variable(0, 0));
    CallFrame* mainfn = app.p.currentcall();
    ASSERT_EQ(w->waiting, mainfn);
    // The second waiter is made by hand and is no script variable. Its pointer can be cleared only
    // if the end of the call reaches waiters outside the script's variables as well.
    auto* second = static_cast<Waiter*>(createobjectbyname("Waiter"));
    ASSERT_NE(second, nullptr);
    second->waiting = mainfn;
    // From here on mainfn points to a call that is gone and must not be followed.
    app.p.reset();  // every call goes; the globals stay
    EXPECT_EQ(w->waiting, nullptr);
    EXPECT_EQ(second->waiting, nullptr);
    // No script owns this waiter, so the test deletes it, and does so before the tick so that only
    // the global one is left from this test.
    delete second;
    // Ticking the waiters afterwards touches nothing that has gone.
    app.tick();
    EXPECT_EQ(w->awaited, nullptr);
}

// Scripts call these methods by number, so the order of the list is part of its contract: moving
// sleep away from index 1 would break every script above.
TEST(Methods, TheListHasCancelSleepAndWaitObjectInOrder) {
    MethodDescriptor* m = Waiter::initmethods();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(Waiter::initmethods(), m);  // built once
    const char* names[] = {"cancel", "sleep", "waitobject"};
    int i = 0;
    for (auto* d = m; d; d = static_cast<MethodDescriptor*>(d->next), ++i) {
        // Stops the walk before a list that is too long could read past the three expected names.
        ASSERT_LT(i, 3);
        EXPECT_EQ(d->index, i);
        EXPECT_STREQ(d->name, names[i]);
    }
    EXPECT_EQ(i, 3);
    auto* sleep = static_cast<MethodDescriptor*>(m->next);
    auto* waitobject = static_cast<MethodDescriptor*>(sleep->next);
    EXPECT_STREQ(sleep->params->typename_, "Number");
    EXPECT_STREQ(waitobject->params->typename_, "Object");
    EXPECT_EQ(waitobject->params->byref, 0);
    // Everything that reads m or the descriptors behind it stands before this call, which gives up
    // the list and leaves the static pointer null.
    Waiter::freemethods();
    EXPECT_EQ(Waiter::methods, nullptr);
}

}  // namespace
