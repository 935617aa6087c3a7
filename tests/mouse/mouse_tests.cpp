// The mouse plug-in in a running app: setcursorpos moves the cursor to a
// client point of the application window, getcursorpos reads the point the
// application sampled for the tick.
#include "apptest.h"

namespace {

const char* hold = "hold: invokem mod:2, 1, 0\njmp hold\n";

class MouseTest : public AppTest {
protected:
    MouseTest()
        : AppTest(basevocabulary().with({}, {"setcursorpos", "getcursorpos"}, {{TQ_MOUSE_PLUGIN, "tqpMouse.dll"}})) {}

    // The cursor in client coordinates of the application window.
    plat::point cursor() const {
        plat::point p;
        plat::getcursorpos(&p);
        plat::screentoclient(app->hwnd, &p);
        return p;
    }
};

}  // namespace

TEST_F(MouseTest, SetcursorposTruncatesAndGetcursorposSeesItFromTheNextTick) {
    ASSERT_TRUE(startapp(std::string(R"(
        decl Number             ; 0 x
        decl Number             ; 1 y
        decl Waiter             ; 2
        invokem mod:2, 1, 1
        invokef setcursorpos, 10.9, 20.9
        invokef getcursorpos, mod:0, mod:1
        invokef trace, mod:0
        invokef trace, mod:1
        invokem mod:2, 1, 1
        invokef getcursorpos, mod:0, mod:1
        invokef trace, mod:0
        invokef trace, mod:1
    )") + hold));
    moveto(300, 200);
    tick(4);
    EXPECT_EQ(cursor().x, 10);
    EXPECT_EQ(cursor().y, 20);
    auto t = timed();
    ASSERT_EQ(t.size(), 4u);
    // In the tick of the move the block still holds the point sampled
    // before it; the next tick's poll has the new one.
    EXPECT_EQ(t[0].second, 300.0f);
    EXPECT_EQ(t[1].second, 200.0f);
    EXPECT_EQ(t[2].second, 10.0f);
    EXPECT_EQ(t[3].second, 20.0f);
    EXPECT_EQ(t[2].first, t[0].first + 1);
    EXPECT_TRUE(boxes().empty());
}

TEST_F(MouseTest, PointsOutsideTheClientAreaArePassedOnUnclipped) {
    struct row {
        float x, y;
        int cx, cy;
    };
    // Truncation toward zero; NaN and huge values through the saturating
    // conversion, so the layer sees a defined point.
    const row rows[] = {{-5.7f, -0.5f, -5, 0}, {700, 900.2f, 700, 900}, {639.99f, 479.99f, 639, 479}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.x);
        finish();
        quit = false;
        ticks = 0;
        ASSERT_TRUE(startapp("decl Number\ndecl Number\ndecl Waiter\ninvokef setcursorpos, " + std::to_string(r.x) +
                             ", " + std::to_string(r.y) + "\n" + hold));
        tick();
        EXPECT_EQ(cursor().x, r.cx);
        EXPECT_EQ(cursor().y, r.cy);
        tick();
        EXPECT_EQ(process()->input->mousex, r.cx);
        EXPECT_EQ(process()->input->mousey, r.cy);
    }
}

TEST_F(MouseTest, NanAndHugeCoordinatesSaturate) {
    ASSERT_TRUE(startapp(std::string("decl Number\ndecl Number\ndecl Waiter\ninvokef setcursorpos, nan, 1e30\n") + hold));
    tick();
    plat::point p;
    plat::getcursorpos(&p);
    plat::point expect{0, 2147483647};
    plat::clienttoscreen(app->hwnd, &expect);
    EXPECT_EQ(p.x, expect.x);
    EXPECT_EQ(p.y, expect.y);
}

TEST_F(MouseTest, WrongCountsStopSilentlyAndChangeNothing) {
    ASSERT_TRUE(startapp(std::string(R"(
        decl Number             ; 0 x
        decl Number             ; 1 y
        decl Waiter             ; 2
        setf mod:0, 7
        setf mod:1, 8
        invokem mod:2, 1, 1
        invokef setcursorpos, 5
        invokef trace, 1
        invokef setcursorpos, 5, 6, 7
        invokef trace, 2
        invokef getcursorpos, mod:0
        invokef trace, mod:0
        invokef getcursorpos, mod:0, mod:1, mod:1
        invokef trace, mod:0
        invokef trace, mod:1
    )") + hold));
    moveto(100, 50);
    tick(6);
    EXPECT_EQ(traces(), (std::vector<float>{1, 2, 7, 7, 8}));
    EXPECT_EQ(cursor().x, 100);
    EXPECT_EQ(cursor().y, 50);
    EXPECT_TRUE(boxes().empty());
}

TEST_F(MouseTest, GetcursorposWithAConstantFailsInPop) {
    ASSERT_TRUE(startapp(std::string(R"(
        decl Number             ; 0 x
        decl Number             ; 1 y
        decl Waiter             ; 2
        setf mod:1, 8
        invokem mod:2, 1, 1
        invokef getcursorpos, mod:0, 3
        invokef trace, mod:1
    )") + hold));
    tick(3);
    EXPECT_EQ(traces(), (std::vector<float>{8}));
    auto b = boxes();
    ASSERT_EQ(b.size(), 1u);
    EXPECT_NE(b[0].text.find("参照体に定数をpop"), std::string::npos);
}
