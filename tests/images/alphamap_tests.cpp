// Alpha maps: set, bitmap maps, the extension rules of load and reads
// clipped to the map.
#include <gtest/gtest.h>
#include <vector>
#include "jz3/imagefile.h"
#include "platform/msgbox.h"
#include "testfiles.h"

namespace {

std::vector<uint8_t> values(const jz3AlphaMap& m) {
    return m.map ? std::vector<uint8_t>(m.map, m.map + size_t(m.width) * size_t(m.height)) : std::vector<uint8_t>();
}

TEST(AlphaMap, SetCopiesAndRaisesThirtyOneToThirtyTwo) {
    jz3AlphaMap m;
    EXPECT_EQ(m.width, 0);
    EXPECT_EQ(m.height, 0);
    EXPECT_EQ(m.map, nullptr);
    EXPECT_FALSE(m.hasvalues());
    std::vector<uint8_t> v = {0, 1, 15, 30, 31, 32, 200};
    m.set(7, 1, v.data());
    v[0] = 9;  // the map is a copy
    EXPECT_EQ(m.width, 7);
    EXPECT_EQ(m.height, 1);
    EXPECT_EQ(values(m), (std::vector<uint8_t>{0, 1, 15, 30, 32, 32, 32}));
    // A second set replaces size and values, also from the map's own values.
    m.set(2, 2, m.map);
    EXPECT_EQ(values(m), (std::vector<uint8_t>{0, 1, 15, 30}));
    m.set(0, 0, nullptr);
    EXPECT_FALSE(m.hasvalues());
}

TEST(AlphaMap, ReadsAreClippedToTheMap) {
    jz3AlphaMap m;
    std::vector<uint8_t> v = {1, 2, 3, 4, 5, 6};
    m.set(3, 2, v.data());
    EXPECT_EQ(m.at(0, 0), 1);
    EXPECT_EQ(m.at(2, 0), 3);
    EXPECT_EQ(m.at(0, 1), 4);
    EXPECT_EQ(m.at(2, 1), 6);
    // Beyond the map (a map smaller than its texture) nothing is drawn.
    for (auto [x, y] : {std::pair{3, 0}, {0, 2}, {-1, 0}, {0, -1}, {1000, 1000}}) EXPECT_EQ(m.at(x, y), 0) << x << "," << y;
    ASSERT_NE(m.row(1), nullptr);
    EXPECT_EQ(m.row(1)[0], 4);
    EXPECT_EQ(m.row(2), nullptr);
    EXPECT_EQ(m.row(-1), nullptr);
    jz3AlphaMap empty;
    EXPECT_EQ(empty.at(0, 0), 0);
    EXPECT_EQ(empty.row(0), nullptr);
}

TEST(AlphaMap, BitmapMapsTakeTheBlueByteTopRowFirst) {
    testfolder dir;
    // Blue bytes 0, 8, 255, 7 over two rows; red and green do not count.
    tqimg::bmpsource b;
    b.width = 2;
    b.height = 2;
    b.pixels = {tqimg::rgb(255, 255, 0), tqimg::rgb(0, 0, 8), tqimg::rgb(1, 2, 255), tqimg::rgb(90, 90, 7)};
    for (bool topdown : {false, true}) {
        b.topdown = topdown;
        auto path = dir.write(topdown ? "td.bmp" : "bu.bmp", tqimg::writebmp(b));
        jz3AlphaMap m;
        ASSERT_EQ(m.load(path.c_str()), 1);
        EXPECT_EQ(m.width, 2);
        EXPECT_EQ(m.height, 2);
        EXPECT_EQ(values(m), (std::vector<uint8_t>{0, 1, 31, 0}));
    }
    // Any depth the bitmap reader takes: an 8-bit map.
    tqimg::bmpsource p;
    p.width = 3;
    p.height = 1;
    p.bitcount = 8;
    p.palette = {tqimg::rgb(0, 0, 80), tqimg::rgb(0, 0, 248)};
    p.clrused = 2;
    p.pixels = {1, 0, 1};
    auto path = dir.write("pal.bmp", tqimg::writebmp(p));
    jz3AlphaMap m;
    ASSERT_EQ(m.loadbmp(path.c_str()), 1);
    EXPECT_EQ(values(m), (std::vector<uint8_t>{31, 10, 31}));
    // The writer's alpha-map form gives back its values.
    std::vector<uint8_t> want = {0, 5, 31, 17, 1, 30};
    path = dir.write("w.bmp", tqimg::writealphabmp(3, 2, want));
    ASSERT_EQ(m.load(path.c_str()), 1);
    EXPECT_EQ(values(m), want);
}

TEST(AlphaMap, LoadChoosesByTheExactExtension) {
    testfolder dir;
    auto bytes = tqimg::writealphabmp(1, 1, {12});
    auto lower = dir.write("a.bmp", bytes);
    auto upper = dir.write("b.BMP", bytes);
    plat::clearmessageboxes();

    jz3AlphaMap m;
    ASSERT_EQ(m.load(lower.c_str()), 1);
    EXPECT_EQ(m.at(0, 0), 12);
    // Upper case is refused, and the old map is dropped first.
    EXPECT_EQ(m.load(upper.c_str()), 0);
    EXPECT_FALSE(m.hasvalues());
    ASSERT_EQ(m.load(lower.c_str()), 1);
    // ".alp" succeeds and leaves the map empty without reading anything.
    EXPECT_EQ(m.load(dir.file("missing.alp").c_str()), 1);
    EXPECT_FALSE(m.hasvalues());
    EXPECT_EQ(m.load(dir.file("x.cmp").c_str()), 0);
    EXPECT_EQ(m.load("bmp"), 0);
    EXPECT_EQ(m.load(""), 0);
    // A bitmap that cannot be read gives 0 and an empty map, silently.
    EXPECT_EQ(m.load(dir.file("missing.bmp").c_str()), 0);
    auto broken = dir.write("broken.bmp", std::vector<uint8_t>(bytes.begin(), bytes.end() - 1));
    ASSERT_EQ(m.load(lower.c_str()), 1);
    EXPECT_EQ(m.load(broken.c_str()), 0);
    EXPECT_FALSE(m.hasvalues());
    EXPECT_TRUE(plat::messageboxes().empty());
}

}  // namespace
