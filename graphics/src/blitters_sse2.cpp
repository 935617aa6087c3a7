// The MMX blitter table, several pixels per step.
//
// Written once with the compiler's generic vector types; compiled on its own
// it is the 128-bit (SSE2, eight pixels per step) variant, and
// blitters_avx2.cpp includes it again for the 256-bit variant.  Each channel
// is worked in its own 16-bit lane: blend(s, d, f) = (s * f + d * (32 - f))
// >> 5 and add(s, d, a) = min(d + ((s * a) >> 5), channel maximum), which give
// exactly the pixels of the packed plain rules.  Unlike the plain table, the
// alpha-map slots blend at weight 31 too (31/32 of the source); a weight of
// 0 leaves the destination pixel exactly as it was.
//
// A row is done in whole vectors; the last few pixels of a row go through the
// same vector step on a small copy, so every pixel sees the same arithmetic.
#include <cstddef>
#include <cstring>

#include "blitters_common.h"
#include "jz3/blitters.h"

#ifndef JZ3_BLIT_LANES
#define JZ3_BLIT_LANES 8
#define JZ3_BLIT_NAMESPACE blitsse2
#define JZ3_BLIT_TABLE jz3blit_sse2_table
#endif

extern const jz3BlitterTable JZ3_BLIT_TABLE;

