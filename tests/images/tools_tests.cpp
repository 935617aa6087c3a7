// The writers' own formats: FNT records, artwork descriptions and the tqimg
// program that turns them into files.
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include <vector>
#include "imagetools/imagetools.h"
#include "jz3/imagefile.h"
#include "testfiles.h"

namespace {

// Checks the writers by reading their output back, in memory first and then through the built
// program. The early tests look at raw bytes of the font record, at parsed artwork and at bitmaps
// that go through writer and reader. The last test runs the program through the shell and decodes
// its files with the game's own readers, each command using files left by the ones before it.
// get32 puts a little-endian value together byte by byte and needs four bytes from its offset.
int32_t get32(const std::vector<uint8_t>& b, size_t at) {
    return int32_t(uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24);
}

TEST(FntWriter, OneLogFontRecordOfSixtyBytes) {
    tqimg::fntsource f;
    f.height = -16;
    f.width = 8;
    f.escapement = 1;
    f.orientation = 2;
    f.weight = 700;
    f.italic = 1;
    f.underline = 2;
    f.strikeout = 3;
    f.charset = 128;
    f.outprecision = 4;
    f.clipprecision = 5;
    f.quality = 3;
    f.pitchandfamily = 0x31;
    f.facename = "\x82\x6c\x82\x72 Gothic";
    auto b = tqimg::writefnt(f);
    ASSERT_EQ(b.size(), 60u);
    EXPECT_EQ(get32(b, 0), -16);
    EXPECT_EQ(get32(b, 4), 8);
    EXPECT_EQ(get32(b, 8), 1);
    EXPECT_EQ(get32(b, 12), 2);
    EXPECT_EQ(get32(b, 16), 700);
    // Eight one-byte fields follow the five 32-bit ones, which end at offset 20. The face name
    // then starts at 28 and has the last 32 bytes.
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 20, b.begin() + 28), (std::vector<uint8_t>{1, 2, 3, 128, 4, 5, 3, 0x31}));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[28])), f.facename);
    EXPECT_EQ(b[28 + f.facename.size()], 0);
    // A long face is cut to 31 bytes without splitting a double-byte
    // character, and stays terminated.
    f.facename = std::string(30, 'a') + "\x82\x6c";
    b = tqimg::writefnt(f);
    ASSERT_EQ(b.size(), 60u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[28])), std::string(30, 'a'));
    EXPECT_EQ(b[59], 0);
}

TEST(Artwork, CommandsDrawIntoTheCanvasAndAlphaPlane) {
    tqimg::artwork art;
    std::string error;
    ASSERT_TRUE(tqimg::parseartwork("# a test\nsize 4 3\nfill 10 20 30\nrect 2 1 5 5 255 0 0 # clipped\n"
                                    "alphasize 2 2\nalpha 5\nalpharect 1 1 1 1 31\n",
                                    art, error))
        << error;
    EXPECT_EQ(art.width, 4);
    EXPECT_EQ(art.height, 3);
    EXPECT_EQ(art.pixels[0], tqimg::rgb(10, 20, 30));
    // Pixels are indexed as y * width + x. The 5 by 5 rectangle placed at (2, 1) is clipped to
    // columns 2 and 3 of rows 1 and 2.
    EXPECT_EQ(art.pixels[1 * 4 + 2], tqimg::rgb(255, 0, 0));
    EXPECT_EQ(art.pixels[2 * 4 + 3], tqimg::rgb(255, 0, 0));
    EXPECT_EQ(art.pixels[1 * 4 + 1], tqimg::rgb(10, 20, 30));
    ASSERT_TRUE(art.hasalpha);
    EXPECT_EQ(art.alphawidth, 2);
    EXPECT_EQ(art.alpha, (std::vector<uint8_t>{5, 5, 5, 31}));

    for (const char* bad : {"fill 1 2 3\n", "size 0 4\n", "size 2 2\nfill 256 0 0\n", "size 2 2\nalpha 32\n",
                            "size 2 2\nrect 1 2\n", "size 2 2\nbogus 1\n", "size 2 2\nfill 1 x 3\n", ""}) {
        EXPECT_FALSE(tqimg::parseartwork(bad, art, error)) << bad;
        // rfind from position 0 matches only at the start, so this tests that the message begins
        // with "line ".
        EXPECT_EQ(error.rfind("line ", 0), 0u) << error;
    }
}

