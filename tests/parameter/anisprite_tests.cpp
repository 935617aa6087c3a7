// The animation player: patterns read from the file, their timing, the
// pattern shown and where, and files the game never had.
#include <climits>

#include "parameter/anisprite.h"
#include "panelfixture.h"

namespace {

class AniPlayer : public PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        // Wide enough for four pieces of 24 x 24 side by side, so anifile() can cut patterns 0 to
        // 3 from it.
        picture("Images/strip.cmp", 96, 24);
    }
    // A file with one pattern per {wait, next}.
    static std::string anifile(const std::vector<std::pair<int, int>>& patterns, const std::string& extra = "") {
        // Pattern i is cut at x = 24 * i and drawn at offset (i, 2 * i), so both the source
        // rectangle and the position tell which pattern was drawn.
        std::string s = "[COMMON]\r\nImage=Images\\strip.cmp\r\nPatternNumber=" + std::to_string(patterns.size()) + "\r\n";
        for (size_t i = 0; i < patterns.size(); ++i)
            s += "[No" + std::to_string(i) + "]\r\nx=" + std::to_string(24 * i) + "\r\ny=0\r\nwidth=24\r\nheight=24\r\n" +
                 "offsetx=" + std::to_string(i) + "\r\noffsety=" + std::to_string(2 * i) + "\r\nnext=" +
                 std::to_string(patterns[i].second) + "\r\nwait=" + std::to_string(patterns[i].first) + "\r\n";
        return s + extra;
    }
};

}  // namespace

// The counter has to exceed the wait before the pattern changes: with wait 2, updates 1 and 2 keep
// pattern 0 and the third moves to pattern 1. Its wait of 0 means no change at all, so its next,
// pattern 2, is never reached.
TEST_F(AniPlayer, TheThirdUpdateAfterLoadingMovesOnAndAZeroWaitStaysForGood) {
    put("data/a.ani", anifile({{2, 1}, {0, 2}, {5, 0}}));
    CAniSprite a;
    ASSERT_EQ(a.load("data\\a.ani", 1), 1);
    EXPECT_EQ(a.patterns.size(), 3u);
    EXPECT_EQ(a.current, 0);
    std::vector<int> shown;
    for (int i = 0; i < 10; ++i) {
        a.update();
        shown.push_back(a.current);
    }
    EXPECT_EQ(shown, (std::vector<int>{0, 0, 1, 1, 1, 1, 1, 1, 1, 1}));
}

TEST_F(AniPlayer, APatternWithWaitWIsShownForWPlusOneUpdates) {
    for (int w : {1, 3, 7}) {
        put("data/a.ani", anifile({{w, 1}, {w, 0}}));
        CAniSprite a;
        ASSERT_EQ(a.load("data\\a.ani", 1), 1);
        std::vector<int> shown, expected;
        for (int i = 1; i <= 4 * (w + 1); ++i) {
            a.update();
            shown.push_back(a.current);
            // With w = 3, updates 1 to 3 still show pattern 0, 4 to 7 show pattern 1 and 8 to 11
            // pattern 0 again. The first run is one short because the list starts after an update,
            // not at loading.
            expected.push_back((i / (w + 1)) % 2);
        }
        EXPECT_EQ(shown, expected) << w;
    }
}

// Neither 7 nor -1 names one of the two patterns, so the change is refused each time it falls due.
TEST_F(AniPlayer, ANextPatternOutOfRangeKeepsThePatternAndTheCounterStops) {
    put("data/a.ani", anifile({{3, 7}, {1, -1}}));
    CAniSprite a;
    ASSERT_EQ(a.load("data\\a.ani", 1), 1);
    for (int i = 0; i < 100; ++i) a.update();
    EXPECT_EQ(a.current, 0);
    EXPECT_EQ(a.counter, 4);  // past the wait, and no further
    a.setpattern(1);
    EXPECT_EQ(a.wait, 1);
    EXPECT_EQ(a.next, -1);
    for (int i = 0; i < 5; ++i) a.update();
    EXPECT_EQ(a.current, 1);
    // The counter stood at 4 before setpattern(1), so ending at 2, one past the new wait of 1,
    // shows that a change of pattern restarts it.
    EXPECT_EQ(a.counter, 2);
    // Out of range indexes are ignored.
    a.setpattern(2);
    a.setpattern(-1);
    EXPECT_EQ(a.current, 1);
}

// A piece is drawn at position - scroll + offset: x = 100 + 10 + 0 = 110 and y = 50 - 5 + 0 = 45
// for pattern 0.
TEST_F(AniPlayer, RendersThePatternsRectangleAtItsOffset) {
    put("data/a.ani", anifile({{1, 1}, {1, 0}}));
    CAniSprite a;
    ASSERT_EQ(a.load("data\\a.ani", 1), 1);
    a.setposition(100, 50);
    a.setscroll(-10, 5);
    a.render(0);
    EXPECT_EQ(a.sprite->x, 110.0f);
    EXPECT_EQ(a.sprite->y, 45.0f);
    EXPECT_EQ(a.sprite->drawstate.srcleft, 0);
    EXPECT_EQ(a.sprite->drawstate.srcright, 24);
    // With a wait of 1 the second update is the one that changes the pattern.
    a.update();
    a.update();
    ASSERT_EQ(a.current, 1);
    a.render(0);
    EXPECT_EQ(a.sprite->x, 111.0f);  // offset 1, 2 of pattern 1
    EXPECT_EQ(a.sprite->y, 47.0f);
    EXPECT_EQ(a.sprite->drawstate.srcleft, 24);
    EXPECT_EQ(a.sprite->drawstate.srcright, 48);
}

