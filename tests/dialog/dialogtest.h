// Shared by the dialog group's tests: the owner window's procedure, text
// and action helpers, and a frame of one colour with a display behind it.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/clock.h"
#include "platform/dialog.h"
#include "platform/input.h"
#include "platform/msgbox.h"
#include "platform/present.h"
#include "platform/surface.h"
#include "platform/window.h"

namespace dialogtest {

using namespace plat;

inline lresult ownerproc(hwnd, uint32_t, wparam, lparam) { return 0; }

// UTF-8 text as an input method hands it over (the sources' narrow
// literals are CP932).
inline std::string utf8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

inline void act(dialogactionkind k, int id = 0, std::string text = {}) { queuedialogaction({k, id, std::move(text)}); }

// A frame of one colour behind the dialog.
struct backdropfixture {
    std::unique_ptr<surface> frame;
    display* device = nullptr;
    surface* framep = nullptr;
    dialogbackdrop b;
    backdropfixture(hwnd owner, uint16_t colour) {
        frame.reset(surface::create(640, 480, fmt_r5g6b5));
        lockedrect lr;
        frame->lock(&lr);
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) static_cast<uint16_t*>(lr.bits)[y * (lr.pitch / 2) + x] = colour;
        frame->unlock();
        device = createdisplay(owner, 640, 480, fmt_r5g6b5);
        framep = frame.get();
        b.device = &device;
        b.frame = &framep;
    }
    ~backdropfixture() { destroydisplay(device); }
};

inline uint16_t at(const presentrecord& r, int x, int y) { return r.pixels[size_t(y) * r.width + x]; }

// A 640 x 480 owner window, the layer's records and injected input reset.
class OwnerTest : public ::testing::Test {
protected:
    void SetUp() override {
        wndclass wc;
        wc.lpfnWndProc = ownerproc;
        wc.lpszClassName = "dialogtestowner";
        registerclass(wc);
        owner = createwindowex(0, "dialogtestowner", "owner", WS_CAPTION | WS_VISIBLE, 0, 0, 640, 480, nullptr,
                               nullptr, nullptr, nullptr);
        ASSERT_NE(owner, nullptr);
        cleardialogs();
        clearmessageboxes();
        clearpresents();
        resetinjectedinput();
        setclock(1000);
    }
    void TearDown() override {
        msg m;
        while (peekmessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        }
        destroywindow(owner);
        cleardialogs();
        clearmessageboxes();
    }

    hwnd owner = nullptr;
};

}  // namespace dialogtest
