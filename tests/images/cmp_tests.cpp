// CMP images: the code tree's exact shape, plane order, running values,
// alpha planes, round trips through the writer and malformed files.
#include <gtest/gtest.h>
#include <array>
#include <string>
#include <vector>
#include "imagetools/imagetools.h"
#include "jz3/imagefile.h"

namespace {

// Packs a bit string ("1011...") into bytes, most significant bit first,
// the last byte padded with 0 bits.
std::vector<uint8_t> packbits(const std::string& bits) {
    std::vector<uint8_t> out((bits.size() + 7) / 8, 0);
    for (size_t i = 0; i < bits.size(); ++i)
        if (bits[i] == '1') out[i / 8] |= uint8_t(0x80 >> (i % 8));
    return out;
}

using tqimg::put16;
using tqimg::put32;

// A CMP file made by hand: header fields, counts and a bit string.
std::vector<uint8_t> handmade(int w, int h, int hasalpha, int aw, int ah, const std::array<uint32_t, 32>& counts,
                              const std::string& bits) {
    std::vector<uint8_t> f;
    put16(f, uint32_t(w));
    put16(f, uint32_t(h));
    f.push_back(uint8_t(hasalpha));
    if (hasalpha) {
        put16(f, uint32_t(aw));
        put16(f, uint32_t(ah));
    }
    for (uint32_t c : counts) put32(f, c);
    auto data = packbits(bits);
    put32(f, uint32_t(data.size()));
    f.insert(f.end(), data.begin(), data.end());
    return f;
}

// With every count 0, symbol k has the code of k 1-bits and one 0-bit.
std::string unary(int k) { return std::string(size_t(k), '1') + "0"; }

// Packing rules of decoded 5-bit values.
uint16_t pack565(unsigned r, unsigned g, unsigned b) { return uint16_t(r << 11 | g << 6 | b); }
uint16_t pack555(unsigned r, unsigned g, unsigned b) { return uint16_t(r << 10 | g << 5 | b); }

struct codecase {
    const char* name;
    std::array<uint32_t, 32> counts;
    std::vector<std::pair<int, std::string>> expected;
};

std::array<uint32_t, 32> allones() {
    std::array<uint32_t, 32> c{};
    c.fill(1);
    return c;
}
std::array<uint32_t, 32> onlyzero() {
    std::array<uint32_t, 32> c{};
    c[0] = 1;
    return c;
}

const std::vector<codecase>& codecases() {
    static const std::vector<codecase> cases = {
        {"all counts zero", {},
         {{0, "0"}, {1, "10"}, {2, "110"}, {5, "111110"}, {30, unary(30)}, {31, unary(31)}}},
        {"count 1 for symbol 0 alone", onlyzero(), {{0, "0"}, {1, "10"}, {2, "110"}, {31, unary(31)}}},
        {"count 1 for every symbol", allones(),
         {{0, "01010"}, {1, "01011"}, {2, "01000"}, {30, "10100"}, {31, "101010"}}},
    };
    return cases;
}

TEST(CmpCodes, TreeGivesTheLiteralCodes) {
    for (const auto& c : codecases()) {
        SCOPED_TRACE(c.name);
        auto lib = cmpcodes(std::span<const uint32_t, 32>(c.counts));
        auto tool = tqimg::cmpcodes(c.counts);
        for (const auto& [symbol, code] : c.expected) {
            EXPECT_EQ(lib[size_t(symbol)], code) << "library, symbol " << symbol;
            EXPECT_EQ(tool[size_t(symbol)], code) << "writer, symbol " << symbol;
        }
        // The whole tables agree too, and form a prefix code.
        EXPECT_EQ(lib, tool);
        for (size_t a = 0; a < 32; ++a) {
            for (size_t b = 0; b < 32; ++b) {
                if (a != b) {
                    EXPECT_NE(lib[b].rfind(lib[a], 0), 0u) << a << " is a prefix of " << b;
                }
            }
        }
    }
}

TEST(CmpCodes, LibraryAndWriterAgreeOnSkewedCounts) {
    // Counts with ties, zeros, large values and a sum that wraps at 32 bits.
    std::array<uint32_t, 32> counts{};
    for (size_t s = 0; s < 32; ++s) counts[s] = uint32_t((s * 7919u) % 13u);
    counts[3] = 0xFFFFFFF0u;
    counts[4] = 0x20u;
    counts[9] = 0x80000000u;
    EXPECT_EQ(cmpcodes(std::span<const uint32_t, 32>(counts)), tqimg::cmpcodes(counts));
}

TEST(CmpDecode, RunningValuesWrapModulo32) {
    // Stored symbols 5, 30, 1 decode to 5, 3 (35 mod 32), 4: blue, green,
    // red of a 1 x 1 image.
    auto f = handmade(1, 1, 0, 0, 0, {}, unary(5) + unary(30) + unary(1));
    jz3CmpImage img;
    ASSERT_EQ(decodecmp(f, jz3format_x1r5g5b5, img), 1);
    ASSERT_EQ(img.width, 1);
    ASSERT_EQ(img.height, 1);
    EXPECT_EQ(img.pixels[0], pack555(4, 3, 5));
    EXPECT_EQ(img.hasalpha, 0);
    EXPECT_TRUE(img.alpha.empty());
    ASSERT_EQ(decodecmp(f, jz3format_r5g6b5, img), 1);
    EXPECT_EQ(img.pixels[0], pack565(4, 3, 5));
}

TEST(CmpDecode, CountOneEachUsesTheBalancedCodes) {
    // Symbols 0, 2, 31, 1 with the codes of the count-1-each tree.
    std::array<uint32_t, 32> counts = allones();
    // 1 x 1 with alpha 1 x 1: values 0, 2, 33 mod 32 = 1, then alpha 1 + 1 = 2.
    auto f = handmade(1, 1, 1, 1, 1, counts, std::string("01010") + "01000" + "101010" + "01011");
    jz3CmpImage img;
    ASSERT_EQ(decodecmp(f, jz3format_x1r5g5b5, img), 1);
    EXPECT_EQ(img.pixels[0], pack555(1, 2, 0));
    ASSERT_EQ(img.alpha.size(), 1u);
    EXPECT_EQ(img.alpha[0], 2);
}

TEST(CmpDecode, PlanesAreBlueGreenRedEachBottomRowFirst) {
    // A 2 x 2 image; every stored symbol is 1, so the values run 1..12:
    // blue bottom row (1, 2), blue top (3, 4), green bottom (5, 6), green top
    // (7, 8), red bottom (9, 10), red top (11, 12).
    std::string bits;
    for (int i = 0; i < 12; ++i) bits += unary(1);
    auto f = handmade(2, 2, 0, 0, 0, {}, bits);
    jz3CmpImage img;
    ASSERT_EQ(decodecmp(f, jz3format_x1r5g5b5, img), 1);
    ASSERT_EQ(img.pixels.size(), 4u);
    EXPECT_EQ(img.pixels[0], pack555(11, 7, 3));   // top left
    EXPECT_EQ(img.pixels[1], pack555(12, 8, 4));   // top right
    EXPECT_EQ(img.pixels[2], pack555(9, 5, 1));    // bottom left
    EXPECT_EQ(img.pixels[3], pack555(10, 6, 2));   // bottom right
    ASSERT_EQ(decodecmp(f, jz3format_r5g6b5, img), 1);
    EXPECT_EQ(img.pixels[0], pack565(11, 7, 3));
    // The 6-bit green field holds 2 x g: never odd.
    for (uint16_t p : img.pixels) EXPECT_EQ((p >> 5) & 1, 0);
}

TEST(CmpDecode, AlphaContinuesTheRunningValueAndKeepsStoredRowOrder) {
    // 1 x 1 colour (values 1, 2, 3) then a 1 x 2 alpha plane: symbols 4 and
    // 2 give 7 and 9; the first stored row is row 0.
    auto f = handmade(1, 1, 1, 1, 2, {}, unary(1) + unary(1) + unary(1) + unary(4) + unary(2));
    jz3CmpImage img;
    ASSERT_EQ(decodecmp(f, jz3format_x1r5g5b5, img), 1);
    ASSERT_EQ(img.hasalpha, 1);
    EXPECT_EQ(img.alphawidth, 1);
    EXPECT_EQ(img.alphaheight, 2);
    ASSERT_EQ(img.alpha.size(), 2u);
    EXPECT_EQ(img.alpha[0], 7);
    EXPECT_EQ(img.alpha[1], 9);

    // A writer that restarted the alpha plane from 0 would store 7 as
    // symbol 7; read as a continuation it gives 3 + 7 = 10.
    auto g = handmade(1, 1, 1, 1, 1, {}, unary(1) + unary(1) + unary(1) + unary(7));
    ASSERT_EQ(decodecmp(g, jz3format_x1r5g5b5, img), 1);
    EXPECT_EQ(img.alpha[0], 10);
}

TEST(CmpDecode, AnyNonZeroFlagMeansAlpha) {
    auto f = handmade(1, 1, 0x80, 1, 1, {}, unary(0) + unary(0) + unary(0) + unary(31));
    jz3CmpImage img;
    ASSERT_EQ(decodecmp(f, jz3format_x1r5g5b5, img), 1);
    ASSERT_EQ(img.hasalpha, 1);
    EXPECT_EQ(img.alpha[0], 31);
}

// A deterministic image with an alpha plane of another size.
tqimg::cmpsource sample(int w, int h, int aw, int ah, uint32_t seed) {
    tqimg::cmpsource s;
    s.width = w;
    s.height = h;
    auto next = [&]() {
        seed = seed * 214013u + 2531011u;
        return uint8_t((seed >> 16) & 31);
    };
    for (int i = 0; i < w * h; ++i) {
        s.red.push_back(next());
        s.green.push_back(uint8_t(i % 32));
        s.blue.push_back(next() & 3);
    }
    if (aw || ah) {
        s.hasalpha = true;
        s.alphawidth = aw;
        s.alphaheight = ah;
        for (int i = 0; i < aw * ah; ++i) s.alpha.push_back(next());
    }
    return s;
}

TEST(CmpRoundTrip, WriterAndDecoderAgree) {
    struct sizes {
        int w, h, aw, ah;
    };
    for (auto [w, h, aw, ah] : {sizes{1, 1, 0, 0}, sizes{17, 13, 5, 4}, sizes{40, 3, 40, 3}, sizes{3, 40, 7, 0},
                                sizes{64, 48, 64, 48}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + " alpha " + std::to_string(aw) + "x" +
                     std::to_string(ah));
        auto src = sample(w, h, aw, ah, uint32_t(w * 31 + h));
        if (aw && !ah) src.hasalpha = true;  // a plane flagged but empty
        auto file = tqimg::writecmp(src);
        ASSERT_FALSE(file.empty());
        for (int format : {jz3format_r5g6b5, jz3format_x1r5g5b5}) {
            jz3CmpImage img;
            ASSERT_EQ(decodecmp(file, format, img), 1);
            ASSERT_EQ(img.width, w);
            ASSERT_EQ(img.height, h);
            for (int i = 0; i < w * h; ++i) {
                uint16_t want = format == jz3format_r5g6b5 ? pack565(src.red[size_t(i)], src.green[size_t(i)], src.blue[size_t(i)])
                                                            : pack555(src.red[size_t(i)], src.green[size_t(i)], src.blue[size_t(i)]);
                ASSERT_EQ(img.pixels[size_t(i)], want) << "pixel " << i;
            }
            EXPECT_EQ(img.hasalpha, src.hasalpha ? 1 : 0);
            EXPECT_EQ(img.alphawidth, src.hasalpha ? aw : 0);
            EXPECT_EQ(img.alphaheight, src.hasalpha ? ah : 0);
            EXPECT_EQ(img.alpha, src.alpha);
        }
    }
}

TEST(CmpDecode, BytesAfterTheDataAreIgnored) {
    auto file = tqimg::writecmp(sample(4, 4, 2, 2, 9));
    file.insert(file.end(), {1, 2, 3, 4, 5});
    jz3CmpImage img;
    EXPECT_EQ(decodecmp(file, jz3format_r5g6b5, img), 1);
}

TEST(CmpMalformed, EveryTruncationFails) {
    for (auto src : {sample(5, 3, 0, 0, 1), sample(6, 5, 3, 2, 2)}) {
        auto file = tqimg::writecmp(src);
        for (size_t n = 0; n < file.size(); ++n) {
            std::vector<uint8_t> cut(file.begin(), file.begin() + ptrdiff_t(n));
            jz3CmpImage img;
            EXPECT_EQ(decodecmp(cut, jz3format_r5g6b5, img), 0) << "length " << n;
            EXPECT_TRUE(img.pixels.empty());
        }
    }
}

TEST(CmpMalformed, BadStreamsFail) {
    jz3CmpImage img;
    // The data runs out inside the third value's code (1 x 1 needs three).
    EXPECT_EQ(decodecmp(handmade(1, 1, 0, 0, 0, {}, "10" "10" "1111"), jz3format_r5g6b5, img), 0);
    // Padding bits of the last byte read as values like any others.
    EXPECT_EQ(decodecmp(handmade(1, 1, 0, 0, 0, {}, "10" "10"), jz3format_r5g6b5, img), 1);
    // Nine values (a 1 x 3 image) cannot come from one byte of data, even
    // when every bit of it, padding included, reads as a value.
    EXPECT_EQ(decodecmp(handmade(1, 3, 0, 0, 0, {}, "00"), jz3format_r5g6b5, img), 0);
    // A code that reaches the leaf of symbol 32: 32 1-bits and a 0.
    EXPECT_EQ(decodecmp(handmade(1, 1, 0, 0, 0, {}, unary(32) + "00"), jz3format_r5g6b5, img), 0);
    // The same with a long code ending in the middle of the walk.
    EXPECT_EQ(decodecmp(handmade(1, 1, 0, 0, 0, {}, "0" "0" + std::string(40, '1')), jz3format_r5g6b5, img), 0);
    // A header of 65535 x 65535 over a few bytes of data is refused without
    // trying to hold the image.
    EXPECT_EQ(decodecmp(handmade(65535, 65535, 1, 65535, 65535, {}, "000000"), jz3format_r5g6b5, img), 0);
    // datalength larger than what follows.
    auto f = handmade(1, 1, 0, 0, 0, {}, "000");
    f[133] = 9;
    EXPECT_EQ(decodecmp(f, jz3format_r5g6b5, img), 0);
}

TEST(CmpDecode, EmptyImageDecodes) {
    jz3CmpImage img;
    ASSERT_EQ(decodecmp(handmade(0, 0, 0, 0, 0, {}, ""), jz3format_r5g6b5, img), 1);
    EXPECT_EQ(img.width, 0);
    EXPECT_TRUE(img.pixels.empty());
}

}  // namespace
