// The message window in a running app: its display-command queue checked by
// the text layer's pixels, the busy flag and the next command; idle calls;
// calls before create; wrong argument counts.
#include "txwtest.h"

namespace {

// Full white as it reads back from 16-bit surfaces: 565 keeps 5, 6 and 5 bits a channel, so 255,
// 255, 255 becomes F8, FC, F8. The pixel counts compare exactly, so expected colours must be given
// in this reduced form.
const uint16_t white16 = rgb565(0xF8, 0xFC, 0xF8), red16 = rgb565(0xF8, 0, 0), blue16 = rgb565(0, 0, 0xF8);
// The test scripts write the same character as the two bytes \x81\xa1, so at one byte a tick it
// takes two ticks to type.
const std::string square = "■";  // a full-width character that fills its cell

// A window of 400 x 100 at (0, 0) in mod:0, shown, typing one byte a tick;
// a Waiter in mod:1; then the body.
std::string windowapp(const std::string& body) {
    // The speed call comes before the body, so in the tests below a text of n bytes types in n
    // ticks; a new window would otherwise type at half a byte a tick. Bodies call methods by
    // number: 15 settext, 16 addtext, 17 cleartext, 18 speed, 19 setspace, 20 showall, 21 a move
    // over a number of ticks, 7 text colour, 9 fill, 23 rubi, 24 and 25 the start and end of a
    // reference.
    return windowmodule("decl Number", 400, 100, 0, 0, true, "invokem mod:0, 18, 1\n" + body);
}

}  // namespace

TEST_F(TxwTest, CreateMakesTheWindowWithItsDefaults) {
    ASSERT_TRUE(startapp(windowapp("")));
    MessageWindow* w = window(0);
    ASSERT_NE(w, nullptr);
    EXPECT_STREQ(w->typename_, "TXW");
    EXPECT_STREQ(w->filename, "w");
    EXPECT_EQ(w->fromfile, 0u);
    EXPECT_EQ(w->alpha, 16.0f);
    EXPECT_EQ(w->blend, 1);
    // Grey 64 drawn with alpha 16 over black comes out at half, which is the 32 a channel expected
    // on the screen further down.
    EXPECT_EQ(w->fill[0], 64);
    EXPECT_EQ(w->visible, 1);
    EXPECT_NE(process()->findobject(w), nullptr);
    ASSERT_NE(text(0), nullptr);
    EXPECT_EQ(text(0)->getwidth(), 400);
    // This is the speed windowapp sets, not the one a window is created with.
    EXPECT_EQ(text(0)->speed, 1.0f);
    tick();
    // Translucent grey over the black screen, the layer keyed out.
    EXPECT_EQ(pixel(100, 50), rgb565(32, 32, 32));
    EXPECT_TRUE(boxes().empty());
}

