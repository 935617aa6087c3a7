// Fonts, extents and text drawn into 24-bit bottom-up blocks.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/gdi.h"

namespace {

// A 24-bit bottom-up block filled with one colour, padding bytes marked.
struct canvas {
    int w, h;
    std::vector<uint8_t> bytes;
    plat::dib24 dib;
    canvas(int w_, int h_, uint8_t r, uint8_t g, uint8_t b) : w(w_), h(h_) {
        int pitch = plat::dibpitch(w);
        bytes.assign(size_t(pitch) * h, 0xAA);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) set(x, y, r, g, b, pitch);
        dib = {bytes.data(), w, h, pitch};
    }
    void set(int x, int y, uint8_t r, uint8_t g, uint8_t b, int pitch) {
        uint8_t* p = bytes.data() + size_t(h - 1 - y) * pitch + x * 3;
        p[0] = b, p[1] = g, p[2] = r;
    }
    // Colour at (x, y) from the top, as r | g << 8 | b << 16.
    uint32_t at(int x, int y) const {
        const uint8_t* p = bytes.data() + size_t(h - 1 - y) * dib.pitch + x * 3;
        return plat::rgb(p[2], p[1], p[0]);
    }
    bool paddingintact() const {
        for (int y = 0; y < h; y++)
            for (int i = w * 3; i < dib.pitch; i++)
                if (bytes[size_t(y) * dib.pitch + i] != 0xAA) return false;
        return true;
    }
};

std::string realfile(const std::string& p) {
    char buf[4096];
    return ::realpath(p.c_str(), buf) ? std::string(buf) : p;
}

class Gdi : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(access(PLAT_TESTFONT, R_OK), 0) << "IPA Gothic is needed: " PLAT_TESTFONT;
        plat::setfontfile("テスト", PLAT_TESTFONT);
    }
    void TearDown() override {
        plat::clearfontfiles();
        plat::setfallbackfontfile("");
    }
    // The test face (IPA Gothic, fixed pitch: full-width characters one em
    // wide, half-width ones half an em).
    static plat::font* make(int32_t height, int32_t weight = plat::fw_normal, uint8_t quality = plat::antialiased_quality) {
        return plat::createfont(height, 0, 0, 0, weight, 0, 0, 0, plat::shiftjis_charset, 0, 0, quality, 0, "テスト");
    }
};

}  // namespace

TEST(LogFont, RecordBytesAreLittleEndianAtFixedOffsets) {
    uint8_t b[64] = {};
    const int32_t ints[5] = {-16, 8, 900, -1, 700};
    for (int i = 0; i < 5; i++)
        for (int k = 0; k < 4; k++) b[i * 4 + k] = uint8_t(uint32_t(ints[i]) >> (8 * k));
    for (int i = 0; i < 8; i++) b[20 + i] = uint8_t(i + 1);
    std::memcpy(b + 28, "ＭＳ ゴシック", std::strlen("ＭＳ ゴシック"));
    b[60] = 0xEE;  // bytes after the record are ignored
    plat::logfonta lf;
    ASSERT_EQ(plat::readlogfont(std::span<const uint8_t>(b, 64), lf), 1);
    EXPECT_EQ(lf.lfHeight, -16);
    EXPECT_EQ(lf.lfWidth, 8);
    EXPECT_EQ(lf.lfEscapement, 900);
    EXPECT_EQ(lf.lfOrientation, -1);
    EXPECT_EQ(lf.lfWeight, 700);
    EXPECT_EQ(lf.lfItalic, 1);
    EXPECT_EQ(lf.lfCharSet, 4);
    EXPECT_EQ(lf.lfPitchAndFamily, 8);
    EXPECT_STREQ(lf.lfFaceName, "ＭＳ ゴシック");
    auto out = plat::writelogfont(lf);
    EXPECT_EQ(std::memcmp(out.data(), b, 60), 0);
    EXPECT_EQ(plat::readlogfont(std::span<const uint8_t>(b, 59), lf), 0);
}

