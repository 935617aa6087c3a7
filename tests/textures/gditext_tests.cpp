// Text drawn through the shared text surface into textures.
#include <cstring>
#include <set>

#include "gfxfixture.h"
#include "jz3/gditext.h"
#include "platform/gdi.h"

namespace {

constexpr uint16_t marker = 0x1234;  // a pixel value no text produces here

class GdiText : public GfxTest {
protected:
    plat::font* font = nullptr;

    void SetUp() override {
        GfxTest::SetUp();
        plat::setfontfile("TestGothic", ipagothic);
        plat::logfonta lf;
        lf.lfHeight = -16;
        std::strcpy(lf.lfFaceName, "TestGothic");
        font = plat::createfontindirect(lf);
        ASSERT_NE(font, nullptr);
    }
    void TearDown() override {
        plat::deletefont(font);
        plat::clearfontfiles();
        GfxTest::TearDown();
    }
    // Pixels that differ from the marker, inside and outside a box.
    static void countchanged(const jz3Texture& t, const plat::rect& box, int& inside, int& outside) {
        inside = outside = 0;
        for (int y = 0; y < t.height; ++y)
            for (int x = 0; x < t.width; ++x) {
                if (at(&t, x, y) == marker) continue;
                bool in = x >= box.left && x < box.right && y >= box.top && y < box.bottom;
                (in ? inside : outside)++;
            }
    }
};

TEST_F(GdiText, TextChangesOnlyItsGlyphPixelsInsideItsBox) {
    jz3ImageTexture t;
    ASSERT_EQ(t.create(120, 40, 1, 0), 1);
    ASSERT_EQ(t.fill(marker), 1);
    t.fmodified = 0;
    plat::textsize size;
    ASSERT_EQ(t.textout(10, 8, "Hello", 0, &size, font, 255, 255, 255), 1);
    plat::textsize expected;
    ASSERT_EQ(plat::gettextextent(font, "Hello", expected), 1);
    EXPECT_EQ(size.cx, expected.cx);
    EXPECT_EQ(size.cy, expected.cy);
    EXPECT_GT(size.cx, 0);

    int inside, outside;
    countchanged(t, plat::rect{10, 8, 10 + size.cx + 8, 8 + size.cy}, inside, outside);
    EXPECT_GT(inside, 20);
    EXPECT_EQ(outside, 0);
    // The black around the glyphs is the key: most of the box keeps the marker.
    EXPECT_LT(inside, size.cx * size.cy / 2);
    // Anti-aliased edge pixels, neither white nor black, are copied as well.
    std::set<uint16_t> values;
    for (int y = 0; y < t.height; ++y)
        for (int x = 0; x < t.width; ++x)
            if (at(&t, x, y) != marker) values.insert(at(&t, x, y));
    EXPECT_TRUE(values.count(0xFFFF));
    EXPECT_GT(values.size(), 2u);
    EXPECT_EQ(t.fmodified, 0);  // the texture layer does not mark text
}

TEST_F(GdiText, LengthLimitsTheText) {
    jz3ImageTexture t;
    ASSERT_EQ(t.create(200, 40, 1, 0), 1);
    plat::textsize whole, part, expected;
    ASSERT_EQ(t.textout(0, 0, "Hello", 0, &whole, font, 255, 255, 255), 1);
    ASSERT_EQ(t.textout(0, 0, "Hello", 2, &part, font, 255, 255, 255), 1);
    ASSERT_EQ(plat::gettextextent(font, "He", expected), 1);
    EXPECT_EQ(part.cx, expected.cx);
    EXPECT_LT(part.cx, whole.cx);
}

TEST_F(GdiText, PureBlackTextLeavesTheTextureUnchanged) {
    jz3ImageTexture t;
    ASSERT_EQ(t.create(100, 30, 1, 0), 1);
    ASSERT_EQ(t.fill(marker), 1);
    ASSERT_EQ(t.textout(2, 2, "Black", 0, nullptr, font, 0, 0, 0), 1);
    int inside, outside;
    countchanged(t, plat::rect{0, 0, 100, 30}, inside, outside);
    EXPECT_EQ(inside, 0);
}

TEST_F(GdiText, WhiteTextPacksForTheTextureFormat) {
    struct Case {
        int format;
        uint16_t white;
    } cases[] = {{plat::fmt_r5g6b5, 0xFFFF}, {plat::fmt_x1r5g5b5, 0x7FFF}};
    for (const Case& c : cases) {
        jz3ImageTexture t;
        ASSERT_EQ(t.create(60, 30, 1, c.format), 1);
        ASSERT_EQ(t.fill(marker), 1);
        ASSERT_EQ(t.textout(0, 0, "I", 0, nullptr, font, 255, 255, 255), 1);
        bool found = false;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 60; ++x) found |= at(&t, x, y) == c.white;
        EXPECT_TRUE(found) << c.format;
    }
}

TEST_F(GdiText, TextIsCutAtTheTextureEdge) {
    jz3ImageTexture t;
    ASSERT_EQ(t.create(30, 12, 1, 0), 1);
    ASSERT_EQ(t.fill(marker), 1);
    // Most of the text lies beyond the right and bottom edges.
    ASSERT_EQ(t.textout(20, 4, "WWWWWW", 0, nullptr, font, 255, 255, 255), 1);
    int inside, outside;
    countchanged(t, plat::rect{20, 4, 30, 12}, inside, outside);
    EXPECT_GT(inside, 0);
    EXPECT_EQ(outside, 0);
    // Entirely off the texture: nothing to copy, and that is no failure.
    EXPECT_EQ(t.textout(100, 100, "W", 0, nullptr, font, 255, 255, 255), 1);
    EXPECT_EQ(messagecount(), 0);
}

