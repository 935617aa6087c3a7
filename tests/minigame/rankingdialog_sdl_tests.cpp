// The ranking dialog on a real SDL window, on SDL's dummy video driver with
// no display at all, where SDL's own message boxes cannot open: the retry
// question still comes up in the game window and Yes sends again.
#include <SDL.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "gamefixture.h"
#include "httpstub.h"
#include "jz3/app.h"
#include "minigame/rankingdialog.h"
#include "platform/dialog.h"
#include "platform/init.h"
#include "platform/msgbox.h"
#include "platform/present.h"
#include "platform/window.h"

namespace {

using plat::dialogactionkind;

// The queue is filled before the upload starts, because runrankingupload returns only after the
// dialog has closed. For a key action, id carries the virtual key code instead of a control id.
void act(dialogactionkind k, int id = 0, std::string text = {}) { plat::queuedialogaction({k, id, std::move(text)}); }

class RankingSdlTest : public GameTest {
protected:
    stub::server server;
    jz3DXGApp app;
    // The backdrop keeps the address of this pointer, not the display itself, so the pointer has
    // to outlive the registration made in SetUp.
    plat::display* device = nullptr;
    plat::dialogbackdrop backdrop;

    void SetUp() override {
        // Both variables go, and the dummy driver is set, before plat::init, since SDL reads the
        // environment when its video part starts.
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(plat::init(plat::backend::sdl), 1);
        GameTest::SetUp();
        plat::wndclass wc;
        wc.lpfnWndProc = [](plat::hwnd w, uint32_t m, plat::wparam wp, plat::lparam lp) {
            return plat::defwindowproc(w, m, wp, lp);
        };
        wc.lpszClassName = "rankingsdlowner";
        plat::registerclass(wc);
        app.hwnd = plat::createwindowex(0, "rankingsdlowner", "ranking", plat::WS_CAPTION | plat::WS_VISIBLE, 0, 0,
                                        640, 480, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(app.hwnd, nullptr);
        device = plat::createdisplay(app.hwnd, 640, 480, plat::fmt_r5g6b5);
        ASSERT_NE(device, nullptr);
        backdrop.device = &device;
        backdrop.frame = &jz3DXGBase::s_backbuffer;
        // TearDown takes this registration back before it destroys the display and the window that
        // the backdrop leads to.
        plat::setmessageboxbackdrop(app.hwnd, &backdrop);
        process->app = &app;
        currentprocess = process;
        gamefiles::puttext(std::filesystem::current_path(), "ranking.ini",
                           "[ranking]\nurl=" + server.url("/cgi-local/cdscore/cdscore.cgi") + "\ntimeout=1\n");
    }
    void TearDown() override {
        currentprocess = nullptr;
        // TearDown also runs after a failed assertion in SetUp, possibly before GameTest::SetUp
        // has made a process, hence the check.
        if (process) process->app = nullptr;
        plat::setmessageboxbackdrop(app.hwnd, nullptr);
        plat::destroydisplay(device);
        plat::destroywindow(app.hwnd);
        plat::cleardialogs();
        std::error_code ec;
        std::filesystem::remove(std::filesystem::current_path() / "ranking.ini", ec);
        GameTest::TearDown();
        plat::unregisterclass("rankingsdlowner", nullptr);
        // The backend is global to the test program, so it goes back to headless for the tests
        // that follow.
        plat::init(plat::backend::headless);
    }
};

TEST_F(RankingSdlTest, TheRetryQuestionComesUpInTheGameWindowAndYesSendsAgain) {
    // SDL's own box has nothing to open on here.
    const SDL_MessageBoxButtonData ok{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "OK"};
    SDL_MessageBoxData data{};
    data.title = "probe";
    data.message = "probe";
    data.numbuttons = 1;
    data.buttons = &ok;
    int chosen = -1;
    // SDL returns 0 when a box was shown. Any other value proves the premise of the test: the
    // questions below cannot have been answered in a box of SDL's own.
    ASSERT_NE(SDL_ShowMessageBox(&data, &chosen), 0);

    server.push(stub::reply::ok("error"));
    server.push(stub::reply::ok("12"));
    CDash game;
    act(dialogactionkind::settext, idc_name, "x");
    act(dialogactionkind::click, idc_send);
    // The retry question exists only once the first reply is in, so a wait stands between the send
    // and the key that answers.
    act(dialogactionkind::wait);
    act(dialogactionkind::key, plat::VK_RETURN);  // the retry question: Yes
    act(dialogactionkind::wait);
    act(dialogactionkind::key, plat::VK_RIGHT);  // the congratulation: No
    act(dialogactionkind::key, plat::VK_RETURN);
    testing::internal::CaptureStderr();
    EXPECT_EQ(runrankingupload(&game, 0, 55), 1);
    std::string err = testing::internal::GetCapturedStderr();
    // An action left over would mean that a box or the dialog closed without taking its input.
    EXPECT_EQ(plat::queueddialogactions(), 0u);
    EXPECT_EQ(server.count(), 2u) << "Yes on the retry question sent again";
    EXPECT_EQ(err.find("ころころDASH"), std::string::npos) << "no box fell back to stderr: " << err;

    // The window shows the congratulation's caption bar over the dialog.
    const char* congratulation = "おめでとう！12位にランクインしたよ！。\nランキングを確認しに行く？";
    plat::rect box = plat::messageboxrect(congratulation, "ころころDASH", plat::mb_yesno, app.hwnd);
    SDL_Renderer* r = nullptr;
    // The platform's window handle is not an SDL window, so the renderer is found by trying SDL's
    // window ids and comparing titles with the one given in SetUp.
    for (Uint32 id = 1; id < 256 && !r; ++id) {
        SDL_Window* w = SDL_GetWindowFromID(id);
        if (w && std::string(SDL_GetWindowTitle(w)) == "ranking") r = SDL_GetRenderer(w);
    }
    ASSERT_NE(r, nullptr);
    Uint32 px = 0;
    SDL_Rect at{box.left + 6, box.top + 5, 1, 1};
    ASSERT_EQ(SDL_RenderReadPixels(r, &at, SDL_PIXELFORMAT_ARGB8888, &px, 4), 0);
    // The bar's colour is 10, 36, 106, and the 16-bit frame keeps 5, 6 and 5 bits of it. Red 10
    // comes back as about 8, so limits are tested instead of exact values.
    EXPECT_LT((px >> 16) & 0xFF, 32u);
    EXPECT_LT((px >> 8) & 0xFF, 64u);
    EXPECT_GT(px & 0xFF, 90u);
}

}  // namespace
