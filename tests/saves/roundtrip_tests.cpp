// Save and load back: the restored process runs on as the saved one would
// have, a sleeping call included.
#include "apphost.h"
#include "engine/events.h"
#include "engine/image.h"
#include "engine/waiter.h"
#include "jz3/sprite.h"
#include "slotreader.h"

namespace {

std::vector<EventEntry*> entries(Process& p) {
    std::vector<EventEntry*> out;
    for (EventEntry* e = p.events; e; e = static_cast<EventEntry*>(e->next)) out.push_back(e);
    return out;
}

// Main sets up its state and sleeps five ticks; the handler of kind 31
// saves slot 1 (while main sleeps), the handler of kind 32 loads it.
const char* const roundtripmain =
    "        jmp start\n"
    ".byte 200, 201, 1\n"
    "hsave:  decl Number\n"
    "        pop 0:0\n"
    "        invokef save, 1\n"
    "        end\n"
    "hload:  decl Number\n"
    "        pop 0:0\n"
    "        invokef load, 1\n"
    "        end\n"
    "hdata:  end\n"
    "start:  declref Number\n"   // mod:0, bound to mod:1 declared after it
    "        decl Number\n"      // mod:1
    "        decl String\n"      // mod:2
    "        decl Waiter\n"      // mod:3
    "        decl Sprite\n"      // mod:4, shown
    "        decl Sprite\n"      // mod:5, listed for hit tests only
    "        decl Probe\n"       // mod:6
    "        setf mod:1, 3.5\n"
    "        assign mod:0, mod:1\n"
    "        sets mod:2, \"hello\"\n"
    "        setf g:0, 12\n"
    "        invokem mod:4, 0, 0, 0, 50, 50\n"
    "        invokem mod:4, 1, 2\n"
    "        invokem mod:5, 0, 100, 100, 20, 20\n"
    "        invokem mod:5, 2, 7\n"
    "        invokem mod:6, 2, 4\n"
    "        invokef setdataevent, 30, hdata, 0, 77\n"
    "        invokef setevent, 31, hsave, 1\n"
    "        invokef setevent, 32, hload, 0\n"
    "        invokef trace, 1\n"
    "        invokem mod:3, 1, 5\n"
    "        invokef trace, 2\n"
    "        invokem mod:3, 1, 0\n"
    "        end\n";

TEST(RoundTrip, TheRestoredAppRunsOnAsSaved) {
    apphost app("roundtrip", 2.2);
    app.module("general", "        decl Number\n        end\n");
    app.module("main", roundtripmain);
    ASSERT_TRUE(app.start());
    EXPECT_EQ(app.traces(), std::vector<int>{1});

    app.fire(31, true);
    app.tick();  // the waiter counts 5 -> 4; then the save
    app.fire(31, false);
    ASSERT_TRUE(app.exists("data001.dat"));
    ASSERT_EQ(apphost::length(app.p.callstack), 2);  // the handler has ended

    // Change what the slot holds, then load it back.
    auto* global = static_cast<Number*>(app.p.variable(0, 0));
    EXPECT_EQ(global->value, 12.0f);
    global->value = 50;
    static_cast<Number*>(app.p.variable(1, 1))->value = -1;
    app.tick();  // 4 -> 3
    app.fire(32, true);
    app.clearlog();
    app.tick();  // 3 -> 2, then the load request
    app.fire(32, false);
    ASSERT_NE(app.p.oldmodules, nullptr);
    EXPECT_EQ(app.p.callstack, nullptr);
    // The old entries' data went back to their owner.
    auto deleted = app.logof(logdelete);
    ASSERT_EQ(deleted.size(), 1u);
    EXPECT_EQ(deleted[0].value, 77);

    app.tick();  // the restore; the handler's call goes on and ends
    EXPECT_EQ(app.p.oldmodules, nullptr);
    EXPECT_EQ(app.p.loadslot, -1);
    Process& p = app.p;

    // Modules and their frames.
    ASSERT_EQ(apphost::length(p.modules), 2);
    EXPECT_STREQ(p.modules->name, "general");
    EXPECT_EQ(p.modules->frame, p.frames);
    auto* mainmod = static_cast<ModuleRecord*>(p.modules->next);
    EXPECT_STREQ(mainmod->name, "main");
    EXPECT_EQ(mainmod->frame, p.frames->next);
    // Calls: general's and main's, main asleep on its waiter with four
    // ticks to go, as when it was saved.
    ASSERT_EQ(apphost::length(p.callstack), 2);
    CallFrame* maincall = static_cast<CallFrame*>(p.callstack->next);
    EXPECT_EQ(maincall->module, mainmod);
    EXPECT_EQ(maincall->waiting, 1);
    ASSERT_EQ(apphost::length(p.frames), 2);
    auto* w = static_cast<Waiter*>(p.variable(1, 3));
    ASSERT_STREQ(w->typename_, "Waiter");
    EXPECT_EQ(w->countdown, 4.0f);
    EXPECT_EQ(w->waiting, maincall);

    // Variables and references; the global comes back from general.dat.
    EXPECT_EQ(global->value, 12.0f);
    Object* ref = p.variable(1, 0);
    EXPECT_EQ(ref->isref, 1);
    EXPECT_EQ(ref->referent, p.variable(1, 1));
    EXPECT_EQ(static_cast<Number*>(ref->resolve())->value, 3.5f);
    EXPECT_STREQ(p.variable(1, 2)->typename_, "String");

    // Object records in saved order, the display list, the sprites.
    auto* s1 = static_cast<Image*>(p.variable(1, 4));
    auto* s2 = static_cast<Image*>(p.variable(1, 5));
    ASSERT_EQ(apphost::length(p.objects), 2);
    EXPECT_EQ(p.objects->object, s1);
    EXPECT_EQ(static_cast<ObjectRecord*>(p.objects->next)->object, s2);
    ASSERT_EQ(apphost::length(p.display), 2);
    EXPECT_EQ(p.display->object, s1);
    EXPECT_EQ(p.display->visible, 1);
    EXPECT_EQ(p.display->param, 2);
    auto* d2 = static_cast<DisplayEntry*>(p.display->next);
    EXPECT_EQ(d2->object, s2);
    EXPECT_EQ(d2->visible, 0);
    EXPECT_EQ(d2->param, 7);
    ASSERT_NE(s2->sprite, nullptr);
    EXPECT_EQ(s2->sprite->x, 100.0f);

    // Events with their owner and their data.
    auto list = entries(p);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0]->kind, 30);
    ASSERT_NE(list[0]->data, nullptr);
    EXPECT_EQ(static_cast<probedata*>(list[0]->data)->value, 77);
    EXPECT_EQ(list[1]->kind, 31);
    EXPECT_EQ(list[1]->polledfirst, 1);
    EXPECT_EQ(list[2]->kind, 32);
    for (EventEntry* e : list) {
        EXPECT_EQ(e->owner, app.base());
        EXPECT_EQ(e->module, mainmod);
    }
    EXPECT_EQ(app.logof(logload).size(), 3u);

    // The stack is as it was saved (empty), under the load's own result,
    // which its handler pushed after the request had cleared the stack.
    ASSERT_NE(*p.stuck, nullptr);
    EXPECT_EQ((*p.stuck)->count(), 1);
    ASSERT_STREQ((*p.stuck)->object->typename_, "Number");
    EXPECT_EQ(static_cast<Number*>((*p.stuck)->object)->value, 1.0f);

    // Sleeping goes on: four more ticks.
    app.clearlog();
    app.ticks_(3);
    EXPECT_TRUE(app.traces().empty());
    app.tick();
    EXPECT_EQ(app.traces(), std::vector<int>{2});

    // The restored events fire again, the sprite is hit where it was.
    app.input.mousex = app.input.mousey = 110;
    app.tick();
    ASSERT_NE(p.hover, nullptr);
    EXPECT_EQ(p.hover->object, s2);
}

