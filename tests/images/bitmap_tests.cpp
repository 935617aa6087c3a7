// Bitmaps: every depth, coding and header form a Windows program could load,
// into 24-bit rows and then 16-bit pixels; malformed files refused.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "imagetools/imagetools.h"
#include "jz3/imagefile.h"

namespace {

using tqimg::rgb;

// Expected 16-bit pixels, by the packing rule of bitmaps.
uint16_t expect565(uint32_t c) {
    uint32_t r = c >> 16 & 255, g = c >> 8 & 255, b = c & 255;
    return uint16_t((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
}
uint16_t expect555(uint32_t c) {
    uint32_t r = c >> 16 & 255, g = c >> 8 & 255, b = c & 255;
    return uint16_t((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
}

// Checks a decoded bitmap against the colours it should show (0x00RRGGBB,
// row 0 at the top), in 24-bit form and in both 16-bit formats.
void expectcolours(const jz3Dib24& dib, int w, int h, const std::vector<uint32_t>& want) {
    ASSERT_EQ(dib.width, w);
    ASSERT_EQ(dib.height, h);
    ASSERT_EQ(dib.rowbytes, (w * 3 + 3) / 4 * 4);
    ASSERT_EQ(dib.bits.size(), size_t(dib.rowbytes) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = dib.pixel(x, y);
            uint32_t got = rgb(p[2], p[1], p[0]);
            ASSERT_EQ(got, want[size_t(y * w + x)]) << "pixel " << x << "," << y;
        }
    std::vector<uint16_t> px;
    dibto16(dib, jz3format_r5g6b5, px);
    for (size_t i = 0; i < want.size(); ++i) ASSERT_EQ(px[i], expect565(want[i])) << "565 pixel " << i;
    dibto16(dib, jz3format_x1r5g5b5, px);
    for (size_t i = 0; i < want.size(); ++i) ASSERT_EQ(px[i], expect555(want[i])) << "555 pixel " << i;
}

const std::vector<uint32_t> palette16 = {
    rgb(0, 0, 0),       rgb(255, 255, 255), rgb(255, 0, 0),   rgb(0, 255, 0),   rgb(0, 0, 255),   rgb(8, 4, 8),
    rgb(7, 3, 7),       rgb(128, 64, 32),   rgb(1, 2, 3),     rgb(250, 251, 252), rgb(16, 32, 48), rgb(99, 98, 97),
    rgb(200, 100, 50),  rgb(12, 34, 56),    rgb(78, 90, 123), rgb(45, 67, 89)};

std::vector<uint32_t> palette256() {
    std::vector<uint32_t> p;
    for (int i = 0; i < 256; ++i) p.push_back(rgb(uint8_t(i), uint8_t(255 - i), uint8_t(i * 7)));
    return p;
}

// Index pattern for a w x h image with n colours.
std::vector<uint32_t> indexes(int w, int h, int n) {
    std::vector<uint32_t> v;
    for (int i = 0; i < w * h; ++i) v.push_back(uint32_t((i * 5 + i / w) % n));
    return v;
}

std::vector<uint32_t> lookup(const std::vector<uint32_t>& idx, const std::vector<uint32_t>& pal) {
    std::vector<uint32_t> out;
    for (uint32_t i : idx) out.push_back(i < pal.size() ? pal[i] : 0);
    return out;
}

struct fixture {
    std::string name;
    tqimg::bmpsource src;
    std::vector<uint32_t> colours;
};

// Widens an n-bit field to 8 bits by repeating its top bits.
uint32_t widen(uint32_t v, int bits) {
    uint32_t out = 0;
    for (int pos = 8 - bits;; pos -= bits) {
        out |= pos >= 0 ? v << pos : v >> -pos;
        if (pos <= 0) break;
    }
    return out & 255;
}

std::vector<fixture> fixtures() {
    std::vector<fixture> f;
    auto paletted = [&](std::string name, int w, int h, int bits, uint32_t compression, std::vector<uint32_t> pal,
                        int headersize = 40) {
        fixture x;
        x.name = name;
        x.src.width = w;
        x.src.height = h;
        x.src.bitcount = bits;
        x.src.compression = compression;
        x.src.headersize = headersize;
        x.src.palette = pal;
        x.src.pixels = indexes(w, h, int(pal.size()));
        x.colours = lookup(x.src.pixels, pal);
        f.push_back(x);
    };
    paletted("1 bit, width not a multiple of 8", 11, 3, 1, tqimg::bi_rgb, {rgb(10, 20, 30), rgb(200, 150, 100)});
    paletted("4 bit", 5, 3, 4, tqimg::bi_rgb, palette16);
    paletted("8 bit", 7, 4, 8, tqimg::bi_rgb, palette256());
    paletted("RLE8", 23, 5, 8, tqimg::bi_rle8, palette256());
    paletted("RLE4", 13, 4, 4, tqimg::bi_rle4, palette16);
    paletted("core header, 8 bit", 6, 3, 8, tqimg::bi_rgb, palette256(), 12);
    paletted("core header, 4 bit", 3, 2, 4, tqimg::bi_rgb, palette16, 12);
    paletted("core header, 1 bit", 9, 2, 1, tqimg::bi_rgb, {rgb(1, 1, 1), rgb(254, 254, 254)}, 12);
    {
        // RLE runs with long repeats: the encoder's runs and its absolute mode.
        fixture x;
        x.name = "RLE8 runs and absolute runs";
        x.src.width = 300;
        x.src.height = 2;
        x.src.bitcount = 8;
        x.src.compression = tqimg::bi_rle8;
        x.src.palette = palette256();
        for (int i = 0; i < 600; ++i) x.src.pixels.push_back(i < 280 ? 7 : uint32_t(i % 13));
        x.colours = lookup(x.src.pixels, x.src.palette);
        f.push_back(x);
    }
    {
        // A short colour table: indexes beyond it are black.
        fixture x;
        x.name = "8 bit, 3 colours used";
        x.src.width = 4;
        x.src.height = 2;
        x.src.bitcount = 8;
        x.src.palette = {rgb(9, 9, 9), rgb(100, 0, 0), rgb(0, 100, 0)};
        x.src.clrused = 3;
        x.src.pixels = {0, 1, 2, 3, 200, 2, 1, 0};
        x.colours = {rgb(9, 9, 9), rgb(100, 0, 0), rgb(0, 100, 0), 0, 0, rgb(0, 100, 0), rgb(100, 0, 0), rgb(9, 9, 9)};
        f.push_back(x);
    }
    for (bool topdown : {false, true}) {
        fixture x;
        x.name = topdown ? "24 bit top-down" : "24 bit";
        x.src.width = 5;
        x.src.height = 3;
        x.src.topdown = topdown;
        for (int i = 0; i < 15; ++i) x.src.pixels.push_back(rgb(uint8_t(i * 17), uint8_t(255 - i * 3), uint8_t(i * i)));
        x.colours = x.src.pixels;
        f.push_back(x);
    }
    {
        fixture x;
        x.name = "core header, 24 bit";
        x.src.width = 2;
        x.src.height = 2;
        x.src.headersize = 12;
        x.src.pixels = {rgb(1, 2, 3), rgb(4, 5, 6), rgb(7, 8, 9), rgb(250, 251, 252)};
        x.colours = x.src.pixels;
        f.push_back(x);
    }
    {
        // 16 bits without masks: 5-5-5; fields widened by repeating their top bits.
        fixture x;
        x.name = "16 bit 5-5-5";
        x.src.width = 3;
        x.src.height = 2;
        x.src.bitcount = 16;
        x.src.pixels = {0x7FFF, 0x0421, 0x7C00, 0x03E0, 0x001F, 0x8000 | 0x1234};
        for (uint32_t p : x.src.pixels)
            x.colours.push_back(rgb(uint8_t(widen(p >> 10 & 31, 5)), uint8_t(widen(p >> 5 & 31, 5)), uint8_t(widen(p & 31, 5))));
        f.push_back(x);
    }
    for (int headersize : {40, 52, 56, 108, 124}) {
        // 16 bits with 5-6-5 masks, in the mask forms of every info header.
        fixture x;
        x.name = "16 bit 5-6-5 masks, header " + std::to_string(headersize);
        x.src.width = 3;
        x.src.height = 2;
        x.src.bitcount = 16;
        x.src.compression = tqimg::bi_bitfields;
        x.src.headersize = headersize;
        x.src.masks[0] = 0xF800;
        x.src.masks[1] = 0x07E0;
        x.src.masks[2] = 0x001F;
        x.src.pixels = {0xFFFF, 0x0841, 0x0020, 0xF800, 0x07E0, 0xA5A5};
        for (uint32_t p : x.src.pixels)
            x.colours.push_back(rgb(uint8_t(widen(p >> 11 & 31, 5)), uint8_t(widen(p >> 5 & 63, 6)), uint8_t(widen(p & 31, 5))));
        f.push_back(x);
    }
    {
        fixture x;
        x.name = "32 bit";
        x.src.width = 3;
        x.src.height = 2;
        x.src.bitcount = 32;
        x.src.pixels = {0xFF102030, 0x00405060, 0x12FFFFFF, 0x00000000, 0x00ABCDEF, 0x80010203};
        for (uint32_t p : x.src.pixels) x.colours.push_back(p & 0xFFFFFF);
        f.push_back(x);
    }
    {
        // 32 bits with masks: red in the low byte, blue in bits 16 to 23, and
        // a 10-bit green field keeping its top 8 bits.
        fixture x;
        x.name = "32 bit masks";
        x.src.width = 2;
        x.src.height = 2;
        x.src.bitcount = 32;
        x.src.compression = tqimg::bi_bitfields;
        x.src.masks[0] = 0x000000FF;
        x.src.masks[1] = 0x0003FF00;
        x.src.masks[2] = 0x03FC0000;
        x.src.pixels = {0x000000FF, 0x0003FF00, 0x03FC0000, 0x01560312};
        for (uint32_t p : x.src.pixels)
            x.colours.push_back(rgb(uint8_t(p & 255), uint8_t((p >> 8 & 1023) >> 2), uint8_t(p >> 18 & 255)));
        f.push_back(x);
    }
    return f;
}

TEST(BitmapDecode, EveryDepthAndCoding) {
    for (const auto& fx : fixtures()) {
        SCOPED_TRACE(fx.name);
        auto file = tqimg::writebmp(fx.src);
        jz3Dib24 dib;
        ASSERT_EQ(decodebmp(file, dib), 1);
        expectcolours(dib, fx.src.width, fx.src.height, fx.colours);
    }
}

TEST(BitmapDecode, PackedBitmapsAsResourcesStoreThem) {
    for (const auto& fx : fixtures()) {
        SCOPED_TRACE(fx.name);
        auto src = fx.src;
        src.fileheader = false;
        auto packed = tqimg::writebmp(src);
        jz3Dib24 dib;
        ASSERT_EQ(decodedib(packed, dib), 1);
        expectcolours(dib, src.width, src.height, fx.colours);
        // A packed bitmap is not a file, and a file is not a packed bitmap.
        EXPECT_EQ(decodebmp(packed, dib), 0);
        EXPECT_EQ(decodedib(tqimg::writebmp(fx.src), dib), 0);
    }
}

TEST(BitmapDecode, LiteralPixels) {
    // Values worked out by hand: (8, 4, 8) packs to 0x0821 in R5G6B5 and
    // 0x0401 in X1R5G5B5; white to 0xFFFF and 0x7FFF.
    auto file = tqimg::writebmp24(2, 1, {rgb(8, 4, 8), rgb(255, 255, 255)});
    jz3Dib24 dib;
    ASSERT_EQ(decodebmp(file, dib), 1);
    std::vector<uint16_t> px;
    dibto16(dib, jz3format_r5g6b5, px);
    EXPECT_EQ(px, (std::vector<uint16_t>{0x0821, 0xFFFF}));
    dibto16(dib, jz3format_x1r5g5b5, px);
    EXPECT_EQ(px, (std::vector<uint16_t>{0x0401, 0x7FFF}));
    // A 5-5-5 pixel of 1, 1, 1 widens to 8, 8, 8 (0x0841 in R5G6B5).
    tqimg::bmpsource b;
    b.width = 1;
    b.height = 1;
    b.bitcount = 16;
    b.pixels = {0x0421};
    ASSERT_EQ(decodebmp(tqimg::writebmp(b), dib), 1);
    dibto16(dib, jz3format_r5g6b5, px);
    EXPECT_EQ(px[0], 0x0841);
}

TEST(BitmapDecode, HandMadeRleStreams) {
    struct rlecase {
        const char* name;
        bool four;
        int w, h;
        std::vector<uint8_t> data;
        std::vector<uint32_t> idx;  // expected indexes, row 0 at the top
    };
    const std::vector<rlecase> cases = {
        // Bottom row: run of 2 x index 3, absolute 1, 2, 4 (padded), end of
        // line; top row: a move right by 2, then index 5; the rest is index 0.
        {"RLE8 move and early end of line", false, 5, 2,
         {2, 3, 0, 3, 1, 2, 4, 0, 0, 0, 0, 2, 2, 0, 1, 5, 0, 1},
         {0, 0, 5, 0, 0, 3, 3, 1, 2, 4}},
        // A move by (1, 1) crosses into the next row.
        {"RLE8 move across rows", false, 3, 2, {1, 9, 0, 2, 1, 1, 1, 8, 0, 1}, {0, 0, 8, 9, 0, 0}},
        // RLE4: a run alternates the two nibbles; an absolute run of 3 nibbles
        // takes 2 bytes, padded to a word.
        {"RLE4 nibble runs", true, 8, 1, {5, 0x12, 0, 3, 0xAB, 0xC0, 0, 1}, {1, 2, 1, 2, 1, 10, 11, 12}},
        // Runs past the right edge are dropped; the end mark comes early.
        {"RLE8 clipped run, early end", false, 2, 2, {4, 6, 0, 1}, {0, 0, 6, 6}},
        // The end mark may be left out after the top row's end of line.
        {"RLE8 without end mark", false, 2, 2, {2, 1, 0, 0, 2, 2, 0, 0}, {2, 2, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tqimg::bmpsource b;
        b.width = c.w;
        b.height = c.h;
        b.bitcount = c.four ? 4 : 8;
        b.compression = c.four ? tqimg::bi_rle4 : tqimg::bi_rle8;
        b.palette = c.four ? palette16 : palette256();
        b.rawdata = true;
        b.data = c.data;
        jz3Dib24 dib;
        ASSERT_EQ(decodebmp(tqimg::writebmp(b), dib), 1);
        expectcolours(dib, c.w, c.h, lookup(c.idx, b.palette));
    }
}

TEST(BitmapDecode, PixelOffsetZeroMeansAfterTheColourTable) {
    auto fx = fixtures()[1];  // 4 bit
    auto file = tqimg::writebmp(fx.src);
    for (int i = 10; i < 14; ++i) file[size_t(i)] = 0;
    jz3Dib24 dib;
    ASSERT_EQ(decodebmp(file, dib), 1);
    expectcolours(dib, fx.src.width, fx.src.height, fx.colours);
}

TEST(BitmapMalformed, EveryTruncationFails) {
    for (const auto& fx : fixtures()) {
        SCOPED_TRACE(fx.name);
        auto file = tqimg::writebmp(fx.src);
        for (size_t n = 0; n < file.size(); ++n) {
            std::span<const uint8_t> cut(file.data(), n);
            jz3Dib24 dib;
            ASSERT_EQ(decodebmp(cut, dib), 0) << "length " << n;
            EXPECT_TRUE(dib.bits.empty());
        }
        auto src = fx.src;
        src.fileheader = false;
        auto packed = tqimg::writebmp(src);
        for (size_t n = 0; n < packed.size(); ++n) {
            jz3Dib24 dib;
            ASSERT_EQ(decodedib(std::span<const uint8_t>(packed.data(), n), dib), 0) << "packed length " << n;
        }
    }
}

// Little-endian patch helpers for header faults.
void set16(std::vector<uint8_t>& f, size_t at, uint32_t v) {
    f[at] = uint8_t(v);
    f[at + 1] = uint8_t(v >> 8);
}
void set32(std::vector<uint8_t>& f, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) f[at + size_t(i)] = uint8_t(v >> (8 * i));
}

TEST(BitmapMalformed, BadHeadersFail) {
    tqimg::bmpsource base;
    base.width = 4;
    base.height = 4;
    base.bitcount = 8;
    base.palette = palette256();
    base.pixels = indexes(4, 4, 256);
    const auto good = tqimg::writebmp(base);
    jz3Dib24 dib;
    ASSERT_EQ(decodebmp(good, dib), 1);

    struct patch {
        const char* name;
        size_t at;
        int width;  // 2 or 4 bytes
        uint32_t value;
    };
    const std::vector<patch> patches = {
        {"signature", 0, 2, 'B' | 'A' << 8},
        {"header size 64", 14, 4, 64},
        {"header size 0", 14, 4, 0},
        {"header size huge", 14, 4, 0xFFFFFFF0},
        {"width 0", 18, 4, 0},
        {"width negative", 18, 4, uint32_t(-4)},
        {"height 0", 22, 4, 0},
        {"height most negative", 22, 4, 0x80000000u},
        {"planes 0", 26, 2, 0},
        {"planes 2", 26, 2, 2},
        {"2 bits per pixel", 28, 2, 2},
        {"0 bits per pixel", 28, 2, 0},
        {"JPEG inside", 30, 4, 4},
        {"PNG inside", 30, 4, 5},
        {"RLE4 for 8 bits", 30, 4, 2},
        {"bit fields for 8 bits", 30, 4, 3},
        {"unknown coding", 30, 4, 77},
        {"pixel offset past the end", 10, 4, 100000},
        {"pixel offset inside the header", 10, 4, 20},
        {"too large", 18, 4, 1u << 23},
    };
    for (const auto& p : patches) {
        SCOPED_TRACE(p.name);
        auto f = good;
        if (p.width == 2)
            set16(f, p.at, p.value);
        else
            set32(f, p.at, p.value);
        EXPECT_EQ(decodebmp(f, dib), 0);
        EXPECT_TRUE(dib.bits.empty());
    }

    // A top-down RLE bitmap is not a valid form.
    tqimg::bmpsource rle = base;
    rle.compression = tqimg::bi_rle8;
    auto r = tqimg::writebmp(rle);
    ASSERT_EQ(decodebmp(r, dib), 1);
    set32(r, 22, uint32_t(-4));
    EXPECT_EQ(decodebmp(r, dib), 0);

    // An RLE stream without its end mark is a short file; so is an
    // absolute run cut off inside.
    tqimg::bmpsource raw = base;
    raw.compression = tqimg::bi_rle8;
    raw.rawdata = true;
    raw.data = {4, 1, 0, 0, 4, 2, 0, 0};
    EXPECT_EQ(decodebmp(tqimg::writebmp(raw), dib), 0);
    raw.data = {4, 1, 0, 0, 4, 2, 0, 0, 4, 3, 0, 0, 4, 4};  // the top row without its end of line
    EXPECT_EQ(decodebmp(tqimg::writebmp(raw), dib), 0);
    raw.data.insert(raw.data.end(), {0, 0});
    EXPECT_EQ(decodebmp(tqimg::writebmp(raw), dib), 1);
    raw.data = {0, 5, 1, 2, 3};
    EXPECT_EQ(decodebmp(tqimg::writebmp(raw), dib), 0);

    // A huge image claimed by a tiny RLE file is refused before it is held.
    raw.width = 100000;
    raw.height = 100000;
    raw.data = {0, 1};
    EXPECT_EQ(decodebmp(tqimg::writebmp(raw), dib), 0);

    // 16 bits in the core header is not a core form.
    tqimg::bmpsource core;
    core.width = 1;
    core.height = 1;
    core.headersize = 12;
    core.bitcount = 16;
    core.pixels = {0};
    EXPECT_EQ(decodebmp(tqimg::writebmp(core), dib), 0);
}

}  // namespace
