// Gauge bars: the filled and the empty part from the value, the maximum, the
// two lengths and the direction, each part cut from the left of its image.
#include "parameter/gauge.h"
#include "panelfixture.h"

namespace {

class Gauge : public PanelTest {};

// Where a part was drawn: hidden parts sit at (0, 1000).
struct part {
    bool shown;
    float x = 0, y = 0;
    int width = 0;
};

part drawn(const jz3Sprite* s) {
    if (s->y == 1000.0f && s->x == 0.0f) return {false};
    return {true, s->x, s->y, s->drawstate.srcright - s->drawstate.srcleft};
}

}  // namespace

TEST_F(Gauge, PartsFollowTheValueAndTheMaximum) {
    picture("under.cmp", 195, 12);
    picture("upper.cmp", 195, 12, 0, 31, 0);
    struct row {
        const char* what;
        int32_t maximum, value, pixels, units, direction;
        part upper, under;
    };
    // One unit is pixels / units pixels; the maximum counts at most as the
    // whole bar, the value at most as the maximum; both are truncated.
    const row rows[] = {
        {"half of 130 units", 130, 65, 195, 130, 1, {true, 250 - 97, 100, 97}, {true, 250 - 195, 100, 98}},
        {"maximum above the units", 200, 250, 195, 130, 1, {true, 250 - 195, 100, 195}, {false}},
        {"negative value", 130, -5, 195, 130, 1, {false}, {true, 250 - 195, 100, 195}},
        {"maximum 1 and value 1", 1, 1, 195, 130, 1, {true, 249, 100, 1}, {false}},
        {"one unit is one pixel and a half", 130, 1, 195, 130, 1, {true, 249, 100, 1}, {true, 250 - 195, 100, 194}},
        {"growing to the right", 100, 40, 195, 130, 0, {true, 250, 100, 60}, {true, 250 + 60, 100, 90}},
        {"three pixels a unit", 50, 25, 300, 100, 0, {true, 250, 100, 75}, {true, 325, 100, 75}},
        {"negative maximum", -10, 5, 195, 130, 0, {false}, {false}},
    };
    for (const row& r : rows) {
        CGauge g;
        ASSERT_EQ(g.load("under.cmp", "upper.cmp", r.pixels, r.units), 1);
        g.setdirection(r.direction);
        g.setposition(250, 100);
        g.setmaximum(r.maximum);
        g.setvalue(r.value);
        g.draw(0);
        part up = drawn(g.upper.get()), un = drawn(g.under.get());
        EXPECT_EQ(up.shown, r.upper.shown) << r.what;
        EXPECT_EQ(un.shown, r.under.shown) << r.what;
        if (r.upper.shown && up.shown) {
            EXPECT_EQ(up.x, r.upper.x) << r.what;
            EXPECT_EQ(up.y, r.upper.y) << r.what;
            EXPECT_EQ(up.width, r.upper.width) << r.what;
        }
        if (r.under.shown && un.shown) {
            EXPECT_EQ(un.x, r.under.x) << r.what;
            EXPECT_EQ(un.width, r.under.width) << r.what;
        }
    }
}

TEST_F(Gauge, ScrollMovesTheBarAndOddSettingsDrawNothing) {
    picture("under.cmp", 195, 12);
    picture("upper.cmp", 195, 12, 0, 31, 0);
    {
        CGauge g;
        ASSERT_EQ(g.load("under.cmp", "upper.cmp", 195, 130), 1);
        g.setposition(250, 100);
        g.setscroll(-10, -20);
        g.setmaximum(130);
        g.setvalue(130);
        g.draw(0);
        EXPECT_EQ(g.upper->x, 260.0f - 195);
        EXPECT_EQ(g.upper->y, 120.0f);
    }
    // Another direction, no units, or nothing loaded: nothing is drawn.
    for (int variant = 0; variant < 3; ++variant) {
        CGauge g;
        ASSERT_EQ(g.load("under.cmp", "upper.cmp", 195, variant == 1 ? 0 : 130), 1);
        if (variant == 0) g.setdirection(2);
        if (variant == 2) g.release();
        g.setposition(250, 100);
        g.setmaximum(100);
        g.setvalue(50);
        g.draw(0);
        if (g.upper) {
            EXPECT_EQ(g.upper->x, 0.0f) << variant;
            EXPECT_EQ(g.upper->y, 0.0f) << variant;
            EXPECT_EQ(g.under->y, 0.0f) << variant;
        }
    }
}

TEST_F(Gauge, MissingImagesStillMakeAGauge) {
    CGauge g;
    EXPECT_EQ(g.load("none.cmp", "none2.cmp", 195, 130), 1);
    g.setposition(250, 100);
    g.setmaximum(130);
    g.setvalue(65);
    g.draw(0);  // sprites without a picture draw nothing
    EXPECT_EQ(g.upper->getwidth(), 0);
}