TEST_F(AniPlayer, AnEmptyPatternRepaintsWhereThePatternBeforeItWasDrawn) {
    // Pattern 0 shows a red 24 x 24 piece; pattern 1 has no width, or no
    // height, or a negative width.
    for (const char* empty : {"width=0\r\nheight=24", "width=24\r\nheight=0", "width=-5\r\nheight=24"}) {
        put("data/a.ani", "[COMMON]\r\nImage=Images\\strip.cmp\r\nPatternNumber=2\r\n[No0]\r\nwidth=24\r\n"
                          "height=24\r\nnext=1\r\nwait=0\r\n[No1]\r\n" +
                              std::string(empty) + "\r\nnext=1\r\nwait=0\r\n");
        CAniSprite a;
        ASSERT_EQ(a.load("data\\a.ani", 0), 1);  // no colour key: the one-colour strip is seen
        a.setposition(100, 50);
        jz3SpriteRender screen{jz3blitplain()};
        int full = 1;
        a.render(0);
        ASSERT_EQ(screen.flush(lastframe, full), 1);
        EXPECT_EQ(bb(110, 60), rgb565(31, 0, 0)) << empty;
        // Pattern 0 has a wait of 0 and would never move on by updates, so the change is made
        // directly.
        a.setpattern(1);
        // Nothing is drawn this time, yet the flush has to turn the red piece black again. The
        // pixels checked are one inside it and its first and last corners, (100, 50) and (123,
        // 73).
        a.render(0);
        ASSERT_EQ(screen.flush(lastframe, full), 1);
        EXPECT_EQ(bb(110, 60), 0) << empty;
        EXPECT_EQ(bb(100, 50), 0) << empty;
        EXPECT_EQ(bb(123, 73), 0) << empty;
        // Empties the list kept between flushes, so the next variant does not start with this
        // one's frame.
        jz3listdeleteall(lastframe);
    }
}

TEST_F(AniPlayer, FilesTheGameNeverHadLoadNothingOrDrawNothing) {
    struct row {
        const char* what;
        std::string text;
        int loads;
    };
    // loads is the result expected of load(); a file can load and still have nothing to draw. The
    // binary text is given with its length because its first byte is zero. The last row is used
    // again below as rows[8], so a row added before it has to change that index.
    const row rows[] = {
        {"no Image", "[COMMON]\r\nPatternNumber=1\r\n[No0]\r\nwidth=4\r\nheight=4\r\n", 0},
        {"empty Image", "[COMMON]\r\nImage=\r\nPatternNumber=1\r\n", 0},
        {"a missing picture", "[COMMON]\r\nImage=Images\\none.cmp\r\nPatternNumber=1\r\n", 0},
        {"no file at all", "<none>", 0},
        {"binary", std::string("\x00\xFF\x81\n\x01[COMMON\n", 13), 0},
        {"too many patterns", "[COMMON]\r\nImage=Images\\strip.cmp\r\nPatternNumber=10001\r\n", 0},
        {"negative pattern number", "[COMMON]\r\nImage=Images\\strip.cmp\r\nPatternNumber=-5\r\n", 1},
        {"patterns without sections", "[COMMON]\r\nImage=Images\\strip.cmp\r\nPatternNumber=3\r\n", 1},
        {"hostile numbers",
         "[COMMON]\r\nImage=Images\\strip.cmp\r\nPatternNumber=2\r\n[No0]\r\nx=2147483647\r\ny=-2147483648\r\n"
         "width=2147483647\r\nheight=2147483647\r\noffsetx=2147483647\r\noffsety=-2147483648\r\nnext=1\r\n"
         "wait=2147483647\r\n[No1]\r\nwidth=-4\r\nheight=4\r\nwait=1\r\nnext=0\r\n",
         1},
    };
    for (const row& r : rows) {
        // Removes the file of the row before, or the row without a file would load that one.
        std::filesystem::remove(game() / "data" / "a.ani");
        if (r.text != "<none>") put("data/a.ani", r.text);
        CAniSprite a;
        EXPECT_EQ(a.load("data\\a.ani", 1), r.loads) << r.what;
        if (!r.loads) {
            EXPECT_EQ(a.sprite, nullptr) << r.what;
            EXPECT_TRUE(a.patterns.empty()) << r.what;
        }
        // Position minus scroll overflows an int in both directions here, and this runs for the
        // rows that failed to load too, where there is no sprite to move.
        a.setposition(INT_MAX, INT_MIN);
        a.setscroll(INT_MIN, INT_MAX);
        for (int i = 0; i < 5; ++i) {
            a.update();
            a.render(0);
        }
    }
    // The hostile pattern's sums were kept in range.
    put("data/a.ani", rows[8].text);
    CAniSprite a;
    ASSERT_EQ(a.load("data\\a.ani", 1), 1);
    a.setposition(10, 10);
    a.render(0);
    // 10 + INT_MAX wrapped around in an int would come out near INT_MIN instead. For y, 10 +
    // INT_MIN fits, and becomes the same float as INT_MIN because floats of that size lie 128
    // apart.
    EXPECT_EQ(a.sprite->x, float(INT_MAX));
    EXPECT_EQ(a.sprite->y, float(INT_MIN));
    // The wait is INT_MAX, so no change falls due and the counter simply goes up by one with each
    // update.
    for (int i = 0; i < 1000; ++i) a.update();
    EXPECT_EQ(a.counter, 1000);
}
