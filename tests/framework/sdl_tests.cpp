// The program's own path on a real SDL window, with SDL's dummy video
// driver: window, device, present, and SDL events turned into messages.
#include <SDL.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fwtest.h"
#include "jz3/edit.h"
#include "platform/init.h"
#include "platform/present.h"
#include "platform/surface.h"

namespace {

class SdlTest : public ::testing::Test {
protected:
    std::unique_ptr<TestApp> app;
    SDL_Window* sdlwindow = nullptr;

    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        plat::init(plat::backend::sdl);
        jz3SpriteRender::freelists();
        jz3DXGClear::freelist();
        app = std::make_unique<TestApp>();
        char cmd[] = "";
        ASSERT_EQ(app->create(nullptr, cmd, 640, 480, 1, 101), 1);
        // The SDL window behind the application window.
        for (Uint32 id = 1; id < 64 && !sdlwindow; ++id) {
            SDL_Window* w = SDL_GetWindowFromID(id);
            if (w && std::string(SDL_GetWindowTitle(w)) == "fwtest") sdlwindow = w;
        }
        ASSERT_NE(sdlwindow, nullptr);
        drainqueue();
    }
    void TearDown() override {
        plat::hwnd w = app ? app->hwnd : nullptr;
        std::string cls = app ? app->cls : std::string();
        app.reset();
        if (plat::iswindow(w)) plat::destroywindow(w);
        drainqueue();
        plat::unregisterclass(cls.c_str(), nullptr);
        plat::init(plat::backend::headless);
    }
    void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1); }
    SDL_Event keyevent(Uint32 type, SDL_Scancode sc, Uint16 mod = 0) {
        SDL_Event e{};
        e.type = type;
        e.key.windowID = SDL_GetWindowID(sdlwindow);
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = sc;
        e.key.keysym.sym = SDL_GetKeyFromScancode(sc);
        e.key.keysym.mod = mod;
        return e;
    }
};