// The cases of the queue: what a script hands over at tick 0, and the
// window after a number of ticks.
TEST_F(TxwTest, QueueTable) {
    const int h = lineheight();
    // One row: the script body, how many ticks to run, then the state expected. The cursor starts
    // at the 8-pixel margin, so after one line of text cursorx is 8 plus the width of the
    // characters typed so far.
    struct Case {
        const char* what;
        std::string body;
        int ticks;
        int cursorx, cursory;
        int busy;
        // The recorded list in order: 0 settext, 1 addtext, 2 text colour, 3 speed, 6 rubi, 7
        // reference start, 8 reference end.
        std::vector<uint32_t> kinds;
        // Index into kinds of the command that runs next. It equals the length of the list when
        // none is waiting, which can be while the last text is still typing: 3 with {0, 1, 1} and
        // busy 1.
        int next;
    };
    // Rows that share a body look at it at different ticks. With "ab" then a queued settext "cd",
    // tick 1 shows "a" and both commands listed; by tick 3 "ab" has ended, the second settext has
    // cleared the window and dropped the first from the list, and "c" stands alone. In the last
    // row "ab" takes two ticks, then the queued speed of 2 applies, so the third tick types "cd"
    // at once and leaves "ef" to come.
    const Case cases[] = {
        {"addtext while typing continues on the same line: still busy", R"(
            invokem mod:0, 15, "ab"
            invokem mod:0, 16, "cd"
            invokem mod:0, 16, "ef")",
         5, 8 + width("abcde"), 8, 1, {0, 1, 1}, 3},
        {"and idle once the third piece is typed", R"(
            invokem mod:0, 15, "ab"
            invokem mod:0, 16, "cd"
            invokem mod:0, 16, "ef")",
         6, 8 + width("abcdef"), 8, 0, {0, 1, 1}, 3},
        {"a queued settext clears only in its turn", R"(
            invokem mod:0, 15, "ab"
            invokem mod:0, 15, "cd")",
         1, 8 + width("a"), 8, 1, {0, 0}, 1},
        {"and the list then starts with it", R"(
            invokem mod:0, 15, "ab"
            invokem mod:0, 15, "cd")",
         3, 8 + width("c"), 8, 1, {0}, 1},
        {"showall types every pending text in one frame", R"(
            invokem mod:0, 15, "ab"
            invokem mod:0, 16, "cd"
            invokem mod:0, 16, "e\nf"
            invokem mod:0, 20)",
         1, 8 + width("f"), 8 + h, 0, {0, 1, 1}, 3},
        {"cleartext runs what is pending, then empties window and list", R"(
            invokem mod:0, 15, "ab"
            invokem mod:0, 7, 248, 0, 0
            invokem mod:0, 16, "cd"
            invokem mod:0, 17)",
         1, 8, 8, 0, {}, 0},
        {"an idle settext drops the old list", R"(
            invokem mod:0, 15, "ab"
            invokem mod:0, 16, "cd"
            invokem mod:0, 20
            invokem mod:0, 15, "e")",
         1, 8 + width("e"), 8, 0, {0}, 1},
        {"idle style calls are not recorded", R"(
            invokem mod:0, 7, 248, 0, 0
            invokem mod:0, 18, 2
            invokem mod:0, 6, ""
            invokem mod:0, 15, "ab")",
         1, 8 + width("ab"), 8, 0, {0}, 1},
        {"idle rubi and references are recorded like an idle addtext", R"(
            invokem mod:0, 23, "ab", "r"
            invokem mod:0, 20
            invokem mod:0, 24, 5, 0
            invokem mod:0, 25)",
         1, 8 + width("ab"), 8, 0, {6, 7, 8}, 3},
        {"queued style commands run between texts", R"(
            invokem mod:0, 15, "ab"
            invokem mod:0, 18, 2
            invokem mod:0, 7, 248, 0, 0
            invokem mod:0, 24, 3, 0
            invokem mod:0, 16, "cdef")",
         3, 8 + width("abcd"), 8, 1, {0, 3, 2, 7, 1}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(startapp(windowapp(c.body)));
        tick(c.ticks);
        MessageWindow* w = window(0);
        EXPECT_EQ(text(0)->cursorx, c.cursorx);
        EXPECT_EQ(text(0)->cursory, c.cursory);
        EXPECT_EQ(w->busy, c.busy);
        EXPECT_EQ(kinds(w), c.kinds);
        EXPECT_EQ(nextindex(w), c.next);
        // Each row runs an app of its own inside one test, so the app is ended and the fixture's
        // quit flag and tick count are put back by hand before the next start.
        finish();
        quit = false;
        ticks = 0;
    }
}

// Uses windowmodule directly, since windowapp would set the speed to 1 and the half-byte step
// would be lost.
TEST_F(TxwTest, AnEmptyTextAtHalfAByteATickKeepsTheWindowBusyForOneTick) {
    // The first tick's target, 0.5, reaches nothing; the second reaches the
    // end of the empty text.
    ASSERT_TRUE(startapp(windowmodule("decl Number", 400, 100, 0, 0, true, "invokem mod:0, 15, \"\"\n")));
    tick();
    EXPECT_EQ(window(0)->busy, 1);
    EXPECT_EQ(text(0)->isfinished(), 0);
    tick();
    EXPECT_EQ(window(0)->busy, 0);
    EXPECT_EQ(text(0)->isfinished(), 1);
}

