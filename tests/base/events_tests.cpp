// Event checks in a running app: presses and releases, sprite clicks over
// other sprites, mouse over and leave, locked frames, the old-style slots,
// keys, the joystick and display-mode changes.
#include "apptest.h"
#include "engine/events.h"

namespace {
// A handler that traces the one value its event pushed.
std::string handler1(const std::string& label) {
    // The popped value lands in 0:0, the handler's own Number, so the module's mod: variables stay
    // untouched.
    return label + ": decl Number\npop 0:0\ninvokef trace, 0:0\nend\n";
}
// A handler that traces the two values (x, y) its event pushed, after a
// marker.
std::string handlerxy(const std::string& label, int marker) {
    // The stack gives back the last value first, so y is popped into 0:1 before x into 0:0. A
    // press at (300, 200) with marker 100 traces 100, 300, 200.
    return label + ": decl Number\ndecl Number\npop 0:1\npop 0:0\ninvokef trace, " + std::to_string(marker) +
           "\ninvokef trace, 0:0\ninvokef trace, 0:1\nend\n";
}
// Every script that appends this must declare its Waiter as the third variable, since mod:2 is
// fixed here. It follows the main body and precedes the handlers: the endless jump keeps the main
// code from running on into their labels.
const char* hold = "hold: invokem mod:2, 1, 0\njmp hold\n";
}  // namespace

// Image 0 covers 0 to 39 both ways and image 1, drawn later, covers 10 to 29. So (15, 15) lies in
// both, (35, 35) only in the lower one and (300, 200) in neither.
TEST_F(AppTest, SpriteClicksGoToTheTopSpriteBeforeAPressEntry) {
    bmp("a.bmp", 40, 40, 0xF80000);
    bmp("b.bmp", 20, 20, 0x0000F8);
    ASSERT_TRUE(startapp(std::string(R"(
        decl Image              ; 0: below
        decl Image              ; 1: on top of it
        decl Waiter             ; 2
        invokem mod:0, 1, "a.bmp", 0, 0
        invokem mod:0, 4, 0, 0
        invokem mod:0, 5, 0
        invokem mod:1, 1, "b.bmp", 0, 0
        invokem mod:1, 4, 10, 10
        invokem mod:1, 5, 0
        invokef setevent, 0, press
        invokef setevent, 12, release
        invokem mod:0, 14, h0, 10
        invokem mod:1, 14, h1, 11
        invokem mod:1, 14, h1, 12     ; registered again: only this one is kept
        invokem mod:0, 15, r0, 20
    )") + hold + handler1("h0") + handler1("h1") + handler1("r0") + handlerxy("press", 100) +
                         handlerxy("release", 200)));
    // The press goes to the sprite on top; the release to the release entry.
    click(15, 15);
    // 12 comes from the last registration on the top image. Neither the lower image's 10 nor the
    // press marker 100 appears, so one press reaches one handler, while the release entry still
    // gets its own event.
    EXPECT_EQ(traces(), (std::vector<float>{12, 200, 15, 15}));
    clearprobe();
    click(35, 35);
    EXPECT_EQ(traces(), (std::vector<float>{10, 200, 35, 35}));
    clearprobe();
    // With no sprite under the cursor the press falls through to the press entry. Button down and
    // button up are ticked apart here, so that each trace can be tied to its half of the click.
    moveto(300, 200);
    mouse(true);
    tick();
    EXPECT_EQ(traces(), (std::vector<float>{100, 300, 200}));
    mouse(false);
    tick();
    EXPECT_EQ(traces(), (std::vector<float>{100, 300, 200, 200, 300, 200}));
    clearprobe();
    // The false picks the other button, which runs the handler given to method 15. The release
    // entry adds no 200 here, so it answers only to the first button.
    click(5, 5, false);
    EXPECT_EQ(traces(), (std::vector<float>{20}));
    // One entry per object and kind.
    int clicks = 0;
    // Method 14 was called three times, once on image 0 and twice on image 1, so two entries
    // remain.
    for (EventEntry* e = process()->events; e; e = static_cast<EventEntry*>(e->next))
        if (e->kind == SpriteLeftClick) ++clicks;
    EXPECT_EQ(clicks, 2);
}

