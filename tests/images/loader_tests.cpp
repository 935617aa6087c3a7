// The image loader: choice of reader by extension, textures filled in the
// back buffer's format, alpha maps attached, names, and the loaders'
// messages on missing, short and malformed files.
#include <gtest/gtest.h>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include "jz3/imagefile.h"
#include "jz3/texture.h"
#include "platform/msgbox.h"
#include "platform/resources.h"
#include "testfiles.h"

namespace {

// Runs every test twice, with back buffer formats 23 and 24. A test writes image bytes into its
// scratch folder or registers them as a resource, then loads them through loadimage, loadcmp,
// loadresource or convertdib. It reads the texture back with pixels() and compares it with colours
// packed by pack5 or pack8. Failures are checked through the message boxes the platform layer
// records. That record, the resource table and s_d3dpp are shared by the whole process, so SetUp
// and TearDown reset them around each test.
class ImageLoader : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        saved_ = jz3DXGBase::s_d3dpp.backbufferformat;
        jz3DXGBase::s_d3dpp.backbufferformat = GetParam();
        // expectonebox counts boxes from zero, so one left by earlier code would fail the test.
        plat::clearmessageboxes();
    }
    void TearDown() override {
        // The parameters are static and outlive the fixture; without this the next user would
        // inherit this test's format.
        jz3DXGBase::s_d3dpp.backbufferformat = saved_;
        plat::clearmessageboxes();
        plat::clearresources();
    }
    int format() const { return GetParam(); }

    // Every pixel of a texture, row 0 at the top.
    static std::vector<uint16_t> pixels(jz3Texture* t) {
        std::vector<uint16_t> out;
        plat::lockedrect lr;
        // A failed lock gives an empty vector, which the callers' size checks turn into a test
        // failure before any pixel is indexed.
        if (!t->lock(&lr, plat::lock_readonly, nullptr)) return out;
        for (int y = 0; y < t->height; ++y) {
            // The pitch is in bytes and may be larger than the row's pixels, so the step is made
            // on a byte pointer before the cast to 16-bit pixels.
            const uint16_t* row = reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(lr.bits) + size_t(y) * size_t(lr.pitch));
            out.insert(out.end(), row, row + t->width);
        }
        t->unlock();
        return out;
    }
    // Packs channels that are already 0 to 31. Format 23 has six green bits, so green moves up by
    // 6 and its lowest bit stays 0. Red 1, green 5, blue 31 gives 2048 + 320 + 31 = 2399 there,
    // and 1024 + 160 + 31 = 1215 in format 24.
    uint16_t pack5(unsigned r, unsigned g, unsigned b) const {
        return format() == 23 ? uint16_t(r << 11 | g << 6 | b) : uint16_t(r << 10 | g << 5 | b);
    }
    // Packs a 0xRRGGBB colour by dropping low bits, without rounding. For (8, 4, 8) format 23
    // keeps green as 4 >> 2 = 1 and gives 2081; format 24 loses it, as 4 >> 3 = 0, and gives 1025.
    uint16_t pack8(uint32_t c) const {
        uint32_t r = c >> 16 & 255, g = c >> 8 & 255, b = c & 255;
        return format() == 23 ? uint16_t((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3))
                              : uint16_t((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
    }
    void expectonebox(const std::string& text, const std::string& caption) {
        auto boxes = plat::messageboxes();
        // A failed ASSERT leaves only this helper, not the calling test, and the boxes then stay
        // uncleared for the next check.
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, text);
        EXPECT_EQ(boxes[0].caption, caption);
        EXPECT_EQ(boxes[0].type, plat::mb_ok);
        // Lets a test call this again after its next failing load.
        plat::clearmessageboxes();
    }

    testfolder dir;
    int saved_ = 0;
};

// Full intensity falls on a different pixel in each channel, so swapped channels show up. The
// alpha plane is 2 by 3 against a 3 by 2 picture: the same count of values, but another shape.
tqimg::cmpsource smallcmp() {
    tqimg::cmpsource s;
    s.width = 3;
    s.height = 2;
    s.red = {31, 0, 1, 2, 3, 4};
    s.green = {0, 31, 5, 6, 7, 8};
    s.blue = {9, 10, 31, 11, 12, 13};
    s.hasalpha = true;
    s.alphawidth = 2;
    s.alphaheight = 3;
    s.alpha = {0, 1, 30, 31, 16, 2};
    return s;
}