TEST_F(SdlTest, AFramePresentedByTheLoopReachesTheWindow) {
    EXPECT_NE(app->screen->device, nullptr);
    app->showfps(0);
    app->setbackcolor(0, 0, 255);
    jz3Sprite s;
    ASSERT_EQ(s.create("sdl probe", 100, 100, 0, 0), 1);
    s.fill(uint8_t(255), uint8_t(0), uint8_t(0));
    s.setposition(270, 190);
    app->onrender = [&] {
        s.render(nullptr, 0);
        return 1;
    };
    // Real time: loop until one frame was drawn.
    size_t presents = plat::presentcount();
    for (int i = 0; i < 200 && app->renders == 0; ++i) ASSERT_EQ(app->loop(), 1);
    ASSERT_GE(app->renders, 1);
    EXPECT_EQ(plat::presentcount(), presents + size_t(app->renders));

    SDL_Renderer* r = SDL_GetRenderer(sdlwindow);
    ASSERT_NE(r, nullptr);
    int outw = 0, outh = 0;
    SDL_GetRendererOutputSize(r, &outw, &outh);
    EXPECT_EQ(outw, 640);
    EXPECT_EQ(outh, 480);
    Uint32 centre = 0, corner = 0;
    SDL_Rect c{320, 240, 1, 1}, k{5, 5, 1, 1};
    ASSERT_EQ(SDL_RenderReadPixels(r, &c, SDL_PIXELFORMAT_ARGB8888, &centre, 4), 0);
    ASSERT_EQ(SDL_RenderReadPixels(r, &k, SDL_PIXELFORMAT_ARGB8888, &corner, 4), 0);
    EXPECT_EQ(centre & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(corner & 0xFFFFFF, 0x0000FFu);
    app->onrender = nullptr;
    jz3DXGClear::setbackcolor(0, 0, 0);
}

TEST_F(SdlTest, AStaticFrameIsShownAgainOnlyWhenTheWindowNeedsIt) {
    app->showfps(0);
    jz3Sprite s;
    ASSERT_EQ(s.create("sdl still", 50, 50, 0, 0), 1);
    s.fill(uint8_t(0), uint8_t(255), uint8_t(0));
    app->onrender = [&] { return s.render(nullptr, 0); };
    auto renderframes = [&](int n) {
        const int target = app->renders + n;
        for (int i = 0; i < 2000 && app->renders < target; ++i) ASSERT_EQ(app->loop(), 1);
        ASSERT_EQ(app->renders, target);
    };
    renderframes(1);
    const size_t shown = plat::shownpresentcount();
    EXPECT_GE(shown, 1u);
    renderframes(3);
    EXPECT_EQ(plat::shownpresentcount(), shown);  // nothing changed: nothing uploaded

    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = SDL_GetWindowID(sdlwindow);
    e.window.event = SDL_WINDOWEVENT_EXPOSED;
    push(e);
    renderframes(1);
    EXPECT_EQ(plat::shownpresentcount(), shown + 1);  // exposed: drawn again
    renderframes(2);
    EXPECT_EQ(plat::shownpresentcount(), shown + 1);
    app->onrender = nullptr;
}

TEST_F(SdlTest, KeyEventsBecomeKeyAndCharacterMessages) {
    jz3DXGEdit edit;
    ASSERT_EQ(edit.create("sdl edit", 200, 20, 0, 0), 1);
    app->setactivesprite(&edit);
    SDL_Event t{};
    t.type = SDL_TEXTINPUT;
    t.text.windowID = SDL_GetWindowID(sdlwindow);
    std::strcpy(t.text.text, "a\xE3\x81\x82");  // a, あ
    push(t);
    push(keyevent(SDL_KEYDOWN, SDL_SCANCODE_BACKSPACE));
    push(keyevent(SDL_KEYUP, SDL_SCANCODE_BACKSPACE));
    push(t);
    pumpqueue();
    EXPECT_STREQ(edit.text, "aa\x82\xA0");
    app->setactivesprite(nullptr);
}

TEST_F(SdlTest, AltEnterTogglesAndEscapeCloses) {
    ASSERT_EQ(app->isfullscreen(), 0);
    push(keyevent(SDL_KEYDOWN, SDL_SCANCODE_LALT, KMOD_LALT));
    push(keyevent(SDL_KEYDOWN, SDL_SCANCODE_RETURN, KMOD_LALT));
    push(keyevent(SDL_KEYUP, SDL_SCANCODE_RETURN, KMOD_LALT));
    push(keyevent(SDL_KEYUP, SDL_SCANCODE_LALT));
    EXPECT_FALSE(pumpqueue());
    EXPECT_EQ(app->isfullscreen(), 1);
    EXPECT_TRUE(SDL_GetWindowFlags(sdlwindow) & SDL_WINDOW_FULLSCREEN_DESKTOP);
    push(keyevent(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE));
    EXPECT_TRUE(pumpqueue());
    EXPECT_FALSE(plat::iswindow(app->hwnd));
}

TEST_F(SdlTest, WindowEventsBecomeSizeActivateAndCloseMessages) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = SDL_GetWindowID(sdlwindow);
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    push(e);
    pumpqueue();
    EXPECT_EQ(app->factive, 0);
    e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    push(e);
    e.window.event = SDL_WINDOWEVENT_MINIMIZED;
    push(e);
    pumpqueue();
    EXPECT_EQ(app->factive, 1);
    EXPECT_EQ(app->fminimized, 1);
    e.window.event = SDL_WINDOWEVENT_RESTORED;
    push(e);
    pumpqueue();
    EXPECT_EQ(app->fminimized, 0);
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    push(e);
    EXPECT_EQ(app->run(), 0);
    EXPECT_FALSE(plat::iswindow(app->hwnd));
}

