// The dirty-rectangle list: subtraction bands, adds, and painting.
#include <vector>

#include "gfxfixture.h"

namespace {

using Dirty = GfxTest;
using Rects = std::vector<plat::rect>;

// Order matters here: each rectangle is cut by those already listed, so the same set added in
// another order can give different bands.
void addall(const Rects& rs) {
    for (const plat::rect& r : rs) jz3DXGClear::addrect(&r);
}

TEST_F(Dirty, AddrectCases) {
    // The listed vector is compared element by element, so it fixes the order of the bands too.
    // Earlier entries stay whole and only the newcomer is cut. In the case with two listed ones,
    // {5, 2, 25, 8} loses x 5 to 10 to the first entry, leaving {10, 2, 25, 8}, then x 20 to 25 to
    // the second, leaving {10, 2, 20, 8}.
    struct Case {
        const char* what;
        Rects added;
        Rects listed;
    } cases[] = {
        {"overlapping corner",
         {{0, 0, 100, 100}, {50, 50, 150, 150}},
         {{0, 0, 100, 100}, {100, 50, 150, 100}, {50, 100, 150, 150}}},
        {"contained", {{0, 0, 100, 100}, {10, 10, 20, 20}}, {{0, 0, 100, 100}}},
        {"equal", {{0, 0, 100, 100}, {0, 0, 100, 100}}, {{0, 0, 100, 100}}},
        {"empty and inverted", {{0, 0, 100, 100}, {5, 5, 5, 50}, {9, 9, 3, 20}}, {{0, 0, 100, 100}}},
        {"empty first", {{5, 5, 5, 50}}, {}},
        {"touching along an edge", {{0, 0, 100, 100}, {100, 0, 200, 100}}, {{0, 0, 100, 100}, {100, 0, 200, 100}}},
        {"covering a listed one",
         {{10, 10, 20, 20}, {0, 0, 30, 30}},
         {{10, 10, 20, 20}, {0, 0, 20, 10}, {20, 0, 30, 20}, {10, 20, 30, 30}, {0, 10, 10, 30}}},
        {"cut by two listed ones in turn",
         {{0, 0, 10, 10}, {20, 0, 30, 10}, {5, 2, 25, 8}},
         {{0, 0, 10, 10}, {20, 0, 30, 10}, {10, 2, 20, 8}}},
        {"right edges equal: no right band",
         {{0, 0, 50, 50}, {10, 40, 50, 60}},
         {{0, 0, 50, 50}, {10, 50, 50, 60}}},
    };
    for (const Case& c : cases) {
        // The list is shared static state; rectangles left from the previous case would cut this
        // one's.
        jz3DXGClear::freelist();
        addall(c.added);
        EXPECT_EQ(dirty(), c.listed) << c.what;
        EXPECT_EQ(jz3DXGClear::count(), int(c.listed.size())) << c.what;
    }
}

TEST_F(Dirty, SubtractGivesTheBandsInOrder) {
    // Four slots are the most a cut needs, one band per side.
    plat::rect out[4];
    // B around A on every side: top, right, bottom, left.
    int n = jz3DXGClear::subtract({0, 0, 30, 30}, {10, 10, 20, 20}, out);
    // The bands turn around the hole like a pinwheel, so each corner belongs to just one of them:
    // four bands of 200 pixels make 900 - 100 = 800.
    ASSERT_EQ(n, 4);
    EXPECT_EQ(out[0], (plat::rect{0, 0, 20, 10}));
    EXPECT_EQ(out[1], (plat::rect{20, 0, 30, 20}));
    EXPECT_EQ(out[2], (plat::rect{10, 20, 30, 30}));
    EXPECT_EQ(out[3], (plat::rect{0, 10, 10, 30}));
    // No overlap: B itself.
    n = jz3DXGClear::subtract({0, 0, 5, 5}, {5, 0, 9, 5}, out);
    // Right edges are exclusive, so rectangles that meet at x = 5 share no pixel.
    ASSERT_EQ(n, 1);
    EXPECT_EQ(out[0], (plat::rect{0, 0, 5, 5}));
}

TEST_F(Dirty, AddoutsideAddsTheBandsOfOuterOutsideInner) {
    // The two only partly overlap, in {15, 10, 20, 15}, so just a top and a right band remain.
    plat::rect inner{10, 10, 20, 20}, outer{15, 5, 25, 15};
    jz3DXGClear::addoutside(&inner, &outer);
    EXPECT_EQ(dirty(), (Rects{{15, 5, 20, 10}, {20, 5, 25, 15}}));
    jz3DXGClear::freelist();
    jz3DXGClear::addoutside(&outer, &outer);  // the same area: nothing
    EXPECT_TRUE(dirty().empty());
}

// Whatever is added, the list covers exactly the union and no two
// rectangles overlap.
TEST_F(Dirty, ListCoversTheUnionWithoutOverlaps) {
    constexpr int n = 48;
    // A fixed seed makes every run produce the same rectangles, so a reported round can be
    // repeated.
    uint32_t seed = 7;
    auto rnd = [&](int m) {
        seed = seed * 214013u + 2531011u;
        return int((seed >> 16) % uint32_t(m));
    };
    for (int round = 0; round < 20; ++round) {
        jz3DXGClear::freelist();
        std::vector<int> want(n * n, 0);
        for (int k = 0; k < 12; ++k) {
            int l = rnd(n), t = rnd(n);
            // Every third rectangle may get zero width, which mixes empty ones into the adds; the
            // height is at least 1.
            plat::rect r{l, t, l + rnd(n / 2) + (k % 3 == 0 ? 0 : 1), t + rnd(n / 2) + 1};
            // Clamping to the grid keeps the writes to want in bounds.
            r.right = std::min(r.right, n);
            r.bottom = std::min(r.bottom, n);
            jz3DXGClear::addrect(&r);
            for (int y = r.top; y < r.bottom; ++y)
                for (int x = r.left; x < r.right; ++x) want[y * n + x] = 1;
        }
        // want is only a flag but got counts, so a pixel covered twice gives 2 against 1 and a gap
        // gives 0 against 1.
        std::vector<int> got(n * n, 0);
        for (const plat::rect& r : dirty()) {
            // An empty rectangle covers no pixel, so the counts below would miss it.
            EXPECT_LT(r.left, r.right);
            EXPECT_LT(r.top, r.bottom);
            for (int y = r.top; y < r.bottom; ++y)
                for (int x = r.left; x < r.right; ++x) got[y * n + x]++;
        }
        for (int i = 0; i < n * n; ++i) ASSERT_EQ(got[i], want[i]) << "round " << round << " pixel " << i;
    }
}

TEST_F(Dirty, FilldirtyPaintsOnlyTheListInTheBackgroundColour) {
    fillsurface(jz3DXGBase::s_backbuffer, 0x1111);
    jz3DXGClear::setbackcolor(255, 0, 0);
    // The three do not overlap, so each stays a single entry in the list.
    Rects rs = {{10, 10, 20, 20}, {630, 470, 700, 500}, {-5, -5, 2, 2}};  // two reach off the screen
    addall(rs);
    ASSERT_EQ(jz3DXGClear::filldirty(), 1);
    EXPECT_EQ(bb(10, 10), 0xF800);
    EXPECT_EQ(bb(19, 19), 0xF800);
    EXPECT_EQ(bb(20, 19), 0x1111);
    EXPECT_EQ(bb(9, 10), 0x1111);
    EXPECT_EQ(bb(639, 479), 0xF800);
    EXPECT_EQ(bb(629, 479), 0x1111);
    EXPECT_EQ(bb(0, 0), 0xF800);
    EXPECT_EQ(bb(2, 2), 0x1111);
    EXPECT_EQ(dirty().size(), 3u);  // painting does not empty the list
    EXPECT_FALSE(jz3DXGBase::s_backbuffer->islocked());
}

TEST_F(Dirty, FilldirtyFailsWhenTheBackBufferCannotBeLocked) {
    fillsurface(jz3DXGBase::s_backbuffer, 0x1111);
    plat::rect r{0, 0, 4, 4};
    jz3DXGClear::addrect(&r);
    jz3DXGBase::s_backbuffer->setlockfailure(true);
    EXPECT_EQ(jz3DXGClear::filldirty(), 0);
    jz3DXGBase::s_backbuffer->setlockfailure(false);
    EXPECT_EQ(bb(0, 0), 0x1111);
}

TEST_F(Dirty, ClearallPaintsTheWholeScreen) {
    usescreen(plat::fmt_x1r5g5b5, 320, 200);
    fillsurface(jz3DXGBase::s_backbuffer, 0x1111);
    jz3DXGClear::setbackcolor(0, 0, 255);
    ASSERT_EQ(jz3DXGClear::clearall(), 1);
    // clearall leaves one rectangle of the full screen size in the list.
    EXPECT_EQ(dirty(), (Rects{{0, 0, 320, 200}}));
    EXPECT_EQ(bb(0, 0), 0x001F);
    EXPECT_EQ(bb(319, 199), 0x001F);
}

}  // namespace
