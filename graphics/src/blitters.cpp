// The plain blitter table (one pixel at a time on packed 16-bit pixels) and
// the choice of the table the screen uses.
//
// Pixel rules shared by the slots, per channel:
//   blend(s, d, f) = floor((s * f + d * (32 - f)) / 32), f from 0 to 32,
//   add(s, d, a)   = min(d + floor(s * a / 32), channel maximum).
// Blending is done on two packed groups, red with blue and green, each with
// one multiplication in 32-bit unsigned arithmetic; the result has the
// unused top bit of X1R5G5B5 clear.  A weight of 0 leaves the destination
// pixel exactly as it was, in every slot.
#include <cstddef>
#include <cstring>

#include "blitters_common.h"
#include "jz3/blitters.h"
#include "platform/cpu.h"

// The two variants of the MMX table (blitters_sse2.cpp, blitters_avx2.cpp).
extern const jz3BlitterTable jz3blit_sse2_table;
extern const jz3BlitterTable jz3blit_avx2_table;

namespace {

using u16 = std::uint16_t;
using u32 = std::uint32_t;

using blitcommon::addweight;
using blitcommon::blendweight;
using blitcommon::byformat;
using blitcommon::drawable;
using blitcommon::hasmap;

inline u32 mapweight(std::uint8_t a) { return a > 32 ? 32u : a; }

template <bool k565>
inline u16 blend(u32 s, u32 d, u32 f) {
    constexpr u32 rbmask = k565 ? 0xF81Fu : 0x7C1Fu;
    constexpr u32 gmask = k565 ? 0x07E0u : 0x03E0u;
    const u32 drb = d & rbmask, dg = d & gmask;
    const u32 rb = ((((s & rbmask) - drb) * f + drb * 32) >> 5) & rbmask;
    const u32 g = ((((s & gmask) - dg) * f + dg * 32) >> 5) & gmask;
    return u16(rb | g);
}

// Addition at 8-bit scale: red and blue as ((s * a) >> 2 with the low three
// bits clear) + d * 8, green as ((s * a) >> 5) + d shifted to 8 bits; each
// capped at 255 and shifted back.
template <bool k565>
inline u16 add(u32 s, u32 d, u32 a) {
    constexpr int rshift = k565 ? 11 : 10;
    constexpr u32 gmax = k565 ? 63u : 31u;
    constexpr int gscale = k565 ? 2 : 3;
    u32 r = ((((s >> rshift) & 31) * a >> 2) & ~7u) + ((d >> rshift) & 31) * 8;
    u32 b = (((s & 31) * a >> 2) & ~7u) + (d & 31) * 8;
    u32 g = ((((s >> 5) & gmax) * a >> 5) + ((d >> 5) & gmax)) << gscale;
    if (r > 255) r = 255;
    if (g > 255) g = 255;
    if (b > 255) b = 255;
    return u16((r >> 3) << rshift | (g >> gscale) << 5 | (b >> 3));
}

// Runs fn(s, d) over every pixel of the drawn rectangle, rows by pitch.
template <class Fn>
inline void eachpixel(const BlitContext* c, Fn fn) {
    const u16* __restrict srow = c->src;
    u16* __restrict drow = c->dst;
    const int w = c->width;
    for (int y = 0; y < c->height; ++y) {
        for (int x = 0; x < w; ++x) drow[x] = fn(srow[x], drow[x]);
        srow += c->srcpitch;
        drow += c->dstpitch;
    }
}

// Runs fn(s, d, a) over the part of the drawn rectangle that the alpha map
// covers; the rest of the rectangle has no weight and is left alone.
template <class Fn>
inline void eachmapped(const BlitContext* c, Fn fn) {
    const int x0 = c->originx < 0 ? -c->originx : 0;
    const int y0 = c->originy < 0 ? -c->originy : 0;
    const long long xe = (long long)c->alphawidth - c->originx;
    const long long ye = (long long)c->alphaheight - c->originy;
    const int x1 = xe < c->width ? int(xe) : c->width;
    const int y1 = ye < c->height ? int(ye) : c->height;
    if (x0 >= x1 || y0 >= y1) return;
    const u16* __restrict srow = c->src + std::ptrdiff_t(y0) * c->srcpitch;
    u16* __restrict drow = c->dst + std::ptrdiff_t(y0) * c->dstpitch;
    const std::uint8_t* __restrict arow =
        c->alphamap + (std::ptrdiff_t(c->originy) + y0) * c->alphawidth + c->originx;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) drow[x] = fn(srow[x], drow[x], mapweight(arow[x]));
        srow += c->srcpitch;
        drow += c->dstpitch;
        arow += c->alphawidth;
    }
}

