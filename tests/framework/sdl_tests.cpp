// The program's own path on a real SDL window, with SDL's dummy video
// driver: window, device, present, and SDL events turned into messages.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "fwtest.h"
#include "jz3/edit.h"
#include "platform/cpu.h"
#include "platform/init.h"
#include "platform/present.h"
#include "platform/surface.h"

namespace {

// Runs the application on a real SDL window under the dummy video driver, feeding events in at
// SDL's end and reading pixels back from its renderer. SetUp selects the SDL backend, creates the
// app and finds the SDL window behind it; pushed events wait in SDL's queue until the app's loop
// or pumpqueue turns them into messages. TearDown removes window and class and goes back to the
// headless backend for the other tests. The last test needs no app: it presents frames directly on
// a display and compares the window with a reference picture drawn by SDL alone.
class SdlTest : public ::testing::Test {
protected:
    std::unique_ptr<TestApp> app;
    SDL_Window* sdlwindow = nullptr;

    void SetUp() override {
        // The last argument 0 keeps a driver already named in the environment. This has to come
        // before init, because SDL reads the variable when its video starts.
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        plat::init(plat::backend::sdl);
        // These lists are static and outlive an app, so they are emptied before a new app begins
        // to use them.
        jz3SpriteRender::freelists();
        jz3DXGClear::freelist();
        app = std::make_unique<TestApp>();
        char cmd[] = "";
        ASSERT_EQ(app->create(nullptr, cmd, 640, 480, 1, 101), 1);
        // The SDL window behind the application window.
        for (Uint32 id = 1; id < 64 && !sdlwindow; ++id) {
            // An id without a window gives null and is passed over, so the search copes with gaps
            // between ids.
            SDL_Window* w = SDL_GetWindowFromID(id);
            if (w && std::string(SDL_GetWindowTitle(w)) == "fwtest") sdlwindow = w;
        }
        ASSERT_NE(sdlwindow, nullptr);
        // Creating the window queues messages of its own; they are handled here so that a test
        // meets only the events it pushes.
        drainqueue();
    }
    void TearDown() override {
        // Handle and class name are copied first, since both are read from the app and the app is
        // destroyed before the window is cleaned up.
        plat::hwnd w = app ? app->hwnd : nullptr;
        std::string cls = app ? app->cls : std::string();
        app.reset();
        // Tests that close the window have already destroyed it, so the handle is checked first.
        if (plat::iswindow(w)) plat::destroywindow(w);
        drainqueue();
        plat::unregisterclass(cls.c_str(), nullptr);
        plat::init(plat::backend::headless);
    }
    // SDL returns 1 only when the event was queued; 0 means it was filtered out. The event is
    // passed by value, so a caller can change its own copy and push it again.
    void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1); }
    // The modifiers travel inside the event, because pushing an event does not change SDL's own
    // keyboard state.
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
    // The 100 x 100 sprite covers x 270 to 369 and y 190 to 289, so it holds the window's centre
    // (320, 240) but not the corner probe at (5, 5).
    s.setposition(270, 190);
    app->onrender = [&] {
        s.render(nullptr, 0);
        return 1;
    };
    // Real time: loop until one frame was drawn.
    size_t presents = plat::presentcount();
    // A pass of the loop need not draw, as the clock is real here. The limit of 200 passes turns a
    // loop that never draws into a failure instead of a hang.
    for (int i = 0; i < 200 && app->renders == 0; ++i) ASSERT_EQ(app->loop(), 1);
    ASSERT_GE(app->renders, 1);
    // However many frames were drawn, each must have been presented exactly once.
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
    // The mask drops alpha, leaving red, green and blue to compare.
    EXPECT_EQ(centre & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(corner & 0xFFFFFF, 0x0000FFu);
    // The callback refers to the local sprite, so it is removed before the sprite goes out of
    // scope.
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
        // The target counts from the frames drawn so far, so the helper can be called repeatedly.
        // It demands exactly n more frames and gives up after 2000 passes.
        const int target = app->renders + n;
        for (int i = 0; i < 2000 && app->renders < target; ++i) ASSERT_EQ(app->loop(), 1);
        ASSERT_EQ(app->renders, target);
    };
    renderframes(1);
    // Later counts are compared with this one rather than with fixed numbers, since the count may
    // not have started at zero.
    const size_t shown = plat::shownpresentcount();
    EXPECT_GE(shown, 1u);
    renderframes(3);
    EXPECT_EQ(plat::shownpresentcount(), shown);  // nothing changed: nothing uploaded

    // SDL sends this event when a window's contents have to be drawn again, though the frame
    // itself is unchanged.
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = SDL_GetWindowID(sdlwindow);
    e.window.event = SDL_WINDOWEVENT_EXPOSED;
    push(e);
    renderframes(1);
    EXPECT_EQ(plat::shownpresentcount(), shown + 1);  // exposed: drawn again
    // The request is used up by one frame; two more still frames must not be shown again.
    renderframes(2);
    EXPECT_EQ(plat::shownpresentcount(), shown + 1);
    app->onrender = nullptr;
}