namespace JZ3_BLIT_NAMESPACE {
namespace {

using u8 = std::uint8_t;
using u16 = std::uint16_t;
using u64 = std::uint64_t;

constexpr int lanes = JZ3_BLIT_LANES;
typedef u16 vpix __attribute__((vector_size(lanes * 2)));
typedef u8 vbyte __attribute__((vector_size(lanes)));

inline vpix load(const u16* p) {
    vpix v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void store(u16* p, vpix v) { std::memcpy(p, &v, sizeof v); }
// Weights of one step widened to 16-bit lanes; values above 32 count as 32.
inline vpix loadweights(const u8* p) {
#if JZ3_BLIT_LANES == 8
    // eight bytes into the low half, clamped (pminub), interleaved with zero
    // bytes (punpcklbw)
    typedef u8 vbyte16 __attribute__((vector_size(16)));
    typedef u64 vquad __attribute__((vector_size(16)));
    u64 q;
    std::memcpy(&q, p, 8);
    vbyte16 w = (vbyte16)(vquad{q, 0});
    w = w > 32 ? vbyte16{} + 32 : w;
    w = __builtin_shufflevector(w, vbyte16{}, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
    return (vpix)w;
#else
    vbyte b;
    std::memcpy(&b, p, sizeof b);
    b = b > 32 ? vbyte{} + 32 : b;
    return __builtin_convertvector(b, vpix);
#endif
}
inline vpix splat(u16 x) { return vpix{} + x; }

// Whether all the weights of one step are 0 (nothing to draw) or all 32.
inline bool allbytes(const u8* p, u64 pattern) {
    for (int i = 0; i < lanes; i += 8) {
        u64 q;
        std::memcpy(&q, p + i, 8);
        if (q != pattern) return false;
    }
    return true;
}

template <bool k565>
struct layout {
    static constexpr int rshift = k565 ? 11 : 10;
    static constexpr u16 gmax = k565 ? 63 : 31;
    static constexpr u16 used = k565 ? 0xFFFF : 0x7FFF;  // bits a blend can produce
};

// Red is taken out of its field, green is worked in place (its products
// still fit 16 bits), blue sits at the bottom already.
template <bool k565>
inline vpix blend(vpix s, vpix d, vpix f) {
    using L = layout<k565>;
    constexpr u16 gfield = L::gmax << 5;
    const vpix g = 32 - f;
    const vpix sr = k565 ? s >> 11 : (s >> 10) & 31;
    const vpix dr = k565 ? d >> 11 : (d >> 10) & 31;
    const vpix r = (sr * f + dr * g) >> 5;
    const vpix gr = (((s & gfield) * f + (d & gfield) * g) >> 5) & gfield;
    const vpix b = ((s & 31) * f + (d & 31) * g) >> 5;
    return (r << L::rshift) | gr | b;
}

// A blend at weight 0 already gives the destination's channels; only the
// unused top bit of X1R5G5B5 needs the destination put back.
template <bool k565>
inline vpix blendkeep(vpix s, vpix d, vpix f) {
    if constexpr (k565)
        return blend<k565>(s, d, f);
    else
        return f == 0 ? d : blend<k565>(s, d, f);
}

template <bool k565>
inline vpix add(vpix s, vpix d, vpix a) {
    using L = layout<k565>;
    vpix r = (((s >> L::rshift) & 31) * a >> 5) + ((d >> L::rshift) & 31);
    vpix gr = (((s >> 5) & L::gmax) * a >> 5) + ((d >> 5) & L::gmax);
    vpix b = ((s & 31) * a >> 5) + (d & 31);
    r = r > 31 ? splat(31) : r;
    gr = gr > L::gmax ? splat(L::gmax) : gr;
    b = b > 31 ? splat(31) : b;
    return (r << L::rshift) | (gr << 5) | b;
}

enum class op { copykey, translucent, translucentkey, additive, additivekey, copymap, transmap };

// Per-blit constants of a slot.
struct params {
    vpix weight;  // blend or add weight, or the sprite alpha of the map slot
    vpix key;
};

// One step over lanes pixels; a is the row's weights for the map slots.
template <op o, bool k565>
inline void step(const u16* __restrict sp, u16* __restrict dp, const u8* __restrict ap,
                 const params& p) {
    if constexpr (o == op::copymap) {
        if (allbytes(ap, 0)) return;
        if (allbytes(ap, 0x2020202020202020ull)) {
            store(dp, load(sp) & layout<k565>::used);
            return;
        }
        const vpix s = load(sp), d = load(dp), f = loadweights(ap);
        store(dp, blendkeep<k565>(s, d, f));
    } else if constexpr (o == op::transmap) {
        if (allbytes(ap, 0)) return;
        const vpix s = load(sp), d = load(dp);
        const vpix f = (loadweights(ap) * p.weight) >> 5;
        store(dp, blendkeep<k565>(s, d, f));
    } else if constexpr (o == op::copykey) {
        const vpix s = load(sp), d = load(dp);
        store(dp, s == p.key ? d : s);
    } else if constexpr (o == op::translucent) {
        store(dp, blend<k565>(load(sp), load(dp), p.weight));
    } else if constexpr (o == op::translucentkey) {
        const vpix s = load(sp), d = load(dp);
        store(dp, s == p.key ? d : blend<k565>(s, d, p.weight));
    } else if constexpr (o == op::additive) {
        store(dp, add<k565>(load(sp), load(dp), p.weight));
    } else {
        const vpix s = load(sp), d = load(dp);
        store(dp, s == p.key ? d : add<k565>(s, d, p.weight));
    }
}

// Columns x0..x1 of rows y0..y1; ap is the weight row of row y0 (map slots).
template <op o, bool k565>
void rows(const BlitContext* c, int x0, int x1, int y0, int y1, const u8* arow,
          const params& p) {
    const u16* __restrict srow = c->src + std::ptrdiff_t(y0) * c->srcpitch;
    u16* __restrict drow = c->dst + std::ptrdiff_t(y0) * c->dstpitch;
    const int whole = x0 + (x1 - x0) / lanes * lanes;
    const int rest = x1 - whole;
    constexpr bool mapped = o == op::copymap || o == op::transmap;
    for (int y = y0; y < y1; ++y) {
        int x = x0;
        for (; x < whole; x += lanes) step<o, k565>(srow + x, drow + x, mapped ? arow + x : nullptr, p);
        if (rest) {
            u16 ts[lanes] = {}, td[lanes] = {};
            u8 ta[lanes] = {};
            std::memcpy(ts, srow + x, std::size_t(rest) * 2);
            std::memcpy(td, drow + x, std::size_t(rest) * 2);
            if (mapped) std::memcpy(ta, arow + x, std::size_t(rest));
            step<o, k565>(ts, td, ta, p);
            std::memcpy(drow + x, td, std::size_t(rest) * 2);
        }
        srow += c->srcpitch;
        drow += c->dstpitch;
        if (mapped) arow += c->alphawidth;
    }
}

using blitcommon::drawable;
using blitcommon::hasmap;
inline u16 blendweight(int alpha) { return u16(blitcommon::blendweight(alpha)); }
inline u16 addweight(int alpha) { return u16(blitcommon::addweight(alpha)); }

// The map slots draw only the part of the rectangle the map covers.
template <op o, bool k565>
void maprows(const BlitContext* c, const params& p) {
    const int x0 = c->originx < 0 ? -c->originx : 0;
    const int y0 = c->originy < 0 ? -c->originy : 0;
    const long long xe = (long long)c->alphawidth - c->originx;
    const long long ye = (long long)c->alphaheight - c->originy;
    const int x1 = xe < c->width ? int(xe) : c->width;
    const int y1 = ye < c->height ? int(ye) : c->height;
    if (x0 >= x1 || y0 >= y1) return;
    const u8* arow = c->alphamap + (std::ptrdiff_t(c->originy) + y0) * c->alphawidth + c->originx;
    rows<o, k565>(c, x0, x1, y0, y1, arow, p);
}

template <bool k565>
int copyalphamap(const BlitContext* c) {
    if (!drawable(c) || !hasmap(c)) return 1;
    maprows<op::copymap, k565>(c, params{});
    return 1;
}

template <bool k565>
int translucentalphamap(const BlitContext* c) {
    if (!drawable(c) || !hasmap(c)) return 1;
    const u16 alpha = blendweight(c->alpha);
    if (alpha == 0) return 1;
    maprows<op::transmap, k565>(c, params{splat(alpha), vpix{}});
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
    rows<op::copykey, true>(c, 0, c->width, 0, c->height, nullptr,
                            params{vpix{}, splat(c->colorkey)});
    return 1;
}

template <bool k565>
int translucent(const BlitContext* c) {
    if (!drawable(c)) return 1;
    if (hasmap(c)) return translucentalphamap<k565>(c);
    const u16 f = blendweight(c->alpha);
    if (f == 0) return 1;
    rows<op::translucent, k565>(c, 0, c->width, 0, c->height, nullptr, params{splat(f), vpix{}});
    return 1;
}

template <bool k565>
int translucentkey(const BlitContext* c) {
    if (!drawable(c)) return 1;
    const u16 f = blendweight(c->alpha);
    if (f == 0) return 1;
    rows<op::translucentkey, k565>(c, 0, c->width, 0, c->height, nullptr,
                                   params{splat(f), splat(c->colorkey)});
    return 1;
}

template <bool k565>
int additive(const BlitContext* c) {
    if (!drawable(c)) return 1;
    const u16 a = addweight(c->alpha);
    if (a == 0) return 1;
    rows<op::additive, k565>(c, 0, c->width, 0, c->height, nullptr, params{splat(a), vpix{}});
    return 1;
}

template <bool k565>
int additivekey(const BlitContext* c) {
    if (!drawable(c)) return 1;
    const u16 a = addweight(c->alpha);
    if (a == 0) return 1;
    rows<op::additivekey, k565>(c, 0, c->width, 0, c->height, nullptr,
                                params{splat(a), splat(c->colorkey)});
    return 1;
}

using blitcommon::byformat;

}  // namespace
}  // namespace JZ3_BLIT_NAMESPACE

const jz3BlitterTable JZ3_BLIT_TABLE = {
    JZ3_BLIT_NAMESPACE::byformat<JZ3_BLIT_NAMESPACE::copy<true>, JZ3_BLIT_NAMESPACE::copy<false>>,
    JZ3_BLIT_NAMESPACE::byformat<JZ3_BLIT_NAMESPACE::copyalphamap<true>,
                                 JZ3_BLIT_NAMESPACE::copyalphamap<false>>,
    JZ3_BLIT_NAMESPACE::byformat<JZ3_BLIT_NAMESPACE::translucentalphamap<true>,
                                 JZ3_BLIT_NAMESPACE::translucentalphamap<false>>,
    JZ3_BLIT_NAMESPACE::copykey,
    JZ3_BLIT_NAMESPACE::byformat<JZ3_BLIT_NAMESPACE::translucent<true>,
                                 JZ3_BLIT_NAMESPACE::translucent<false>>,
    JZ3_BLIT_NAMESPACE::byformat<JZ3_BLIT_NAMESPACE::translucentkey<true>,
                                 JZ3_BLIT_NAMESPACE::translucentkey<false>>,
    JZ3_BLIT_NAMESPACE::byformat<JZ3_BLIT_NAMESPACE::additive<true>,
                                 JZ3_BLIT_NAMESPACE::additive<false>>,
    JZ3_BLIT_NAMESPACE::byformat<JZ3_BLIT_NAMESPACE::additivekey<true>,
                                 JZ3_BLIT_NAMESPACE::additivekey<false>>,
};