// A press and its release that both arrive between two polls (a quick tap)
// still reach the poll as one press; a press held across polls is not
// counted twice.
TEST_F(SdlTest, ATapBetweenTwoPollsIsSeenOnce) {
    jz3KeyState keys[1] = {{plat::DIK_Z, BUTTON_UP}};
    app->inputstate.keys = keys;
    app->inputstate.keycount = 1;
    app->factive = 1;
    SDL_Event b{};
    b.type = SDL_MOUSEBUTTONDOWN;
    b.button.windowID = SDL_GetWindowID(sdlwindow);
    b.button.button = SDL_BUTTON_LEFT;
    b.button.state = SDL_PRESSED;
    push(b);
    b.type = SDL_MOUSEBUTTONUP;
    b.button.state = SDL_RELEASED;
    push(b);
    push(keyevent(SDL_KEYDOWN, SDL_SCANCODE_Z));
    push(keyevent(SDL_KEYUP, SDL_SCANCODE_Z));
    pumpqueue();
    app->getinputstate();
    EXPECT_EQ(app->inputstate.lbutton, BUTTON_PRESSED);
    EXPECT_EQ(keys[0].state, BUTTON_PRESSED);
    app->getinputstate();
    EXPECT_EQ(app->inputstate.lbutton, BUTTON_RELEASED);
    EXPECT_EQ(keys[0].state, BUTTON_RELEASED);
    app->getinputstate();
    EXPECT_EQ(app->inputstate.lbutton, BUTTON_UP);
    EXPECT_EQ(keys[0].state, BUTTON_UP);
    app->inputstate.keys = nullptr;
    app->inputstate.keycount = 0;
}


