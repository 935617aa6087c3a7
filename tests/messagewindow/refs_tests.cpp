// References in a running app: clicks, moves and leaves on typed text, the
// region flags, one entry per window and id, showmsgboxes, the plug-in's
// exports, and an app below 2.2 whose references never fire.
#include "engine/events.h"
#include "txwtest.h"

namespace {

// A window of 400 x 100 at (0, 0) in mod:0, shown; a Waiter in mod:1; the
// body; the handlers "ref" (traces 100 and its value) and "press".
std::string refapp(const std::string& body, const std::string& more = "") {
    return windowmodule("decl Number\ndecl TXW\ndecl Number", 400, 100, 0, 0, true, body) +
           tracer("ref", 100) + tracer("other", 200) + tracer("spr", 300) + more;
}

int refentries(Process* p) {
    int n = 0;
    for (EventEntry* e = p->events; e; e = static_cast<EventEntry*>(e->next))
        if (e->kind == 0 && e->owner && e->data) ++n;
    return n;
}

}  // namespace

TEST_F(TxwTest, AClickOnAReferenceGivesZeroOncePerPressAndTheSpriteStillSeesIt) {
    ASSERT_TRUE(startapp(refapp(R"(
        invokem mod:0, 11, spr, 7
        invokem mod:0, 15, "ab"
        invokem mod:0, 24, ref, 0
        invokem mod:0, 16, "cdef"
        invokem mod:0, 25
        invokem mod:0, 20
    )")));
    const int a = width("ab"), h = lineheight();
    ASSERT_EQ(regions(text(0)).size(), 1u);
    RefRegion* r = regions(text(0))[0];
    EXPECT_EQ(r->left, 8 + a);
    EXPECT_EQ(r->right, 8 + width("abcdef"));
    EXPECT_EQ(r->bottom, 8 + h);
    EXPECT_EQ(refentries(process()), 1);
    // Onto the reference: a move.
    moveto(8 + a + 2, 10);
    tick();
    EXPECT_EQ(traces(), (std::vector<float>{100, 1}));
    clearprobe();
    // The press: the reference gives 0 and leaves the press to the sprite.
    mouse(true);
    tick();
    EXPECT_EQ(traces(), (std::vector<float>{100, 0, 300, 7}));
    clearprobe();
    tick(2);
    mouse(false);
    tick();
    EXPECT_TRUE(traces().empty());
    // Outside the reference but on the window: the sprite alone.
    moveto(4, 4);
    tick();
    clearprobe();
    press();
    EXPECT_EQ(traces(), (std::vector<float>{300, 7}));
}

TEST_F(TxwTest, RegionFlags) {
    struct Case {
        int flags;
        std::vector<float> values;  // traced while the mouse goes in, moves, clicks and leaves
    };
    const Case cases[] = {
        {0, {1, 1, 0, 2}}, {1, {1, 1, 2}}, {2, {0, 2}}, {3, {2}}, {4, {1, 1, 0}}, {6, {0}}, {7, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        ASSERT_TRUE(startapp(refapp(R"(
            invokem mod:0, 15, ""
            invokem mod:0, 20
            invokem mod:0, 24, ref, )" + std::to_string(c.flags) + R"(
            invokem mod:0, 16, "abcdef"
            invokem mod:0, 20
            invokem mod:0, 25
        )")));
        moveto(12, 12);
        tick();
        tick();  // resting reports nothing
        moveto(14, 12);
        tick();
        press();
        moveto(200, 80);
        tick();
        tick();
        std::vector<float> values;
        for (size_t i = 1; i < traces().size(); i += 2) values.push_back(traces()[i]);
        EXPECT_EQ(values, c.values);
        finish();
        quit = false;
        ticks = 0;
    }
}

TEST_F(TxwTest, AWrappedReferenceAnswersOnEveryLineAndOnlyForItsId) {
    const int a = width("a");
    ASSERT_TRUE(startapp(refapp(R"(
        invokem mod:3, 0, "narrow", )" + std::to_string(16 + 3 * a + 1) + R"(, 100, 0, 0
        invokem mod:3, 2, 0, 200
        invokem mod:3, 3, 0
        invokem mod:3, 15, ""
        invokem mod:3, 20
        invokem mod:3, 24, ref, 0
        invokem mod:3, 16, "aaaaaaa"
        invokem mod:3, 25
        invokem mod:3, 24, other, 0
        invokem mod:3, 16, "b"
        invokem mod:3, 20
        invokem mod:3, 25
    )")));
    TextWindowSprite* s = static_cast<TextWindowSprite*>(window(3)->sprite);
    // "ref" covers three lines; "other" starts on the third.
    ASSERT_EQ(regions(s).size(), 4u);
    const int h = lineheight();
    for (int line = 0; line < 3; ++line) {
        moveto(10, 200 + 8 + line * h + 2);
        tick();
        press();
    }
    // Each line answers for itself: going down a line reports the move on
    // the new line first and the leave of the old one a tick later.
    EXPECT_EQ(traces(), (std::vector<float>{100, 1, 100, 0, 100, 1, 100, 0, 100, 2, 100, 1, 100, 0, 100, 2}));
    clearprobe();
    // The "b" after the a's on the third line is the other reference's.
    moveto(8 + a + 2, 200 + 8 + 2 * h + 2);
    tick();
    // The newer entry is polled first.
    EXPECT_EQ(traces(), (std::vector<float>{200, 1, 100, 2}));
}

TEST_F(TxwTest, OneEntryPerWindowAndIdEvenWhenAPageLoopOpensItAgain) {
    ASSERT_TRUE(startapp(refapp(R"(
        invokem mod:3, 0, "second", 400, 100, 0, 0
        invokem mod:3, 2, 0, 200
        invokem mod:3, 3, 0
        setf mod:2, 0
page:   invokem mod:0, 15, "ab"
        invokem mod:0, 24, ref, 0
        invokem mod:0, 16, "cd"
        invokem mod:0, 25
        invokem mod:0, 24, ref, 0
        invokem mod:0, 16, "ef"
        invokem mod:0, 25
        invokem mod:0, 20
        addf mod:2, 1
        assign mod:4, mod:2
        ltf mod:4, 3
        jz mod:4, done
        jmp page
done:   invokem mod:3, 24, ref, 0
        invokem mod:3, 15, "xy"
        invokem mod:3, 20
    )")));
    // Three pages, two openings each, on one window: one entry; the second
    // window has its own.
    EXPECT_EQ(refentries(process()), 2);
    ASSERT_EQ(regions(text(0)).size(), 2u);
    moveto(8 + width("ab") + 2, 10);
    tick();
    press();
    EXPECT_EQ(traces(), (std::vector<float>{100, 1, 100, 0}));
    // The later region with the id is on "ef".
    clearprobe();
    moveto(8 + width("abcd") + 2, 10);
    tick();
    EXPECT_EQ(traces(), (std::vector<float>{100, 1}));
}

TEST_F(TxwTest, ShowmsgboxesHidesAndShowsEveryShownWindow) {
    ASSERT_TRUE(startapp(refapp(R"(
        invokem mod:0, 9, 0, 0, 248
        invokem mod:0, 15, ""
        invokem mod:0, 20
        invokem mod:0, 24, ref, 0
        invokem mod:0, 16, "abcdef"
        invokem mod:0, 20
        invokem mod:1, 1, 2
        invokef showmsgboxes, 0
        invokem mod:1, 1, 2
        invokem mod:3, 0, "late", 100, 50, 0, 0
        invokem mod:3, 2, 500, 0
        invokem mod:3, 3, 0
        invokem mod:1, 1, 2
        invokef showmsgboxes, 1
    )")));
    const uint16_t shown = pixel(200, 50);
    tick();
    EXPECT_NE(pixel(200, 50), 0);
    tick(2);
    // Hidden: not drawn, and the reference does not fire.
    EXPECT_EQ(window(0)->visible, 0);
    EXPECT_EQ(pixel(200, 50), 0);
    moveto(12, 12);
    tick();
    EXPECT_TRUE(traces().empty());
    // A window rendered while hidden comes up hidden.
    EXPECT_EQ(window(3)->visible, 0);
    EXPECT_EQ(pixel(550, 25), 0);
    tick(2);
    EXPECT_EQ(window(0)->visible, 1);
    EXPECT_EQ(window(3)->visible, 1);
    EXPECT_NE(pixel(200, 50), 0);
    EXPECT_NE(pixel(550, 25), 0);
    (void)shown;
    // Shown again: the mouse resting on the reference is reported once,
    // then each move.
    EXPECT_EQ(traces(), (std::vector<float>{100, 1}));
    moveto(13, 12);
    tick();
    EXPECT_EQ(traces(), (std::vector<float>{100, 1, 100, 1}));
}

TEST_F(TxwTest, ShowmsgboxesWithoutAShownWindowChangesNothing) {
    ASSERT_TRUE(startapp(refapp(R"(
        invokem mod:0, 4
        invokef showmsgboxes, 0
        invokem mod:0, 3, 0
    )")));
    tick();
    EXPECT_EQ(window(0)->visible, 1);
    EXPECT_NE(pixel(200, 50), 0);
}

TEST_F(TxwTest, ClearTakesTheWindowOutOfTheShownOnes) {
    ASSERT_TRUE(startapp(refapp(R"(
        invokem mod:0, 15, ""
        invokem mod:0, 20
        invokem mod:0, 24, ref, 0
        invokem mod:0, 16, "abcdef"
        invokem mod:0, 20
        invokem mod:0, 4
    )")));
    moveto(12, 12);
    tick(2);
    EXPECT_TRUE(traces().empty());
    EXPECT_EQ(pixel(200, 50), 0);
}

TEST_F(TxwTest, CreateobjectTakesTheTypeNamesByteForByte) {
    ASSERT_TRUE(startapp(refapp("")));
    plat::module* m = txws();
    ASSERT_NE(m, nullptr);
    auto make = reinterpret_cast<createobjectproc>(plat::getprocaddress(m, "createobject"));
    ASSERT_NE(make, nullptr);
    for (const char* name : {"txw", "Txw", "cs", "TXW ", "", "Image"}) EXPECT_EQ(make(name), nullptr) << name;
    for (const char* name : {"TXW", "CS"}) {
        Object* o = make(name);
        ASSERT_NE(o, nullptr);
        EXPECT_STREQ(o->typename_, name);
        delete o;
    }
    for (const char* fn : {"checkevent", "saveeventdata", "loadeventdata", "deleteeventdata", "showmsgboxes",
                           "getobjectlist", "getfunclist", "setstuck", "setprocess"})
        EXPECT_NE(plat::getprocaddress(m, fn), nullptr) << fn;
    // 26 window methods and 16 button methods, in index order.
    int methods[2] = {0, 0};
    for (ObjectTypeEntry* t = mergedtypes; t; t = static_cast<ObjectTypeEntry*>(t->next)) {
        int k = std::strcmp(t->typename_, "TXW") == 0 ? 0 : std::strcmp(t->typename_, "CS") == 0 ? 1 : -1;
        if (k < 0) continue;
        int i = 0;
        for (MethodDescriptor* d = t->methods; d; d = static_cast<MethodDescriptor*>(d->next), ++i)
            EXPECT_EQ(d->index, i);
        methods[k] = i;
    }
    EXPECT_EQ(methods[0], 26);
    EXPECT_EQ(methods[1], 16);
}

// Below 2.2 a reference registers no entry: it never fires, and after a
// load the app's own press handler is the only one that runs.
class OldTxwTest : public TxwTest {
protected:
    OldTxwTest() { version = 2.1; }
};

TEST_F(OldTxwTest, AReferenceNeverFiresAndALoadBringsBackOnlyTheAppsOwnPressHandler) {
    ASSERT_TRUE(startapp(windowmodule("decl Number", 400, 100, 0, 0, true, R"(
        invokef setevent, 0, press
        invokem mod:0, 15, ""
        invokem mod:0, 20
        invokem mod:0, 24, ref, 0
        invokem mod:0, 16, "abcdef"
        invokem mod:0, 20
        invokem mod:0, 25
        invokef save, 1
        assign mod:2, g:0
        eqf mod:2, 2
        jz mod:2, fresh
        setf g:0, 0
        invokem mod:0, 3, 0
        jmp hold
fresh:  invokem mod:1, 1, 1
        setf g:0, 2
        invokef load, 1
)") + tracer("ref", 100) + "press: decl Number\ndecl Number\npop 0:1\npop 0:0\ninvokef trace, 500\nend\n",
                         "decl Number\nend\n"));
    EXPECT_EQ(regions(text(0)).size(), 1u);
    for (EventEntry* e = process()->events; e; e = static_cast<EventEntry*>(e->next)) EXPECT_EQ(e->data, nullptr);
    tick(4);
    ASSERT_NE(window(0), nullptr);
    EXPECT_EQ(text(0)->isfinished(), 1);
    clearprobe();
    moveto(12, 12);
    tick();
    press();
    EXPECT_EQ(traces(), (std::vector<float>{500}));
}