TEST(RoundTrip, AClassicAppGetsItsSlotsAndEventsBack) {
    apphost app("roundtrip_21", 2.1);
    // The global tells the first run from the restored one: it lives on
    // through the load, the variables come back as saved.
    app.module("general", "        decl Number\n        end\n");
    app.module("main",
               "        jmp start\n"
               "hclick: decl Number\n"
               "        pop 0:0\n"
               "        invokef trace, 0:0\n"
               "        end\n"
               "hkey:   decl Number\n"
               "        pop 0:0\n"
               "        invokef trace, 0:0\n"
               "        end\n"
               "start:  decl Waiter\n"
               "        decl Sprite\n"
               "        decl Number\n"
               "        invokem mod:1, 0, 0, 0, 50, 50\n"
               "        invokem mod:1, 1, 0\n"
               "        invokem mod:1, 4, 0, hclick, 6\n"
               "        invokef setevent, 3, hkey, 0\n"
               "        invokef save, 2\n"
               "        pop mod:2\n"
               "        jz g:0, first\n"
               "        invokem mod:0, 1, 0\n"
               "        end\n"
               "first:  setf g:0, 1\n"
               "        invokef load, 2\n"
               "        end\n");
    ASSERT_TRUE(app.start());
    ASSERT_NE(app.p.oldmodules, nullptr);
    app.p.render();
    app.tick();  // the restore; main goes on after its save and sleeps
    EXPECT_EQ(app.p.oldmodules, nullptr);
    ASSERT_EQ(apphost::length(app.p.callstack), 2);
    ASSERT_EQ(apphost::length(app.p.objects), 1);
    ObjectRecord* r = app.p.objects;
    EXPECT_EQ(r->object, app.p.variable(1, 1));
    EXPECT_EQ(r->slots[slotleftclick].module, app.p.modules->next);
    EXPECT_EQ(r->slots[slotleftclick].value, floatbits(6.0f));
    EXPECT_EQ(r->slots[slotleftclick].frame, app.p.frames->next);
    EXPECT_EQ(r->slots[slotrightclick].module, nullptr);
    ASSERT_EQ(apphost::length(app.p.events), 1);
    EXPECT_EQ(app.p.events->owner, nullptr);
    EXPECT_EQ(app.p.events->kind, 3);

    app.input.mousex = app.input.mousey = 10;
    app.input.lbutton = BUTTON_PRESSED;
    app.clearlog();
    app.tick();
    EXPECT_EQ(app.traces(), std::vector<int>{6});
    app.keys[8].state = BUTTON_PRESSED;
    app.clearlog();
    app.tick();
    EXPECT_EQ(app.traces(), std::vector<int>{8});
}