// What the window shows after a present is what SDL's renderer makes of the
// 16-bit frame on its own: each channel widened by repeating its top bits,
// scaled with the aspect kept (whole-number scales sharp, others smoothed),
// moved by the offset, over black.  The reference draws the frame that way
// through a software renderer of its own onto a surface of the window's size
// and format.
TEST(SdlPresent, TheWindowShowsWhatTheRendererMakesOfTheFrame) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    plat::init(plat::backend::sdl);
    plat::wndclass wc;
    wc.lpfnWndProc = [](plat::hwnd w, uint32_t m, plat::wparam wp, plat::lparam lp) {
        return plat::defwindowproc(w, m, wp, lp);
    };
    wc.lpszClassName = "sdl present look";
    ASSERT_TRUE(plat::registerclass(wc));

    struct Case {
        int format;
        bool fullscreen;
        int w, h;  // the window's size
        int dx, dy;
    } cases[] = {
        {plat::fmt_r5g6b5, false, 640, 480, 0, 0},   {plat::fmt_x1r5g5b5, false, 640, 480, 0, 0},
        {plat::fmt_r5g6b5, false, 640, 480, 4, -2},  {plat::fmt_r5g6b5, false, 1280, 960, 0, 0},
        {plat::fmt_x1r5g5b5, false, 1280, 960, -3, 5}, {plat::fmt_r5g6b5, false, 1920, 1440, 0, 0},
        {plat::fmt_r5g6b5, true, 0, 0, 0, 0},        {plat::fmt_x1r5g5b5, true, 0, 0, 2, 2},
        {plat::fmt_r5g6b5, false, 900, 600, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.format << " size " << c.w << "x" << c.h
                                        << (c.fullscreen ? " full screen" : "") << " offset " << c.dx << "," << c.dy);
        const uint32_t style = c.fullscreen ? (plat::WS_POPUP | plat::WS_VISIBLE) : (plat::WS_CAPTION | plat::WS_VISIBLE);
        plat::hwnd w = plat::createwindowex(0, "sdl present look", "look", style, 0, 0, c.w, c.h, nullptr, nullptr,
                                            nullptr, nullptr);
        ASSERT_NE(w, nullptr);
        plat::display* d = plat::createdisplay(w, 640, 480, c.format);
        ASSERT_NE(d, nullptr);
        std::unique_ptr<plat::surface> frame(plat::surface::create(640, 480, c.format));
        plat::lockedrect lr;
        ASSERT_TRUE(frame->lock(&lr));
        for (int y = 0; y < 480; ++y) {
            auto* row = reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(lr.bits) + y * lr.pitch);
            for (int x = 0; x < 640; ++x) row[x] = uint16_t(x * 37 + y * 11 + (x * y) % 7);
        }
        frame->unlock();
        const plat::rect src{0, 0, 640, 480}, dest{c.dx, c.dy, 640 + c.dx, 480 + c.dy};
        ASSERT_EQ(plat::presentframe(d, frame.get(), &src, &dest), 1);

        SDL_Renderer* r = nullptr;
        for (Uint32 id = 1; id < 256 && !r; ++id) {
            SDL_Window* sw = SDL_GetWindowFromID(id);
            if (sw && std::string(SDL_GetWindowTitle(sw)) == "look") r = SDL_GetRenderer(sw);
        }
        ASSERT_NE(r, nullptr);
        int outw = 0, outh = 0;
        SDL_GetRendererOutputSize(r, &outw, &outh);
        std::vector<Uint32> shown(size_t(outw) * outh);
        ASSERT_EQ(SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ARGB8888, shown.data(), outw * 4), 0);

        SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, outw, outh, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_Renderer* ref = SDL_CreateSoftwareRenderer(out);
        ASSERT_NE(ref, nullptr);
        SDL_Texture* t = SDL_CreateTexture(
            ref, c.format == plat::fmt_r5g6b5 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_RGB555,
            SDL_TEXTUREACCESS_STREAMING, 640, 480);
        const double scale = std::min(double(outw) / 640, double(outh) / 480);
        const double x0 = (outw - 640 * scale) / 2, y0 = (outh - 480 * scale) / 2;
        SDL_SetTextureScaleMode(t, scale == std::round(scale) ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
        SDL_UpdateTexture(t, nullptr, frame->pixels(), frame->pitch());
        SDL_SetRenderDrawColor(ref, 0, 0, 0, 255);
        SDL_RenderClear(ref);
        SDL_Rect clip{int(std::lround(x0)), int(std::lround(y0)), int(std::lround(640 * scale)),
                      int(std::lround(480 * scale))};
        SDL_RenderSetClipRect(ref, &clip);
        SDL_Rect s{0, 0, 640, 480};
        SDL_FRect to{float(x0 + c.dx * scale), float(y0 + c.dy * scale), float(640 * scale), float(480 * scale)};
        SDL_RenderCopyF(ref, t, &s, &to);
        SDL_RenderPresent(ref);
        std::vector<Uint32> want(size_t(outw) * outh);
        ASSERT_EQ(SDL_RenderReadPixels(ref, nullptr, SDL_PIXELFORMAT_ARGB8888, want.data(), outw * 4), 0);

        size_t differ = 0, first = 0;
        for (size_t i = 0; i < want.size(); ++i)
            if ((shown[i] & 0xFFFFFF) != (want[i] & 0xFFFFFF) && differ++ == 0) first = i;
        EXPECT_EQ(differ, 0u) << "first at " << first % outw << "," << first / outw << ": shown " << std::hex
                              << shown[first] << ", SDL's own " << want[first];
        SDL_DestroyTexture(t);
        SDL_DestroyRenderer(ref);
        SDL_FreeSurface(out);
        plat::destroydisplay(d);
        plat::destroywindow(w);
    }
    plat::unregisterclass("sdl present look", nullptr);
    plat::init(plat::backend::headless);
}

TEST_F(SdlTest, TheCursorReadsBackWhereItWasPut) {
    // Client points inside the window, at its corner, and outside it on
    // every side; the dummy driver has no pointer focus and no global
    // pointer of its own.
    plat::point points[] = {{10, 20}, {0, 0}, {639, 479}, {320, 240}, {-50, -30}, {700, 100}, {100, 900}, {10, 20}};
    for (plat::point client : points) {
        plat::point screen = client;
        ASSERT_TRUE(plat::clienttoscreen(app->hwnd, &screen));
        ASSERT_EQ(plat::setcursorpos(screen.x, screen.y), 1);
        plat::point back{};
        ASSERT_EQ(plat::getcursorpos(&back), 1);
        EXPECT_EQ(back.x, screen.x) << client.x << "," << client.y;
        EXPECT_EQ(back.y, screen.y) << client.x << "," << client.y;
        ASSERT_TRUE(plat::screentoclient(app->hwnd, &back));
        EXPECT_EQ(back.x, client.x);
        EXPECT_EQ(back.y, client.y);
    }
}

}  // namespace