TEST(Bitmap24, ReaderReadsWhatTheWriterWrites) {
    std::vector<uint32_t> px = {1, 0xFFFFFF, 0x123456, 0xABCDEF, 0x00FF00, 0x0000FF, 7, 8, 9, 10};
    int w = 0, h = 0;
    std::vector<uint32_t> back;
    ASSERT_TRUE(tqimg::readbmp24(tqimg::writebmp24(5, 2, px), w, h, back));
    EXPECT_EQ(w, 5);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(back, px);
    tqimg::bmpsource td;
    td.width = 5;
    td.height = 2;
    // The row order in the file changes, but the pixels must come back in the same order as
    // before.
    td.topdown = true;
    td.pixels = px;
    ASSERT_TRUE(tqimg::readbmp24(tqimg::writebmp(td), w, h, back));
    EXPECT_EQ(back, px);
    auto cut = tqimg::writebmp24(5, 2, px);
    // Five pixels take 15 bytes padded to 16, so the byte removed is only padding, and the file
    // must still be refused.
    cut.pop_back();
    EXPECT_FALSE(tqimg::readbmp24(cut, w, h, back));
}

// The shell splits the arguments, so one that contains spaces needs its own quotes. The result is
// a system() status, useful here only as zero or not zero.
int run(const std::string& args) {
    std::string cmd = std::string(TQIMG_PROGRAM) + " " + args + " 2>/dev/null";
    return std::system(cmd.c_str());
}

TEST(TqimgProgram, ArtworkToCmpBmpAlphaAndFnt) {
    testfolder dir;
    auto desc = dir.write("art.txt", [] {
        std::string s = "size 3 2\nfill 255 255 255\nrect 0 0 1 1 8 16 248\nalpha 31\nalpharect 0 1 3 1 4\n";
        return std::vector<uint8_t>(s.begin(), s.end());
    }());
    ASSERT_EQ(run("cmp " + desc + " " + dir.file("a.cmp")), 0);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(tqimg::readfile(dir.file("a.cmp"), bytes));
    jz3CmpImage img;
    ASSERT_EQ(decodecmp(bytes, jz3format_x1r5g5b5, img), 1);
    ASSERT_EQ(img.width, 3);
    ASSERT_EQ(img.height, 2);
    // The colour 8 16 248 loses three bits per channel and becomes 1, 2 and 31.
    EXPECT_EQ(img.pixels[0], uint16_t(1 << 10 | 2 << 5 | 31));
    EXPECT_EQ(img.pixels[1], 0x7FFF);
    // Without an alphasize command the plane takes the picture's size, 3 by 2; the alpharect then
    // sets its second row to 4.
    EXPECT_EQ(img.alpha, (std::vector<uint8_t>{31, 31, 31, 4, 4, 4}));

    ASSERT_EQ(run("bmp " + desc + " " + dir.file("a.bmp")), 0);
    ASSERT_TRUE(tqimg::readfile(dir.file("a.bmp"), bytes));
    jz3Dib24 dib;
    ASSERT_EQ(decodebmp(bytes, dib), 1);
    // Bytes within a pixel are in blue, green, red order, so index 0 holds the 248.
    EXPECT_EQ(dib.pixel(0, 0)[0], 248);

    // A CMP from that bitmap with an alpha map taken from a bitmap.
    ASSERT_EQ(run("alpha " + desc + " " + dir.file("m.bmp")), 0);
    ASSERT_EQ(run("cmp " + dir.file("a.bmp") + " " + dir.file("b.cmp") + " " + dir.file("m.bmp")), 0);
    ASSERT_TRUE(tqimg::readfile(dir.file("b.cmp"), bytes));
    ASSERT_EQ(decodecmp(bytes, jz3format_x1r5g5b5, img), 1);
    EXPECT_EQ(img.pixels[0], uint16_t(1 << 10 | 2 << 5 | 31));
    // Equal values show that the alpha plane survives the trip through a bitmap unchanged.
    EXPECT_EQ(img.alpha, (std::vector<uint8_t>{31, 31, 31, 4, 4, 4}));

    // The program takes the face in UTF-8 (narrow literals here are CP932).
    const std::string face = reinterpret_cast<const char*>(u8"ＭＳ ゴシック");
    ASSERT_EQ(run("fnt " + dir.file("f.fnt") + " -16 400 \"" + face + "\""), 0);
    ASSERT_TRUE(tqimg::readfile(dir.file("f.fnt"), bytes));
    ASSERT_EQ(bytes.size(), 60u);
    EXPECT_EQ(get32(bytes, 0), -16);
    // Offset 23 is the charset field, which the command line above did not set.
    EXPECT_EQ(bytes[23], 128);  // Shift-JIS character set by default
    // The face in CP932: full-width M is 82 6C.
    EXPECT_EQ(bytes[28], 0x82);
    EXPECT_EQ(bytes[29], 0x6C);

    // A missing input file and an unknown command must both give a failing exit status.
    EXPECT_NE(run("cmp " + dir.file("nothing.txt") + " " + dir.file("x.cmp")), 0);
    EXPECT_NE(run("frobnicate"), 0);
}

}  // namespace