template <bool k565>
int copyalphamap(const BlitContext* c) {
    if (!drawable(c) || !hasmap(c)) return 1;
    eachmapped(c, [](u32 s, u32 d, u32 a) -> u16 {
        if (a == 0) return u16(d);
        if (a == 31) return u16(s);
        return blend<k565>(s, d, a);
    });
    return 1;
}

template <bool k565>
int translucentalphamap(const BlitContext* c) {
    if (!drawable(c) || !hasmap(c)) return 1;
    const u32 alpha = blendweight(c->alpha);
    if (alpha == 0) return 1;
    eachmapped(c, [alpha](u32 s, u32 d, u32 a) -> u16 {
        const u32 f = (a * alpha) >> 5;
        if (f == 0) return u16(d);
        if (f == 31) return u16(s);
        return blend<k565>(s, d, f);
    });
    return 1;
}

template <bool k565>
int copy(const BlitContext* c) {
    if (!drawable(c)) return 1;
    if (hasmap(c)) return copyalphamap<k565>(c);
    blitcommon::copyrows(c);
    return 1;
}

int copykey(const BlitContext* c) {
    if (!drawable(c)) return 1;
    const u16 key = c->colorkey;
    eachpixel(c, [key](u16 s, u16 d) -> u16 { return s != key ? s : d; });
    return 1;
}

template <bool k565>
int translucent(const BlitContext* c) {
    if (!drawable(c)) return 1;
    if (hasmap(c)) return translucentalphamap<k565>(c);
    const u32 f = blendweight(c->alpha);
    if (f == 0) return 1;
    eachpixel(c, [f](u32 s, u32 d) -> u16 { return blend<k565>(s, d, f); });
    return 1;
}

template <bool k565>
int translucentkey(const BlitContext* c) {
    if (!drawable(c)) return 1;
    const u32 f = blendweight(c->alpha);
    if (f == 0) return 1;
    const u16 key = c->colorkey;
    eachpixel(c, [f, key](u16 s, u16 d) -> u16 { return s != key ? blend<k565>(s, d, f) : d; });
    return 1;
}

template <bool k565>
int additive(const BlitContext* c) {
    if (!drawable(c)) return 1;
    const u32 a = addweight(c->alpha);
    if (a == 0) return 1;
    eachpixel(c, [a](u32 s, u32 d) -> u16 { return add<k565>(s, d, a); });
    return 1;
}

template <bool k565>
int additivekey(const BlitContext* c) {
    if (!drawable(c)) return 1;
    const u32 a = addweight(c->alpha);
    if (a == 0) return 1;
    const u16 key = c->colorkey;
    eachpixel(c, [a, key](u16 s, u16 d) -> u16 { return s != key ? add<k565>(s, d, a) : d; });
    return 1;
}

const jz3BlitterTable plaintable = {
    byformat<copy<true>, copy<false>>,
    byformat<copyalphamap<true>, copyalphamap<false>>,
    byformat<translucentalphamap<true>, translucentalphamap<false>>,
    copykey,
    byformat<translucent<true>, translucent<false>>,
    byformat<translucentkey<true>, translucentkey<false>>,
    byformat<additive<true>, additive<false>>,
    byformat<additivekey<true>, additivekey<false>>,
};

}  // namespace

const jz3BlitterTable& jz3blitplain() { return plaintable; }

// Whether this processor really runs the AVX2 variant (whatever the feature
// override says), so that it may be called directly.
bool jz3blithasavx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

const jz3BlitterTable& jz3blitmmxsse2() { return jz3blit_sse2_table; }
const jz3BlitterTable& jz3blitmmxavx2() { return jz3blit_avx2_table; }

// x86-64 always has SSE2, so the 128-bit variant is the floor of the MMX
// table; AVX2 is taken when the processor reports it.
const jz3BlitterTable& jz3blitmmx() {
    return plat::hascpufeature(plat::cpu_avx2) && jz3blithasavx2() ? jz3blit_avx2_table : jz3blit_sse2_table;
}

const jz3BlitterTable& jz3blitselect() {
    return plat::hascpufeature(plat::cpu_mmx) ? jz3blitmmx() : plaintable;
}