TEST_P(ImageLoader, CmpFillsTextureAndAlphaMap) {
    auto src = smallcmp();
    auto path = dir.write("pic.CMP", tqimg::writecmp(src));
    std::unique_ptr<jz3Texture> t(loadimage(path.c_str(), 1));
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->name, path.c_str());
    EXPECT_EQ(t->width, 3);
    EXPECT_EQ(t->height, 2);
    EXPECT_EQ(t->format, format());
    EXPECT_EQ(t->type, 1);
    auto px = pixels(t.get());
    ASSERT_EQ(px.size(), 6u);
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(px[i], pack5(src.red[i], src.green[i], src.blue[i])) << i;
    // The alpha plane keeps its own size; 31 becomes 32.
    ASSERT_NE(t->alphamap, nullptr);
    EXPECT_EQ(t->alphamap->width, 2);
    EXPECT_EQ(t->alphamap->height, 3);
    std::vector<uint8_t> a(t->alphamap->map, t->alphamap->map + 6);
    EXPECT_EQ(a, (std::vector<uint8_t>{0, 1, 30, 32, 16, 2}));
    EXPECT_TRUE(plat::messageboxes().empty());
}

TEST_P(ImageLoader, CmpWithoutAlphaHasNoMap) {
    auto src = smallcmp();
    src.hasalpha = false;
    src.alpha.clear();
    auto path = dir.write("plain.cmp", tqimg::writecmp(src));
    std::unique_ptr<jz3Texture> t(new jz3ImageTexture);
    ASSERT_EQ(loadcmp(t.get(), path.c_str(), 1), 1);
    EXPECT_EQ(t->alphamap, nullptr);
    // Filling a texture that already has a map replaces the map's values.
    auto withalpha = dir.write("alpha.cmp", tqimg::writecmp(smallcmp()));
    t->alphamap = new jz3AlphaMap;
    std::vector<uint8_t> old = {5};
    // Starting from a 1 by 1 map means that the width of 2 checked below can only come from the
    // second load.
    t->alphamap->set(1, 1, old.data());
    jz3AlphaMap* kept = t->alphamap;
    ASSERT_EQ(loadcmp(t.get(), withalpha.c_str(), 1), 1);
    // The load must fill the map object that is already attached, not put a new one in its place.
    EXPECT_EQ(t->alphamap, kept);
    EXPECT_EQ(t->alphamap->width, 2);
}

TEST_P(ImageLoader, BitmapFilesOfAnyCaseOfExtension) {
    std::vector<uint32_t> colours = {tqimg::rgb(255, 0, 0), tqimg::rgb(0, 255, 0), tqimg::rgb(8, 4, 8),
                                     tqimg::rgb(255, 255, 255), tqimg::rgb(0, 0, 255), tqimg::rgb(100, 150, 200)};
    // Three 24-bit pixels take 9 bytes, padded to 12 in the file, so a reader that ignored row
    // padding would get the second row wrong.
    auto path = dir.write("pic.Bmp", tqimg::writebmp24(3, 2, colours));
    std::unique_ptr<jz3Texture> t(loadimage(path.c_str(), 1));
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->name, path.c_str());
    EXPECT_EQ(t->width, 3);
    EXPECT_EQ(t->height, 2);
    EXPECT_EQ(t->alphamap, nullptr);
    auto px = pixels(t.get());
    ASSERT_EQ(px.size(), 6u);
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(px[i], pack8(colours[i])) << i;
    EXPECT_TRUE(plat::messageboxes().empty());
}

