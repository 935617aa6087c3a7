// The screen device: display modes, device fallbacks, presenting with the
// shake offset, pixel packing.
#include "fwtest.h"

namespace {

// Drives the application's screen device through creation, mode switches and presents, and checks
// the outcome against what the platform layer recorded. A test gets its app from makeapp, or calls
// create itself where the result of creation matters, then reads back display creations, display
// changes, presents and message boxes. The back buffer format, screen size and background colour
// are reached through static members, so a test that alters the format or the colour puts it back
// at its end. Platform settings such as the desktop format have to be made before the app is
// created.
class ScreenTest : public AppTest {};

// The style is narrowed to an unsigned 32-bit value, so a style with its top bit set, as WS_POPUP
// has, compares equal to the masks instead of being sign-extended.
uint32_t styleof(plat::hwnd w) { return uint32_t(plat::getwindowlongptr(w, plat::GWL_STYLE)); }

TEST_F(ScreenTest, StartsInTheModeAskedForOnASixteenBitDesktop) {
    struct Case {
        int windowed;
        int fullscreen;
        uint32_t style;
    } cases[] = {
        {1, 0, 0x10CB0000u},
        {0, 1, plat::WS_POPUP | plat::WS_VISIBLE},
    };
    for (const Case& c : cases) {
        makeapp(c.windowed);
        EXPECT_EQ(app->isfullscreen(), c.fullscreen);
        EXPECT_EQ(app->canwindowmode(), 1);
        EXPECT_EQ(styleof(app->hwnd), c.style);
        EXPECT_EQ(jz3DXGBase::s_d3dpp.backbufferformat, plat::fmt_r5g6b5);
        EXPECT_EQ(jz3DXGBase::s_backbuffer->format(), plat::fmt_r5g6b5);
        // The client area is measured, not the whole window, so caption and borders do not count
        // and both modes must give exactly 640 x 480.
        plat::rect client;
        plat::getclientrect(app->hwnd, &client);
        EXPECT_EQ(client.right, 640);
        EXPECT_EQ(client.bottom, 480);
        // Each case needs an app of its own, since the mode under test is the one chosen at
        // creation.
        destroyapp();
    }
}

TEST_F(ScreenTest, AThirtyTwoBitDesktopRunsFullScreenOnly) {
    plat::setdesktopformat(plat::fmt_x8r8g8b8);
    // Window mode is asked for, yet the app has to come up full screen because the desktop is not
    // a 16-bit one.
    makeapp(1);
    EXPECT_EQ(app->isfullscreen(), 1);
    EXPECT_EQ(app->canwindowmode(), 0);
    EXPECT_EQ(jz3DXGBase::s_d3dpp.backbufferformat, plat::fmt_r5g6b5);  // the first 16-bit mode
    // Counted after creation, so that a refused switch shows up as an unchanged count. windowmode
    // still returns 1 when it refuses, which makes the count and isfullscreen the real evidence.
    size_t made = plat::displaycreations();
    EXPECT_EQ(app->windowmode(), 1);
    EXPECT_EQ(app->isfullscreen(), 1);
    EXPECT_EQ(plat::displaycreations(), made);  // nothing changed
    // Alt+Enter from full screen asks for window mode: refused quietly.
    plat::sendmessage(app->hwnd, plat::WM_SYSKEYUP, plat::VK_RETURN, 0);
    EXPECT_EQ(app->isfullscreen(), 1);
}

TEST_F(ScreenTest, ModeSwitchesChangeTheWindowAndTheDisplay) {
    makeapp(1);
    jz3Sprite keep;
    ASSERT_EQ(keep.create("kept across switches", 4, 4, 0, 0), 1);
    keep.fill(uint8_t(0), uint8_t(0), uint8_t(255));
    // Reads the sprite's top left pixel straight from its texture. A lock that fails gives 0,
    // which differs from the expected blue 0x001F and so fails the test too.
    auto kept = [&] {
        plat::lockedrect lr;
        if (!keep.texture->lock(&lr, plat::lock_readonly, nullptr)) return uint16_t(0);
        uint16_t p = *static_cast<const uint16_t*>(lr.bits);
        keep.texture->unlock();
        return p;
    };
    size_t made = plat::displaycreations();
    EXPECT_EQ(app->fullscreen(), 1);
    EXPECT_EQ(app->isfullscreen(), 1);
    EXPECT_EQ(styleof(app->hwnd), plat::WS_POPUP | plat::WS_VISIBLE);
    // One switch makes exactly one new display. The repeated call below must not add another, and
    // the way back to the window brings the total to two.
    EXPECT_EQ(plat::displaycreations(), made + 1);
    EXPECT_EQ(app->screen->fullredraw, 1);
    // Already full screen: nothing to do.
    EXPECT_EQ(app->fullscreen(), 1);
    EXPECT_EQ(plat::displaycreations(), made + 1);
    EXPECT_EQ(app->windowmode(), 1);
    EXPECT_EQ(app->isfullscreen(), 0);
    EXPECT_EQ(styleof(app->hwnd), 0x10CB0000u);
    EXPECT_EQ(plat::displaycreations(), made + 2);
    // Only real switches are recorded: the windowed start and the second fullscreen call add
    // nothing, which leaves one entry for each direction.
    auto changes = plat::displaychanges();
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].width, 640);  // switched at the screen size
    EXPECT_EQ(changes[0].height, 480);
    EXPECT_EQ(changes[1].width, 0);  // and back to the desktop's own mode
    // Textures keep their pixels through both switches.
    EXPECT_EQ(kept(), 0x001F);
}

