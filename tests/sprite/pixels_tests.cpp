// Sprite pixel operations: fill, lines, text, copies, fade and savebmp.
#include <cstring>

#include "gfxfixture.h"
#include "tempdir.h"

namespace {

using SpritePixels = GfxTest;

// The casts choose between the two fill overloads. Three 8-bit channels are packed into the
// screen's format: 8 >> 3 = 1 in red, 4 >> 2 = 1 in green and 8 >> 3 = 1 in blue give 0x0800 +
// 0x0020 + 0x0001 = 0x0821. A 16-bit value is stored as it is.
TEST_F(SpritePixels, FillByColourPacksForTheBackBuffer) {
    jz3Sprite s;
    ASSERT_EQ(s.create("f", 3, 3, 0, 0), 1);
    ASSERT_EQ(s.fill(uint8_t(8), uint8_t(4), uint8_t(8)), 1);
    EXPECT_EQ(at(s.texture, 2, 2), 0x0821);
    ASSERT_EQ(s.fill(uint16_t(0x1357)), 1);
    EXPECT_EQ(at(s.texture, 0, 1), 0x1357);
}

// Both end points belong to the line: row 6 is painted and row 7 is not. The text colour is packed
// like a fill colour, so red 255 becomes 31 << 11 = 0xF800.
TEST_F(SpritePixels, LineUsesTheTextColour) {
    jz3Sprite s;
    ASSERT_EQ(s.create("l", 8, 8, 0, 0), 1);
    s.settextcolor(255, 0, 0);
    ASSERT_EQ(s.line(2, 1, 2, 6), 1);
    EXPECT_EQ(at(s.texture, 2, 1), 0xF800);
    EXPECT_EQ(at(s.texture, 2, 6), 0xF800);
    EXPECT_EQ(at(s.texture, 2, 7), 0);
    EXPECT_EQ(at(s.texture, 3, 3), 0);
}

TEST_F(SpritePixels, FadeScalesEveryChannel) {
    struct Case {
        int level;
        uint16_t in, out;
    } cases[] = {
        {31, rgb565(31, 63, 31), rgb565(31, 63, 31)},  // unchanged
        {15, rgb565(31, 63, 31), rgb565(15, 31, 15)},  // halved, rounded down
        {15, rgb565(10, 21, 3), rgb565(5, 10, 1)},
        {0, rgb565(31, 63, 31), rgb565(0, 1, 0)},      // black but for 63 / 32 of 6-bit green
        {7, rgb565(31, 63, 31), rgb565(7, 15, 7)},     // floor(c * 8 / 32)
    };
    // Each channel becomes c * (level + 1) / 32, rounded down. At level 15, green 21 gives 21 * 16
    // / 32 = 10.5, so 10. Level 31 multiplies by 32 / 32 and changes nothing.
    for (const Case& c : cases) {
        jz3Sprite s;
        ASSERT_EQ(s.create("fade", 2, 2, 0, 0), 1);
        ASSERT_EQ(s.fill(c.in), 1);
        // Cleared by hand, so that a flag found set afterwards could only come from fade.
        s.texture->fmodified = 0;
        ASSERT_EQ(s.fade(c.level), 1);
        EXPECT_EQ(at(s.texture, 1, 1), c.out) << c.level;
        EXPECT_EQ(s.texture->fmodified, 0);
    }
    // The format has to change before the sprite is created, since the texture takes its layout
    // from the screen. Green has five bits here: 31 * 16 / 32 gives 15, and blue 30 gives exactly
    // 15.
    usescreen(plat::fmt_x1r5g5b5);
    jz3Sprite s;
    ASSERT_EQ(s.create("fade555", 1, 1, 0, 0), 1);
    ASSERT_EQ(s.fill(rgb555(31, 31, 30)), 1);
    ASSERT_EQ(s.fade(15), 1);
    EXPECT_EQ(at(s.texture, 0, 0), rgb555(15, 15, 15));
}

// ---------------------------------------------------------------------------
// Text into a sprite

TEST_F(SpritePixels, TextoutMarksTheSpriteAndDirtiesTheTextArea) {
    jz3Sprite s;
    ASSERT_EQ(s.create("t", 200, 40, 0, 0), 1);
    s.fredraw = 0;
    plat::textsize size;
    ASSERT_EQ(s.textout(2, 3, "abc", 0, &size), 1);
    EXPECT_EQ(s.fredraw, 1);
    EXPECT_TRUE(dirty().empty());  // never drawn yet: nothing on screen to repaint

    // The sprite starts ten columns left of the screen, so its drawn position is cut to column 0.
    // The expected area therefore begins at 0 + 20 = 20 across and 100 + 5 = 105 down.
    s.setposition(-10, 100);
    s.render(nullptr, 0);  // drawn area starts at screen column 0
    // Empties the dirty list, so that the single entry counted below is the text's.
    jz3DXGClear::freelist();
    ASSERT_EQ(s.textout(20, 5, "abc", 0, &size), 1);
    ASSERT_EQ(dirty().size(), 1u);
    // At the last drawn position plus the text position, the text's own size.
    EXPECT_EQ(dirty()[0], (plat::rect{20, 105, 20 + size.cx, 105 + size.cy}));
}

// A sprite that never got a texture reports success, and the size pointer may be null. The result
// 1 is thus no proof that text was drawn.
TEST_F(SpritePixels, TextoutWithoutTextureIsNoFailure) {
    jz3Sprite s;
    EXPECT_EQ(s.textout(0, 0, "x", 0, nullptr), 1);
}

// ---------------------------------------------------------------------------
// Copies

class Copies : public SpritePixels {
protected:
    // As members of the fixture, both sprites are destroyed only after TearDown has run.
    jz3Sprite src, dst;
    void SetUp() override {
        SpritePixels::SetUp();
        ASSERT_EQ(src.create("src", 4, 3, 0, 0), 1);
        ASSERT_EQ(dst.create("dst", 6, 5, 0, 0), 1);
        paint(src.texture, [](int x, int y) { return uint16_t(0x100 * (y + 1) + x); });
        ASSERT_EQ(dst.fill(uint16_t(0xEEEE)), 1);
        // Cleared last, after the painting and filling, so that the tests see only what a copy
        // does to the flags.
        src.fredraw = dst.fredraw = 0;
        dst.texture->fmodified = 0;
    }
    // The value painted at a source pixel: the row plus one in the high byte, the column in the
    // low byte, so s(2, 1) is 0x202. No source pixel equals the destination's 0xEEEE, which
    // therefore means "not written".
    uint16_t s(int x, int y) { return uint16_t(0x100 * (y + 1) + x); }
};

// Right and bottom are exclusive: {1, 1, 3, 3} is two by two pixels and lands on columns 2 and 3,
// rows 1 and 2. The three 0xEEEE checks lie just outside that block.
TEST_F(Copies, UnscaledCopyOfARectangle) {
    plat::rect r{1, 1, 3, 3};
    ASSERT_EQ(dst.copy(&src, &r, 2, 1), 1);
    EXPECT_EQ(at(dst.texture, 2, 1), s(1, 1));
    EXPECT_EQ(at(dst.texture, 3, 2), s(2, 2));
    EXPECT_EQ(at(dst.texture, 1, 1), 0xEEEE);
    EXPECT_EQ(at(dst.texture, 4, 1), 0xEEEE);
    EXPECT_EQ(at(dst.texture, 2, 3), 0xEEEE);
    EXPECT_EQ(dst.fredraw, 0);  // copies do not mark
    EXPECT_EQ(dst.texture->fmodified, 0);
}

TEST_F(Copies, UnscaledCopyOfTheWholeSource) {
    ASSERT_EQ(dst.copy(&src, nullptr, 0, 0), 1);
    EXPECT_EQ(at(dst.texture, 3, 2), s(3, 2));
    EXPECT_EQ(at(dst.texture, 4, 0), 0xEEEE);
}

TEST_F(Copies, UnscaledCopyIsCutToBothTextures) {
    // From (4, 3) on, the destination ends after two columns and two rows.
    ASSERT_EQ(dst.copy(&src, nullptr, 4, 3), 1);
    EXPECT_EQ(at(dst.texture, 4, 3), s(0, 0));
    EXPECT_EQ(at(dst.texture, 5, 4), s(1, 1));
    // A rectangle reaching left of and below the source keeps its pixels in place.
    plat::rect r{-1, 2, 2, 9};
    // Source column x lands on column x + 1, because the rectangle starts at -1. Moving the first
    // existing column to column 0 instead would shift the picture.
    ASSERT_EQ(dst.copy(&src, &r, 0, 0), 1);
    EXPECT_EQ(at(dst.texture, 0, 0), 0xEEEE);  // column -1 of the source does not exist
    EXPECT_EQ(at(dst.texture, 1, 0), s(0, 2));
    EXPECT_EQ(at(dst.texture, 2, 0), s(1, 2));
    EXPECT_EQ(at(dst.texture, 1, 1), 0xEEEE);  // row 3 of the source does not exist
    // Negative destinations are cut as well.
    ASSERT_EQ(dst.copy(&src, nullptr, -3, -2), 1);
    // Three columns and two rows are cut away, which leaves the source's last pixel, (3, 2), for
    // the corner. None of these cuts is reported as an error.
    EXPECT_EQ(at(dst.texture, 0, 0), s(3, 2));
    EXPECT_EQ(messagecount(), 0);
}

// The block moves one step right and down over itself. Copying plainly from the top would write 0
// to (1, 1) before that pixel is read for (2, 2), which must receive 1 * 16 + 1 = 17.
TEST_F(Copies, CopyWithinOneTextureOverlapping) {
    paint(dst.texture, [](int x, int y) { return uint16_t(y * 16 + x); });
    plat::rect r{0, 0, 4, 3};
    ASSERT_EQ(dst.copy(&dst, &r, 1, 1), 1);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(at(dst.texture, x + 1, y + 1), y * 16 + x) << x << "," << y;
    EXPECT_EQ(at(dst.texture, 0, 0), 0);
}

// A null source means the back buffer, and the rectangle is then in screen coordinates: (101, 51)
// is (1, 1) of a rectangle starting at (100, 50). The lock on the back buffer must be released
// again.
TEST_F(Copies, WithoutSourceTheLastFrameIsCopied) {
    fillsurface(jz3DXGBase::s_backbuffer, 0x0F0F);
    put(jz3DXGBase::s_backbuffer, 101, 51, 0xABCD);
    plat::rect r{100, 50, 103, 53};
    ASSERT_EQ(dst.copy(nullptr, &r, 0, 0), 1);
    EXPECT_EQ(at(dst.texture, 1, 1), 0xABCD);
    EXPECT_EQ(at(dst.texture, 2, 2), 0x0F0F);
    EXPECT_EQ(at(dst.texture, 3, 0), 0xEEEE);
    EXPECT_FALSE(jz3DXGBase::s_backbuffer->islocked());
    // Without a rectangle either: this texture's own size from (0, 0).
    ASSERT_EQ(dst.copy(nullptr, nullptr, 0, 0), 1);
    EXPECT_EQ(at(dst.texture, 5, 4), 0x0F0F);
}

// When the source cannot be locked, the copy returns 0 and must not leave the destination locked,
// or later access to it would be blocked.
TEST_F(Copies, FailedLockCopiesNothing) {
    src.texture->surface->setlockfailure(true);
    EXPECT_EQ(dst.copy(&src, nullptr, 0, 0), 0);
    EXPECT_EQ(at(dst.texture, 0, 0), 0xEEEE);
    EXPECT_FALSE(dst.texture->surface->islocked());
}

TEST_F(Copies, ScaledCopyTakesTheNearestPixel) {
    // 2 x 2 of the source doubled into 4 x 4.
    plat::rect from{1, 0, 3, 2}, to{1, 1, 5, 5};
    ASSERT_EQ(dst.copy(&src, &from, &to), 1);
    // Each source pixel covers two columns and two rows: c = 3 reads column 1 + 3 / 2 = 2.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(at(dst.texture, 1 + c, 1 + r), s(1 + c / 2, r / 2)) << c << "," << r;
    EXPECT_EQ(at(dst.texture, 0, 0), 0xEEEE);
    EXPECT_EQ(at(dst.texture, 5, 1), 0xEEEE);
    // Shrinking: 4 x 3 into 2 x 1 takes columns 0, 2 of row 0.
    plat::rect all{0, 0, 4, 3}, small{0, 0, 2, 1};
    ASSERT_EQ(dst.copy(&src, &all, &small), 1);
    EXPECT_EQ(at(dst.texture, 0, 0), s(0, 0));
    EXPECT_EQ(at(dst.texture, 1, 0), s(2, 0));
}

TEST_F(Copies, ScaledCopyStaysInsideBothTextures) {
    // The scale comes from the rectangles as given, before cutting. Cut first, they would be {2,
    // 1, 4, 3} and {0, 3, 6, 5}, and destination column 0 would read source column 2 instead of 3.
    plat::rect from{2, 1, 8, 7}, to{-2, 3, 10, 9};
    ASSERT_EQ(dst.copy(&src, &from, &to), 1);
    // Columns scale by 6 / 12, rows by 6 / 6.  Destination column 2 is c = 4
    // of the rectangle: source column 2 + 4 * 0.5 = 4, off the source.
    EXPECT_EQ(at(dst.texture, 0, 3), s(3, 1));  // c = 2: column 3, row 1
    EXPECT_EQ(at(dst.texture, 2, 3), 0xEEEE);
    EXPECT_EQ(at(dst.texture, 0, 4), s(3, 2));  // r = 1: row 1 + 1 * 1
    EXPECT_EQ(at(dst.texture, 0, 2), 0xEEEE);   // above the rectangle
    // Unlike the unscaled copy, this one does not fall back to the back buffer.
    EXPECT_EQ(dst.copy(nullptr, &from, &to), 0);  // a scaled copy needs a source
}

// ---------------------------------------------------------------------------
// savebmp

class SaveBmp : public SpritePixels {
protected:
    TempDir dir;
    // Reads four bytes, lowest first; the caller makes sure that at + 3 is inside the vector. The
    // top byte is cast before the shift because a value of 128 or more shifted by 24 does not fit
    // in an int.
    static uint32_t u32(const std::vector<uint8_t>& b, size_t at) {
        return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
    }
};

TEST_F(SaveBmp, WritesBottomUpPaddedRows) {
    jz3Sprite s;
    ASSERT_EQ(s.create("b", 3, 2, 0, 0), 1);
    paint(s.texture, [](int x, int y) {
        if (y == 0) return x == 0 ? rgb565(31, 0, 0) : x == 1 ? rgb565(0, 63, 0) : rgb565(0, 0, 31);
        return x == 0 ? rgb565(1, 2, 3) : rgb565(31, 63, 31);
    });
    std::string path = dir.file("shot.bmp");
    ASSERT_EQ(s.savebmp(path.c_str()), 1);
    std::vector<uint8_t> b;
    ASSERT_TRUE(tqimg::readfile(path, b));
    // An ASSERT, because the header and row checks below index the vector without looking at its
    // size. The 54 bytes are the two headers, 14 + 40.
    ASSERT_EQ(b.size(), 54u + 12u * 2u);  // 9 bytes of pixels and 3 of padding per row
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(u32(b, 2), 54u + 24u);
    EXPECT_EQ(u32(b, 6), 0u);
    EXPECT_EQ(u32(b, 10), 54u);
    EXPECT_EQ(u32(b, 14), 40u);
    EXPECT_EQ(u32(b, 18), 3u);
    // A positive height is what tells a reader that the rows run from the bottom up.
    EXPECT_EQ(u32(b, 22), 2u);
    EXPECT_EQ(b[26] | b[27] << 8, 1);
    EXPECT_EQ(b[28] | b[29] << 8, 24);
    EXPECT_EQ(u32(b, 30), 0u);
    EXPECT_EQ(u32(b, 34), 24u);
    for (size_t i = 38; i < 54; ++i) EXPECT_EQ(b[i], 0) << i;
    // File row 0 is texture row 1: (1, 2, 3) -> blue 3 << 3, green 2 << 2, red 1 << 3.
    const std::vector<uint8_t> row0 = {24, 8, 8, 248, 252, 248, 248, 252, 248, 0, 0, 0};
    // Texture row 0 comes last in the file, and each pixel is stored blue, green, red, so pure red
    // is 0, 0, 248. Channels are only shifted up: full red is 31 << 3 = 248 and full green 63 << 2
    // = 252, not 255.
    const std::vector<uint8_t> row1 = {0, 0, 248, 0, 252, 0, 248, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 54, b.begin() + 66), row0);
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 66, b.end()), row1);
}