TEST_F(Gdi, ExtentsAreWholeAdvancesAndCellHeight) {
    plat::font* f = make(-16);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(realfile(plat::fontfile(f)), realfile(PLAT_TESTFONT));
    plat::textsize s;
    struct row {
        const char* text;
        int32_t cx;
    };
    const row rows[] = {{"", 0}, {"A", 8}, {"あ", 16}, {"あいA", 40}, {"ｱｲ", 16}, {"ソ表", 32}};
    for (const row& r : rows) {
        ASSERT_EQ(plat::gettextextent(f, r.text, s), 1);
        EXPECT_EQ(s.cx, r.cx) << r.text;
    }
    plat::textmetrics m;
    ASSERT_EQ(plat::gettextmetrics(f, m), 1);
    EXPECT_EQ(s.cy, m.height);
    EXPECT_EQ(m.height, m.ascent + m.descent);
    EXPECT_GE(m.height, 16);  // the cell holds the 16-pixel characters
    plat::deletefont(f);

    // A positive height is the cell height itself.
    f = make(20);
    plat::gettextextent(f, "A", s);
    EXPECT_EQ(s.cy, 20);
    plat::deletefont(f);

    // Synthesised bold is one pixel wider per character.
    f = make(-16, plat::fw_bold);
    plat::gettextextent(f, "あいA", s);
    EXPECT_EQ(s.cx, 43);
    plat::deletefont(f);
}

TEST_F(Gdi, JapaneseFacesMapToIpaFonts) {
    struct row {
        const char* face;
        const char* file;
    };
    const row rows[] = {
        {"ＭＳ ゴシック", "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf"},
        {"MS Gothic", "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf"},
        {"ＭＳ Ｐゴシック", "/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf"},
        {"ＭＳ 明朝", "/usr/share/fonts/opentype/ipafont-mincho/ipam.ttf"},
        {"ＭＳ Ｐ明朝", "/usr/share/fonts/opentype/ipafont-mincho/ipamp.ttf"},
        {"No Such Face 123", "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf"},  // fallback
        {"", "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf"},
    };
    for (const row& r : rows) {
        if (access(r.file, R_OK) != 0) continue;  // that IPA font is not installed
        plat::font* f = plat::createfont(-12, 0, 0, 0, 0, 0, 0, 0, plat::shiftjis_charset, 0, 0, 0, 0, r.face);
        ASSERT_NE(f, nullptr) << r.face;
        EXPECT_EQ(realfile(plat::fontfile(f)), realfile(r.file)) << r.face;
        plat::deletefont(f);
    }
}

TEST_F(Gdi, NoFontAtAllFailsCleanly) {
    plat::setfontfile("Missing", "/nonexistent/a.ttf");
    plat::setfallbackfontfile("/nonexistent/b.ttf");
    plat::logfonta lf;
    std::strcpy(lf.lfFaceName, "missing");
    EXPECT_EQ(plat::createfontindirect(lf), nullptr);
    plat::setfallbackfontfile("");
    plat::font* f = plat::createfontindirect(lf);  // the installed IPA Gothic again
    EXPECT_NE(f, nullptr);
    plat::deletefont(f);
}

TEST_F(Gdi, DrawnPixelsStayInsideTheExtent) {
    plat::font* f = make(-16);
    ASSERT_NE(f, nullptr);
    const uint32_t grey = plat::rgb(50, 60, 70), white = plat::rgb(255, 255, 255), black = 0;
    plat::textsize s;
    plat::gettextextent(f, "ソ表A", s);
    for (int mode : {plat::bk_transparent, plat::bk_opaque}) {
        canvas c(61, 30, 50, 60, 70);  // odd width: rows carry padding
        const int x0 = 5, y0 = 3;
        ASSERT_EQ(plat::textout(c.dib, f, x0, y0, "ソ表A", white, mode, black), 1);
        int inked[3] = {};  // text pixels under each character
        for (int y = 0; y < c.h; y++)
            for (int x = 0; x < c.w; x++) {
                bool inside = x >= x0 && x < x0 + s.cx && y >= y0 && y < y0 + s.cy;
                uint32_t px = c.at(x, y);
                if (!inside) {
                    EXPECT_EQ(px, grey) << x << "," << y;
                    continue;
                }
                if (mode == plat::bk_transparent && px != grey) {
                    int k = (x - x0) / 16;
                    inked[k < 3 ? k : 2]++;
                }
                if (mode == plat::bk_opaque && px != black) inked[std::min((x - x0) / 16, 2)]++;
            }
        EXPECT_GT(inked[0], 10) << "ソ drawn";
        EXPECT_GT(inked[1], 10) << "表 drawn";
        EXPECT_GT(inked[2], 3) << "A drawn";
        EXPECT_TRUE(c.paddingintact());
    }
    plat::deletefont(f);
}