TEST_F(GdiText, TextBeyondTheTextSurfaceIsCutThere) {
    // A texture wider than the screen: the text surface stops at 640.
    jz3ImageTexture t;
    ASSERT_EQ(t.create(800, 30, 1, 0), 1);
    ASSERT_EQ(jz3Texture::s_gdi.width, 640);
    ASSERT_EQ(t.fill(marker), 1);
    ASSERT_EQ(t.textout(620, 2, "WWWWWWWW", 0, nullptr, font, 255, 255, 255), 1);
    int inside, outside;
    countchanged(t, plat::rect{620, 0, 640, 30}, inside, outside);
    EXPECT_GT(inside, 0);
    EXPECT_EQ(outside, 0);
}

TEST_F(GdiText, JapaneseTextDrawsItsOwnGlyphs) {
    // Shift-JIS text with the installed Japanese face: each character has a
    // glyph of its own (a missing glyph would draw the same box for all).
    jz3ImageTexture a, b;
    ASSERT_EQ(a.create(80, 30, 1, 0), 1);
    ASSERT_EQ(b.create(80, 30, 1, 0), 1);
    plat::textsize sa, sb;
    ASSERT_EQ(a.textout(0, 0, "日", 0, &sa, font, 255, 255, 255), 1);
    ASSERT_EQ(b.textout(0, 0, "本", 0, &sb, font, 255, 255, 255), 1);
    EXPECT_EQ(std::strlen("日"), 2u);  // compiled as CP932
    EXPECT_GE(sa.cx, 14);              // a full-width character of a 16-pixel font
    int differ = 0, lit = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 80; ++x) {
            differ += at(&a, x, y) != at(&b, x, y);
            lit += at(&a, x, y) != 0;
        }
    EXPECT_GT(lit, 20);
    EXPECT_GT(differ, 10);
}

TEST_F(GdiText, AFailedCopyIsReported) {
    jz3ImageTexture t;
    ASSERT_EQ(t.create(50, 20, 1, 0), 1);
    t.surface->setlockfailure(true);
    EXPECT_EQ(t.textout(0, 0, "x", 0, nullptr, font, 255, 255, 255), 0);
    auto boxes = plat::messageboxes();
    ASSERT_EQ(boxes.size(), 2u);  // the lock's own message, then the text's
    EXPECT_EQ(boxes[1].text, "文字表示失敗");
    EXPECT_EQ(boxes[1].caption, "jz3DXGDll");
}

TEST_F(GdiText, CopytoLeavesOutTheKeyOnly) {
    jz3DXGDI& gdi = jz3Texture::s_gdi;
    jz3ImageTexture t;
    ASSERT_EQ(t.create(4, 1, 1, 0), 1);
    ASSERT_EQ(t.fill(marker), 1);
    // Row 0 of the texture is the bitmap's last row in memory (bottom-up).
    uint8_t* row = gdi.dib + size_t(gdi.height - 1) * gdi.pitch;
    const uint8_t px[4][3] = {{0, 0, 0}, {8, 4, 8}, {255, 255, 255}, {1, 0, 0}};  // blue, green, red
    std::memcpy(row, px, sizeof px);
    plat::rect r{0, 0, 4, 1};
    ASSERT_EQ(gdi.copyto(&t, &r, 0, 0, 0), 1);
    EXPECT_EQ(at(&t, 0, 0), marker);  // the key
    EXPECT_EQ(at(&t, 1, 0), 0x0821);  // (8, 4, 8) in R5G6B5
    EXPECT_EQ(at(&t, 2, 0), 0xFFFF);
    EXPECT_EQ(at(&t, 3, 0), 0x0000);  // not the key, though it packs to 0
}

}  // namespace

TEST_F(GdiText, TurnedTextReachesTheTextureWhole) {
    // A font turned a quarter: "Hello" runs upwards from the reference
    // point, outside the upright box, and all of it is copied.
    plat::logfonta lf = plat::getlogfont(font);
    lf.lfEscapement = lf.lfOrientation = 900;
    plat::font* up = plat::createfontindirect(lf);
    ASSERT_NE(up, nullptr);
    jz3ImageTexture t, flat;
    ASSERT_EQ(t.create(120, 120, 1, 0), 1);
    ASSERT_EQ(flat.create(120, 120, 1, 0), 1);
    ASSERT_EQ(t.fill(marker), 1);
    ASSERT_EQ(flat.fill(marker), 1);
    plat::textsize size;
    ASSERT_EQ(t.textout(20, 100, "Hello", 0, &size, up, 255, 255, 255), 1);
    ASSERT_EQ(flat.textout(20, 100, "Hello", 0, nullptr, font, 255, 255, 255), 1);
    int inside, outside, flatinside, flatoutside;
    // The turned cell: x from 20 to 20 + cell height, y from 100 - width up to 100.
    countchanged(t, plat::rect{19, 100 - size.cx - 9, 20 + size.cy + 1, 101}, inside, outside);
    countchanged(flat, plat::rect{0, 0, 120, 120}, flatinside, flatoutside);
    EXPECT_EQ(outside, 0);
    EXPECT_NEAR(inside, flatinside, flatinside / 10 + 2);
    plat::deletefont(up);
}
