// Message boxes on a real SDL window, on SDL's dummy video driver with no
// display, where SDL's own boxes cannot open: before the game window exists
// the text goes to stderr; afterwards the box is drawn in the game window,
// windowed and full screen, and answered by the keys SDL delivers.
#include <gtest/gtest.h>
#include <SDL.h>
#include <stdlib.h>

#include <algorithm>
#include <memory>
#include <string>

#include "platform/dialog.h"
#include "platform/init.h"
#include "platform/msgbox.h"
#include "platform/present.h"
#include "platform/surface.h"
#include "platform/window.h"

namespace {

using namespace plat;

// Each test runs on the sdl backend and TearDown goes back to headless, so tests that run later in
// the same process don't inherit a real SDL window system.
class SdlBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The environment has to be settled before init, because SDL reads it when it picks its
        // video driver.
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(init(backend::sdl), 1);
        wndclass wc;
        wc.lpfnWndProc = [](hwnd w, uint32_t m, wparam wp, lparam lp) { return defwindowproc(w, m, wp, lp); };
        wc.lpszClassName = "sdlboxowner";
        registerclass(wc);
    }
    void TearDown() override {
        unregisterclass("sdlboxowner", nullptr);
        init(backend::headless);
    }
    // A key pressed and let go on the window of that title.
    static void push(const char* title, SDL_Scancode sc) {
        // SDL numbers windows from 1, so 0 stands for not found; if no title matches, the events
        // still go out, with window 0.
        Uint32 window = 0;
        for (Uint32 id = 1; id < 256 && !window; ++id) {
            SDL_Window* w = SDL_GetWindowFromID(id);
            if (w && std::string(SDL_GetWindowTitle(w)) == title) window = id;
        }
        // Both events are queued before messagebox is called, since that call returns only with an
        // answer. SDL_PushEvent copies the event, so a local one is enough.
        for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
            SDL_Event e{};
            e.type = type;
            e.key.windowID = window;
            e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.key.keysym.scancode = sc;
            e.key.keysym.sym = SDL_GetKeyFromScancode(sc);
            SDL_PushEvent(&e);
        }
    }
};

const char* const text = "スコアデータが壊れています。\nデータを初期化します。";
const char* const caption = "ころころDASH";

TEST_F(SdlBoxTest, BeforeTheGameWindowTheTextGoesToStderr) {
    testing::internal::CaptureStderr();
    // No key is queued here: with no window to draw in, a yes/no box comes back as no by itself.
    EXPECT_EQ(messagebox(text, caption, mb_yesno), idno);
    std::string err = testing::internal::GetCapturedStderr();
    // The cast lets the u8 literal compile where its type is char8_t as well as where it is char.
    EXPECT_NE(err.find(reinterpret_cast<const char*>(u8"ころころDASH: スコアデータが壊れています。")), std::string::npos)
        << err;
}

TEST_F(SdlBoxTest, TheBoxIsDrawnInTheGameWindowWindowedAndFullScreen) {
    for (bool fullscreen : {false, true}) {
        SCOPED_TRACE(fullscreen ? "full screen" : "windowed");
        uint32_t style = fullscreen ? (WS_POPUP | WS_VISIBLE) : (WS_CAPTION | WS_VISIBLE);
        hwnd w = createwindowex(0, "sdlboxowner", "boxes", style, 0, 0, 640, 480, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(w, nullptr);
        display* device = createdisplay(w, 640, 480, fmt_r5g6b5);
        ASSERT_NE(device, nullptr);
        std::unique_ptr<surface> frame(surface::create(640, 480, fmt_r5g6b5));
        lockedrect lr;
        ASSERT_TRUE(frame->lock(&lr));
        // Rows are stepped by the pitch, which may be larger than the 1280 bytes of 640 pixels.
        for (int y = 0; y < 480; ++y)
            std::fill_n(reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(lr.bits) + y * lr.pitch), 640, uint16_t(0xFFFF));
        frame->unlock();
        // The backdrop takes the address of a pointer, so the raw pointer needs a variable that
        // lasts until the backdrop is cleared.
        surface* framep = frame.get();
        dialogbackdrop b;
        b.device = &device;
        b.frame = &framep;
        setmessageboxbackdrop(w, &b);

        testing::internal::CaptureStderr();
        // Two keys with different answers show that the events reach the box and that it doesn't
        // return a fixed result.
        push("boxes", SDL_SCANCODE_ESCAPE);
        EXPECT_EQ(messagebox(text, caption, mb_okcancel), idcancel);
        push("boxes", SDL_SCANCODE_RETURN);
        EXPECT_EQ(messagebox(text, caption, mb_okcancel), idok);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

        // What the window shows: the box's caption bar at its place in the
        // scaled picture, the dimmed frame around it.
        SDL_Renderer* r = nullptr;
        for (Uint32 id = 1; id < 256 && !r; ++id) {
            SDL_Window* sw = SDL_GetWindowFromID(id);
            if (sw && std::string(SDL_GetWindowTitle(sw)) == "boxes") r = SDL_GetRenderer(sw);
        }
        ASSERT_NE(r, nullptr);
        int outw = 0, outh = 0;
        SDL_GetRendererOutputSize(r, &outw, &outh);
        // The picture keeps its shape and is centred: a 1280x720 output gives min(2, 1.5) = 1.5,
        // so x0 is 160 and y0 is 0.
        double scale = std::min(outw / 640.0, outh / 480.0);
        double x0 = (outw - 640 * scale) / 2, y0 = (outh - 480 * scale) / 2;
        // Takes a point of the 640x480 picture and reads the middle of its scaled pixel: with
        // scale 1.5 and x0 160, x = 10 is read at 175. The mask drops alpha.
        auto shown = [&](int x, int y) {
            Uint32 px = 0;
            SDL_Rect at{int(x0 + (x + 0.5) * scale), int(y0 + (y + 0.5) * scale), 1, 1};
            SDL_RenderReadPixels(r, &at, SDL_PIXELFORMAT_ARGB8888, &px, 4);
            return px & 0xFFFFFF;
        };
        rect box = messageboxrect(text, caption, mb_okcancel, w);
        Uint32 bar = shown(box.left + 20, box.top + 6);
        EXPECT_LT(bar >> 16, 32u);
        EXPECT_GT(bar & 0xFF, 90u);
        Uint32 around = shown(box.left - 10, box.top - 10);
        // The tolerance covers five-bit colour: half of 31 is 15, which widens to about 123, not
        // 128.
        EXPECT_NEAR(double(around >> 16), 128.0, 8.0) << "white at half brightness";
        EXPECT_NEAR(double(around & 0xFF), 128.0, 8.0);

        // The backdrop points at this pass's locals, so it is cleared before they go.
        setmessageboxbackdrop(w, nullptr);
        destroydisplay(device);
        // The next pass opens another window titled "boxes", and the searches by title take the
        // lowest id, so this one must be gone by then.
        destroywindow(w);
    }
}

}  // namespace