TEST_F(SdlTest, KeyEventsBecomeKeyAndCharacterMessages) {
    jz3DXGEdit edit;
    ASSERT_EQ(edit.create("sdl edit", 200, 20, 0, 0), 1);
    // The edit has to be the active sprite for the typed text to reach it.
    app->setactivesprite(&edit);
    SDL_Event t{};
    t.type = SDL_TEXTINPUT;
    t.text.windowID = SDL_GetWindowID(sdlwindow);
    std::strcpy(t.text.text, "a\xE3\x81\x82");  // a, あ
    push(t);
    push(keyevent(SDL_KEYDOWN, SDL_SCANCODE_BACKSPACE));
    push(keyevent(SDL_KEYUP, SDL_SCANCODE_BACKSPACE));
    push(t);
    // Nothing is handled until here, and then in the order pushed: text, backspace, text.
    pumpqueue();
    // SDL's text is UTF-8 and the edit holds Shift-JIS, where the second character is the two
    // bytes 82 A0. The first text gives a, 82, A0; backspace takes both bytes of the last
    // character and leaves a; the second text then makes a, a, 82, A0. A backspace of one byte
    // would leave a stray 82.
    EXPECT_STREQ(edit.text, "aa\x82\xA0");
    // The edit is a local object and must not stay active once it is gone.
    app->setactivesprite(nullptr);
}

TEST_F(SdlTest, AltEnterTogglesAndEscapeCloses) {
    ASSERT_EQ(app->isfullscreen(), 0);
    push(keyevent(SDL_KEYDOWN, SDL_SCANCODE_LALT, KMOD_LALT));
    push(keyevent(SDL_KEYDOWN, SDL_SCANCODE_RETURN, KMOD_LALT));
    push(keyevent(SDL_KEYUP, SDL_SCANCODE_RETURN, KMOD_LALT));
    push(keyevent(SDL_KEYUP, SDL_SCANCODE_LALT));
    // False means the queue was emptied without a request to quit, so the mode switch must not end
    // the program.
    EXPECT_FALSE(pumpqueue());
    EXPECT_EQ(app->isfullscreen(), 1);
    EXPECT_TRUE(SDL_GetWindowFlags(sdlwindow) & SDL_WINDOW_FULLSCREEN_DESKTOP);
    push(keyevent(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE));
    // True is the quit that follows from Escape destroying the window.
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
    // Focus and minimizing are handled in one go, and minimizing must leave the active flag as the
    // focus event set it.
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
    // The full message loop runs here instead of pumpqueue, so closing must also make run return,
    // with exit code 0.
    EXPECT_EQ(app->run(), 0);
    EXPECT_FALSE(plat::iswindow(app->hwnd));
}

// A press and its release that both arrive between two polls (a quick tap)
// still reach the poll as one press; a press held across polls is not
// counted twice.
TEST_F(SdlTest, ATapBetweenTwoPollsIsSeenOnce) {
    // A table with a single key to watch. The app only gets a pointer to this local array, so it
    // is detached at the end of the test.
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
    // Press and release are both handled before the first poll, so button and key are already up
    // by then and the press must have been remembered.
    pumpqueue();
    app->getinputstate();
    EXPECT_EQ(app->inputstate.lbutton, BUTTON_PRESSED);
    EXPECT_EQ(keys[0].state, BUTTON_PRESSED);
    // The remembered tap runs through the usual states, one per poll: pressed, released, up.
    app->getinputstate();
    EXPECT_EQ(app->inputstate.lbutton, BUTTON_RELEASED);
    EXPECT_EQ(keys[0].state, BUTTON_RELEASED);
    app->getinputstate();
    EXPECT_EQ(app->inputstate.lbutton, BUTTON_UP);
    EXPECT_EQ(keys[0].state, BUTTON_UP);
    app->inputstate.keys = nullptr;
    app->inputstate.keycount = 0;
}


