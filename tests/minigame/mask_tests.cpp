// The picture mask: brush placement and clipping, the first run of each
// row with its extra pixel and the skipped last column, chains and their
// points, covering by bombs, the darkening in both pixel formats, and the
// percentage up to the first-half sequence.
#include <set>

#include "gamefixture.h"
#include "minigame/popups.h"

namespace {

using Mask = GameTest;

// The mask pixels a brush of diameter d laid at (x, y) of the screen
// reaches, by the documented rule: per row of the part of the brush that
// lies over the field, the first run of brush pixels from its first pixel
// through the one where the brush turns 0, none when the run would start in
// the row's last column.
std::set<std::pair<int, int>> reach(int d, int x, int y) {
    std::set<std::pair<int, int>> out;
    int bl = std::max(0, 64 - x), br = std::min(256, 576 - x);
    for (int by = std::max(0, 48 - y); by < 288 && y - 48 + by < 384; ++by) {
        int width = br - bl;
        if (width <= 0) break;
        int c = 0;
        while (c < width && !gamefiles::inbrush(d, bl + c, by)) ++c;
        if (c >= width - 1) continue;
        for (int col = c; col < width; ++col) {
            out.insert({x - 64 + bl + col, y - 48 + by});
            if (!gamefiles::inbrush(d, bl + col, by)) break;
        }
    }
    return out;
}

int popupcount(CDash& g) { return g.scorepopups ? g.scorepopups->count() : 0; }
ScorePopup* lastpopup(CDash& g) { return g.scorepopups ? static_cast<ScorePopup*>(g.scorepopups->last()) : nullptr; }

}  // namespace

TEST_F(Mask, StartsCoveredWithTheFirstCoverColour) {
    CDash g;
    EXPECT_EQ(g.mask->getwidth(), 512);
    EXPECT_EQ(g.mask->getheight(), 384);
    EXPECT_EQ(g.mask->x, 64);
    EXPECT_EQ(g.mask->y, 48);
    EXPECT_EQ(maskpixel(g, 0, 0), jz3DXGBase::getcolor(16, 16, 16));
    EXPECT_EQ(maskzeros(g), 0);
    EXPECT_EQ(g.revealed, 0);
}

TEST_F(Mask, ABlastRevealsTheBrushsFirstRunsAndScoresPerPixel) {
    struct Case {
        int size, x, y;
    } cases[] = {
        {32, 200, 100},   // inside the field
        {256, 100, 60},   // the whole brush inside
        {128, 0, 0},      // clipped at the left and top edges
        {160, 420, 200},  // clipped at the right and bottom edges
        {96, -100, 300},  // mostly left of the field
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        CDash g;
        currentscore = 0;
        auto expected = reach(c.size, c.x, c.y);
        g.paintMask(c.size, c.x, c.y, 1);
        EXPECT_EQ(g.revealed, int(expected.size()));
        EXPECT_EQ(maskzeros(g), int(expected.size()));
        for (auto [mx, my] : expected) ASSERT_EQ(maskpixel(g, mx, my), 0) << mx << "," << my;
        EXPECT_EQ(currentscore, int(expected.size()));
        ASSERT_EQ(popupcount(g), expected.empty() ? 0 : 1);
        if (!expected.empty()) {
            ScorePopup* p = lastpopup(g);
            EXPECT_EQ(p->kind, popuppoints);
            EXPECT_EQ(p->x, c.x + (c.size / 32) * 8 + 128);
            EXPECT_EQ(p->y, c.y + c.size / 2 + 144);
        }
    }
}

TEST_F(Mask, TheRunIncludesThePixelWhereTheBrushEnds) {
    CDash g;
    auto expected = reach(64, 200, 100);
    // Row 157 of the brush is the disc's widest: columns 96 to 159, plus
    // column 160 where the brush turns 0 again.
    EXPECT_TRUE(expected.count({200 - 64 + 160, 100 - 48 + 157}));
    EXPECT_FALSE(expected.count({200 - 64 + 161, 100 - 48 + 157}));
    g.paintMask(64, 200, 100, 1);
    EXPECT_EQ(maskpixel(g, 200 - 64 + 160, 100 - 48 + 157), 0);
    EXPECT_NE(maskpixel(g, 200 - 64 + 161, 100 - 48 + 157), 0);
}