TEST_F(TxwTest, AMoveAloneDoesNotMakeTheWindowBusy) {
    // The move ends at (100, 50) after 10 ticks; busy is looked at in every one of them, the last
    // included.
    ASSERT_TRUE(startapp(windowapp("invokem mod:0, 21, 100, 50, 10\n")));
    for (int t = 1; t <= 10; ++t) {
        tick();
        EXPECT_EQ(window(0)->busy, 0) << t;
    }
    EXPECT_EQ(text(0)->x, 100.0f);
    EXPECT_EQ(text(0)->y, 50.0f);
    // A text typed while the window moves keeps it busy as long as it types.
    finish();
    quit = false;
    ticks = 0;
    // Three bytes against a move of ten ticks: busy must drop at tick 3, with the move still under
    // way.
    ASSERT_TRUE(startapp(windowapp("invokem mod:0, 21, 100, 50, 10\ninvokem mod:0, 15, \"abc\"\n")));
    tick(2);
    EXPECT_EQ(window(0)->busy, 1);
    tick();
    EXPECT_EQ(window(0)->busy, 0);
}

// Timeline: the first square types in ticks 1 and 2, the queued red then takes effect, and the
// second square types in ticks 3 and 4. The Waiter holds the script until the window is idle, so
// the blue call meets an empty queue.
TEST_F(TxwTest, AColourQueuedBetweenTwoPiecesColoursTheSecond) {
    ASSERT_TRUE(startapp(windowapp(R"(
        invokem mod:0, 15, "\x81\xa1"
        invokem mod:0, 7, 248, 0, 0
        invokem mod:0, 16, "\x81\xa1"
        invokem mod:1, 2, mod:0
        invokem mod:0, 7, 0, 0, 248
        invokef trace, 1
    )")));
    const int sq = width(square), h = lineheight();
    TextWindowSprite* s = text(0);
    tick();
    // Red is not yet in effect while the first square types.
    EXPECT_EQ(s->textcolor.r, 255);
    EXPECT_EQ(s->textcolor.b, 255);
    tick();
    EXPECT_GT(count(s->textlayer, 8, 8, 8 + sq, 8 + h, white16), 0);
    tick(2);
    EXPECT_GT(count(s->textlayer, 8 + sq, 8, 8 + 2 * sq, 8 + h, red16), 0);
    EXPECT_EQ(count(s->textlayer, 8 + sq, 8, 8 + 2 * sq, 8 + h, white16), 0);
    EXPECT_GT(count(s->textlayer, 8, 8, 8 + sq, 8 + h, white16), 0);
    // Idle: the colour applies at once and is not recorded.
    tick();
    EXPECT_EQ(traces(), (std::vector<float>{1}));
    EXPECT_EQ(s->textcolor.b, 248);
    EXPECT_EQ(s->textcolor.r, 0);
    // Only the red call is in the list; the blue one changed the colour without leaving a command.
    EXPECT_EQ(kinds(window(0)), (std::vector<uint32_t>{0, 2, 1}));
    // On the screen too.
    EXPECT_GT(screencount(8 + sq, 8, 8 + 2 * sq, 8 + h, red16), 0);
}

// Spacing does not queue behind the running text as a colour does: it reaches the characters of
// the very text being typed.
TEST_F(TxwTest, SetspaceWhileTypingSpacesTheCharactersStillToCome) {
    ASSERT_TRUE(startapp(windowapp(R"(
        invokem mod:0, 15, "aaa"
        invokem mod:1, 1, 1
        invokem mod:0, 19, 10, 0
        invokef trace, 1
    )")));
    const int a = width("a");
    tick();
    EXPECT_EQ(text(0)->cursorx, 8 + a);
    EXPECT_EQ(traces(), (std::vector<float>{1}));
    tick(2);
    // The first "a" keeps its plain advance; the two typed after the call each advance by 10 more,
    // 20 in all.
    EXPECT_EQ(text(0)->cursorx, 8 + a + 2 * (a + 10));
}

TEST_F(TxwTest, RefendWaitsForItsTurnWhileTypingAndActsAtOnceWhenIdle) {
    ASSERT_TRUE(startapp(windowapp(R"(
        invokem mod:0, 24, 5, 0
        invokem mod:0, 25
        invokem mod:0, 15, "ab"
        invokem mod:0, 24, 6, 0
        invokem mod:0, 16, "cd"
        invokem mod:0, 25
        invokem mod:0, 16, "e"
    )")));
    // The idle reference is closed at once, and the idle settext dropped it.
    TextWindowSprite* s = text(0);
    EXPECT_EQ(regions(s).size(), 0u);
    // Two ticks finish "ab", and the queued reference 6 opens at the cursor, before any byte of
    // "cd".
    tick(2);
    ASSERT_EQ(regions(s).size(), 1u);
    EXPECT_EQ(regions(s)[0]->id, 6u);
    EXPECT_EQ(regions(s)[0]->closed, 0u);
    tick(2);
    ASSERT_EQ(regions(s).size(), 1u);
    EXPECT_EQ(regions(s)[0]->closed, 1u);
    EXPECT_EQ(regions(s)[0]->left, 8 + width("ab"));
    EXPECT_EQ(regions(s)[0]->right, 8 + width("abcd"));
    // "e" is typed after the reference was closed, so the region must not grow.
    tick();
    EXPECT_EQ(regions(s)[0]->right, 8 + width("abcd"));
}

// The fill goes to the window's own sprite and the text to a separate layer, which is why each is
// probed on its own surface.
TEST_F(TxwTest, FillKeepsTheTextAndHiddenWindowsKeepTyping) {
    ASSERT_TRUE(startapp(windowapp(R"(
        invokem mod:0, 15, "\x81\xa1"
        invokem mod:0, 20
        invokem mod:0, 9, 0, 0, 248
        invokem mod:1, 1, 2
        invokef showmsgboxes, 0
        invokem mod:0, 15, "ab"
    )")));
    const int sq = width(square), h = lineheight();
    MessageWindow* w = window(0);
    EXPECT_EQ(w->fill[2], 248);
    EXPECT_EQ(texel(w->sprite, 100, 50), blue16);
    // The fill did not touch the layer.
    EXPECT_GT(count(text(0)->textlayer, 8, 8, 8 + sq, 8 + h, white16), 0);
    tick();
    EXPECT_GT(screencount(8, 8, 8 + sq, 8 + h, white16), 0);
    // Five ticks in all cover the wait of two, the hiding, and the two bytes typed while hidden.
    tick(4);
    EXPECT_EQ(w->visible, 0);
    // Hidden: nothing on the screen, yet the text went on.
    EXPECT_EQ(screencount(0, 0, 400, 100), 0);
    EXPECT_EQ(text(0)->cursorx, 8 + width("ab"));
    EXPECT_EQ(text(0)->isfinished(), 1);
}

TEST_F(TxwTest, CleartextLetsAPendingColourTakeEffect) {
    ASSERT_TRUE(startapp(windowapp(R"(
        invokem mod:0, 15, "ab"
        invokem mod:0, 7, 248, 0, 0
        invokem mod:0, 16, "cd"
        invokem mod:0, 17
    )")));
    // No tick has been run since the start: cleartext works through the whole queue inside the
    // script's call, so the red is already set and the layer already empty.
    EXPECT_EQ(text(0)->textcolor.r, 248);
    EXPECT_EQ(text(0)->textcolor.g, 0);
    EXPECT_EQ(text(0)->isfinished(), 1);
    EXPECT_EQ(count(text(0)->textlayer, 0, 0, 400, 100), 0);
}

TEST_F(TxwTest, ABusyWindowHoldsAWaiterUntilItsLastPieceIsTyped) {
    ASSERT_TRUE(startapp(windowapp(R"(
        invokem mod:0, 15, "ab"
        invokem mod:0, 16, "c"
        invokem mod:1, 2, mod:0
        invokef trace, 1
    )")));
    // "ab" is complete here, but "c" is still queued, so the window counts as busy and the script
    // stays held.
    tick(2);
    EXPECT_TRUE(traces().empty());
    tick();
    // Pairs of tick and traced value: three bytes, so the script goes on at tick 3.
    EXPECT_EQ(timed(), (std::vector<std::pair<int, float>>{{3, 1}}));
}

TEST_F(TxwTest, MethodsBeforeCreatePopTheirArgumentsAndChangeNothing) {
    ASSERT_TRUE(startapp(holding(R"(
        decl TXW                ; 0
        decl Waiter             ; 1
        invokem mod:1, 1, 1
        invokem mod:0, 15, "a"
        invokem mod:0, 16, "a"
        invokem mod:0, 7, 1, 2, 3
        invokem mod:0, 6, "f.fnt"
        invokem mod:0, 22, "f.fnt"
        invokem mod:0, 9, 1, 2, 3
        invokem mod:0, 17
        invokem mod:0, 18, 3
        invokem mod:0, 19, 1, 2
        invokem mod:0, 20
        invokem mod:0, 23, "a", "b"
        invokem mod:0, 24, 1, 0
        invokem mod:0, 25
        invokef trace, 1
    )", 1)));
    tick(20);
    // The trace at the end is reached only if the script got through every call above it.
    EXPECT_EQ(traces(), (std::vector<float>{1}));
    MessageWindow* w = window(0);
    EXPECT_EQ(w->sprite, nullptr);
    EXPECT_EQ(w->commands, nullptr);
    EXPECT_EQ(w->busy, 0);
    EXPECT_EQ(*process()->stuck, nullptr);
    EXPECT_TRUE(boxes().empty());
}

TEST_F(TxwTest, WrongArgumentCounts) {
    // The methods of their own fail silently; load, render, clear and the
    // Image methods show the count message naming the window's type.
    struct Case {
        const char* call;
        const char* message;  // null: none
    };
    const Case cases[] = {
        {"invokem mod:0, 15", nullptr},
        {"invokem mod:0, 16, \"a\", \"b\"", nullptr},
        {"invokem mod:0, 24, 5", nullptr},
        {"invokem mod:0, 7, 1, 2", nullptr},
        {"invokem mod:0, 0, \"w\", 1, 2", nullptr},
        {"invokef showmsgboxes", nullptr},
        {"invokem mod:0, 1, \"w\"", "load"},
        {"invokem mod:0, 3", "render"},
        {"invokem mod:0, 4, 1", "clear"},
        {"invokem mod:0, 2, 1", "setposition"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        // The wait puts the wrong call at a later tick than the create, and the trace after it
        // shows that the script carries on.
        ASSERT_TRUE(startapp(windowapp("invokem mod:1, 1, 1\n" + std::string(c.call) + "\ninvokef trace, 1\n")));
        tick(2);
        EXPECT_EQ(traces(), (std::vector<float>{1}));
        auto b = boxes();
        if (c.message) {
            ASSERT_EQ(b.size(), 1u);
            EXPECT_EQ(b[0].text, std::string("引数の数が違います(TXW.") + c.message + ")");
            EXPECT_EQ(b[0].caption, c.message);
        } else {
            EXPECT_TRUE(b.empty());
        }
        EXPECT_EQ(window(0)->commands, nullptr);
        finish();
        // Recorded boxes would otherwise be counted again in the next case, which expects one or
        // none.
        plat::clearmessageboxes();
        quit = false;
        ticks = 0;
    }
}

// Each script pushes its argument, then the count, then calls. Cut down to 1, the first count
// would set the speed to 3 and the second would hide the window; rounded up to 1, the third would
// hide it too. Speed 1 and visible 1 rule these out.
TEST_F(TxwTest, AFractionalCountIsAWrongCount) {
    // The count is compared as the script pushed it: 1.5 is not 1, for the
    // window's own methods and for showmsgboxes alike.
    const char* calls[] = {
        "pushf 3\npushf 1.5\ncallm mod:0, 18",
        "pushf 0\npushf 1.5\ncallf showmsgboxes",
        "pushf 0\npushf 0.5\ncallf showmsgboxes",
    };
    for (const char* call : calls) {
        SCOPED_TRACE(call);
        ASSERT_TRUE(startapp(windowapp("invokem mod:1, 1, 1\n" + std::string(call) + "\ninvokef trace, 1\n")));
        tick(2);
        EXPECT_EQ(traces(), (std::vector<float>{1}));
        EXPECT_EQ(text(0)->speed, 1.0f);
        EXPECT_EQ(window(0)->visible, 1);
        EXPECT_TRUE(boxes().empty());
        finish();
        quit = false;
        ticks = 0;
    }
}

TEST_F(TxwTest, LoadTakesAFileBackgroundAndAFailedLoadKeepsTheOldOne) {
    bmp("bg.bmp", 200, 60, 0x0000F8);
    // Has the right first two bytes and nothing usable after them, so it fails while being read,
    // where missing.bmp fails to open.
    writefile("bad.bmp", {'B', 'M', 0, 0});
    ASSERT_TRUE(startapp(holding(R"(
        decl TXW                ; 0
        decl Waiter             ; 1
        decl Number             ; 2
        invokem mod:0, 1, "bg.bmp", 0, 0
        invokem mod:0, 2, 20, 30
        invokem mod:0, 15, "ab"
        invokem mod:0, 20
        invokem mod:1, 1, 1
        invokem mod:0, 1, "missing.bmp", 0, 0
        invokem mod:0, 1, "bad.bmp", 0, 0
        invokef trace, 1
    )", 1)));
    tick(3);
    EXPECT_EQ(traces(), (std::vector<float>{1}));
    MessageWindow* w = window(0);
    EXPECT_STREQ(w->filename, "bg.bmp");
    EXPECT_EQ(w->fromfile, 1u);
    ASSERT_NE(text(0)->textlayer, nullptr);
    EXPECT_EQ(text(0)->getwidth(), 200);
    // The file's width of 200 less the 8-pixel margin: the text area follows the loaded picture.
    EXPECT_EQ(text(0)->right, 192);
    EXPECT_EQ(text(0)->textlayer->getwidth(), 200);
    EXPECT_EQ(texel(w->sprite, 100, 50), blue16);
    // The text typed before the failed loads is still on the layer.
    EXPECT_GT(count(text(0)->textlayer, 8, 8, 8 + width("ab"), 8 + lineheight()), 0);
}

TEST_F(TxwTest, TheWindowMovesWithItsLayerAndFadeShowsNothing) {
    ASSERT_TRUE(startapp(windowapp(R"(
        invokem mod:0, 10, 1, 0
        invokem mod:0, 21, 100, 50, 4
    )")));
    // Exactly the length of the move, so the sprite and its layer must both have arrived.
    tick(4);
    EXPECT_EQ(text(0)->x, 100.0f);
    EXPECT_EQ(text(0)->textlayer->x, 100.0f);
    EXPECT_EQ(text(0)->textlayer->y, 50.0f);
    // The fade is stored and not run: the window keeps its alpha.
    EXPECT_EQ(window(0)->fadestep, 1.0f);
    EXPECT_EQ(window(0)->alpha, 16.0f);
    EXPECT_EQ(text(0)->drawstate.alpha, 16);
}