// Presents on a window of its own of SDL's dummy video driver, whose
// renderer is SDL's software one.
class SdlPresent : public ::testing::Test {
protected:
    static constexpr const char* cls = "sdl present look";
    plat::hwnd window = nullptr;
    plat::display* display = nullptr;

    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        plat::init(plat::backend::sdl);
        plat::wndclass wc;
        wc.lpfnWndProc = [](plat::hwnd w, uint32_t m, plat::wparam wp, plat::lparam lp) {
            return plat::defwindowproc(w, m, wp, lp);
        };
        wc.lpszClassName = cls;
        ASSERT_TRUE(plat::registerclass(wc));
    }
    void TearDown() override {
        close();
        plat::clearcpuoverride();
        plat::resetdisplayfacts();
        plat::unregisterclass(cls, nullptr);
        plat::init(plat::backend::headless);
    }
    // A window of w x h (0 x 0 and full: full screen on the desktop) with a
    // 640 x 480 display of the format.
    void open(int format, bool fullscreen, int w, int h) {
        const uint32_t style = fullscreen ? (plat::WS_POPUP | plat::WS_VISIBLE) : (plat::WS_CAPTION | plat::WS_VISIBLE);
        window = plat::createwindowex(0, cls, "look", style, 0, 0, w, h, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        display = plat::createdisplay(window, 640, 480, format);
        ASSERT_NE(display, nullptr);
    }
    void close() {
        if (display) plat::destroydisplay(display);
        if (window) plat::destroywindow(window);
        display = nullptr;
        window = nullptr;
    }
    // A frame whose neighbouring pixels differ in every channel.
    static std::unique_ptr<plat::surface> frame(int format, int seed = 0) {
        std::unique_ptr<plat::surface> f(plat::surface::create(640, 480, format));
        plat::lockedrect lr;
        EXPECT_TRUE(f->lock(&lr));
        for (int y = 0; y < 480; ++y) {
            auto* row = reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(lr.bits) + y * lr.pitch);
            for (int x = 0; x < 640; ++x) row[x] = uint16_t(x * 37 + y * 11 + (x * y) % 7 + seed);
        }
        f->unlock();
        return f;
    }
    // What the window shows, as 0xRRGGBB values.
    static std::vector<Uint32> shown(int* outw, int* outh) {
        SDL_Renderer* r = nullptr;
        for (Uint32 id = 1; id < 256 && !r; ++id) {
            SDL_Window* sw = SDL_GetWindowFromID(id);
            if (sw && std::string(SDL_GetWindowTitle(sw)) == "look") r = SDL_GetRenderer(sw);
        }
        EXPECT_NE(r, nullptr);
        if (!r) return {};
        SDL_GetRendererOutputSize(r, outw, outh);
        std::vector<Uint32> px(size_t(*outw) * *outh);
        EXPECT_EQ(SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(), *outw * 4), 0);
        for (Uint32& p : px) p &= 0xFFFFFF;
        return px;
    }
    // SDL's own software rendering of the 16-bit frame, moved by (dx, dy),
    // in an outw x outh window: what the window shows at whole-number scales.
    static std::vector<Uint32> sdlsown(const plat::surface* f, int outw, int outh, int dx, int dy) {
        SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, outw, outh, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_Renderer* ref = SDL_CreateSoftwareRenderer(out);
        EXPECT_NE(ref, nullptr);
        SDL_Texture* t = SDL_CreateTexture(
            ref, f->format() == plat::fmt_r5g6b5 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_RGB555,
            SDL_TEXTUREACCESS_STREAMING, 640, 480);
        const double scale = std::min(double(outw) / 640, double(outh) / 480);
        const double x0 = (outw - 640 * scale) / 2, y0 = (outh - 480 * scale) / 2;
        SDL_SetTextureScaleMode(t, SDL_ScaleModeNearest);
        SDL_UpdateTexture(t, nullptr, f->pixels(), f->pitch());
        SDL_SetRenderDrawColor(ref, 0, 0, 0, 255);
        SDL_RenderClear(ref);
        SDL_Rect clip{int(std::lround(x0)), int(std::lround(y0)), int(std::lround(640 * scale)),
                      int(std::lround(480 * scale))};
        SDL_RenderSetClipRect(ref, &clip);
        SDL_Rect s{0, 0, 640, 480};
        SDL_FRect to{float(x0 + dx * scale), float(y0 + dy * scale), float(640 * scale), float(480 * scale)};
        SDL_RenderCopyF(ref, t, &s, &to);
        SDL_RenderPresent(ref);
        std::vector<Uint32> want(size_t(outw) * outh);
        EXPECT_EQ(SDL_RenderReadPixels(ref, nullptr, SDL_PIXELFORMAT_ARGB8888, want.data(), outw * 4), 0);
        for (Uint32& p : want) p &= 0xFFFFFF;
        SDL_DestroyTexture(t);
        SDL_DestroyRenderer(ref);
        SDL_FreeSurface(out);
        return want;
    }
    // The window made w x h, and what SDL says of it handled.
    void resize(int w, int h) {
        ASSERT_EQ(plat::setwindowpos(window, nullptr, 0, 0, w, h, plat::SWP_NOMOVE | plat::SWP_NOZORDER), 1);
        plat::msg m;
        while (plat::peekmessage(&m, nullptr, 0, 0, plat::PM_REMOVE)) plat::dispatchmessage(&m);
    }
    static size_t differences(const std::vector<Uint32>& shown, const std::vector<Uint32>& want, int outw) {
        size_t differ = 0, first = 0;
        for (size_t i = 0; i < want.size(); ++i)
            if (shown[i] != want[i] && differ++ == 0) first = i;
        EXPECT_EQ(differ, 0u) << "first at " << first % outw << "," << first / outw << ": shown " << std::hex
                              << shown[first] << ", expected " << want[first];
        return differ;
    }
};