TEST_F(Gdi, AntiAliasingFollowsQuality) {
    for (uint8_t quality : {plat::antialiased_quality, plat::nonantialiased_quality}) {
        plat::font* f = make(-16, plat::fw_normal, quality);
        canvas c(40, 24, 0, 0, 0);
        plat::textout(c.dib, f, 0, 0, "あ", plat::rgb(255, 255, 255), plat::bk_opaque, 0);
        int full = 0, partial = 0;
        for (int y = 0; y < c.h; y++)
            for (int x = 0; x < c.w; x++) {
                uint32_t px = c.at(x, y);
                if (px == 0xFFFFFF) full++;
                else if (px != 0) partial++;
            }
        EXPECT_GT(full, 0);
        if (quality == plat::nonantialiased_quality) EXPECT_EQ(partial, 0);
        else EXPECT_GT(partial, 0);
        plat::deletefont(f);
    }
}

TEST_F(Gdi, RowsAreBottomUpAndEdgesClip) {
    plat::font* f = make(-16);
    canvas c(20, 60, 0, 0, 0);
    plat::textout(c.dib, f, 0, 0, "表", plat::rgb(255, 255, 255), plat::bk_transparent, 0);
    // Text at the top lands in the last rows in memory; the first stay black.
    bool lowrows = false;
    for (size_t i = 0; i < size_t(c.dib.pitch) * 30; i++) lowrows |= c.bytes[i] != 0 && c.bytes[i] != 0xAA;
    EXPECT_FALSE(lowrows);
    EXPECT_NE(c.at(8, 8) | c.at(7, 8) | c.at(8, 7) | c.at(4, 8) | c.at(8, 4), 0u);
    // Partly or wholly outside the block: clipped, nothing else written.
    for (auto [x, y] : {std::pair{-8, -5}, std::pair{12, 50}, std::pair{-100, 0}, std::pair{0, 1000},
                        std::pair{INT32_MIN / 2, INT32_MAX / 2}}) {
        canvas d(9, 10, 0, 0, 0);
        EXPECT_EQ(plat::textout(d.dib, f, x, y, "表表", plat::rgb(255, 0, 0), plat::bk_opaque, plat::rgb(0, 0, 255)), 1);
        EXPECT_TRUE(d.paddingintact());
    }
    EXPECT_EQ(plat::textout(plat::dib24{}, f, 0, 0, "a", 0), 0);
    plat::deletefont(f);
}

namespace {

// The ink of a drawing on black: how many pixels, and their centre.
struct ink {
    long count = 0;
    double cx = 0, cy = 0;
    int minx = 1 << 30, miny = 1 << 30, maxx = -1, maxy = -1;
};
ink inkof(const canvas& c) {
    ink k;
    for (int y = 0; y < c.h; y++)
        for (int x = 0; x < c.w; x++)
            if (c.at(x, y) != 0) {
                ++k.count;
                k.cx += x + 0.5, k.cy += y + 0.5;
                k.minx = std::min(k.minx, x), k.maxx = std::max(k.maxx, x);
                k.miny = std::min(k.miny, y), k.maxy = std::max(k.maxy, y);
            }
    if (k.count) k.cx /= double(k.count), k.cy /= double(k.count);
    return k;
}

plat::font* turned(int32_t height, int32_t escapement) {
    return plat::createfont(height, 0, escapement, escapement, plat::fw_normal, 0, 0, 0, plat::shiftjis_charset, 0, 0,
                            plat::nonantialiased_quality, 0, "テスト");
}

}  // namespace

