// The scene panel and the parameter screen opened from the calendar: the
// slide in and out, hover, highlights and tooltips, and the parameter
// screen's level images, gauges, animations and detail numbers from hs.ini.
#include <algorithm>

#include "hstest.h"

using namespace hstest;

namespace {

class Panels : public HSTest {
protected:
    // Starts the calendar on a day and clicks one of its buttons at the first
    // input frame; the tick of the press.
    int openfrom(int day, int x, int y) {
        if (!startcalendar(float(day)) || toinput() < 0) return -1;
        moveto(x, y);
        mouse(true);
        tick();
        const int pressed = ticks;
        mouse(false);
        return pressed;
    }
};

// The slide in from x 640 at speed -20: the speed rises by 1 a frame once x
// is 210 or less, never above -1, and the slide ends at 0.
std::vector<int> slidein() {
    std::vector<int> xs;
    int x = 640, speed = -20;
    for (;;) {
        x += speed;
        if (x <= 210) {
            ++speed;
            if (speed >= 0) speed = -1;
        }
        if (x <= 0) {
            xs.push_back(0);
            return xs;
        }
        xs.push_back(x);
    }
}

// The slide out: 1 pixel faster a frame up to 20, until x is past 640.
std::vector<int> slideout() {
    std::vector<int> xs;
    int x = 0, speed = 0;
    while (x <= 640) {
        if (speed < 20) ++speed;
        x += speed;
        xs.push_back(x);
    }
    return xs;
}

// Pixels of one value in a box of the last frame.
int count(const std::vector<uint16_t>& f, int x0, int y0, int x1, int y1, uint16_t value) {
    int n = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) n += f[size_t(y) * 640 + x] == value;
    return n;
}

}  // namespace

TEST(SlideRules, EndsWithSinglePixelStepsAndNeverPastTheEdge) {
    const std::vector<int> in = slidein();
    EXPECT_EQ(in.front(), 620);
    EXPECT_EQ(in.back(), 0);
    for (size_t i = 1; i < in.size(); ++i) EXPECT_LT(in[i], in[i - 1]);
    // The last steps are of one pixel.
    for (size_t i = in.size() - 10; i < in.size(); ++i) EXPECT_EQ(in[i - 1] - in[i], 1);
    for (int x : in) EXPECT_GE(x, 0);
}

TEST_F(Panels, SceneSlidesInOverTheCalendarAndOutOnItsBar) {
    const int pressed = openfrom(45, 550, 200);
    ASSERT_GE(pressed, 0);
    CHSObject* o = hsobject();
    EXPECT_EQ(o->schedule.state, 9);
    ASSERT_EQ(o->scene.active, 1);
    EXPECT_EQ(o->scene.kind, 1);  // after day 20: the contest
    // The panel's first update is the press tick: 31 waiting frames.
    EXPECT_EQ(o->scene.slide.counter, 1);
    tick(30);
    EXPECT_EQ(o->scene.slide.state, 1);
    EXPECT_EQ(o->scene.slide.x, 640);
    const std::vector<int> in = slidein();
    const uint16_t notice = px("Images\\scene\\s_sche_cont.cmp");
    moveto(5, 5);
    for (size_t i = 0; i < in.size(); ++i) {
        tick();
        ASSERT_EQ(o->scene.slide.x, in[i]) << i;
        EXPECT_EQ(o->scene.shown, i + 1 == in.size() ? 1 : 0);
        if (in[i] < 630) {
            EXPECT_EQ(pixel(in[i] + 5, 5), notice) << i;
        }
        if (in[i] > 10) {
            EXPECT_EQ(pixel(in[i] - 5, 5), px("Images\\schedule\\back.cmp")) << i;
        }
    }
    // The calendar hides the frame after the panel is in, and waits.
    tick();
    EXPECT_EQ(o->schedule.state, 10);
    EXPECT_EQ(o->schedule.active, 0);

    // Over the bar: its highlight, and the tooltip rising to 15 pixels.
    moveto(300, 450);
    tick(20);
    EXPECT_EQ(pixel(30, 435), px("Images\\scene\\s_sche_r.cmp"));
    EXPECT_EQ(pixel(450, 465), px("Images\\scene\\s_ex_sche_r.cmp"));
    EXPECT_EQ(pixel(450, 464), px("Images\\scene\\s_sche_r.cmp"));
    moveto(300, 300);
    tick();
    EXPECT_EQ(pixel(30, 435), px("Images\\scene\\s_sche_cont.cmp", 1));

    // A click on the bar: out, the calendar running again under it.
    click(300, 450);
    EXPECT_EQ(o->scene.slide.state, 3);
    EXPECT_EQ(o->schedule.active, 1);
    const std::vector<int> out = slideout();
    // The release tick was the first frame out.
    EXPECT_EQ(o->scene.slide.x, out[0]);
    for (size_t i = 1; i + 1 < out.size(); ++i) {
        tick();
        ASSERT_EQ(o->scene.slide.x, out[i]) << i;
    }
    tick();
    EXPECT_EQ(o->scene.active, 0);
    EXPECT_EQ(o->scene.shown, 0);
    EXPECT_EQ(o->scene.notice, nullptr);
    tick();
    EXPECT_EQ(o->schedule.state, 4);
    EXPECT_EQ(pixel(40, 35), px("Images\\schedule\\back10.cmp"));
}