// At a whole-number scale what the window shows is what SDL's renderer makes
// of the 16-bit frame on its own, sharp: each channel widened by repeating
// its top bits, scaled with the aspect kept, moved by the offset, over black.
TEST_F(SdlPresent, AtWholeNumberScalesTheWindowShowsWhatTheRendererMakesOfTheFrame) {
    struct Case {
        int format;
        int w, h;  // the window's size
        int dx, dy;
    } cases[] = {
        {plat::fmt_r5g6b5, 640, 480, 0, 0},    {plat::fmt_x1r5g5b5, 640, 480, 0, 0},
        {plat::fmt_r5g6b5, 640, 480, 4, -2},   {plat::fmt_r5g6b5, 1280, 960, 0, 0},
        {plat::fmt_x1r5g5b5, 1280, 960, -3, 5}, {plat::fmt_r5g6b5, 1920, 1440, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.format << " size " << c.w << "x" << c.h << " offset " << c.dx
                                        << "," << c.dy);
        open(c.format, false, c.w, c.h);
        auto f = frame(c.format);
        const plat::rect src{0, 0, 640, 480}, dest{c.dx, c.dy, 640 + c.dx, 480 + c.dy};
        ASSERT_EQ(plat::presentframe(display, f.get(), &src, &dest), 1);
        int outw = 0, outh = 0;
        const auto px = shown(&outw, &outh);
        differences(px, sdlsown(f.get(), outw, outh, c.dx, c.dy), outw);
        close();
    }
}

// The bilinear filter on pixel centres, as the present documents it, for the
// src part of a 640 x 480 frame moved by (dx, dy), in an outw x outh window:
// each channel widened by repeating its top bits, the sample point of an
// output pixel quantised to 1/256 of a frame pixel, the taps clamped to the
// src part, black outside the picture.  Exact values, not rounded.
struct Smoothed {
    double r, g, b;
};
std::vector<Smoothed> bilinear(const plat::surface* f, const plat::rect& src, int dx, int dy, int outw, int outh) {
    const bool k565 = f->format() == plat::fmt_r5g6b5;
    auto channels = [&](int x, int y) {
        const unsigned p = f->pixels()[size_t(y) * (f->pitch() / 2) + x];
        const unsigned r = k565 ? p >> 11 : (p >> 10) & 31, g = k565 ? (p >> 5) & 63 : (p >> 5) & 31, b = p & 31;
        const unsigned g8 = k565 ? (g << 2 | g >> 4) : (g << 3 | g >> 2);
        return Smoothed{double(r << 3 | r >> 2), double(g8), double(b << 3 | b >> 2)};
    };
    const double scale = std::min(double(outw) / 640, double(outh) / 480);
    const double vx = (outw - 640 * scale) / 2, vy = (outh - 480 * scale) / 2;
    struct Tap {
        bool inside;
        int t0, t1;
        double w;
    };
    auto tap = [](int out, double origin, double scale, int shift, int first, int end) {
        const double u = (out + 0.5 - origin) / scale - shift;
        if (u < first || u >= end) return Tap{false, 0, 0, 0};
        const double q = std::floor((u - 0.5) * 256 + 0.5);
        const int i = int(std::floor(q / 256));
        return Tap{true, std::clamp(i, first, end - 1), std::clamp(i + 1, first, end - 1), (q - i * 256) / 256};
    };
    std::vector<Smoothed> want(size_t(outw) * outh, Smoothed{0, 0, 0});
    for (int y = 0; y < outh; ++y) {
        if (y + 0.5 < vy || y + 0.5 >= vy + 480 * scale) continue;  // outside the viewport
        const Tap ty = tap(y, vy, scale, dy, src.top, src.bottom);
        if (!ty.inside) continue;
        for (int x = 0; x < outw; ++x) {
            if (x + 0.5 < vx || x + 0.5 >= vx + 640 * scale) continue;
            const Tap tx = tap(x, vx, scale, dx, src.left, src.right);
            if (!tx.inside) continue;
            const Smoothed a = channels(tx.t0, ty.t0), b = channels(tx.t1, ty.t0);
            const Smoothed c = channels(tx.t0, ty.t1), d = channels(tx.t1, ty.t1);
            auto mix = [&](double Smoothed::*m) {
                const double top = a.*m * (1 - tx.w) + b.*m * tx.w, bottom = c.*m * (1 - tx.w) + d.*m * tx.w;
                return top * (1 - ty.w) + bottom * ty.w;
            };
            want[size_t(y) * outw + x] = Smoothed{mix(&Smoothed::r), mix(&Smoothed::g), mix(&Smoothed::b)};
        }
    }
    return want;
}