TEST_F(Mask, ARunStartingInTheLastColumnOfTheClippedBrushIsSkipped) {
    // Only brush column 255 lies over the field: wherever the disc reaches
    // it, the run would start in the last column, so no row is painted.
    CDash g;
    const int x = 64 - 255;  // only brush column 255 lies over the field
    auto expected = reach(256, x, 100);
    EXPECT_TRUE(expected.empty());
    g.paintMask(256, x, 100, 1);
    EXPECT_EQ(g.revealed, 0);
    EXPECT_EQ(popupcount(g), 0);
}

TEST_F(Mask, RevealedAreasGiveNoPointsAndOddSizesPaintNothing) {
    CDash g;
    g.paintMask(64, 200, 100, 1);
    const int revealed = g.revealed, score = currentscore, popups = popupcount(g);
    g.paintMask(64, 200, 100, 1);
    g.paintMask(50, 200, 100, 1);
    g.paintMask(288, 200, 100, 1);
    g.paintMask(0, 200, 100, 1);
    EXPECT_EQ(g.revealed, revealed);
    EXPECT_EQ(currentscore, score);
    EXPECT_EQ(popupcount(g), popups);
}

TEST_F(Mask, ChainsMultiplyThePointsUpToEightAndScoreNothingFromNine) {
    for (int chain : {2, 8, 9, 12}) {
        SCOPED_TRACE(chain);
        CDash g;
        currentscore = 0;
        const int n = int(reach(96, 250, 120).size());
        g.paintMask(96, 250, 120, chain);
        EXPECT_EQ(g.revealed, n);
        ASSERT_EQ(popupcount(g), 1);
        EXPECT_EQ(currentscore, chain < 9 ? n * chain : 0);
    }
}

TEST_F(Mask, ABombCoversRevealedPixelsAndCostsNinePointsEach) {
    CDash g;
    g.paintMask(256, 100, 60, 1);
    const int revealed = g.revealed;
    currentscore = 5000000;
    auto cover = reach(64, 150, 90);
    g.coverMask(64, 150, 90);
    EXPECT_EQ(g.maskchanged, 1);
    EXPECT_EQ(g.revealed, revealed - int(cover.size()));
    EXPECT_EQ(currentscore, 5000000 - 9 * int(cover.size()));
    for (auto [mx, my] : cover) ASSERT_EQ(maskpixel(g, mx, my), jz3DXGBase::getcolor(16, 16, 16));
    ScorePopup* p = lastpopup(g);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->kind, popuplost);
    // The score never goes below 0.
    g.paintMask(64, 150, 90, 1);
    currentscore = 700;
    g.coverMask(64, 150, 90);
    EXPECT_EQ(currentscore, 0);
}

TEST_F(Mask, ABombOnACoveredAreaOnlyMarksTheMaskChanged) {
    CDash g;
    currentscore = 100;
    g.coverMask(64, 150, 90);
    g.coverMask(50, 150, 90);
    EXPECT_EQ(g.maskchanged, 1);
    EXPECT_EQ(g.revealed, 0);
    EXPECT_EQ(currentscore, 100);
    EXPECT_EQ(popupcount(g), 0);
}

