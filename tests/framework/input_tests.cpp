// The input poll: the four-state machine, registered keys, mouse position,
// the controller, and the keyboard focus given by a left press.
#include "fwtest.h"

namespace {

// Raw device states are injected into the platform layer, the application is polled, and the
// resulting button states, cursor position and focus are compared. Each poll moves a button one
// step, so pressed and released last a single poll and the number of polls matters as much as what
// is injected. The key array belongs to the fixture and the application only points to it, which
// is why the two are parted before the application is destroyed. The focus tests add sprites and a
// drawn frame, because a left press is resolved against what was last drawn.
class InputTest : public AppTest {
protected:
    jz3KeyState keys[3] = {{plat::DIK_Z, BUTTON_UP}, {plat::DIK_RETURN, BUTTON_UP}, {plat::DIK_KANJI, BUTTON_UP}};

    // The count must match the length of the array, since the poll goes through that many entries
    // of a plain pointer.
    TestApp* makeinputapp() {
        makeapp();
        app->inputstate.keys = keys;
        app->inputstate.keycount = 3;
        return app.get();
    }
    void TearDown() override {
        if (app) {
            app->inputstate.keys = nullptr;
            app->inputstate.keycount = 0;
        }
        AppTest::TearDown();
    }
};

// A button that goes down reads pressed once and then held, and one that comes up reads released
// once and then up. Going down again straight after a release gives pressed without passing
// through up. Values outside the four states, here 7 and -1, are left as they are.
TEST(ButtonState, StepsThroughTheFourStates) {
    struct Case {
        jz3ButtonState from;
        bool down;
        jz3ButtonState to;
    } cases[] = {
        {BUTTON_UP, true, BUTTON_PRESSED},        {BUTTON_UP, false, BUTTON_UP},
        {BUTTON_PRESSED, true, BUTTON_HELD},      {BUTTON_PRESSED, false, BUTTON_RELEASED},
        {BUTTON_HELD, true, BUTTON_HELD},         {BUTTON_HELD, false, BUTTON_RELEASED},
        {BUTTON_RELEASED, true, BUTTON_PRESSED},  {BUTTON_RELEASED, false, BUTTON_UP},
        {jz3ButtonState(7), true, jz3ButtonState(7)}, {jz3ButtonState(-1), false, jz3ButtonState(-1)},
    };
    for (const Case& c : cases) {
        jz3ButtonState s = c.from;
        jz3buttonstep(s, c.down);
        EXPECT_EQ(s, c.to) << int(c.from) << " " << c.down;
    }
}

// Enter goes down, up, down and up again from the second poll on, so it reads pressed, released,
// pressed, released and at last up. Z stays down for three polls meanwhile, which shows that the
// keys step independently of each other.
TEST_F(InputTest, RegisteredKeysFollowTheKeyboardPollByPoll) {
    makeinputapp();
    // Per poll: which of Z, Enter and the zenkaku key are down, and the
    // states expected after it.
    struct Step {
        bool z, enter, kanji;
        jz3ButtonState sz, senter, skanji;
    } steps[] = {
        {true, false, false, BUTTON_PRESSED, BUTTON_UP, BUTTON_UP},
        {true, true, false, BUTTON_HELD, BUTTON_PRESSED, BUTTON_UP},
        {true, false, true, BUTTON_HELD, BUTTON_RELEASED, BUTTON_PRESSED},
        {false, true, false, BUTTON_RELEASED, BUTTON_PRESSED, BUTTON_RELEASED},
        {false, false, false, BUTTON_UP, BUTTON_RELEASED, BUTTON_UP},
        {false, false, false, BUTTON_UP, BUTTON_UP, BUTTON_UP},
    };
    int i = 0;
    for (const Step& s : steps) {
        plat::injectkey(plat::DIK_Z, s.z);
        plat::injectkey(plat::DIK_RETURN, s.enter);
        plat::injectkey(plat::DIK_KANJI, s.kanji);
        app->getinputstate();
        EXPECT_EQ(keys[0].state, s.sz) << "poll " << i;
        EXPECT_EQ(keys[1].state, s.senter) << "poll " << i;
        EXPECT_EQ(keys[2].state, s.skanji) << "poll " << i;
        ++i;
    }
    // The library never changes the codes or the count.
    EXPECT_EQ(keys[0].code, plat::DIK_Z);
    EXPECT_EQ(app->inputstate.keycount, 3);
}

// The state is both the result of the poll and its memory. Held and pressed both step to released,
// so a reader that marks a press as consumed does not lose the release. Overwriting released with
// up ends the sequence early, and the next poll stays at up.
TEST_F(InputTest, ReadersMayWriteStatesAndThePollGoesOnFromThem) {
    makeinputapp();
    plat::injectmousebutton(plat::VK_LBUTTON, true);
    app->getinputstate();
    EXPECT_EQ(app->inputstate.lbutton, BUTTON_PRESSED);
    app->inputstate.lbutton = BUTTON_HELD;  // consumed by a reader
    plat::injectmousebutton(plat::VK_LBUTTON, false);
    app->getinputstate();
    EXPECT_EQ(app->inputstate.lbutton, BUTTON_RELEASED);
    app->inputstate.lbutton = BUTTON_UP;
    app->getinputstate();
    EXPECT_EQ(app->inputstate.lbutton, BUTTON_UP);
}

// Both buttons stay physically down throughout. Losing the window takes them from held straight to
// up, so nothing reacts to a release that never happened, and regaining it reads as a new press.
TEST_F(InputTest, DeactivationSetsEverythingUpWithoutARelease) {
    makeinputapp();
    plat::injectkey(plat::DIK_Z, true);
    plat::injectmousebutton(plat::VK_RBUTTON, true);
    app->getinputstate();
    // The second poll is needed to reach held, from which an ordinary release would be easy to
    // tell apart.
    app->getinputstate();
    EXPECT_EQ(keys[0].state, BUTTON_HELD);
    EXPECT_EQ(app->inputstate.rbutton, BUTTON_HELD);
    plat::sendmessage(app->hwnd, plat::WM_ACTIVATE, plat::WA_INACTIVE, 0);
    app->getinputstate();
    EXPECT_EQ(keys[0].state, BUTTON_UP);
    EXPECT_EQ(app->inputstate.rbutton, BUTTON_UP);
    plat::sendmessage(app->hwnd, plat::WM_ACTIVATE, plat::WA_ACTIVE, 0);
    app->getinputstate();
    EXPECT_EQ(keys[0].state, BUTTON_PRESSED);
    EXPECT_EQ(app->inputstate.rbutton, BUTTON_PRESSED);
}

// Unlike a deactivation, a failed read goes through the normal steps, so the key reads released
// and not up. The injected key is still down when reading works again, which makes it a new press.
TEST_F(InputTest, AKeyboardThatCannotBeReadCountsAsAllKeysUp) {
    makeinputapp();
    plat::injectkey(plat::DIK_Z, true);
    app->getinputstate();
    EXPECT_EQ(keys[0].state, BUTTON_PRESSED);
    plat::setkeyboardfailure(true);
    app->getinputstate();
    EXPECT_EQ(keys[0].state, BUTTON_RELEASED);
    plat::setkeyboardfailure(false);
    app->getinputstate();
    EXPECT_EQ(keys[0].state, BUTTON_PRESSED);  // the rebuilt keyboard reads again
}

// The limit is exclusive: 100 in either direction is still rest, and 101 counts. Negative y is up,
// and the axes are judged separately, so (-1000, 1000) gives left and down together.
TEST_F(InputTest, TheStickCountsOnlyBeyondAHundred) {
    // The controller is plugged in before the application is created, since the next check expects
    // it to have been picked up by then.
    plat::injectjoystick(true, plat::joystate{});
    makeinputapp();
    ASSERT_NE(app->input.joystick, nullptr);
    struct Case {
        int32_t x, y;
        bool left, right, up, down;
    } cases[] = {
        {0, 0, false, false, false, false},     {-100, 100, false, false, false, false},
        {100, -100, false, false, false, false}, {-101, 0, true, false, false, false},
        {101, 0, false, true, false, false},     {0, -101, false, false, true, false},
        {0, 101, false, false, false, true},     {-1000, 1000, true, false, false, true},
    };
    for (const Case& c : cases) {
        // Two polls from rest: the direction reads held when it is pushed.
        app->inputstate.joyleft = app->inputstate.joyright = BUTTON_UP;
        app->inputstate.joyup = app->inputstate.joydown = BUTTON_UP;
        plat::joystate s;
        s.x = c.x;
        s.y = c.y;
        plat::injectjoystick(true, s);
        // The first poll gives pressed and the second held, while a direction that is not pushed
        // stays up through both.
        app->getinputstate();
        app->getinputstate();
        auto expect = [](bool pushed) { return pushed ? BUTTON_HELD : BUTTON_UP; };
        EXPECT_EQ(app->inputstate.joyleft, expect(c.left)) << c.x << "," << c.y;
        EXPECT_EQ(app->inputstate.joyright, expect(c.right)) << c.x << "," << c.y;
        EXPECT_EQ(app->inputstate.joyup, expect(c.up)) << c.x << "," << c.y;
        EXPECT_EQ(app->inputstate.joydown, expect(c.down)) << c.x << "," << c.y;
    }
}

TEST_F(InputTest, AnUnpluggedControllerReadsAsReleasedNotFrozen) {
    plat::injectjoystick(true, plat::joystate{});
    makeinputapp();
    plat::joystate s;
    s.x = -1000;
    s.buttons[3] = 0x80;
    s.buttons[8] = 0x80;
    plat::injectjoystick(true, s);
    app->getinputstate();
    app->getinputstate();
    EXPECT_EQ(app->inputstate.joyleft, BUTTON_HELD);
    EXPECT_EQ(app->inputstate.joybutton[3], BUTTON_HELD);
    EXPECT_EQ(app->inputstate.joybutton[8], BUTTON_HELD);
    // The state handed in still has the stick and both buttons pushed, so the release must come
    // from the missing controller and not from the values.
    plat::injectjoystick(false, s);
    app->getinputstate();
    EXPECT_EQ(app->inputstate.joyleft, BUTTON_RELEASED);
    EXPECT_EQ(app->inputstate.joybutton[3], BUTTON_RELEASED);
    // Released lasts one poll here too, after which the controls rest at up for as long as nothing
    // is plugged in.
    app->getinputstate();
    EXPECT_EQ(app->inputstate.joyleft, BUTTON_UP);
    EXPECT_EQ(app->inputstate.joybutton[8], BUTTON_UP);
}

// With no device object the poll has nothing to read and must leave every direction and button at
// rest, rather than fail or pick up stray values.
TEST_F(InputTest, WithoutAControllerItsStatesStayUp) {
    makeinputapp();
    EXPECT_EQ(app->input.joystick, nullptr);
    app->getinputstate();
    app->getinputstate();
    EXPECT_EQ(app->inputstate.joyleft, BUTTON_UP);
    EXPECT_EQ(app->inputstate.joydown, BUTTON_UP);
    for (jz3ButtonState b : app->inputstate.joybutton) EXPECT_EQ(b, BUTTON_UP);
}

TEST_F(InputTest, TheCursorIsReadInClientCoordinatesUnclipped) {
    makeinputapp();
    plat::rect r;
    // The expected values are offsets from the window's corner, which works because client (0, 0)
    // coincides with that corner here.
    plat::getwindowrect(app->hwnd, &r);
    struct Case {
        int sx, sy, cx, cy;
    } cases[] = {
        {r.left + 10, r.top + 20, 10, 20},
        {r.left - 5, r.top - 7, -5, -7},          // outside: passed on as it is
        {r.left + 700, r.top + 500, 700, 500},
    };
    for (const Case& c : cases) {
        plat::injectcursorpos(c.sx, c.sy);
        app->getinputstate();
        EXPECT_EQ(app->inputstate.mousex, c.cx);
        EXPECT_EQ(app->inputstate.mousey, c.cy);
    }
    // Read while inactive too.
    plat::sendmessage(app->hwnd, plat::WM_ACTIVATE, plat::WA_INACTIVE, 0);
    plat::injectcursorpos(r.left + 1, r.top + 2);
    app->getinputstate();
    EXPECT_EQ(app->inputstate.mousex, 1);
    EXPECT_EQ(app->inputstate.mousey, 2);
}

TEST_F(InputTest, InFullScreenTheScaledWindowMapsBackToTheClientArea) {
    makeapp(0);
    // The 640 x 480 frame fills the 1920 x 1080 desktop's height: scale
    // 2.25, 240 pixels of border left and right.
    ASSERT_EQ(plat::getsystemmetrics(plat::SM_CXSCREEN), 1920);
    ASSERT_EQ(plat::getsystemmetrics(plat::SM_CYSCREEN), 1080);
    struct Case {
        int sx, sy, cx, cy;
    } cases[] = {{240, 0, 0, 0}, {465, 225, 100, 100}, {1679, 1079, 639, 479}, {0, 0, -107, 0}};
    for (const Case& c : cases) {
        plat::injectcursorpos(c.sx, c.sy);
        app->getinputstate();
        EXPECT_EQ(app->inputstate.mousex, c.cx) << c.sx;
        EXPECT_EQ(app->inputstate.mousey, c.cy) << c.sy;
        plat::point p{c.cx, c.cy};
        plat::clienttoscreen(app->hwnd, &p);
        if (c.cx >= 0) {
            // One client pixel covers 2.25 screen pixels, so the way back cannot be exact: 639 *
            // 2.25 + 240 is 1677.75 against 1679.
            EXPECT_LE(std::abs(p.x - c.sx), 2);
        }
    }
}

class FocusTest : public AppTest {
protected:
    // Two overlapping sprites drawn in one frame, b after a.  They go before
    // the application, which owns the textures.
    std::unique_ptr<jz3Sprite> pa = std::make_unique<jz3Sprite>();
    std::unique_ptr<jz3Sprite> pb = std::make_unique<jz3Sprite>();
    // The references are bound from pa and pb, so they must be declared after them, and they are
    // dead once TearDown has reset the pointers.
    jz3Sprite& a = *pa;
    jz3Sprite& b = *pb;
    void TearDown() override {
        pa.reset();
        pb.reset();
        AppTest::TearDown();
    }
    void SetUp() override {
        AppTest::SetUp();
        makeapp();
        ASSERT_EQ(a.create("focus a", 50, 50, 0, 0), 1);
        ASSERT_EQ(b.create("focus b", 50, 50, 0, 0), 1);
        a.setposition(100, 100);
        b.setposition(120, 120);
        // The order of these calls decides which sprite is on top, and the flip completes the
        // frame that clicks are tested against. Sprite a spans 100 to 150 and b 120 to 170 on both
        // axes, so they overlap between 120 and 150.
        a.render(nullptr, 0);
        b.render(nullptr, 0);
        app->flip();
    }
    // The focus is decided in the first poll, where the button reads pressed. The second poll sees
    // it up again, so that the next click is a new press and not a held button.
    void click(int x, int y) {
        plat::rect r;
        plat::getwindowrect(app->hwnd, &r);
        plat::injectcursorpos(r.left + x, r.top + y);
        plat::injectmousebutton(plat::VK_LBUTTON, true);
        app->getinputstate();
        plat::injectmousebutton(plat::VK_LBUTTON, false);
        app->getinputstate();
    }
};

// The left and top edges are exclusive, so a's own corner misses it. A press that hits nothing
// takes the focus away instead of leaving it, and the factive flags of both sprites must follow
// each change.
TEST_F(FocusTest, ALeftPressFocusesTheSpriteOnTopUnderTheCursor) {
    struct Case {
        int x, y;
        jz3Sprite* focus;
    } cases[] = {
        {130, 130, &b},   // both under the cursor: the one drawn later
        {105, 105, &a},   // only a
        {160, 160, &b},   // only b
        {300, 300, nullptr},
        {100, 100, nullptr},  // a's top-left corner itself is outside it
    };
    for (const Case& c : cases) {
        click(c.x, c.y);
        EXPECT_EQ(app->activesprite, c.focus) << c.x << "," << c.y;
        EXPECT_EQ(a.factive, c.focus == &a ? 1 : 0);
        EXPECT_EQ(b.factive, c.focus == &b ? 1 : 0);
    }
}

TEST_F(FocusTest, OnlyAPressMovesTheFocus) {
    click(130, 130);
    ASSERT_EQ(app->activesprite, &b);
    plat::injectmousebutton(plat::VK_LBUTTON, true);
    app->getinputstate();  // pressed: focus decided again, still b
    app->getinputstate();  // held: nothing changes
    // This is not polled yet, so the button still reads held in the next check. The poll further
    // down handles the left release and the right press together, with the cursor over no sprite,
    // and neither may clear the focus.
    plat::injectmousebutton(plat::VK_LBUTTON, false);
    EXPECT_EQ(app->activesprite, &b);
    plat::injectmousebutton(plat::VK_RBUTTON, true);
    plat::injectcursorpos(0, 0);
    app->getinputstate();
    EXPECT_EQ(app->activesprite, &b);
}

// Sprite c lies from 125 to 175 and is drawn last, so the first click goes to it.
TEST_F(FocusTest, ADestroyedSpriteIsSkippedAndLosesTheFocus) {
    auto* c = new jz3Sprite;
    ASSERT_EQ(c->create("focus c", 50, 50, 0, 0), 1);
    c->setposition(125, 125);
    a.render(nullptr, 0);
    b.render(nullptr, 0);
    c->render(nullptr, 0);
    app->flip();
    click(130, 130);
    EXPECT_EQ(app->activesprite, c);
    // No new frame is drawn after this, so the second click is resolved against a frame in which c
    // was still on top. It has to be passed over without being touched, which leaves b as the next
    // one below.
    delete c;
    EXPECT_EQ(app->activesprite, nullptr);
    click(130, 130);
    EXPECT_EQ(app->activesprite, &b);
}

class SceneProbe : public jz3DXGAppScene {};

// The constructor of the scene polls the input once itself. A press that leads to a new scene
// therefore reads as held inside it and cannot trigger something there a second time.
TEST_F(InputTest, BuildingASceneMovesTheStatesOnByOnePoll) {
    makeinputapp();
    plat::injectmousebutton(plat::VK_LBUTTON, true);
    app->getinputstate();
    EXPECT_EQ(app->inputstate.lbutton, BUTTON_PRESSED);
    // A local object, so it is gone before TearDown destroys the application.
    SceneProbe scene;
    EXPECT_EQ(app->inputstate.lbutton, BUTTON_HELD);
    EXPECT_EQ(scene.child, nullptr);
}

}  // namespace