// The escapement turns the baseline counter-clockwise about the reference
// point (the top-left corner of the cell); a point (u, v) of the upright
// text (u along the baseline, v down) lands at
// (x + u cos a + v sin a, y - u sin a + v cos a).
TEST_F(Gdi, EscapementTurnsTheTextAboutItsReferencePoint) {
    const int x = 100, y = 100;
    const char* text = "■■";  // two full squares, one em each
    canvas up(200, 200, 0, 0, 0);
    plat::font* f0 = turned(-32, 0);
    ASSERT_EQ(plat::textout(up.dib, f0, x, y, text, plat::rgb(255, 255, 255), plat::bk_transparent), 1);
    ink upright = inkof(up);
    ASSERT_GT(upright.count, 500);
    double u = upright.cx - x, v = upright.cy - y;  // the ink's centre in the text's own space
    plat::textsize size;
    plat::gettextextent(f0, text, size);
    plat::deletefont(f0);

    struct row {
        int32_t escapement;
        double degrees;
    };
    const row rows[] = {{900, 90}, {1800, 180}, {2700, 270}, {450, 45}, {-900, -90}, {3600 + 900, 90}};
    for (const row& r : rows) {
        canvas c(200, 200, 0, 0, 0);
        plat::font* f = turned(-32, r.escapement);
        ASSERT_EQ(plat::textout(c.dib, f, x, y, text, plat::rgb(255, 255, 255), plat::bk_transparent), 1);
        ink k = inkof(c);
        double a = r.degrees * 3.14159265358979323846 / 180;
        EXPECT_NEAR(k.cx, x + u * std::cos(a) + v * std::sin(a), 1.5) << r.escapement;
        EXPECT_NEAR(k.cy, y - u * std::sin(a) + v * std::cos(a), 1.5) << r.escapement;
        // The same characters, turned: about as much ink (exact for quarter turns but for the rounding of edges).
        EXPECT_NEAR(double(k.count), double(upright.count), upright.count * 0.1) << r.escapement;
        // Everything drawn lies inside the box the text may cover.
        plat::rect box = plat::textbox(f, x, y, size.cx, size.cy);
        EXPECT_GE(k.minx, box.left) << r.escapement;
        EXPECT_GE(k.miny, box.top) << r.escapement;
        EXPECT_LT(k.maxx, box.right) << r.escapement;
        EXPECT_LT(k.maxy, box.bottom) << r.escapement;
        plat::deletefont(f);
    }
}

TEST_F(Gdi, QuarterTurnsMapUprightPixelsExactly) {
    // At 90 degrees the upright pixel (u, v) of the cell lands on
    // (x + v, y - 1 - u): the whole drawing is the upright one turned.
    const int x = 60, y = 120;
    canvas up(200, 200, 0, 0, 0), side(200, 200, 0, 0, 0);
    plat::font* f0 = turned(-24, 0);
    plat::font* f90 = turned(-24, 900);
    plat::textout(up.dib, f0, x, y, "Aあ", plat::rgb(255, 255, 255), plat::bk_opaque, plat::rgb(0, 0, 255));
    plat::textout(side.dib, f90, x, y, "Aあ", plat::rgb(255, 255, 255), plat::bk_opaque, plat::rgb(0, 0, 255));
    plat::textsize size;
    plat::gettextextent(f0, "Aあ", size);
    // The opaque box turns with the text.
    long differ = 0;
    for (int uu = 0; uu < size.cx; uu++)
        for (int vv = 0; vv < size.cy; vv++)
            if (side.at(x + vv, y - 1 - uu) != plat::rgb(0, 0, 255) && up.at(x + uu, y + vv) == plat::rgb(0, 0, 255))
                ++differ;
    EXPECT_EQ(side.at(x + size.cy / 2, y - 1 - size.cx + 1) != 0, true);
    EXPECT_EQ(side.at(x + size.cy + 2, y - size.cx / 2), 0u) << "nothing beyond the turned cell";
    EXPECT_LT(differ, 12) << "background pixels of the upright text stay background when turned";
    plat::deletefont(f0);
    plat::deletefont(f90);
}

TEST_F(Gdi, NoEscapementDrawsAsBeforeAndAFullTurnIsUpright) {
    canvas a(120, 40, 10, 20, 30), b(120, 40, 10, 20, 30);
    plat::font* f0 = turned(-16, 0);
    plat::font* full = turned(-16, 3600);
    plat::textout(a.dib, f0, 3, 5, "Aあｱ", plat::rgb(200, 100, 50));
    plat::textout(b.dib, full, 3, 5, "Aあｱ", plat::rgb(200, 100, 50));
    EXPECT_EQ(a.bytes, b.bytes);
    plat::rect box = plat::textbox(f0, 3, 5, 40, 16);
    EXPECT_EQ(box.left, 3);
    EXPECT_EQ(box.top, 5);
    EXPECT_EQ(box.right, 43);
    EXPECT_EQ(box.bottom, 21);
    plat::deletefont(f0);
    plat::deletefont(full);
}