TEST_F(Mask, FadeKeepsAQuarterOfEachChannelPlusOneInBothFormats) {
    struct Case {
        int format;
        uint16_t in, out;
    } cases[] = {
        {plat::fmt_x1r5g5b5, 0x7FFF, 0x1CE8},
        {plat::fmt_x1r5g5b5, 0x0000, 0x0001},
        {plat::fmt_x1r5g5b5, 0x0421, 0x0001},
        {plat::fmt_r5g6b5, 0xFFFF, uint16_t(((31 / 4) << 11 | (63 / 4) << 5 | (31 / 4)) + 1)},
        {plat::fmt_r5g6b5, 0x0000, 0x0001},
        {plat::fmt_r5g6b5, uint16_t(20 << 11 | 41 << 5 | 9), uint16_t((5 << 11 | 10 << 5 | 2) + 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        usescreen(c.format);
        CDash g;
        ASSERT_EQ(g.mask->texture->format, c.format);
        g.mask->fill(c.in);
        g.fadeMask();
        EXPECT_EQ(maskpixel(g, 0, 0), c.out);
        EXPECT_EQ(maskpixel(g, 511, 383), c.out);
    }
}

TEST_F(Mask, PercentageIsTheIntegerPartForEveryCount) {
    CDash g;
    g.tutorialstep = 1;  // keeps the clear sequence from running at 100
    for (int count = 0; count <= 196608; ++count) {
        g.showPercentage(count);
        const int percent = int(int64_t(count) * 100 / 196608);
        const int ones = percent % 10;
        ASSERT_NE(g.digits[0], nullptr);
        ASSERT_EQ(g.digitrects[0].left, 13 * ones) << count;
        ASSERT_EQ(g.digits[1] != nullptr, percent >= 10) << count;
        ASSERT_EQ(g.digits[2] != nullptr, percent == 100) << count;
        if (percent >= 10) {
            ASSERT_EQ(g.digitrects[1].left, 13 * (percent / 10 % 10)) << count;
        }
    }
    EXPECT_EQ(g.digits[0]->x, 253);
    EXPECT_EQ(g.digits[1]->x, 240);
    EXPECT_EQ(g.digits[2]->x, 227);
    EXPECT_EQ(g.digitrects[2].left, 13);
    // Places no longer needed leave the screen.
    g.showPercentage(1967);
    EXPECT_EQ(g.digits[1], nullptr);
    EXPECT_EQ(g.digits[2], nullptr);
}

TEST_F(Mask, RevealingTheLastPixelsRunsTheFirstHalfWithTheDarkenedPictureAsCover) {
    CDash g;
    g.startMode(1);
    g.play();
    // Everything revealed but what one blast will reach.
    auto last = reach(64, 300, 200);
    g.mask->fill(uint16_t(0));
    {
        plat::lockedrect lr;
        ASSERT_TRUE(g.mask->texture->lock(&lr, 0, nullptr));
        for (auto [mx, my] : last)
            reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(lr.bits) + size_t(my) * lr.pitch)[mx] = 0x1082;
        g.mask->texture->unlock();
    }
    g.showPercentage(196608 - int(last.size()));
    EXPECT_EQ(g.digits[2], nullptr);  // 99
    currentscore = 0;
    g.paintMask(64, 300, 200, 1);

    EXPECT_EQ(g.firsthalf, 0);
    EXPECT_EQ(g.result, 1);
    EXPECT_EQ(g.revealed, 0);
    EXPECT_EQ(g.maskfade, 31);
    EXPECT_EQ(g.mask->drawstate.alphaop, jz3alphaop_translucent);
    EXPECT_EQ(g.mask->drawstate.alpha, 0);
    // The cover is now the first picture under the field, darkened.
    const uint32_t rb = 0xF81F, gm = 0x07E0;
    for (auto [mx, my] : std::vector<std::pair<int, int>>{{0, 0}, {511, 383}, {100, 37}, {300, 200}}) {
        uint16_t p = texel(g.sprite->texture, mx + 64, my + 48);
        uint32_t r2 = ((8u * (p & rb)) >> 5) & rb, g2 = ((8u * (p & gm)) >> 5) & gm;
        EXPECT_EQ(maskpixel(g, mx, my), uint16_t((r2 | g2) + 1)) << mx << "," << my;
    }
    EXPECT_EQ(maskzeros(g), 0);
    // The percentage shows 100 until the next reveal; the bonuses are paid.
    ASSERT_NE(g.digits[2], nullptr);
    EXPECT_EQ(g.digitrects[2].left, 13);
    EXPECT_EQ(currentscore, int(last.size()) + 250000 + 3 * 100000);
    g.paintMask(32, 300, 200, 1);
    EXPECT_EQ(g.digits[2], nullptr);
    EXPECT_EQ(g.digits[1], nullptr);
}