TEST_F(SaveBmp, X1R5G5B5Channels) {
    usescreen(plat::fmt_x1r5g5b5);
    jz3Sprite s;
    ASSERT_EQ(s.create("b", 1, 1, 0, 0), 1);
    ASSERT_EQ(s.fill(rgb555(31, 16, 1)), 1);
    std::string path = dir.file("x.bmp");
    ASSERT_EQ(s.savebmp(path.c_str()), 1);
    std::vector<uint8_t> b;
    ASSERT_TRUE(tqimg::readfile(path, b));
    // One pixel takes three bytes and one of padding: 54 + 4 = 58.
    ASSERT_EQ(b.size(), 58u);
    EXPECT_EQ(b[54], 8);    // blue 1 << 3
    EXPECT_EQ(b[55], 128);  // green 16 << 3
    EXPECT_EQ(b[56], 248);  // red 31 << 3
}

// Two ways to fail, both returning 0 and leaving no file behind: a folder that does not exist, and
// a sprite without a texture given a path that could be written.
TEST_F(SaveBmp, AFileThatCannotBeWrittenFailsCleanly) {
    jz3Sprite s;
    ASSERT_EQ(s.create("b", 2, 2, 0, 0), 1);
    std::string path = dir.file("no_such_folder/shot.bmp");
    EXPECT_EQ(s.savebmp(path.c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(path));
    jz3Sprite none;
    EXPECT_EQ(none.savebmp(dir.file("none.bmp").c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(dir.file("none.bmp")));
}

}  // namespace