// At any other scale the window shows the frame smoothed by that filter:
// enlarged and made smaller, with bars beside or above and below, moved by
// an offset (the black it uncovers included), from a part of the frame, in
// both formats, with each vector width the processor has.  Every channel is
// the filter's value rounded to 8 bits.
TEST_F(SdlPresent, AtOtherScalesTheWindowShowsTheFrameSmoothedBilinearly) {
    struct Case {
        int format;
        bool fullscreen;
        int w, h;
        plat::rect src;
        int dx, dy;
    } cases[] = {
        {plat::fmt_r5g6b5, true, 0, 0, {0, 0, 640, 480}, 0, 0},        // the desktop: 1.6
        {plat::fmt_x1r5g5b5, true, 0, 0, {0, 0, 640, 480}, 4, -2},
        {plat::fmt_r5g6b5, false, 900, 600, {0, 0, 640, 480}, -3, 5},  // 1.25, bars beside
        {plat::fmt_x1r5g5b5, false, 1920, 1080, {0, 0, 640, 480}, 0, 0},  // 2.25
        {plat::fmt_r5g6b5, false, 1000, 900, {0, 0, 640, 480}, 2, 3},  // 1.5625, bars above and below
        {plat::fmt_x1r5g5b5, false, 500, 400, {0, 0, 640, 480}, 2, 2},  // made smaller
        {plat::fmt_r5g6b5, false, 643, 483, {0, 0, 640, 480}, 0, 0},   // the viewport half a pixel in
        {plat::fmt_r5g6b5, true, 0, 0, {10, 20, 630, 475}, -10, 6},
    };
    const unsigned widths[] = {plat::cpu_mmx | plat::cpu_sse2, plat::cpu_mmx | plat::cpu_sse2 | plat::cpu_avx2};
    for (unsigned features : widths) {
        plat::setcpuoverride(features);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "features " << features << " format " << c.format << " size " << c.w
                                            << "x" << c.h << (c.fullscreen ? " full screen" : "") << " src "
                                            << c.src.left << "," << c.src.top << "," << c.src.right << ","
                                            << c.src.bottom << " offset " << c.dx << "," << c.dy);
            open(c.format, c.fullscreen, c.w, c.h);
            auto f = frame(c.format, int(features));
            const plat::rect dest{c.src.left + c.dx, c.src.top + c.dy, c.src.right + c.dx, c.src.bottom + c.dy};
            ASSERT_EQ(plat::presentframe(display, f.get(), &c.src, &dest), 1);
            int outw = 0, outh = 0;
            const auto px = shown(&outw, &outh);
            const auto want = bilinear(f.get(), c.src, c.dx, c.dy, outw, outh);
            size_t differ = 0, first = 0;
            for (size_t i = 0; i < want.size(); ++i) {
                const double got[3] = {double(px[i] >> 16), double((px[i] >> 8) & 255), double(px[i] & 255)};
                const double exact[3] = {want[i].r, want[i].g, want[i].b};
                bool same = true;
                for (int k = 0; k < 3; ++k) same = same && std::fabs(got[k] - exact[k]) <= 0.51;
                if (!same && differ++ == 0) first = i;
            }
            EXPECT_EQ(differ, 0u) << "first at " << first % outw << "," << first / outw << ": shown " << std::hex
                                  << px[first] << std::dec << ", the filter's " << want[first].r << " "
                                  << want[first].g << " " << want[first].b;
            close();
        }
    }
}

