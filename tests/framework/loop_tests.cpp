// The fixed-rate loop: ticks, catch-up, the clock wrap, minimised windows,
// the frame counter and the idle wait.
#include <cmath>

#include "fwtest.h"

namespace {

constexpr double period = 16.66646640625;

class LoopTest : public AppTest {};

// Every pixel of a rectangle of a presented frame.
std::vector<uint16_t> region(const plat::presentrecord& r, int left, int top, int right, int bottom) {
    std::vector<uint16_t> v;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) v.push_back(r.pixels[size_t(y) * r.width + x]);
    return v;
}

bool allzero(const std::vector<uint16_t>& v) {
    for (uint16_t p : v)
        if (p) return false;
    return true;
}

std::vector<uint16_t> texturepixels(jz3Texture* t) {
    std::vector<uint16_t> v;
    plat::lockedrect lr;
    if (!t->lock(&lr, plat::lock_readonly, nullptr)) return v;
    for (int y = 0; y < t->height; ++y) {
        auto* row = reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(lr.bits) + y * lr.pitch);
        v.insert(v.end(), row, row + t->width);
    }
    t->unlock();
    return v;
}

TEST_F(LoopTest, APassShorterThanAPeriodDrawsNothingAndWaitsForTheTick) {
    makeapp();
    uint32_t waits = plat::waitcount();
    EXPECT_EQ(passafter(16), 1);
    EXPECT_TRUE(app->ticks.empty());
    EXPECT_EQ(app->renders, 0);
    EXPECT_EQ(plat::presentcount(), 0u);
    // The pass slept until the next tick is due (100016.67 -> 17 ms from
    // 100000), not a millisecond longer.
    EXPECT_EQ(plat::waitcount(), waits + 1);
    EXPECT_EQ(plat::lastwait(), 1u);
    EXPECT_EQ(plat::timegettime(), 100017u);
    EXPECT_EQ(app->loop(), 1);
    EXPECT_EQ(app->ticks.size(), 1u);
    EXPECT_EQ(app->renders, 1);
    EXPECT_EQ(plat::presentcount(), 1u);
}

TEST_F(LoopTest, AOneSecondStallRunsSixtyTicksEachWithItsOwnPollThenOneFrame) {
    makeapp();
    jz3KeyState keys[1] = {{plat::DIK_Z, BUTTON_UP}};
    app->inputstate.keys = keys;
    app->inputstate.keycount = 1;
    plat::injectkey(plat::DIK_Z, true);
    // The key goes up during the tenth tick's logic; the polls of the ticks
    // after it see that.
    app->ontick = [this] {
        if (app->ticks.size() == 10) plat::injectkey(plat::DIK_Z, false);
    };
    EXPECT_EQ(passafter(1000), 1);
    ASSERT_EQ(app->ticks.size(), 60u);  // 60 periods are 999.988 ms, 61 would be 1016.65
    EXPECT_EQ(app->ticks[0].keys[0].state, BUTTON_PRESSED);
    for (size_t i = 1; i < 10; ++i) EXPECT_EQ(app->ticks[i].keys[0].state, BUTTON_HELD) << i;
    EXPECT_EQ(app->ticks[10].keys[0].state, BUTTON_RELEASED);
    for (size_t i = 11; i < 60; ++i) EXPECT_EQ(app->ticks[i].keys[0].state, BUTTON_UP) << i;
    EXPECT_EQ(app->renders, 1);
    EXPECT_EQ(plat::presentcount(), 1u);
    double expected = 100000;
    for (int i = 0; i < 60; ++i) expected += period;
    EXPECT_DOUBLE_EQ(app->lasttime, expected);
    EXPECT_DOUBLE_EQ(app->rate, 1.0);  // 1000 / the 1000 ms elapsed
    app->inputstate.keys = nullptr;
    app->inputstate.keycount = 0;
}

TEST_F(LoopTest, TheTickPeriodIsNotASixtiethOfASecond) {
    makeapp();
    // 3 ticks take 49.9994 ms: at 50 ms three have run, at 49 ms two.
    passafter(49);
    EXPECT_EQ(app->ticks.size(), 2u);
    app->ticks.clear();
    plat::setclock(100000);
    app->lasttime = 100000;
    passafter(50);
    EXPECT_EQ(app->ticks.size(), 3u);
}

TEST_F(LoopTest, WhenTheClockWrapsTicksResumeOnePeriodLater) {
    plat::setclock(0xFFFFFFF0u);
    makeapp();
    EXPECT_DOUBLE_EQ(app->lasttime, 4294967280.0);
    EXPECT_EQ(passafter(0x20), 1);  // the clock now reads 16
    EXPECT_TRUE(app->ticks.empty());
    EXPECT_DOUBLE_EQ(app->lasttime, 16.0);
    // The pass waited until one period after the reset.
    EXPECT_EQ(plat::timegettime(), 33u);
    EXPECT_EQ(app->loop(), 1);
    EXPECT_EQ(app->ticks.size(), 1u);
    EXPECT_EQ(app->renders, 1);
}