TEST_F(Panels, FestivalNoticeUpToDay20) {
    ASSERT_GE(openfrom(20, 550, 200), 0);
    CHSObject* o = hsobject();
    EXPECT_EQ(o->scene.kind, 0);
    ASSERT_GE(ticksuntil([&] { return o->scene.shown == 1; }, 200), 0);
    tick();
    EXPECT_EQ(pixel(320, 240), px("Images\\scene\\s_sche_fes.cmp"));
}

TEST_F(Panels, ParameterScreenShowsTheStoredValues) {
    putgame("data/hs.ini",
            "[N_STATUS]\r\nlevel=7\r\n"
            "acting=65\r\nmax_acting=130\r\nhis_acting=60\r\nhis_max_acting=100\r\n"
            "charm=250\r\nmax_charm=200\r\nhis_charm=251\r\nhis_max_charm=80\r\n"
            "love=-5\r\nmax_love=1\r\nhis_love=-5\r\nhis_max_love=1\r\n"
            "[S_STATUS]\r\nlevel=2\r\n"
            "acting=1\r\nmax_acting=1\r\ncharm=40\r\nmax_charm=100\r\nlove=0\r\nmax_love=0\r\n");
    const int pressed = openfrom(10, 550, 80);
    ASSERT_GE(pressed, 0);
    CHSObject* o = hsobject();
    EXPECT_EQ(o->schedule.state, 7);
    ASSERT_EQ(o->parameter.active, 1);
    EXPECT_EQ(o->parameter.status[0].level, 7);
    EXPECT_EQ(o->parameter.status[1].his_acting, 0);
    moveto(5, 470);
    ASSERT_GE(ticksuntil([&] { return o->parameter.shown == 1; }, 200), 0);
    tick();
    EXPECT_EQ(o->schedule.state, 8);
    EXPECT_EQ(o->schedule.active, 0);

    const uint16_t back = px("Images\\parameter\\back.cmp");
    EXPECT_EQ(pixel(5, 300), back);
    // Level images: Lv07 and Lv07_s on the left, Lv02 and Lv02_s on the right.
    EXPECT_EQ(pixel(75, 65), px("Images\\parameter\\Lv07.cmp"));
    EXPECT_EQ(pixel(80, 30), px("Images\\parameter\\Lv07_s.cmp"));
    EXPECT_EQ(pixel(530, 65), px("Images\\parameter\\Lv02.cmp"));
    EXPECT_EQ(pixel(400, 30), px("Images\\parameter\\Lv02_s.cmp"));

    // Gauges: 195 pixels for 130 units.  Left: the filled part ends at x 250,
    // the empty part lies to its left; right: both grow from x 390.
    const uint16_t nup = px("Images\\parameter\\param_n_upper.cmp"), sup = px("Images\\parameter\\param_s_upper.cmp"),
                   under = px("Images\\parameter\\param_under.cmp");
    struct probe {
        int x, y;
        uint16_t want;
    };
    const probe probes[] = {
        // acting 65 of 130: 97 filled, 98 empty.
        {249, 103, nup}, {153, 103, nup}, {152, 103, under}, {55, 103, under}, {54, 103, back}, {250, 103, back},
        // charm 250 of 200: the whole bar filled.
        {249, 143, nup}, {55, 143, nup}, {54, 143, back},
        // love -5 of 1: no filled part, one empty pixel.
        {249, 183, under}, {248, 183, back},
        // right: acting 1 of 1: one filled pixel; charm 40 of 100: 60 and 90.
        {390, 103, sup}, {391, 103, back},
        {390, 143, sup}, {449, 143, sup}, {450, 143, under}, {539, 143, under}, {540, 143, back},
        // love of maximum 0: nothing.
        {390, 183, back},
    };
    for (const probe& p : probes) EXPECT_EQ(pixel(p.x, p.y), p.want) << p.x << "," << p.y;

    // Faces and dots: each animation's pattern of the moment, in the order
    // faces left and right per row, then the two dots.
    const auto& anims = o->parameter.animations;
    ASSERT_EQ(anims.size(), 8u);
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(pixel(261 + 5, 89 + 40 * r + 5), px("Images\\parameter\\face_nalume.cmp", anims[2 * r]->current)) << r;
        EXPECT_EQ(pixel(346 + 5, 89 + 40 * r + 5), px("Images\\parameter\\face_sufela.cmp", anims[2 * r + 1]->current))
            << r;
        EXPECT_EQ(pixel(261, 89 + 40 * r), back);  // the key colour frame is not drawn
    }
    EXPECT_EQ(pixel(30 + 5, 17 + 5), px("Images\\parameter\\dot_nalume.cmp", anims[6]->current));
    EXPECT_EQ(pixel(577 + 5, 17 + 5), px("Images\\parameter\\dot_sufela.cmp", anims[7]->current));
    EXPECT_TRUE(boxes().empty());
}

