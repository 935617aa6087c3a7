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

#include "blitters_slots.h"
#include "jz3/blitters.h"
#include "platform/cpu.h"

// The two variants of the MMX table (blitters_vector.inc compiled by
// blitters_sse2.cpp and blitters_avx2.cpp).
extern const jz3BlitterTable jz3blit_sse2_table;
extern const jz3BlitterTable jz3blit_avx2_table;

namespace {

using u16 = std::uint16_t;
using u32 = std::uint32_t;

using blitcommon::area;
using blitcommon::blitparams;
using blitcommon::op;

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

// The plain kernel: one pixel at a time.
struct plainkernel {
    template <op o, bool k565>
    static u16 pixel(u16 s, u16 d, u32 a, const blitparams& p) {
        if constexpr (o == op::copymap) {
            if (a == 0) return u16(d);
            if (a == 31) return u16(s);
            return blend<k565>(s, d, a);
        } else if constexpr (o == op::transmap) {
            const u32 f = (a * p.weight) >> 5;
            if (f == 0) return u16(d);
            if (f == 31) return u16(s);
            return blend<k565>(s, d, f);
        } else if constexpr (o == op::copykey) {
            return s != p.key ? s : d;
        } else if constexpr (o == op::translucent) {
            return blend<k565>(s, d, p.weight);
        } else if constexpr (o == op::translucentkey) {
            return s != p.key ? blend<k565>(s, d, p.weight) : u16(d);
        } else if constexpr (o == op::additive) {
            return add<k565>(s, d, p.weight);
        } else {
            return s != p.key ? add<k565>(s, d, p.weight) : u16(d);
        }
    }

    template <op o, bool k565>
    static void rows(const BlitContext* c, const area& r, const std::uint8_t* arow, const blitparams& p) {
        constexpr bool mapped = o == op::copymap || o == op::transmap;
        const blitparams k = p;  // a local copy: the stores through drow cannot change it
        const int n = r.x1 - r.x0;
        const u16* __restrict srow = c->src + std::ptrdiff_t(r.y0) * c->srcpitch + r.x0;
        u16* __restrict drow = c->dst + std::ptrdiff_t(r.y0) * c->dstpitch + r.x0;
        const std::uint8_t* __restrict ar = arow ? arow + r.x0 : nullptr;
        for (int y = r.y0; y < r.y1; ++y) {
            for (int x = 0; x < n; ++x)
                drow[x] = pixel<o, k565>(srow[x], drow[x], mapped ? mapweight(ar[x]) : 0u, k);
            srow += c->srcpitch;
            drow += c->dstpitch;
            if (mapped) ar += c->alphawidth;
        }
    }
};

}  // namespace

const jz3BlitterTable& jz3blitplain() { return blitcommon::slots<plainkernel>::table; }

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
    return plat::hascpufeature(plat::cpu_mmx) ? jz3blitmmx() : jz3blitplain();
}