TEST_F(ScreenTest, ChangingTheSizeInFullScreenSwitchesTheDisplayAgain) {
    makeapp(0);
    // Starting in full screen has already switched the display, so those records are dropped and
    // the list begins with the change of size.
    plat::resetdisplayfacts();
    EXPECT_EQ(app->changescreensize(800, 600), 1);
    auto changes = plat::displaychanges();
    ASSERT_EQ(changes.size(), 2u);
    // A width of 0 is the return to the desktop's own mode, which comes before the switch to 800 x
    // 600.
    EXPECT_EQ(changes[0].width, 0);
    EXPECT_EQ(changes[1].width, 800);
    EXPECT_EQ(changes[1].height, 600);
    // The static screen size and the screen's source rectangle are held separately, and both have
    // to follow the new size.
    EXPECT_EQ(jz3DXGBase::s_screenwidth, 800);
    EXPECT_EQ(app->screen->srcrect.right, 800);
    EXPECT_EQ(app->screen->srcrect.bottom, 600);
}

TEST_F(ScreenTest, TheFramePresentsShiftedByTheShakeOffset) {
    makeapp();
    app->flip();
    auto r = plat::lastpresents(1);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].dx, 0);
    EXPECT_EQ(r[0].dy, 0);

    struct Case {
        int dx, dy;
    } cases[] = {{4, -2}, {-7, 3}, {0, 0}};
    // Only the destination moves; the source stays the whole frame. For (4, -2) the left edge is 0
    // + 4 = 4 and the bottom is 480 - 2 = 478. The last case, (0, 0), shows that an offset can be
    // taken back.
    for (const Case& c : cases) {
        app->shake(c.dx, c.dy);
        app->flip();
        r = plat::lastpresents(1);
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].dx, c.dx);
        EXPECT_EQ(r[0].dy, c.dy);
        EXPECT_EQ(r[0].src.left, 0);
        EXPECT_EQ(r[0].src.right, 640);
        EXPECT_EQ(r[0].dest.left, c.dx);
        EXPECT_EQ(r[0].dest.bottom, 480 + c.dy);
    }
    // A new device drops the offset.
    app->shake(5, 5);
    app->fullscreen();
    app->flip();
    r = plat::lastpresents(1);
    EXPECT_EQ(r[0].dx, 0);
    EXPECT_EQ(r[0].dy, 0);
}

TEST_F(ScreenTest, ThePresentedFrameIsTheComposedBackBuffer) {
    makeapp();
    // Turned off so that no frame rate text can land on the pixels compared below.
    app->showfps(0);
    app->setbackcolor(255, 0, 0);
    EXPECT_EQ(app->screen->fullredraw, 1);
    jz3Sprite s;
    ASSERT_EQ(s.create("present probe", 10, 10, 0, 0), 1);
    s.fill(uint8_t(0), uint8_t(0), uint8_t(255));
    s.setposition(100, 50);
    s.render(nullptr, 0);
    app->flip();
    auto r = plat::lastpresents(1);
    ASSERT_EQ(r.size(), 1u);
    // The recorded pixels are rows of 640 without padding, so (100, 50) is element 50 * 640 + 100
    // = 32100.
    auto at = [&](int x, int y) { return r[0].pixels[size_t(y) * 640 + x]; };
    EXPECT_EQ(at(0, 0), 0xF800);      // background red
    EXPECT_EQ(at(100, 50), 0x001F);   // the sprite, blue
    // Ten pixels from 100 and from 50 end at 109 and 59, so this is the sprite's last pixel and
    // (110, 60) is background again.
    EXPECT_EQ(at(109, 59), 0x001F);
    EXPECT_EQ(at(110, 60), 0xF800);
    // The colour is set through a static call and would outlive this app, so it goes back to black
    // for the tests that follow.
    jz3DXGClear::setbackcolor(0, 0, 0);
}

