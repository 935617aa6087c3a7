// Smoothing a 16-bit frame to the window's format: the taps of every output
// column and row, the widening tables, and the walk over the rows (the row
// kernels are presentscale_vector.inc, one per vector width).
#include "presentscale.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/cpu.h"

namespace plat::detail {
namespace {

// The 256-bit kernel runs only when the processor really has AVX2 (whatever
// the feature override says); the 128-bit one is the floor on x86-64.
const smoothkernel& choosekernel() {
    static const bool avx2 = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return hascpufeature(cpu_avx2) && avx2 ? smoothkernel_avx2 : smoothkernel_sse2;
}

// A channel of `bits` bits widened to 8 by repeating its top bits.
unsigned widen(unsigned c, int bits) { return (c << (8 - bits) | c >> (2 * bits - 8)) & 255; }

// The taps of one output position: where the pixel's centre falls in the
// frame, or none when it falls outside [first, end).
struct taps {
    bool inside = false;
    int32_t t0 = 0, t1 = 0;
    unsigned w = 0;
};
taps tapsat(int out, double origin, double scale, int32_t shift, int32_t first, int32_t end) {
    taps t;
    const double u = (out + 0.5 - origin) / scale - shift;
    if (!(u >= first && u < end)) return t;
    const auto q = int64_t(std::floor((u - 0.5) * 256 + 0.5));
    const int64_t i = q >> 8;  // floor(q / 256)
    t.inside = true;
    t.w = unsigned(q & 255);
    t.t0 = int32_t(std::clamp<int64_t>(i, first, end - 1));
    t.t1 = int32_t(std::clamp<int64_t>(i + 1, first, end - 1));
    if (t.t0 == t.t1) t.w = 0;
    return t;
}

// The first and the end output position whose centre lies in [from, to).
void centresin(double from, double to, int limit, int* first, int* end) {
    *first = std::clamp(int(std::ceil(from - 0.5)), 0, limit);
    *end = std::clamp(int(std::ceil(to - 0.5)), *first, limit);
}

}  // namespace

bool smoothscaler::setformats(uint32_t windowformat, int frameformat) {
    int bpp = 0;
    Uint32 masks[4] = {};
    if (!SDL_PixelFormatEnumToMasks(windowformat, &bpp, &masks[0], &masks[1], &masks[2], &masks[3]) || bpp != 32)
        return false;
    // The byte of each channel in the pixel as it lies in memory, and the
    // one left over (alpha or unused), which is set to 255.
    int field[3];
    unsigned used = 0;
    for (int c = 0; c < 3; ++c) {
        const Uint32 m = masks[c];
        if (m == 0 || (m >> __builtin_ctz(m)) != 255 || __builtin_ctz(m) % 8 != 0) return false;
        field[c] = __builtin_ctz(m) / 8;
        used |= 1u << field[c];
    }
    const int spare = __builtin_ctz(~used & 15u);
    auto pack = [&](unsigned r, unsigned g, unsigned b) {
        return uint64_t(r) << (16 * field[0]) | uint64_t(g) << (16 * field[1]) | uint64_t(b) << (16 * field[2]);
    };
    const bool k565 = frameformat == fmt_r5g6b5;
    auto channels = [&](unsigned p) {
        if (k565) return pack(widen(p >> 11, 5), widen((p >> 5) & 63, 6), widen(p & 31, 5));
        return pack(widen((p >> 10) & 31, 5), widen((p >> 5) & 31, 5), widen(p & 31, 5));
    };
    // Each widened bit is a copy of one bit of the pixel, so the low byte's
    // part and the high byte's part add without carries.
    black = uint64_t(255) << (16 * spare);
    for (unsigned i = 0; i < 256; ++i) {
        lo[i] = channels(i);
        hi[i] = channels(i << 8) | black;
    }
    black32 = 255u << (8 * spare);
    return true;
}

void smoothscaler::setgeometry(int32_t width, int32_t height, const rect& src, int32_t dx, int32_t dy, double vx,
                               double vy, double scale, int outw, int outh) {
    const smoothkernel* k = &choosekernel();
    const geometry g{width, height, src.left, src.top, src.right, src.bottom, dx, dy, vx, vy, scale, outw, outh};
    if (k == kernel && g == last) return;
    kernel = k;
    last = g;
    srcleft = src.left;
    srcw = src.right - src.left;
    const int32_t srch = src.bottom - src.top;
    int end = 0;
    centresin(vx, vx + width * scale, outw, &texx, &end);
    texw = end - texx;
    centresin(vy, vy + height * scale, outh, &texy, &end);
    texh = end - texy;

    // Columns in whole steps; the last step's spare ones are black.  The
    // weights of a step go in the kernel's order: its two vectors j = 0, 1
    // each hold the pairs of the step's pixels 2k + j.
    const int step = kernel->step;
    const int groups = (texw + step - 1) / step;
    col.assign(size_t(groups) * step, 0);
    colweight.assign(size_t(groups) * step * 8, 0);
    for (int c = 0; c < groups * step; ++c) {
        taps t;
        if (c < texw && srcw > 0) t = tapsat(texx + c, vx, scale, dx, src.left, src.right);
        unsigned w0 = 256, w1 = 0;
        if (t.inside) {
            // The pair that begins at t0 (a clamped tap has weight 0 on
            // its second pixel).
            col[c] = 2 + t.t0 - src.left;
            w0 = 256 - t.w;
            w1 = t.w;
        }
        const int base = c - c % step, i = c % step;
        const int j = i % 2, kk = i / 2;
        uint16_t* w = &colweight[size_t(base) * 8 + size_t(j) * step * 4 + size_t(kk) * 8];
        for (int l = 0; l < 4; ++l) {
            w[l] = uint16_t(w0);
            w[4 + l] = uint16_t(w1);
        }
    }
    rows.assign(size_t(texh), rowtaps{});
    for (int r = 0; r < texh; ++r) {
        if (srch <= 0) break;
        const taps t = tapsat(texy + r, vy, scale, dy, src.top, src.bottom);
        if (t.inside) rows[r] = rowtaps{t.t0, t.t1, t.w};
    }
    wide.assign(size_t(srcw) + 3, black);
    for (auto& a : across) a.assign(size_t(groups) * step * 4, 0);
    acrossrow[0] = acrossrow[1] = -1;
}

void smoothscaler::widenrow(const uint16_t* pixels, int32_t pitchpixels, int32_t y) {
    const uint16_t* s = pixels + size_t(y) * pitchpixels + srcleft;
    uint64_t* o = wide.data() + 2;
    for (int32_t x = 0; x < srcw; ++x) o[x] = lo[s[x] & 255] + hi[s[x] >> 8];
}

void smoothscaler::scale(const uint16_t* pixels, int32_t pitchpixels, uint32_t* out, int32_t outpitch) {
    if (!kernel || texw <= 0 || texh <= 0) return;
    const int groups = int(col.size()) / kernel->step;
    // The row across for frame row y, made in the slot that keep does not hold.
    auto rowacross = [&](int32_t y, int32_t keep) -> const uint16_t* {
        for (int i = 0; i < 2; ++i)
            if (acrossrow[i] == y) return across[i].data();
        const int i = acrossrow[0] == keep ? 1 : 0;
        widenrow(pixels, pitchpixels, y);
        kernel->across(wide.data(), col.data(), colweight.data(), groups, across[i].data());
        acrossrow[i] = y;
        return across[i].data();
    };
    acrossrow[0] = acrossrow[1] = -1;  // the frame's pixels are new
    for (int r = 0; r < texh; ++r) {
        uint32_t* o = out + size_t(r) * outpitch;
        const rowtaps& t = rows[size_t(r)];
        if (t.y0 < 0) {
            std::fill(o, o + texw, black32);
            continue;
        }
        const uint16_t* h0 = rowacross(t.y0, t.wy == 0 ? -1 : t.y1);
        const uint16_t* h1 = t.wy == 0 ? h0 : rowacross(t.y1, t.y0);
        kernel->down(h0, h1, t.wy, texw, o);
    }
}

}  // namespace plat::detail