TEST_F(Panels, DetailNumbersAreColouredAgainstTheHistory) {
    // Left: acting above its history, charm below, love equal.
    putgame("data/hs.ini",
            "[N_STATUS]\r\nacting=65\r\nmax_acting=130\r\nhis_acting=60\r\nhis_max_acting=100\r\n"
            "charm=250\r\nmax_charm=200\r\nhis_charm=251\r\nhis_max_charm=80\r\n"
            "love=55\r\nmax_love=90\r\nhis_love=55\r\nhis_max_love=90\r\n"
            "[S_STATUS]\r\nacting=10\r\nhis_acting=20\r\ncharm=7\r\nhis_charm=7\r\nlove=9\r\nhis_love=1\r\n");
    ASSERT_GE(openfrom(10, 550, 80), 0);
    CHSObject* o = hsobject();
    ASSERT_GE(ticksuntil([&] { return o->parameter.shown == 1; }, 200), 0);
    const uint16_t grey = rgb565(83, 83, 83), higher = rgb565(128, 128, 255), lower = rgb565(255, 128, 128);
    const uint16_t colours[3] = {higher, lower, grey};
    const uint16_t back = px("Images\\parameter\\back.cmp");

    // Over the left detail button: its highlight and panel.
    moveto(260, 220);
    tick(2);
    EXPECT_EQ(o->parameter.detail, 0);
    EXPECT_EQ(pixel(240, 215), px("Images\\parameter\\detail_n_r.cmp"));
    EXPECT_EQ(pixel(20, 85), px("Images\\parameter\\detail_n.cmp"));
    std::vector<uint16_t> f = frame();
    for (int i = 0; i < 3; ++i) {
        // The value at (187, 23 + 35 i) of the panel at (15, 80), before the
        // grey "/max" at 208.
        const int y0 = 80 + 23 + 35 * i;
        for (uint16_t c : {higher, lower}) {
            const int n = count(f, 15 + 187, y0, 15 + 207, y0 + 20, c);
            if (c == colours[i]) EXPECT_GT(n, 0) << i;
            else EXPECT_EQ(n, 0) << i;
        }
        EXPECT_GT(count(f, 15 + 187, y0, 15 + 240, y0 + 20, grey), 0) << i;  // "/max"
        // The history "his/his_max" at (97, 24 + 35 i), all grey.
        EXPECT_GT(count(f, 15 + 97, y0 + 1, 15 + 180, y0 + 16, grey), 0) << i;
        EXPECT_EQ(count(f, 15 + 97, y0 + 1, 15 + 180, y0 + 16, higher) + count(f, 15 + 97, y0 + 1, 15 + 180, y0 + 16, lower), 0) << i;
    }

    // Over the right one: the right panel, its value column at 27.
    moveto(370, 220);
    tick(2);
    EXPECT_EQ(o->parameter.detail, 1);
    EXPECT_EQ(pixel(350, 215), px("Images\\parameter\\detail_s_r.cmp"));
    EXPECT_EQ(pixel(240, 215), px("Images\\parameter\\back.cmp", 2));  // the button drawn on the background
    EXPECT_EQ(pixel(390, 85), px("Images\\parameter\\detail_s.cmp"));
    EXPECT_EQ(pixel(20, 85), back);
    f = frame();
    const uint16_t right[3] = {lower, grey, higher};
    for (int i = 0; i < 3; ++i) {
        const int y0 = 80 + 23 + 35 * i;
        for (uint16_t c : {higher, lower}) {
            const int n = count(f, 383 + 27, y0, 383 + 47, y0 + 20, c);
            if (c == right[i]) EXPECT_GT(n, 0) << i;
            else EXPECT_EQ(n, 0) << i;
        }
    }
    // Elsewhere: no panel.
    moveto(5, 300);
    tick();
    EXPECT_EQ(o->parameter.detail, -1);
    EXPECT_EQ(pixel(390, 85), back);
}