// The image covers 10 to 29 both ways, and the Clickable is 30 x 30 at (200, 200).
TEST_F(AppTest, MouseOverFiresOnEntryAndOnEveryMoveAndLeaveOnce) {
    bmp("b.bmp", 20, 20, 0x0000F8);
    ASSERT_TRUE(startapp(std::string(R"(
        decl Image              ; 0
        decl Clickable          ; 1: listed undrawn
        decl Waiter             ; 2
        invokem mod:0, 1, "b.bmp", 0, 0
        invokem mod:0, 4, 10, 10
        invokem mod:0, 5, 0
        invokem mod:0, 16, over, 1
        invokem mod:0, 17, leave, 2
        invokem mod:1, 0, "hot", 30, 30, 0, 0
        invokem mod:1, 2, 200, 200
        invokem mod:1, 3, 1
        invokem mod:1, 8, hot, 3
    )") + hold + handler1("over") + handler1("leave") + handler1("hot")));
    moveto(12, 12);
    tick();
    EXPECT_EQ(traces(), (std::vector<float>{1}));
    // A tick with the cursor at rest adds nothing, while the one-pixel move that follows fires
    // again although the cursor never left the image.
    tick();
    EXPECT_EQ(traces(), (std::vector<float>{1}));
    moveto(13, 12);
    tick();
    EXPECT_EQ(traces(), (std::vector<float>{1, 1}));
    EXPECT_EQ(image(1, 0)->hover, 1u);
    moveto(100, 100);
    // The second tick outside shows that leave does not repeat.
    tick();
    tick();
    EXPECT_EQ(traces(), (std::vector<float>{1, 1, 2}));
    EXPECT_EQ(image(1, 0)->hover, 0u);
    // The Clickable draws nothing, yet its click fires.
    EXPECT_EQ(pixel(210, 210), 0);
    click(210, 210);
    EXPECT_EQ(traces(), (std::vector<float>{1, 1, 2, 3}));
}

// Image 0 gets its handler before the frame is pushed and locked, image 1 after. The images lie
// apart, at x 0 and x 100, so overlap plays no part in the result.
TEST_F(AppTest, LockedFramesStopOlderSpriteEvents) {
    bmp("a.bmp", 20, 20, 0xF80000);
    ASSERT_TRUE(startapp(std::string(R"(
        decl Image              ; 0
        decl Image              ; 1
        decl Waiter             ; 2
        invokem mod:0, 1, "a.bmp", 0, 0
        invokem mod:0, 5, 0
        invokem mod:1, 1, "a.bmp", 0, 0
        invokem mod:1, 4, 100, 0
        invokem mod:1, 5, 0
        invokem mod:0, 14, h, 1
        pushframe
        invokef lockspriteevent
        invokem mod:1, 14, h, 2
    )") + hold + handler1("h")));
    // This click lands on image 0 and must leave no 1 in the trace; the next one shows that clicks
    // as such still work.
    click(5, 5);
    click(105, 5);
    EXPECT_EQ(traces(), (std::vector<float>{2}));
}

TEST_F(AppTest, OldStyleSlotsBelowVersion22) {
    // The version has to be set before startapp, because the script registers its handlers during
    // the start.
    version = 2.1;
    bmp("a.bmp", 20, 20, 0xF80000);
    ASSERT_TRUE(startapp(std::string(R"(
        decl Image              ; 0
        decl Image              ; 1
        decl Waiter             ; 2
        invokem mod:0, 1, "a.bmp", 0, 0
        invokem mod:0, 5, 0
        invokem mod:0, 14, h, 7.5
        invokem mod:0, 15, h, 8
    )") + hold + handler1("h")));
    // No event entries: the handlers sit in the object record's slots.
    EXPECT_EQ(process()->events, nullptr);
    ObjectRecord* r = process()->findobject(image(1, 0));
    ASSERT_NE(r, nullptr);
    // A slot with a module set holds a registered handler; an unused one would not tell the two
    // styles apart.
    EXPECT_NE(r->slots[slotleftclick].module, nullptr);
    click(5, 5);
    click(5, 5, false);
    // The fraction of 7.5 survives, so a slot keeps its value as a float and not as an integer.
    EXPECT_EQ(traces(), (std::vector<float>{7.5f, 8}));
}

// Each pass of the loop traces two numbers, the state of key 30 (DIK_A) and that of 256, which
// lies past the 256 key codes and reads as 0. The wait of one tick makes it one pass per tick.
TEST_F(AppTest, KeysAndGetkeystate) {
    ASSERT_TRUE(startapp(std::string(R"(
        decl Number             ; 0
        decl Number             ; 1
        decl Waiter             ; 2
        invokef setevent, 3, key
        invokef setevent, 3, key2
    loop:
        invokef getkeystate, 30
        pop mod:0
        invokef trace, mod:0
        invokef getkeystate, 256
        pop mod:1
        invokef trace, mod:1
        invokem mod:2, 1, 1
        jmp loop
    )") + handler1("key") + handler1("key2")));
    // Drops the pass that already ran during the start.
    clearprobe();
    plat::injectkey(plat::DIK_A, true);
    plat::injectkey(plat::DIK_S, true);
    tick();
    // The second registration replaced the first; the entry fires with the
    // first pressed key, and the state is left alone for the script.
    EXPECT_EQ(traces(), (std::vector<float>{1, 0, 30}));
    clearprobe();
    tick();
    // The state goes 1 on the tick of the press, 2 while held, 3 on the tick of the release, then
    // 0. No second 30 appears, so a held key does not fire its entry again.
    EXPECT_EQ(traces(), (std::vector<float>{2, 0}));
    clearprobe();
    plat::injectkey(plat::DIK_A, false);
    tick();
    tick();
    // Two ticks give two passes: 3 and 0 for the release, then 0 and 0.
    EXPECT_EQ(traces(), (std::vector<float>{3, 0, 0, 0}));
}

TEST_F(AppTest, JoystickDirectionsAndButtons) {
    // A default state stands for a centred stick with no button down. It is injected before the
    // start so that the app finds a joystick from its first tick.
    plat::joystate none;
    plat::injectjoystick(true, none);
    ASSERT_TRUE(startapp(std::string(R"(
        decl Number             ; 0
        decl Number             ; 1
        decl Waiter             ; 2
        invokef setevent, 5, dir
        invokef setevent, 7, button
    )") + hold + handler1("dir") + handler1("button")));
    tick();
    EXPECT_TRUE(traces().empty());
    struct row {
        int x, y;
        float direction;
    };
    // The directions are 0 left, 1 up, 2 right and 3 down, with positive y pointing down. The last
    // row pushes right and down at once and expects 3 alone, so the vertical axis wins there.
    // Recentring after each row makes the next push a new one.
    for (row r : {row{0, 1000, 3}, row{0, -1000, 1}, row{1000, 0, 2}, row{-1000, 0, 0}, row{1000, 1000, 3}}) {
        clearprobe();
        plat::joystate s;
        s.x = r.x;
        s.y = r.y;
        plat::injectjoystick(true, s);
        tick();
        EXPECT_EQ(traces(), (std::vector<float>{r.direction})) << r.x << "," << r.y;
        plat::injectjoystick(true, none);
        tick();
    }
    clearprobe();
    plat::joystate b;
    // DirectInput marks a pressed button by the high bit of its byte. Of 4 and 6, pressed
    // together, only the lower number is reported, and the second tick with both still held adds
    // nothing.
    b.buttons[4] = 0x80;
    b.buttons[6] = 0x80;
    plat::injectjoystick(true, b);
    tick();
    tick();
    EXPECT_EQ(traces(), (std::vector<float>{4}));
}

TEST_F(AppTest, DisplayModeChangeFiresTheFirstPolledEntryOnly) {
    // m1 and m2 pop nothing and trace constants that tell which of them ran. The wait of 2 ticks
    // moves the mode switch out of the start and into a normal tick.
    ASSERT_TRUE(startapp(std::string(R"(
        decl Number             ; 0
        decl Number             ; 1
        decl Waiter             ; 2
        invokef setevent, 2, m1
        invokef setevent, 2, m2
        invokem mod:2, 1, 2
        invokef setdisplaymode, 0
        pop mod:0
        invokef trace, mod:0
    )") + hold + "m1: invokef trace, 1\nend\nm2: invokef trace, 2\nend\n"));
    tick(3);
    // The 0 is the script's own trace of what setdisplaymode returned; the 2 shows that the
    // handler registered last answers and m1 stays silent.
    EXPECT_EQ(traces(), (std::vector<float>{0, 2}));
    EXPECT_EQ(process()->getdisplaymode(), 0);
}

// An Image-derived type of another plug-in registers its sprite events
// without an owner: the base plug-in owns, checks and frees them.
TEST_F(AppTest, SpriteEventsOfAnotherPluginsImageTypeBelongToTheBase) {
    ASSERT_TRUE(startapp(std::string(R"(
        decl Tile               ; 0
        decl Number             ; 1
        decl Waiter             ; 2
        invokem mod:0, 0, "tile", 20, 20, 0, 0
        invokem mod:0, 3, 255, 255, 255
        invokem mod:0, 1, 50, 50
        invokem mod:0, 2, 0
        invokem mod:0, 4, h, 42
    )") + hold + handler1("h")));
    // The entry must exist before its owner and data are read through the pointer.
    ASSERT_NE(process()->events, nullptr);
    EXPECT_EQ(process()->events->owner, pluginlist->module);
    EXPECT_EQ(static_cast<SpriteEventData*>(process()->events->data)->object, var(1, 0));
    click(55, 55);
    EXPECT_EQ(traces(), (std::vector<float>{42}));
    // The fill of 255, 255, 255 loses its low bits in the 16-bit frame, which keeps 5, 6 and 5
    // bits per colour.
    EXPECT_EQ(pixel(55, 55), rgb565(0xF8, 0xFC, 0xF8));
}

TEST_F(AppTest, EditGettext) {
    // The String starts as "before", so an empty result proves that gettext wrote to it. The later
    // wait of 3 ticks leaves time to click and type before the text is read again.
    ASSERT_TRUE(startapp(std::string(R"(
        decl Edit               ; 0
        decl String             ; 1
        decl Waiter             ; 2
        decl Edit               ; 3: never made
        sets mod:1, "before"
        invokem mod:0, 0, "e", 100, 20, 0, 0
        invokem mod:0, 3, 1
        invokem mod:0, 12, mod:1
        invokef tracetext, mod:1
        invokem mod:2, 1, 1
        invokem mod:3, 12, mod:1
        invokef trace, 1
        invokem mod:2, 1, 3
        invokem mod:0, 12, mod:1
        invokef tracetext, mod:1
    )") + hold));
    // An entry without text gives the empty text.
    EXPECT_EQ(texts(), (std::vector<std::string>{""}));
    tick();  // drawn once, so that a click can give it the focus
    click(10, 10);
    // Posted messages are only queued here; the ticks below deliver them to the entry that has the
    // focus.
    plat::postmessage(app->hwnd, plat::WM_CHAR, 'o', 0);
    plat::postmessage(app->hwnd, plat::WM_CHAR, 'k', 0);
    tick(2);
    // gettext on an Edit without a sprite stopped the script for that tick.
    EXPECT_EQ(traces(), (std::vector<float>{1}));
    EXPECT_EQ(texts(), (std::vector<std::string>{"", "ok"}));
    EXPECT_TRUE(boxes().empty());
}
