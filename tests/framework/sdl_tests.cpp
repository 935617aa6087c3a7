// The program's own path on a real SDL window, with SDL's dummy video
// driver: window, device, present, and SDL events turned into messages.
#include <SDL.h>

#include <cstdlib>
#include <cstring>

#include "fwtest.h"
#include "jz3/edit.h"
#include "platform/init.h"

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

}  // namespace