TEST_F(Panels, TooltipsAndTheOkBarCloseTheParameterScreen) {
    ASSERT_GE(openfrom(10, 550, 80), 0);
    CHSObject* o = hsobject();
    moveto(5, 300);
    ASSERT_GE(ticksuntil([&] { return o->parameter.shown == 1; }, 200), 0);
    // Over a region: the tooltip of the region hovered longest rises to 14.
    moveto(260, 220);
    tick(20);
    EXPECT_EQ(pixel(400, 466), px("Images\\parameter\\ex_para_n.cmp"));
    EXPECT_EQ(pixel(400, 465), px("Images\\parameter\\back.cmp", 1));
    moveto(300, 440);
    tick(20);
    EXPECT_EQ(pixel(25, 430), px("Images\\parameter\\ok_r.cmp"));
    EXPECT_EQ(pixel(400, 466), px("Images\\parameter\\ex_end.cmp"));

    click(300, 440);
    EXPECT_EQ(o->parameter.slide.state, 3);
    EXPECT_EQ(o->schedule.active, 1);
    EXPECT_EQ(o->schedule.state, 8);
    const std::vector<int> out = slideout();
    EXPECT_EQ(ticksuntil([&] { return o->parameter.active == 0; }, 100), int(out.size()) - 1);
    EXPECT_EQ(o->parameter.shown, 0);
    EXPECT_EQ(o->parameter.back, nullptr);
    EXPECT_TRUE(o->parameter.animations.empty());
    tick();
    EXPECT_EQ(o->schedule.state, 4);
    EXPECT_EQ(pixel(40, 35), px("Images\\schedule\\back9.cmp"));
}

TEST_F(Panels, AnimationsRunFromTheOpeningFrame) {
    ASSERT_GE(openfrom(10, 550, 80), 0);
    CHSObject* o = hsobject();
    // The face waits 40, 8 and 20 frames: the 41st update moves on to the
    // second pattern, which stays 9 updates, the third 21.  The first update
    // is the press tick.
    auto expected = [](int updates) {
        const int k = updates % (41 + 9 + 21);
        return k < 41 ? 0 : k < 50 ? 1 : 2;
    };
    ASSERT_EQ(o->parameter.animations.size(), 8u);
    moveto(5, 300);
    for (int updates = 1; updates <= 200; ++updates) {
        ASSERT_EQ(o->parameter.animations[0]->current, expected(updates)) << updates;
        if (o->parameter.shown) {
            EXPECT_EQ(pixel(261 + 5, 89 + 5), px("Images\\parameter\\face_nalume.cmp", expected(updates))) << updates;
        }
        tick();
    }
}
