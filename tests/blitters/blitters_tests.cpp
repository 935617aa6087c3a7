// Blitter tables against a per-channel reference model of the pixel rules.
//
// The model works on separated channels: blend(s, d, f) = floor((s*f +
// d*(32-f)) / 32), add(s, d, a) = min(d + floor(s*a/32), max).  Blended and
// added pixels have the unused top bit of X1R5G5B5 clear; pixels that a rule
// leaves or copies keep all 16 bits.  The plain table copies the source at
// an alpha-map weight of 31, the MMX table blends it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "jz3/blitters.h"
#include "platform/cpu.h"

namespace {

using u8 = std::uint8_t;
using u16 = std::uint16_t;

// ---- reference model ------------------------------------------------------

struct Channels {
    int r, g, b;
};

int greenmax(int fmt) { return fmt == jz3fmt_r5g6b5 ? 63 : 31; }

Channels unpack(u16 p, int fmt) {
    if (fmt == jz3fmt_r5g6b5) return {(p >> 11) & 31, (p >> 5) & 63, p & 31};
    return {(p >> 10) & 31, (p >> 5) & 31, p & 31};
}

u16 pack(Channels c, int fmt) {
    if (fmt == jz3fmt_r5g6b5) return u16(c.r << 11 | c.g << 5 | c.b);
    return u16(c.r << 10 | c.g << 5 | c.b);
}

u16 refblend(u16 s, u16 d, int f, int fmt) {
    Channels a = unpack(s, fmt), b = unpack(d, fmt);
    auto ch = [f](int x, int y) { return (x * f + y * (32 - f)) / 32; };
    return pack({ch(a.r, b.r), ch(a.g, b.g), ch(a.b, b.b)}, fmt);
}

u16 refadd(u16 s, u16 d, int a, int fmt) {
    Channels x = unpack(s, fmt), y = unpack(d, fmt);
    return pack({std::min(31, y.r + x.r * a / 32), std::min(greenmax(fmt), y.g + x.g * a / 32),
                 std::min(31, y.b + x.b * a / 32)},
                fmt);
}

enum Slot { copy, copyalphamap, translucentalphamap, copykey, translucent, translucentkey, additive,
            additivekey, slotcount };
const char* slotname[] = {"copy", "copyalphamap", "translucentalphamap", "copykey", "translucent",
                          "translucentkey", "additive", "additivekey"};
jz3BlitFunc jz3BlitterTable::*const slotmember[] = {
    &jz3BlitterTable::copy,           &jz3BlitterTable::copyalphamap,
    &jz3BlitterTable::translucentalphamap, &jz3BlitterTable::copykey,
    &jz3BlitterTable::translucent,    &jz3BlitterTable::translucentkey,
    &jz3BlitterTable::additive,       &jz3BlitterTable::additivekey};

// One blit: a texture with the source rectangle somewhere inside it, a back
// buffer with the destination somewhere inside it, an alpha map.
struct Scene {
    int fmt = jz3fmt_r5g6b5;
    int w = 0, h = 0;
    std::vector<u16> tex;
    int tpitch = 0, tx = 0, ty = 0;
    std::vector<u16> back;
    int bpitch = 0, bx = 0, by = 0;
    std::vector<u8> map;
    int mw = 0, mh = 0, ox = 0, oy = 0;
    int alpha = 31;
    u16 key = 0;