TEST_P(ImageLoader, MissingAndBrokenFilesShowTheMessage) {
    const std::string cannotopen = "が開けません。";
    auto good = tqimg::writecmp(smallcmp());
    struct broken {
        std::string name;
        std::vector<uint8_t> bytes;
        // When false the file is never created, and the path only names something missing.
        bool write;
    };
    std::vector<broken> cases = {
        {"missing.cmp", {}, false},
        {"empty.cmp", {}, true},
        {"short.cmp", std::vector<uint8_t>(good.begin(), good.begin() + 100), true},
        {"cut.cmp", std::vector<uint8_t>(good.begin(), good.end() - 1), true},
        {"missing.bmp", {}, false},
        {"notabitmap.bmp", {'B', 'M', 0, 0}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = c.write ? dir.write(c.name, c.bytes) : dir.file(c.name);
        EXPECT_EQ(loadimage(path.c_str(), 1), nullptr);
        expectonebox(path + cannotopen, "jz3DXGDLL");
    }
    // loadcmp itself reports 0 with the same message.
    std::unique_ptr<jz3Texture> t(new jz3ImageTexture);
    EXPECT_EQ(loadcmp(t.get(), dir.file("none.cmp").c_str(), 1), 0);
    expectonebox(dir.file("none.cmp") + cannotopen, "jz3DXGDLL");
}

TEST_P(ImageLoader, TruncatedCmpFailsAtEveryLength) {
    auto good = tqimg::writecmp(smallcmp());
    // Steps of 7 from 0 reach every remainder modulo 4, so cuts fall inside multi-byte fields as
    // well as between them. The full length is never tried, because n stays below the size.
    for (size_t n = 0; n < good.size(); n += 7) {
        auto path = dir.write("t.cmp", std::vector<uint8_t>(good.begin(), good.begin() + ptrdiff_t(n)));
        EXPECT_EQ(loadimage(path.c_str(), 1), nullptr) << n;
        ASSERT_EQ(plat::messageboxes().size(), 1u) << n;
        plat::clearmessageboxes();
    }
}

// A packed bitmap as a program stores its bitmap resources.
std::vector<uint8_t> resourcebitmap(const std::vector<uint32_t>& colours) {
    tqimg::bmpsource b;
    b.width = 2;
    b.height = 2;
    b.bitcount = 8;
    b.palette = colours;
    b.clrused = uint32_t(colours.size());
    // The indices run 0 to 3 in picture order, so pixel i must show palette entry i. The palette
    // passed in therefore needs at least four colours.
    b.pixels = {0, 1, 2, 3};
    // Leaves out the file header, so the data begins with the bitmap's info header.
    b.fileheader = false;
    return tqimg::writebmp(b);
}

TEST_P(ImageLoader, ResourcesByNameAndNumber) {
    std::vector<uint32_t> colours = {tqimg::rgb(1, 2, 3), tqimg::rgb(200, 100, 50), tqimg::rgb(0, 0, 0),
                                     tqimg::rgb(255, 255, 255)};
    auto bytes = resourcebitmap(colours);
    plat::registerresource(plat::rt_bitmap, "LOGO", bytes);
    plat::registerresource(plat::rt_bitmap, 101, bytes);
    // A resource registered as a whole bitmap file is read too.
    plat::registerresource(plat::rt_bitmap, "FILEFORM", tqimg::writebmp24(2, 2, colours));
    // LOGO must be found in either case, and "#101" finds the resource registered under the number
    // 101.
    for (const char* name : {"LOGO", "logo", "#101", "FILEFORM"}) {
        SCOPED_TRACE(name);
        std::unique_ptr<jz3Texture> t(loadimage(name, 1));
        ASSERT_NE(t, nullptr);
        EXPECT_STREQ(t->name, name);
        auto px = pixels(t.get());
        ASSERT_EQ(px.size(), 4u);
        for (size_t i = 0; i < 4; ++i) EXPECT_EQ(px[i], pack8(colours[i]));
    }
    EXPECT_TRUE(plat::messageboxes().empty());

    // A path without a dot four characters from its end is a resource name.
    for (const char* name : {"NOSUCH", "a.b", "", "pic.bm"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(loadimage(name, 1), nullptr);
        // Here the text is fixed and the caption carries the name, the reverse of the message for
        // files.
        expectonebox("リソース読み込み失敗", name);
    }
    plat::registerresource(plat::rt_bitmap, "BROKEN", std::vector<uint8_t>(bytes.begin(), bytes.end() - 1));
    EXPECT_EQ(loadresource("BROKEN", 1), nullptr);
    expectonebox("リソース読み込み失敗", "BROKEN");
}

TEST_P(ImageLoader, OtherExtensionsGoToTheMovieReader) {
    // A file that cannot be played as a movie gives a texture of one pixel,
    // without a message.
    auto path = dir.file("clip.mpg");
    std::unique_ptr<jz3Texture> t(loadimage(path.c_str(), 1));
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->name, path.c_str());
    EXPECT_EQ(t->width, 1);
    EXPECT_EQ(t->height, 1);
    // The extension is only the last four characters: ".cmp.mpg" is a movie.
    path = dir.write("pic.cmp.mpg", tqimg::writecmp(smallcmp()));
    // The content is a valid CMP three pixels wide, so a width of 1 shows that the extension alone
    // chose the reader.
    t.reset(loadimage(path.c_str(), 1));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->width, 1);
    EXPECT_TRUE(plat::messageboxes().empty());
}

TEST_P(ImageLoader, ConvertDibMakesTheTextureAtTheBitmapSize) {
    jz3Dib24 dib;
    ASSERT_EQ(decodebmp(tqimg::writebmp24(1, 3, {tqimg::rgb(255, 0, 0), tqimg::rgb(0, 255, 0), tqimg::rgb(0, 0, 255)}), dib), 1);
    std::unique_ptr<jz3Texture> t(new jz3ImageTexture);
    ASSERT_EQ(convertdib(t.get(), dib, 1), 1);
    EXPECT_EQ(t->width, 1);
    EXPECT_EQ(t->height, 3);
    // In a column one pixel wide, a picture turned upside down would show blue first.
    EXPECT_EQ(pixels(t.get()), (std::vector<uint16_t>{pack8(0xFF0000), pack8(0x00FF00), pack8(0x0000FF)}));
}

// pack5 and pack8 treat every format other than 23 as 24, so adding a value here means extending
// them too.
INSTANTIATE_TEST_SUITE_P(Formats, ImageLoader, ::testing::Values(23, 24),
                         [](const auto& info) { return info.param == 23 ? "R5G6B5" : "X1R5G5B5"; });

}  // namespace