TEST_F(LoopTest, WhileMinimisedTicksRunButNothingIsDrawn) {
    makeapp();
    plat::sendmessage(app->hwnd, plat::WM_SIZE, plat::SIZE_MINIMIZED, 0);
    EXPECT_EQ(app->fminimized, 1);
    EXPECT_EQ(passafter(100), 1);
    EXPECT_EQ(app->ticks.size(), 6u);
    EXPECT_EQ(app->renders, 0);
    EXPECT_EQ(plat::presentcount(), 0u);
    plat::sendmessage(app->hwnd, plat::WM_SIZE, plat::SIZE_RESTORED, plat::makelparam(640, 480));
    EXPECT_EQ(app->fminimized, 0);
    passafter(17);
    EXPECT_EQ(app->renders, 1);
    EXPECT_EQ(plat::presentcount(), 1u);
}

TEST_F(LoopTest, TheFrameCounterShowsTheMeanRateAndIsResetOnlyWhileShown) {
    makeapp();
    ASSERT_NE(app->fpssprite, nullptr);
    EXPECT_EQ(app->fshowfps, 1);

    // Shown: the counters restart after 60 ticks and the frame shows the box.
    passafter(1000);
    EXPECT_EQ(app->tickcount, 0);
    EXPECT_DOUBLE_EQ(app->ratesum, 0.0);
    auto shown = plat::lastpresents(1);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_FALSE(allzero(region(shown[0], 1, 1, 27, 15)));  // the white "1"

    // Hidden: nothing is drawn there and the counters keep adding up.
    app->showfps(0);
    double expectedsum = 0;
    int expectedticks = 0;
    // One pass of ms: the ticks it runs and the rate it adds per tick.
    auto pass = [&](uint32_t ms) {
        double elapsed = double(plat::timegettime() + ms) - app->lasttime;
        double rate = 1000 / elapsed;
        for (double e = elapsed; e >= period; e -= period) {
            expectedsum += rate;
            ++expectedticks;
        }
        passafter(ms);
    };
    pass(1000);
    EXPECT_EQ(expectedticks, 60);
    EXPECT_EQ(app->tickcount, 60);
    EXPECT_NEAR(app->ratesum, expectedsum, 1e-9);
    auto hidden = plat::lastpresents(1);
    ASSERT_EQ(hidden.size(), 1u);
    EXPECT_TRUE(allzero(region(hidden[0], 0, 0, 28, 16)));
    pass(500);
    EXPECT_EQ(app->tickcount, expectedticks);
    EXPECT_NEAR(app->ratesum, expectedsum, 1e-9);

    // Shown again: the next pass shows the whole sum over 60 and restarts.
    app->showfps(1);
    pass(17);
    int number = int(expectedsum * (1.0 / 60));
    EXPECT_EQ(number, 2);
    EXPECT_EQ(app->tickcount, 0);
    EXPECT_DOUBLE_EQ(app->ratesum, 0.0);
    jz3Sprite reference;
    reference.create("fps reference", 28, 16, 0, 0);
    reference.settextcolor(255, 255, 255);
    reference.fill(uint16_t(0));
    std::string text = std::to_string(number);
    reference.textout(1, 1, text.c_str(), 0, nullptr);
    EXPECT_EQ(texturepixels(app->fpssprite->texture), texturepixels(reference.texture)) << "expected " << number;
}

TEST_F(LoopTest, ShowfpsBeforeCreateOnlyStoresTheFlag) {
    TestApp bare;
    EXPECT_EQ(bare.showfps(0), 1);
    EXPECT_EQ(bare.fshowfps, 0);
    EXPECT_EQ(bare.fpssprite, nullptr);
}

TEST_F(LoopTest, AQueuedMessageEndsTheIdleWaitAtOnce) {
    makeapp();
    uint32_t waits = plat::waitcount();
    plat::postmessage(app->hwnd, plat::WM_USER, 0, 0);
    EXPECT_EQ(passafter(5), 1);
    EXPECT_EQ(plat::waitcount(), waits);  // no wait with a message queued
    EXPECT_EQ(plat::timegettime(), 100005u);
}

TEST_F(LoopTest, ThePumpSleepsBetweenTicksInsteadOfSpinning) {
    makeapp();
    app->onrender = [this] {
        if (app->renders == 5) plat::destroywindow(app->hwnd);
        return 1;
    };
    EXPECT_EQ(app->run(), 0);  // WM_DESTROY's quit message
    EXPECT_EQ(app->renders, 5);
    EXPECT_EQ(app->ticks.size(), 5u);
    // One pass waits for the tick, the next runs it: no pass is wasted.
    EXPECT_LE(app->passes, 2 * 5 + 1);
    for (size_t i = 1; i < app->ticks.size(); ++i) {
        uint32_t gap = app->ticks[i].clock - app->ticks[i - 1].clock;
        EXPECT_GE(gap, 16u);
        EXPECT_LE(gap, 17u);
    }
}

TEST_F(LoopTest, AZeroFromRenderEndsThePump) {
    makeapp();
    app->onrender = [] { return 0; };
    plat::postmessage(app->hwnd, plat::WM_USER, 7, 0);
    // The pump returns the wParam of the last message it took.
    EXPECT_EQ(app->run(), 7);
    EXPECT_EQ(app->renders, 1);
    EXPECT_EQ(plat::presentcount(), 0u);
}

}  // namespace
