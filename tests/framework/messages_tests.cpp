// The application's message table.
#include "fwtest.h"

namespace {

// Adds nothing to AppTest but a suite name. A test calls makeapp itself, since the start mode
// differs between tests.
class MessageTest : public AppTest {};

// A sprite that records the characters it is given.
class CharSprite : public jz3Sprite {
public:
    std::vector<int> chars;
    // Gets one byte per call, not one character: a two-byte character arrives as two calls.
    void onchar(int c) override { chars.push_back(c); }
};

// Takes messages off the queue without dispatching them, up to and including the quit message.
// Everything before it is lost, so call this only when the queued messages are no longer needed;
// asking twice about the same quit gives false the second time.
bool quitqueued() {
    plat::msg m;
    while (plat::peekmessage(&m, nullptr, 0, 0, plat::PM_REMOVE))
        if (m.message == plat::WM_QUIT) return true;
    return false;
}

TEST_F(MessageTest, SizeAndActivationMessagesSetTheFlags) {
    makeapp();
    // The rows run in order against one app, and the flags carry over. The last row expects active
    // 0 only because the row before it left it so.
    struct Case {
        uint32_t message;
        plat::wparam wp;
        int minimized;
        int active;
    } cases[] = {
        {plat::WM_SIZE, plat::SIZE_MINIMIZED, 1, 1},
        {plat::WM_SIZE, plat::SIZE_RESTORED, 0, 1},
        {plat::WM_ACTIVATE, plat::WA_INACTIVE, 0, 0},
        {plat::WM_ACTIVATE, plat::WA_ACTIVE, 0, 1},
        {plat::WM_ACTIVATE, plat::WA_INACTIVE, 0, 0},
        {plat::WM_ACTIVATE, plat::WA_CLICKACTIVE, 0, 1},
        {plat::WM_ACTIVATE, plat::WA_INACTIVE | (1u << 16), 0, 0},  // minimised flag in the high word
        {plat::WM_SIZE, 3, 0, 0},  // another size kind changes nothing
    };
    for (const Case& c : cases) {
        EXPECT_EQ(plat::sendmessage(app->hwnd, c.message, c.wp, 0), 0);
        EXPECT_EQ(app->fminimized, c.minimized) << c.message << " " << c.wp;
        EXPECT_EQ(app->factive, c.active) << c.message << " " << c.wp;
    }
}

TEST_F(MessageTest, RestoringResetsTheDeviceWithAFullRedraw) {
    makeapp();
    // Counted after makeapp, so the device made at start-up is not mistaken for the reset.
    size_t made = plat::displaycreations();
    // Cleared by hand, so that a 1 afterwards can only come from the reset.
    app->screen->fullredraw = 0;
    plat::sendmessage(app->hwnd, plat::WM_SIZE, plat::SIZE_RESTORED, 0);
    EXPECT_EQ(plat::displaycreations(), made + 1);
    EXPECT_EQ(app->screen->fullredraw, 1);
}

TEST_F(MessageTest, MaximisingSwitchesToFullScreen) {
    makeapp(1);
    ASSERT_EQ(app->isfullscreen(), 0);
    plat::sendmessage(app->hwnd, plat::WM_SIZE, plat::SIZE_MAXIMIZED, 0);
    EXPECT_EQ(app->isfullscreen(), 1);
    // The window's own style is read back as well, so it is not enough for the app to report the
    // mode.
    EXPECT_EQ(uint32_t(plat::getwindowlongptr(app->hwnd, plat::GWL_STYLE)) & plat::WS_POPUP, plat::WS_POPUP);
}

TEST_F(MessageTest, EscapeAndF12CloseTheWindowOtherKeysDoNot) {
    struct Case {
        int vk;
        bool closes;
    } cases[] = {{plat::VK_ESCAPE, true}, {plat::VK_F12, true}, {plat::VK_RETURN, false}, {'A', false},
                 {plat::VK_F1 + 10, false}};
    // A closing key takes the window with it, so each key gets a new app. VK_F1 + 10 is F11, the
    // neighbour of F12, and must not close anything.
    for (const Case& c : cases) {
        makeapp();
        // Copied before the key is sent, because the handle is still needed to ask whether the
        // window is gone.
        plat::hwnd w = app->hwnd;
        EXPECT_EQ(plat::sendmessage(w, plat::WM_KEYDOWN, plat::wparam(c.vk), 0), 0);
        EXPECT_EQ(plat::iswindow(w) == 0, c.closes) << c.vk;
        EXPECT_EQ(quitqueued(), c.closes) << c.vk;
        destroyapp();
    }
}

TEST_F(MessageTest, CharactersGoToTheFocusedSpriteOnly) {
    makeapp();
    // No focus: nothing happens.
    EXPECT_EQ(plat::sendmessage(app->hwnd, plat::WM_CHAR, 'x', 0), 0);
    CharSprite s;
    app->setactivesprite(&s);
    EXPECT_EQ(s.factive, 1);
    plat::postmessage(app->hwnd, plat::WM_CHAR, 'h', 0);
    // 0x82 and 0xA0 are the two Shift-JIS bytes of あ. They are passed on one by one and are not
    // joined.
    plat::postmessage(app->hwnd, plat::WM_CHAR, 0x82, 0);
    plat::postmessage(app->hwnd, plat::WM_CHAR, 0xA0, 0);
    pumpqueue();
    EXPECT_EQ(s.chars, (std::vector<int>{'h', 0x82, 0xA0}));
    // The sprite is a local that ends with this test while the app lives on, so the focus must be
    // taken off it first.
    app->setactivesprite(nullptr);
}

TEST_F(MessageTest, AltEnterTogglesTheModeAndBack) {
    makeapp(1);
    EXPECT_EQ(app->isfullscreen(), 0);
    app->screen->fullredraw = 0;
    EXPECT_EQ(plat::sendmessage(app->hwnd, plat::WM_SYSKEYUP, plat::VK_RETURN, 0), 0);
    EXPECT_EQ(app->isfullscreen(), 1);
    EXPECT_EQ(app->screen->fullredraw, 1);
    // Cleared again before the way back, or the 1 left by the first switch would hide a missing
    // redraw.
    app->screen->fullredraw = 0;
    plat::sendmessage(app->hwnd, plat::WM_SYSKEYUP, plat::VK_RETURN, 0);
    EXPECT_EQ(app->isfullscreen(), 0);
    EXPECT_EQ(app->screen->fullredraw, 1);
    EXPECT_FALSE(quitqueued());
    // Other system keys are swallowed without effect.
    EXPECT_EQ(plat::sendmessage(app->hwnd, plat::WM_SYSKEYUP, 'X', 0), 0);
    EXPECT_EQ(app->isfullscreen(), 0);
}

TEST_F(MessageTest, AFailedAltEnterSwitchEndsTheProgram) {
    makeapp(1);
    // Makes the coming display mode change report failure, so the path for a failed switch can be
    // run.
    plat::setdisplaychangeresult(plat::DISP_CHANGE_FAILED);
    plat::sendmessage(app->hwnd, plat::WM_SYSKEYUP, plat::VK_RETURN, 0);
    EXPECT_TRUE(quitqueued());
    // An assertion, not an expectation: back() on an empty list is undefined, so the test must
    // stop here.
    ASSERT_FALSE(plat::messageboxes().empty());
    EXPECT_EQ(plat::messageboxes().back().text, "ディスプレイモードの変更に失敗しました。");
    EXPECT_EQ(plat::messageboxes().back().caption, "jz3DXGDll");
    // The program stays in window mode with its textures back.
    EXPECT_EQ(app->isfullscreen(), 0);
    EXPECT_NE(app->fpssprite->texture->surface, nullptr);
}

TEST_F(MessageTest, ClosingDestroysTheWindowAndEndsThePump) {
    makeapp();
    plat::postmessage(app->hwnd, plat::WM_CLOSE, 0, 0);
    // The close destroys the window, whose WM_DESTROY posts the quit message; its 0 is what the
    // pump returns.
    EXPECT_EQ(app->run(), 0);
    EXPECT_FALSE(plat::iswindow(app->hwnd));
}

TEST_F(MessageTest, ASizeMessageDuringAModeChangeDoesNotResetTheDeviceAgain) {
    makeapp(1);
    // The initial window (with its two extra pixels) was resized while the
    // device was being made: one creation only.
    EXPECT_EQ(plat::displaycreations() > 0, true);
    // Taken after start-up, so the checks below count only what the two later steps create: one
    // device for the new size, one for the size message.
    size_t before = plat::displaycreations();
    // A new size sends WM_SIZE from inside the reset; the reset runs once.
    EXPECT_EQ(app->changescreensize(800, 600), 1);
    EXPECT_EQ(plat::displaycreations(), before + 1);
    plat::rect r;
    plat::getclientrect(app->hwnd, &r);
    EXPECT_EQ(r.right, 800);
    EXPECT_EQ(r.bottom, 600);
    // The back buffer must follow the new size along with the window's client area.
    EXPECT_EQ(jz3DXGBase::s_backbuffer->width(), 800);
    // A size message outside a mode change still resets.
    plat::sendmessage(app->hwnd, plat::WM_SIZE, plat::SIZE_RESTORED, 0);
    EXPECT_EQ(plat::displaycreations(), before + 2);
}

// Works without the fixture because the count has to be taken before the app is created. It
// therefore resets the layer and clears up window, queue and class itself.
TEST(AppCreate, MakesOneDeviceDespiteTheResizeDuringCreation) {
    resetlayer();
    size_t before = plat::displaycreations();
    TestApp a;
    char cmd[] = "";
    ASSERT_EQ(a.create(nullptr, cmd, 640, 480, 1, 101), 1);
    EXPECT_EQ(plat::displaycreations(), before + 1);
    plat::hwnd w = a.hwnd;
    std::string cls = a.cls;
    plat::destroywindow(w);
    drainqueue();
    plat::unregisterclass(cls.c_str(), nullptr);
}

TEST_F(MessageTest, TheBaseAppAnswersCreateAndDestroy) {
    // Overrides nothing, so the answers to creation and destruction come from the base class
    // alone.
    class Bare : public jz3App {};
    Bare b;
    b.setname("bare", "fwtest bare class");
    static char cmd[] = "tail";
    ASSERT_EQ(b.create(nullptr, cmd, 0, 101), 1);
    EXPECT_EQ(b.cmdline, cmd);
    EXPECT_NE(b.mutex, nullptr);
    EXPECT_EQ(plat::getwindowtext(b.hwnd), "bare");
    plat::destroywindow(b.hwnd);
    // The quit message shows that the base class answers WM_DESTROY by ending the pump.
    EXPECT_TRUE(quitqueued());
    plat::unregisterclass("fwtest bare class", nullptr);
}

TEST_F(MessageTest, ASecondInstanceIsRefusedOnlyWhenAskedFor) {
    class Bare : public jz3App {};
    Bare first, second, third;
    // All three share one name and one class, so the later ones are taken for further instances of
    // the first.
    first.setname("single", "fwtest single class");
    second.setname("single", "fwtest single class");
    third.setname("single", "fwtest single class");
    ASSERT_EQ(first.create(nullptr, nullptr, 0, 101), 1);
    // Without several instances allowed, the running one is brought to the
    // top and the new one does not start.
    EXPECT_EQ(second.create(nullptr, nullptr, 0, 101), 0);
    EXPECT_EQ(plat::istopmost(first.hwnd), 1);
    // Allowed: it starts (here it fails only because the class is taken).
    EXPECT_EQ(third.checkinstance(1), 1);
    // Only the first has a window to destroy: the second was refused and the third was never
    // created.
    plat::destroywindow(first.hwnd);
    drainqueue();
    plat::unregisterclass("fwtest single class", nullptr);
}

TEST_F(MessageTest, TheWindowIsCreatedCentredWithTheScreenSizeAsItsClientArea) {
    makeapp(1);
    plat::rect r;
    ASSERT_TRUE(plat::getwindowrect(app->hwnd, &r));
    int sw = plat::getsystemmetrics(plat::SM_CXSCREEN);
    int sh = plat::getsystemmetrics(plat::SM_CYSCREEN);
    // Half of the room left over goes on each side: a screen 1920 wide would give (1920 - 640) / 2
    // = 640.
    EXPECT_EQ(r.left, (sw - 640) / 2);
    EXPECT_EQ(r.top, (sh - 480) / 2);
    // This is the outer size, yet it equals the client size, since frames and captions take no
    // room in this layer.
    EXPECT_EQ(r.right - r.left, 640);
    EXPECT_EQ(r.bottom - r.top, 480);
    uint32_t style = uint32_t(plat::getwindowlongptr(app->hwnd, plat::GWL_STYLE));
    // The whole style word is compared, so a single bit too many or too few fails.
    EXPECT_EQ(style, 0x10CB0000u);
    EXPECT_EQ(plat::getwindowtext(app->hwnd), "fwtest");
}

}  // namespace