TEST(RoundTrip, ThePendingLoadWaitsForARenderPass) {
    apphost app("roundtrip_render", 2.2);
    app.module("general", "        decl Number\n        end\n");
    app.module("main",
               "        decl Waiter\n"
               "        decl Number\n"
               "        invokef save, 0\n"
               "        pop mod:1\n"
               "        jz g:0, first\n"
               "        invokef trace, 2\n"   // the restored run
               "        invokem mod:0, 1, 0\n"
               "        end\n"
               "first:  setf g:0, 1\n"
               "        invokef load, 0\n"
               "        invokef trace, 1\n"   // not reached: the load stops the run
               "        end\n");
    ASSERT_TRUE(app.start());
    ASSERT_NE(app.p.oldmodules, nullptr);
    EXPECT_EQ(app.p.rendered, 0);
    EXPECT_FALSE(app.exists("general.dat"));
    EXPECT_EQ(app.p.runframe(), 1);  // no render pass yet: nothing happens
    EXPECT_NE(app.p.oldmodules, nullptr);
    app.p.render();
    app.p.runframe();
    EXPECT_EQ(app.p.oldmodules, nullptr);
    EXPECT_EQ(app.traces(), std::vector<int>{2});
    // The global changed before the load was on disk before the restore
    // read it back.
    std::vector<uint8_t> b = app.bytes("general.dat");
    slotcursor c(b);
    EXPECT_EQ(c.i32(), 1);
    EXPECT_EQ(c.u16(), 0);
    EXPECT_EQ(c.f32(), 1.0f);
    // After the load, the pop that took the save's result took the load's.
    EXPECT_EQ(static_cast<Number*>(app.p.variable(1, 1))->value, 1.0f);
}

TEST(RoundTrip, AReferenceCycleInAFileIsRefused) {
    apphost app("roundtrip_cycle", 2.2);
    app.module("main",
               "        declref Number\n"  // mod:0
               "        declref Number\n"  // mod:1
               "        decl Number\n"     // mod:2
               "        decl Waiter\n"     // mod:3
               "        assign mod:0, mod:2\n"
               "        assign mod:1, mod:2\n"
               "        invokef save, 0\n"
               "        invokem mod:3, 1, 0\n"
               "        end\n");
    ASSERT_TRUE(app.start());
    std::vector<uint8_t> b = app.bytes("data000.dat");
    // The two reference records: Number, reference, bound to (1, 2).
    const std::vector<uint8_t> record = {0, 0, 1, 0, 0, 0, 1, 0, 2, 0, 0, 0};
    std::vector<size_t> at;
    for (size_t i = 0; i + record.size() <= b.size(); ++i)
        if (std::equal(record.begin(), record.end(), b.begin() + i)) at.push_back(i);
    ASSERT_EQ(at.size(), 2u);
    b[at[0] + 8] = 1;  // mod:0 -> mod:1
    b[at[1] + 8] = 0;  // mod:1 -> mod:0
    app.p.reset();
    plat::clearmessageboxes();
    EXPECT_EQ(app.p.restore(b.data(), b.size()), 0);
    EXPECT_EQ(app.p.exitflag, 1);
    EXPECT_EQ(app.p.callstack, nullptr);
    ASSERT_EQ(plat::messageboxes().size(), 1u);
    EXPECT_EQ(plat::messageboxes()[0].text, "データの読み込みに失敗しました。");
}

}  // namespace
