// Megapixels per second of every blitter slot of both tables, and of
// pixman's nearest 565 operations on the same pixel counts: a 565 source
// copy, 8888 over 565 (per-pixel alpha), 565 over 565 through a constant
// mask (uniform translucency) and a 565 add.
//
// Each run draws a w x h rectangle out of a 640 x 480 texture into a
// 640 x 480 back buffer, both R5G6B5.  The alpha map holds uniformly random
// weights 0-32, so no run of weights can be skipped or copied.
//
// For small sprites, the colour-key copy of the table the screen uses
// beside a contiguous memcpy of the same number of bytes and a row-by-row
// memcpy of the same rectangle, timed in turns within one run (processor
// time of the thread, so a busy machine does not count); the counters
// are the key copy's speed as a fraction of each.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <time.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "jz3/blitters.h"

namespace {

constexpr int W = 640, H = 480;

struct Data {
    std::vector<std::uint16_t> tex, back;
    std::vector<std::uint8_t> map;
    std::vector<std::uint32_t> argb;  // the same pixels with the map's alpha, premultiplied
    Data() : tex(W * H), back(W * H), map(W * H), argb(W * H) {
        std::mt19937 rng(7);
        for (auto& p : tex) p = std::uint16_t(rng());
        for (auto& p : back) p = std::uint16_t(rng());
        for (auto& a : map) a = std::uint8_t(rng() % 33);
        for (int i = 0; i < W * H; ++i) {
            const unsigned p = tex[i], a = map[i] * 255 / 32;
            const unsigned r = (p >> 11) * 255 / 31, g = ((p >> 5) & 63) * 255 / 63, b = (p & 31) * 255 / 31;
            argb[i] = a << 24 | (r * a / 255) << 16 | (g * a / 255) << 8 | (b * a / 255);
        }
        tex[0] = tex[1];  // a few key pixels for the keyed slots
        for (int i = 0; i < W * H; i += 5) tex[i] = 0x1234;
    }
};
Data& data() {
    static Data d;
    return d;
}

void rate(benchmark::State& st, int w, int h) {
    st.counters["MP/s"] = benchmark::Counter(double(w) * h / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

using Member = jz3BlitFunc jz3BlitterTable::*;

void slot(benchmark::State& st, const jz3BlitterTable* t, Member m, bool usemap, int w, int h) {
    Data& d = data();
    BlitContext c{};
    c.width = w;
    c.height = h;
    c.src = d.tex.data() + W + 1;
    c.dst = d.back.data() + W + 1;
    c.srcpitch = c.dstpitch = W;
    c.format = jz3fmt_r5g6b5;
    c.alpha = 20;
    c.colorkey = 0x1234;
    if (usemap) {
        c.alphamap = d.map.data();
        c.alphawidth = W;
        c.alphaheight = H;
        c.originx = c.originy = 1;
    }
    for (auto _ : st) {
        (t->*m)(&c);
        benchmark::ClobberMemory();
    }
    rate(st, w, h);
}

pixman_image_t* image565(std::uint16_t* p) {
    return pixman_image_create_bits(PIXMAN_r5g6b5, W, H, reinterpret_cast<std::uint32_t*>(p), W * 2);
}

void pixman(benchmark::State& st, pixman_op_t op, bool argbsource, bool constmask, int w, int h) {
    Data& d = data();
    pixman_image_t* src = argbsource
        ? pixman_image_create_bits(PIXMAN_a8r8g8b8, W, H, d.argb.data(), W * 4)
        : image565(d.tex.data());
    pixman_image_t* dst = image565(d.back.data());
    pixman_image_t* mask = nullptr;
    if (constmask) {
        pixman_color_t c = {0, 0, 0, std::uint16_t(20 * 0xFFFF / 32)};
        mask = pixman_image_create_solid_fill(&c);
    }
    for (auto _ : st) {
        pixman_image_composite32(op, src, mask, dst, 1, 1, 0, 0, 1, 1, w, h);
        benchmark::ClobberMemory();
    }
    rate(st, w, h);
    if (mask) pixman_image_unref(mask);
    pixman_image_unref(src);
    pixman_image_unref(dst);
}

// The same bytes as a w x h rectangle, copied in one piece or row by row.
void copyrect(const std::uint16_t* src, int srcpitch, std::uint16_t* dst, int w, int h) {
    for (int y = 0; y < h; ++y)
        std::memcpy(dst + std::size_t(y) * W, src + std::size_t(y) * srcpitch, std::size_t(w) * 2);
}

void keyagainstmemcpy(benchmark::State& st, int w, int h, bool own) {
    Data& d = data();
    BlitContext c{};
    c.width = w;
    c.height = h;
    // A sprite's own texture (rows packed) or a part of the 640-wide one.
    std::vector<std::uint16_t> sprite(std::size_t(w) * h);
    for (int y = 0; y < h; ++y)
        std::memcpy(sprite.data() + std::size_t(y) * w, d.tex.data() + std::size_t(y + 1) * W + 1, std::size_t(w) * 2);
    c.src = own ? sprite.data() : d.tex.data() + W + 1;
    c.srcpitch = own ? w : W;
    c.dst = d.back.data() + W + 1;
    c.dstpitch = W;
    c.format = jz3fmt_r5g6b5;
    c.colorkey = 0x1234;
    const jz3BlitterTable& t = jz3blitselect();
    // One buffer, the copy's two ends a quarter page apart: ends whose
    // distance is a small multiple of the page size slow some processors'
    // large copies several times, which would measure the layout.
    const std::size_t n = std::size_t(w) * h;
    std::vector<std::uint16_t> bytes(2 * n + 512);
    const std::uint16_t* from = bytes.data();
    std::uint16_t* to = bytes.data() + n + 512;
    auto now = [] {
        timespec ts;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return double(ts.tv_sec) * 1e9 + double(ts.tv_nsec);
    };
    constexpr int reps = 256;
    double key = 0, flat = 0, rows = 0;
    for (auto _ : st) {
        const double t0 = now();
        for (int i = 0; i < reps; ++i) {
            t.copykey(&c);
            benchmark::ClobberMemory();
        }
        const double t1 = now();
        for (int i = 0; i < reps; ++i) {
            std::memcpy(to, from, n * 2);
            benchmark::ClobberMemory();
        }
        const double t2 = now();
        for (int i = 0; i < reps; ++i) {
            copyrect(c.src, c.srcpitch, c.dst, w, h);
            benchmark::ClobberMemory();
        }
        const double t3 = now();
        key += t1 - t0;
        flat += t2 - t1;
        rows += t3 - t2;
    }
    const double calls = double(st.iterations()) * reps;
    st.counters["of_memcpy"] = flat / key;
    st.counters["of_rowcopy"] = rows / key;
    st.counters["key_ns"] = key / calls;
    st.counters["memcpy_ns"] = flat / calls;
    st.counters["rowcopy_ns"] = rows / calls;
}

struct SlotInfo {
    const char* name;
    Member m;
    bool usemap;
};
const SlotInfo slots[] = {
    {"copy", &jz3BlitterTable::copy, false},
    {"copyalphamap", &jz3BlitterTable::copyalphamap, true},
    {"translucentalphamap", &jz3BlitterTable::translucentalphamap, true},
    {"copykey", &jz3BlitterTable::copykey, false},
    {"translucent", &jz3BlitterTable::translucent, false},
    {"translucentkey", &jz3BlitterTable::translucentkey, false},
    {"additive", &jz3BlitterTable::additive, false},
    {"additivekey", &jz3BlitterTable::additivekey, false},
};

int registerall() {
    struct TableInfo {
        const char* name;
        const jz3BlitterTable* t;
    };
    std::vector<TableInfo> tables = {{"plain", &jz3blitplain()}, {"sse2", &jz3blitmmxsse2()}};
    if (jz3blithasavx2()) tables.push_back({"avx2", &jz3blitmmxavx2()});
    const int sizes[][2] = {{640, 480}, {32, 32}};
    for (auto& sz : sizes) {
        const int w = sz[0] == 640 ? W - 2 : sz[0], h = sz[0] == 640 ? H - 2 : sz[1];
        const std::string suffix = "/" + std::to_string(sz[0]) + "x" + std::to_string(sz[1]);
        for (const auto& t : tables)
            for (const auto& s : slots)
                benchmark::RegisterBenchmark((std::string(t.name) + "/" + s.name + suffix).c_str(), slot, t.t,
                                             s.m, s.usemap, w, h);
        benchmark::RegisterBenchmark(("pixman/src_565" + suffix).c_str(), pixman, PIXMAN_OP_SRC, false, false, w, h);
        benchmark::RegisterBenchmark(("pixman/over_8888_565" + suffix).c_str(), pixman, PIXMAN_OP_OVER, true, false,
                                     w, h);
        benchmark::RegisterBenchmark(("pixman/over_565_constmask_565" + suffix).c_str(), pixman, PIXMAN_OP_OVER,
                                     false, true, w, h);
        benchmark::RegisterBenchmark(("pixman/add_565" + suffix).c_str(), pixman, PIXMAN_OP_ADD, false, false, w, h);
    }
    for (bool own : {true, false})
        for (int n : {32, 64})
            benchmark::RegisterBenchmark(("copykey_against_memcpy/" + std::to_string(n) + "x" + std::to_string(n) +
                                          (own ? "/own_texture" : "/from_640_wide"))
                                             .c_str(),
                                         keyagainstmemcpy, n, n, own);
    return 0;
}
const int registered = registerall();

}  // namespace

BENCHMARK_MAIN();