TEST_F(ScreenTest, DeviceCreationFallsBackAndFinallyFails) {
    // The attempts run in a fixed order: type 1 in a window, type 2 in a window, type 1 full
    // screen, type 2 full screen. With two failures both windowed attempts are used up, so the
    // third gives type 1 and window mode is no longer on offer; four failures leave nothing to
    // try.
    struct Case {
        int failures;
        int devicetype;
        int canwindow;
        int fullscreen;
        bool created;
    } cases[] = {
        {0, 1, 1, 0, true},
        {1, 2, 1, 0, true},
        {2, 1, 0, 1, true},  // only full screen from now on
        {3, 2, 0, 1, true},
        {4, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        resetlayer();
        // Set after the reset and before create, which is where the attempts are made.
        plat::setdisplaycreatefailures(c.failures);
        app = std::make_unique<TestApp>();
        char cmd[] = "";
        int ok = app->create(instance, cmd, 640, 480, 1, 101);
        EXPECT_EQ(ok == 1, c.created) << c.failures;
        if (c.created) {
            EXPECT_EQ(app->screen->devicetype, c.devicetype) << c.failures;
            EXPECT_EQ(app->canwindowmode(), c.canwindow) << c.failures;
            EXPECT_EQ(app->isfullscreen(), c.fullscreen) << c.failures;
        } else {
            ASSERT_FALSE(plat::messageboxes().empty());
            // The text says that creating the Direct3DDevice failed.
            EXPECT_EQ(plat::messageboxes().back().text, "Direct3DDeviceの作成に失敗しました。");
        }
        destroyapp();
    }
}

TEST_F(ScreenTest, AnUnreadableDesktopModeStopsCreation) {
    plat::setdisplaymodeunreadable(true);
    app = std::make_unique<TestApp>();
    char cmd[] = "";
    EXPECT_EQ(app->create(instance, cmd, 640, 480, 1, 101), 0);
    // Exactly one message: creation ends at the unreadable mode and does not go on to report a
    // failed device as well.
    ASSERT_EQ(plat::messageboxes().size(), 1u);
    EXPECT_EQ(plat::messageboxes()[0].text, "ディスプレイモードの取得に失敗しました。");
    EXPECT_EQ(plat::messageboxes()[0].caption, "jz3DXGDll");
}

TEST_F(ScreenTest, ADisplaySwitchNeedingARestartIsReported) {
    plat::setdisplaychangeresult(plat::DISP_CHANGE_RESTART);
    // A windowed start makes no display switch, so the prepared result is first met by the call to
    // fullscreen below.
    makeapp(1);
    plat::clearmessageboxes();
    EXPECT_EQ(app->fullscreen(), 0);
    ASSERT_EQ(plat::messageboxes().size(), 1u);
    // The text says that a restart is needed to change the resolution, and asks for the desktop to
    // be set to 16-bit colour first.
    EXPECT_EQ(plat::messageboxes()[0].text,
              "解像度を変更するには再起動が必要です。\nディスプレイの設定で、カラーモードを16bit(ハイカラー）に設定し、再起動してください。");
    // The failed switch left no record behind: a later attempt really tries.
    plat::setdisplaychangeresult(plat::DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(app->fullscreen(), 1);
    EXPECT_EQ(app->isfullscreen(), 1);
}

TEST(ScreenColor, PacksChannelsForTheBackBufferFormat) {
    // Each channel keeps its top bits. With 8, 8, 8 the 5-6-5 format gives 1 << 11, 2 << 5 and 1,
    // which is 0x0841, while 5-5-5 gives 1 << 10, 1 << 5 and 1, which is 0x0421. A green of 4
    // survives in six bits as 1 but is lost in five. An unknown format gives 0.
    struct Case {
        int format;
        uint8_t r, g, b;
        uint16_t pixel;
    } cases[] = {
        {plat::fmt_r5g6b5, 255, 255, 255, 0xFFFF}, {plat::fmt_x1r5g5b5, 255, 255, 255, 0x7FFF},
        {plat::fmt_r5g6b5, 8, 8, 8, 0x0841},       {plat::fmt_x1r5g5b5, 8, 8, 8, 0x0421},
        {plat::fmt_r5g6b5, 8, 4, 8, 0x0821},       {plat::fmt_x1r5g5b5, 8, 4, 8, 0x0401},
        {0, 255, 255, 255, 0},
    };
    // No app is made here; the format is a shared static, so it is saved and restored around the
    // cases.
    int saved = jz3DXGBase::s_d3dpp.backbufferformat;
    for (const Case& c : cases) {
        jz3DXGBase::s_d3dpp.backbufferformat = c.format;
        EXPECT_EQ(jz3DXGBase::getcolor(c.r, c.g, c.b), c.pixel) << c.format << " " << int(c.r);
    }
    jz3DXGBase::s_d3dpp.backbufferformat = saved;
}

// A static scene is shown once; later frames that change no pixel keep what
// is on screen, and every kind of change shows the frame anew.
TEST_F(ScreenTest, OnlyFramesThatChangeAreShownAgain) {
    makeapp();
    app->showfps(0);
    jz3Sprite s;
    ASSERT_EQ(s.create("still probe", 10, 10, 0, 0), 1);
    s.fill(uint8_t(0), uint8_t(0), uint8_t(255));
    s.setposition(100, 50);
    app->onrender = [&] { return s.render(nullptr, 0); };
    auto frame = [&] {
        EXPECT_EQ(passafter(17), 1);
        auto r = plat::lastpresents(1);
        return r.empty() ? plat::presentrecord{} : r[0];
    };
    auto at = [](const plat::presentrecord& r, int x, int y) { return r.pixels[size_t(y) * 640 + x]; };

    plat::presentrecord r = frame();
    EXPECT_TRUE(r.shown);
    EXPECT_EQ(at(r, 100, 50), 0x001F);
    for (int i = 0; i < 3; ++i) {
        r = frame();
        EXPECT_FALSE(r.shown) << i;
        EXPECT_EQ(at(r, 100, 50), 0x001F);  // still what the window shows
    }
    // These are absolute counts, so they also require that nothing was presented before the first
    // frame of this test.
    EXPECT_EQ(plat::presentcount(), 4u);      // the loop still presents every frame
    EXPECT_EQ(plat::shownpresentcount(), 1u);

    s.setposition(200, 50);  // a move
    r = frame();
    EXPECT_TRUE(r.shown);
    // The place the sprite left must be background again, not a leftover of the earlier frame.
    EXPECT_EQ(at(r, 100, 50), 0x0000);
    EXPECT_EQ(at(r, 200, 50), 0x001F);
    EXPECT_FALSE(frame().shown);

    // Position and size stay as they were, so only a look at the sprite's pixels can tell that the
    // frame changed.
    s.fill(uint8_t(255), uint8_t(0), uint8_t(0));  // new pixels in the sprite
    r = frame();
    EXPECT_TRUE(r.shown);
    EXPECT_EQ(at(r, 200, 50), 0xF800);

    app->shake(3, 0);  // a new offset, the same pixels
    r = frame();
    EXPECT_TRUE(r.shown);
    EXPECT_EQ(r.dx, 3);
    EXPECT_FALSE(frame().shown);

    app->setbackcolor(0, 255, 0);  // a full redraw
    r = frame();
    EXPECT_TRUE(r.shown);
    EXPECT_EQ(at(r, 0, 0), 0x07E0);

    s.clear(1);  // taken off the screen
    // The new callback draws nothing, and it also lets go of the reference to s, which is
    // destroyed before the app.
    app->onrender = [] { return 1; };
    r = frame();
    EXPECT_TRUE(r.shown);
    EXPECT_EQ(at(r, 200, 50), 0x07E0);
    EXPECT_FALSE(frame().shown);

    plat::showwindow(app->hwnd, plat::SW_SHOWNORMAL);  // the window shown again
    // Neither pixels nor offset changed; showing the window is reason enough to show the frame
    // once more, and only once.
    EXPECT_TRUE(frame().shown);
    EXPECT_FALSE(frame().shown);
    jz3DXGClear::setbackcolor(0, 0, 0);
}

}  // namespace