// A texture that cannot be made leaves the one in use, and the frame is
// shown through the 16-bit texture, scaled by the renderer (at a
// whole-number scale, sharp: the same picture); the next present makes the
// texture it wanted.
TEST_F(SdlPresent, AFrameIsShownThroughTheSixteenBitTextureWhenTheWideOneCannotBeMade) {
    open(plat::fmt_r5g6b5, false, 1280, 960);
    auto f = frame(plat::fmt_r5g6b5);
    plat::settexturefailures(1);
    ASSERT_EQ(plat::presentframe(display, f.get(), nullptr, nullptr), 1);
    int outw = 0, outh = 0;
    auto px = shown(&outw, &outh);
    ASSERT_EQ(outw, 1280);
    differences(px, sdlsown(f.get(), outw, outh, 0, 0), outw);

    auto g = frame(plat::fmt_r5g6b5, 5);
    ASSERT_EQ(plat::presentframe(display, g.get(), nullptr, nullptr), 1);
    px = shown(&outw, &outh);
    differences(px, sdlsown(g.get(), outw, outh, 0, 0), outw);
}

// When neither texture can be made, the present fails and the old texture
// stays: the next present shows the frame, also when it did not change.
TEST_F(SdlPresent, APresentAfterOneWhoseTexturesCouldNotBeMadeShowsTheFrame) {
    open(plat::fmt_r5g6b5, false, 1280, 960);
    auto f = frame(plat::fmt_r5g6b5);
    ASSERT_EQ(plat::presentframe(display, f.get(), nullptr, nullptr), 1);
    resize(900, 600);
    plat::settexturefailures(2);  // the smoothed texture, then the 16-bit one
    EXPECT_EQ(plat::presentframe(display, f.get(), nullptr, nullptr), 0);
    const size_t before = plat::shownpresentcount();
    ASSERT_EQ(plat::presentframe(display, f.get(), nullptr, nullptr, false), 1);
    EXPECT_EQ(plat::shownpresentcount(), before + 1);
    int outw = 0, outh = 0;
    const auto px = shown(&outw, &outh);
    ASSERT_EQ(outw, 900);
    const auto want = bilinear(f.get(), plat::rect{0, 0, 640, 480}, 0, 0, outw, outh);
    size_t differ = 0;
    for (size_t i = 0; i < want.size(); ++i)
        differ += std::fabs(double(px[i] >> 16) - want[i].r) > 0.51 ||
                  std::fabs(double((px[i] >> 8) & 255) - want[i].g) > 0.51 ||
                  std::fabs(double(px[i] & 255) - want[i].b) > 0.51;
    EXPECT_EQ(differ, 0u);
}

// A present whose frame could not be uploaded has not shown it: the next
// present of the same frame, told that nothing changed since, shows it
// rather than keeping the picture before.
TEST_F(SdlPresent, AFrameWhoseUploadFailedIsShownByTheNextPresent) {
    for (int w : {640, 900}) {
        SCOPED_TRACE(testing::Message() << "window " << w);
        open(plat::fmt_r5g6b5, false, w, w * 3 / 4);
        auto a = frame(plat::fmt_r5g6b5), b = frame(plat::fmt_r5g6b5, 9);
        ASSERT_EQ(plat::presentframe(display, a.get(), nullptr, nullptr), 1);
        int outw = 0, outh = 0;
        const auto showna = shown(&outw, &outh);
        plat::settexturefailures(1);
        EXPECT_EQ(plat::presentframe(display, b.get(), nullptr, nullptr), 0);
        differences(shown(&outw, &outh), showna, outw);  // still the picture before
        ASSERT_EQ(plat::presentframe(display, b.get(), nullptr, nullptr, false), 1);
        const auto shownb = shown(&outw, &outh);
        // What a display of its own shows of the frame.
        close();
        open(plat::fmt_r5g6b5, false, w, w * 3 / 4);
        ASSERT_EQ(plat::presentframe(display, b.get(), nullptr, nullptr), 1);
        differences(shownb, shown(&outw, &outh), outw);
        close();
    }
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