    BlitContext context() {
        BlitContext c{};
        c.width = w;
        c.height = h;
        c.src = tex.data() + ty * tpitch + tx;
        c.dst = back.data() + by * bpitch + bx;
        c.srcpitch = tpitch;
        c.dstpitch = bpitch;
        c.format = fmt;
        c.alpha = alpha;
        c.colorkey = key;
        c.alphamap = map.empty() ? nullptr : map.data();
        c.alphawidth = mw;
        c.alphaheight = mh;
        c.originx = ox;
        c.originy = oy;
        return c;
    }
    u16 src(int x, int y) const { return tex[(ty + y) * tpitch + tx + x]; }
    bool hasmap() const { return !map.empty() && mw > 0 && mh > 0; }
    // The map's weight for rectangle pixel (x, y), or -1 outside the map.
    int weight(int x, int y) const {
        int mx = ox + x, my = oy + y;
        if (mx < 0 || my < 0 || mx >= mw || my >= mh) return -1;
        return std::min<int>(map[my * mw + mx], 32);
    }
};

// The pixel the rules give for rectangle pixel (x, y) with destination d.
u16 refpixel(Slot slot, bool plain, const Scene& sc, int x, int y, u16 d) {
    const u16 s = sc.src(x, y);
    const int fmt = sc.fmt;
    const int alpha = std::clamp(sc.alpha, 0, 32);
    const int addalpha = std::clamp(sc.alpha, 0, 1023);
    if (slot == copy && sc.hasmap()) slot = copyalphamap;
    if (slot == translucent && sc.hasmap()) slot = translucentalphamap;
    switch (slot) {
    case copy: return s;
    case copyalphamap:
    case translucentalphamap: {
        if (!sc.hasmap()) return d;
        int a = sc.weight(x, y);
        if (a < 0) return d;
        int f = slot == copyalphamap ? a : (a * alpha) >> 5;
        if (f == 0) return d;
        if (plain && f == 31) return s;
        return refblend(s, d, f, fmt);
    }
    case copykey: return s == sc.key ? d : s;
    case translucent: return alpha == 0 ? d : refblend(s, d, alpha, fmt);
    case translucentkey: return s == sc.key || alpha == 0 ? d : refblend(s, d, alpha, fmt);
    case additive: return addalpha == 0 ? d : refadd(s, d, addalpha, fmt);
    case additivekey: return s == sc.key || addalpha == 0 ? d : refadd(s, d, addalpha, fmt);
    default: return d;
    }
}

std::vector<u16> expected(Slot slot, bool plain, const Scene& sc) {
    std::vector<u16> out = sc.back;
    for (int y = 0; y < sc.h; ++y)
        for (int x = 0; x < sc.w; ++x) {
            u16& d = out[(sc.by + y) * sc.bpitch + sc.bx + x];
            d = refpixel(slot, plain, sc, x, y, d);
        }
    return out;
}

// ---- scene generation -----------------------------------------------------

struct Gen {
    std::mt19937 rng{12345};
    int upto(int n) { return int(rng() % unsigned(n)); }
    u16 pixel() { return u16(rng()); }
    u8 weight() {
        switch (upto(8)) {
        case 0: case 1: return 0;
        case 2: return 32;
        case 3: return 31;
        default: return u8(upto(33));
        }
    }
    // A w x h rectangle at odd offsets in both buffers, pitches wider than
    // the rectangle, a map bigger than the rectangle with an odd origin.
    Scene scene(int fmt, int w, int h) {
        Scene sc;
        sc.fmt = fmt;
        sc.w = w;
        sc.h = h;
        sc.tx = 1 + 2 * upto(3);
        sc.ty = upto(3);
        sc.tpitch = sc.tx + w + upto(9);
        sc.tex.resize(std::size_t(sc.tpitch) * (sc.ty + h + 1));
        sc.key = pixel();
        for (auto& p : sc.tex) p = upto(4) == 0 ? sc.key : pixel();
        sc.bx = 1 + 2 * upto(3);
        sc.by = 1 + upto(2);
        sc.bpitch = sc.bx + w + 1 + upto(7);
        sc.back.resize(std::size_t(sc.bpitch) * (sc.by + h + 2));
        for (auto& p : sc.back) p = pixel();
        sc.ox = 1 + upto(4);
        sc.oy = upto(3);
        sc.mw = sc.ox + w + upto(5);
        sc.mh = sc.oy + h + upto(3);
        sc.map.resize(std::size_t(sc.mw) * sc.mh);
        for (auto& a : sc.map) a = weight();
        sc.alpha = upto(32);
        return sc;
    }
};

struct TableCase {
    const char* name;
    const jz3BlitterTable* (*get)();
    bool plain;
};

void PrintTo(const TableCase& t, std::ostream* os) { *os << t.name; }

const TableCase tablecases[] = {
    {"plain", [] { return &jz3blitplain(); }, true},
    {"sse2", [] { return &jz3blitmmxsse2(); }, false},
    {"avx2", [] { return jz3blithasavx2() ? &jz3blitmmxavx2() : nullptr; }, false},
    {"mmx", [] { return &jz3blitmmx(); }, false},
};

class BlitTable : public ::testing::TestWithParam<TableCase> {
protected:
    void SetUp() override {
        table = GetParam().get();
        if (!table) GTEST_SKIP() << "processor lacks this variant";
        plain = GetParam().plain;
    }
    // Runs the slot on the scene and compares the whole back buffer.
    void check(Slot slot, Scene sc, const std::string& what) {
        std::vector<u16> want = expected(slot, plain, sc);
        BlitContext c = sc.context();
        EXPECT_EQ((table->*slotmember[slot])(&c), 1);
        for (std::size_t i = 0; i < want.size(); ++i) {
            if (sc.back[i] != want[i]) {
                ADD_FAILURE() << slotname[slot] << " " << what << " fmt " << sc.fmt << " "
                              << sc.w << "x" << sc.h << " alpha " << sc.alpha << ": pixel "
                              << i % sc.bpitch << "," << i / sc.bpitch << " is " << std::hex
                              << sc.back[i] << ", rules give " << want[i];
                return;
            }
        }
    }
    const jz3BlitterTable* table = nullptr;
    bool plain = true;
};

const int formats[] = {jz3fmt_r5g6b5, jz3fmt_x1r5g5b5};

// Every slot, both formats, widths 1 to 17 (every split into whole vector
// steps and a tail), with and without an alpha map.
TEST_P(BlitTable, EverySlotMatchesRulesForNarrowRectangles) {
    Gen g;
    for (int fmt : formats)
        for (int slot = 0; slot < slotcount; ++slot)
            for (int w = 1; w <= 17; ++w)
                for (int h : {1, 3}) {
                    Scene sc = g.scene(fmt, w, h);
                    check(Slot(slot), sc, "with map");
                    sc.map.clear();
                    sc.mw = sc.mh = 0;
                    check(Slot(slot), sc, "without map");
                }
}

TEST_P(BlitTable, EverySlotMatchesRulesForLargeRectangle) {
    Gen g;
    for (int fmt : formats)
        for (int slot = 0; slot < slotcount; ++slot) {
            Scene sc = g.scene(fmt, 613, 97);
            check(Slot(slot), sc, "large");
        }
}

// Each sprite alpha the library uses, on every slot that takes one.
TEST_P(BlitTable, EveryAlphaMatchesRules) {
    Gen g;
    for (int fmt : formats)
        for (int alpha = 0; alpha <= 31; ++alpha)
            for (Slot slot : {translucentalphamap, translucent, translucentkey, additive, additivekey}) {
                Scene sc = g.scene(fmt, 37, 2);
                sc.alpha = alpha;
                check(slot, sc, "alpha sweep");
                sc.map.clear();
                check(slot, sc, "alpha sweep, no map");
            }
}

// The key copy at every width up to three 256-bit steps and a bit, where
// the last step of a row overlaps the one before by every amount, and rows
// of sprites whose every pixel, or none, is the key.
TEST_P(BlitTable, TheKeyCopyMatchesRulesAtEveryWidth) {
    Gen g;
    for (int fmt : formats)
        for (int w = 1; w <= 50; ++w) {
            Scene sc = g.scene(fmt, w, 4);
            check(copykey, sc, "width sweep");
            Scene all = g.scene(fmt, w, 2);
            std::fill(all.tex.begin(), all.tex.end(), all.key);
            check(copykey, all, "all key");
            Scene none = g.scene(fmt, w, 2);
            for (auto& p : none.tex)
                if (p == none.key) p = u16(p ^ 1);
            check(copykey, none, "no key");
        }
}

// Map weights that fill whole vector steps with 0, 32 or a mix, so that the
// skipping and copying shortcuts are checked against the rules.
TEST_P(BlitTable, UniformMapRunsMatchRules) {
    Gen g;
    for (int fmt : formats)
        for (u8 v : {0, 31, 32})
            for (Slot slot : {copy, copyalphamap, translucentalphamap, translucent}) {
                Scene sc = g.scene(fmt, 40, 3);
                std::fill(sc.map.begin(), sc.map.end(), v);
                sc.map[sc.mw * sc.oy + sc.ox + 20] = 7;  // one odd value in the middle
                check(slot, sc, "uniform map " + std::to_string(v));
            }
}

// Alpha maps are clipped: only the part of the rectangle the map covers is
// drawn, whatever the origin.
TEST_P(BlitTable, AlphaMapIsClippedToItsSize) {
    struct Clip {
        int mw, mh, ox, oy;
    };
    const Clip clips[] = {
        {10, 4, 0, 0},     // narrower and lower than the rectangle
        {40, 10, 35, 2},   // origin near the right edge
        {40, 10, -3, -2},  // origin before the map
        {40, 10, 40, 0},   // origin just past the right edge: nothing
        {40, 10, 0, 10},   // origin just past the bottom: nothing
        {1, 1, 0, 0},      // a single weight
    };
    Gen g;
    for (int fmt : formats)
        for (const Clip& cl : clips)
            for (Slot slot : {copy, copyalphamap, translucentalphamap, translucent}) {
                Scene sc = g.scene(fmt, 21, 6);
                sc.mw = cl.mw;
                sc.mh = cl.mh;
                sc.ox = cl.ox;
                sc.oy = cl.oy;
                sc.map.resize(std::size_t(cl.mw) * cl.mh);
                for (auto& a : sc.map) a = 16 + g.upto(17);
                check(slot, sc, "clipped map");
            }
}

// Weights outside the documented ranges are pulled into them.
TEST_P(BlitTable, OutOfRangeWeightsAreClamped) {
    Gen g;
    for (int fmt : formats) {
        for (int alpha : {-5, 33, 300})
            for (Slot slot : {translucentalphamap, translucent, translucentkey, additive, additivekey}) {
                Scene sc = g.scene(fmt, 19, 2);
                sc.alpha = alpha;
                check(slot, sc, "alpha out of range");
            }
        Scene sc = g.scene(fmt, 19, 2);
        sc.alpha = 5000;
        check(additive, sc, "large additive alpha");
        for (auto& a : sc.map) a = u8(33 + g.upto(223));
        check(copyalphamap, sc, "map values above 32");
    }
}

TEST_P(BlitTable, EmptyRectangleDrawsNothing) {
    Gen g;
    for (int slot = 0; slot < slotcount; ++slot) {
        Scene sc = g.scene(jz3fmt_r5g6b5, 5, 5);
        std::vector<u16> before = sc.back;
        BlitContext c = sc.context();
        c.width = 0;
        EXPECT_EQ((table->*slotmember[slot])(&c), 1);
        c.width = 5;
        c.height = 0;
        EXPECT_EQ((table->*slotmember[slot])(&c), 1);
        EXPECT_EQ(sc.back, before) << slotname[slot];
    }
}

INSTANTIATE_TEST_SUITE_P(Tables, BlitTable, ::testing::ValuesIn(tablecases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the documented cases, with their numbers worked out by hand ------------

// One pixel of source over one pixel of destination.
u16 blitone(const jz3BlitterTable& t, Slot slot, int fmt, u16 s, u16 d, int alpha, int mapvalue = -1,
            u16 key = 0x1234) {
    u8 map = u8(mapvalue < 0 ? 0 : mapvalue);
    BlitContext c{};
    c.width = c.height = 1;
    c.src = &s;
    c.dst = &d;
    c.srcpitch = c.dstpitch = 1;
    c.format = fmt;
    c.alpha = alpha;
    c.colorkey = key;
    if (mapvalue >= 0) {
        c.alphamap = &map;
        c.alphawidth = c.alphaheight = 1;
    }
    EXPECT_EQ((t.*slotmember[slot])(&c), 1);
    return d;
}

struct Known {
    const char* what;
    Slot slot;
    int fmt;
    u16 s, d;
    int alpha, mapvalue;
    u16 plainwant, mmxwant;
};

// 565: white 0xFFFF, black 0.  (31 * 31 + 0) / 32 = 30 (5-bit), (31 * 63) / 32
// = 61 (6-bit): 30 << 11 | 61 << 5 | 30 = 0xF7BE; in 555 30 << 10 | 30 << 5 |
// 30 = 0x7BDE.  Black over white at 31: 31 / 32 = 0, 63 / 32 = 1: 0x0020.
// 0x1234 = r 2, g 17, b 20 and 0x8C61 = r 17, g 35, b 1 in 565.
const Known knowns[] = {
    {"translucent 31 is not opaque", translucent, jz3fmt_r5g6b5, 0xFFFF, 0x0000, 31, -1, 0xF7BE, 0xF7BE},
    {"translucent 31 black over white", translucent, jz3fmt_r5g6b5, 0x0000, 0xFFFF, 31, -1, 0x0020, 0x0020},
    {"translucent 31 in 555", translucent, jz3fmt_x1r5g5b5, 0x7FFF, 0x0000, 31, -1, 0x7BDE, 0x7BDE},
    {"translucent 0 leaves the buffer", translucent, jz3fmt_r5g6b5, 0xFFFF, 0x8C61, 0, -1, 0x8C61, 0x8C61},
    {"translucentkey 0 leaves the buffer", translucentkey, jz3fmt_r5g6b5, 0xFFFF, 0x8C61, 0, -1, 0x8C61, 0x8C61},
    // (2*16 + 17*16)/32 = 9, (17*16 + 35*16)/32 = 26, (20*16 + 1*16)/32 = 10.
    {"translucent 16 halves", translucent, jz3fmt_r5g6b5, 0x1234, 0x8C61, 16, -1, 0x4B4A, 0x4B4A},
    {"additive 31 white over black", additive, jz3fmt_r5g6b5, 0xFFFF, 0x0000, 31, -1, 0xF7BE, 0xF7BE},
    {"additive 31 white over black 555", additive, jz3fmt_x1r5g5b5, 0x7FFF, 0x0000, 31, -1, 0x7BDE, 0x7BDE},
    // 2*31/32 + 17 = 18, 17*31/32 + 35 = 51, 20*31/32 + 1 = 20.
    {"additive 31 sums", additive, jz3fmt_r5g6b5, 0x1234, 0x8C61, 31, -1, 0x9674, 0x9674},
    {"additive saturates", additive, jz3fmt_r5g6b5, 0xFFFF, 0xFFFF, 31, -1, 0xFFFF, 0xFFFF},
    {"bitmap map 31 copy", copy, jz3fmt_r5g6b5, 0xFFFF, 0x0000, 31, 31, 0xFFFF, 0xF7BE},
    {"bitmap map 31 copyalphamap", copyalphamap, jz3fmt_r5g6b5, 0x0000, 0xFFFF, 31, 31, 0x0000, 0x0020},
    {"cmp map 32 copies", copy, jz3fmt_r5g6b5, 0x1234, 0x8C61, 31, 32, 0x1234, 0x1234},
    {"map 0 leaves the buffer", copy, jz3fmt_r5g6b5, 0x1234, 0x8C61, 31, 0, 0x8C61, 0x8C61},
    // f = (32 * 31) >> 5 = 31: plain copies, MMX blends at 31/32.
    {"cmp map 32 at alpha 31", translucent, jz3fmt_r5g6b5, 0xFFFF, 0x0000, 31, 32, 0xFFFF, 0xF7BE},
    // f = (31 * 31) >> 5 = 30 in both: 31*30/32 = 29, 63*30/32 = 59.
    {"bitmap map 31 at alpha 31", translucent, jz3fmt_r5g6b5, 0xFFFF, 0x0000, 31, 31, 0xEF7D, 0xEF7D},
    {"bitmap map 31 at alpha 31 slot 2", translucentalphamap, jz3fmt_r5g6b5, 0xFFFF, 0x0000, 31, 31, 0xEF7D, 0xEF7D},
    // A keyed translucent or additive sprite ignores its map (map 0 would
    // otherwise leave the buffer).
    {"translucentkey ignores map", translucentkey, jz3fmt_r5g6b5, 0xFFFF, 0x0000, 31, 0, 0xF7BE, 0xF7BE},
    {"additivekey ignores map", additivekey, jz3fmt_r5g6b5, 0xFFFF, 0x0000, 31, 0, 0xF7BE, 0xF7BE},
    {"additive ignores map", additive, jz3fmt_r5g6b5, 0xFFFF, 0x0000, 31, 0, 0xF7BE, 0xF7BE},
    {"key pixel leaves the buffer", translucentkey, jz3fmt_r5g6b5, 0x1234, 0x8C61, 31, -1, 0x8C61, 0x8C61},
    {"additive key pixel", additivekey, jz3fmt_r5g6b5, 0x1234, 0x8C61, 31, -1, 0x8C61, 0x8C61},
    {"copykey key pixel", copykey, jz3fmt_r5g6b5, 0x1234, 0x8C61, 31, -1, 0x8C61, 0x8C61},
    {"copykey other pixel", copykey, jz3fmt_r5g6b5, 0x1235, 0x8C61, 31, -1, 0x1235, 0x1235},
    {"copykey ignores map", copykey, jz3fmt_r5g6b5, 0x1235, 0x8C61, 31, 0, 0x1235, 0x1235},
};

TEST(BlitKnownCases, GiveTheDocumentedPixels) {
    std::vector<std::pair<const char*, const jz3BlitterTable*>> tables = {
        {"plain", &jz3blitplain()}, {"sse2", &jz3blitmmxsse2()}};
    if (jz3blithasavx2()) tables.push_back({"avx2", &jz3blitmmxavx2()});
    for (const Known& k : knowns)
        for (auto [name, t] : tables) {
            const bool plain = t == &jz3blitplain();
            EXPECT_EQ(blitone(*t, k.slot, k.fmt, k.s, k.d, k.alpha, k.mapvalue), plain ? k.plainwant : k.mmxwant)
                << k.what << " (" << name << ")";
        }
}

// The table follows the processor's reported features; the override stands
// in for processors without them.
TEST(BlitSelect, ScreenGetsTheMmxTableOnlyWhenTheProcessorHasMmx) {
    plat::setcpuoverride(0);
    EXPECT_EQ(&jz3blitselect(), &jz3blitplain());
    plat::setcpuoverride(plat::cpu_mmx | plat::cpu_sse2);
    if (plat::hascpufeature(plat::cpu_mmx)) {
        EXPECT_EQ(&jz3blitselect(), &jz3blitmmxsse2());
        EXPECT_EQ(&jz3blitmmx(), &jz3blitmmxsse2());
    }
    plat::setcpuoverride(plat::cpu_mmx | plat::cpu_sse2 | plat::cpu_avx2);
    if (plat::hascpufeature(plat::cpu_mmx)) {
        EXPECT_EQ(&jz3blitselect(), jz3blithasavx2() ? &jz3blitmmxavx2() : &jz3blitmmxsse2());
    }
    plat::clearcpuoverride();
    EXPECT_NE(&jz3blitmmx(), &jz3blitplain());
}

}  // namespace
