// The blitter slot table, written once over a kernel policy.  The plain and
// the vector tables are the same eight slots with the same checks (whether a
// slot draws at all, the weight ranges, the alpha map's covered part, the map
// and the row copy in slots 0 and 4, the per-format dispatch); they differ
// only in how a kernel walks the rows.  Private to the blitter sources.
//
// A kernel K provides, for every op and both formats,
//   template <op o, bool k565>
//   static void rows(const BlitContext* c, const area& a, const std::uint8_t* arow, const blitparams& p);
// which draws columns a.x0..a.x1 of rows a.y0..a.y1 of the context's
// rectangle; arow is the alpha map's row for row a.y0 (map ops only), and
// every later row's weights follow one map width further on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "jz3/blitters.h"

// Internal linkage on purpose: the AVX2 variant compiles these with another
// target, and a shared inline copy could hand AVX2 code to the plain table.
namespace blitcommon {
namespace {

// What a slot does to each pixel it draws.
enum class op { copykey, translucent, translucentkey, additive, additivekey, copymap, transmap };

// Per-blit constants: the blend or add weight (the sprite's alpha for the
// map ops) and the colour key.
struct blitparams {
    std::uint32_t weight = 0;
    std::uint16_t key = 0;
};

// A part of the drawn rectangle, columns x0..x1 and rows y0..y1 (exclusive).
struct area {
    int x0, x1, y0, y1;
};

// Weights outside the documented ranges are pulled into them so that a
// script's out-of-range alpha gives the nearest sensible picture instead of
// channel garbage: blends take 0 to 32, additions 0 to 1023.
inline std::uint32_t blendweight(int alpha) { return alpha < 0 ? 0u : alpha > 32 ? 32u : std::uint32_t(alpha); }
inline std::uint32_t addweight(int alpha) { return alpha < 0 ? 0u : alpha > 1023 ? 1023u : std::uint32_t(alpha); }

inline bool drawable(const BlitContext* c) {
    return c && c->src && c->dst && c->width > 0 && c->height > 0;
}
inline bool hasmap(const BlitContext* c) {
    return c->alphamap && c->alphawidth > 0 && c->alphaheight > 0;
}

// Slot 0 without an alpha map: the source rows as they are.
inline void copyrows(const BlitContext* c) {
    const std::uint16_t* srow = c->src;
    std::uint16_t* drow = c->dst;
    for (int y = 0; y < c->height; ++y) {
        std::memcpy(drow, srow, std::size_t(c->width) * 2);
        srow += c->srcpitch;
        drow += c->dstpitch;
    }
}

// The format is read per call: it is fixed for a device, and one branch per
// blit costs nothing next to the pixels.
template <int (*f565)(const BlitContext*), int (*f555)(const BlitContext*)>
int byformat(const BlitContext* c) {
    return c && c->format == jz3fmt_r5g6b5 ? f565(c) : f555(c);
}

template <class K>
struct slots {
    // The whole rectangle.
    template <op o, bool k565>
    static void all(const BlitContext* c, const blitparams& p) {
        K::template rows<o, k565>(c, area{0, c->width, 0, c->height}, nullptr, p);
    }
    // The map slots draw only the part of the rectangle the map covers; the
    // rest has no weight and is left alone.
    template <op o, bool k565>
    static void mapped(const BlitContext* c, const blitparams& p) {
        const int x0 = c->originx < 0 ? -c->originx : 0;
        const int y0 = c->originy < 0 ? -c->originy : 0;
        const long long xe = (long long)c->alphawidth - c->originx;
        const long long ye = (long long)c->alphaheight - c->originy;
        const int x1 = xe < c->width ? int(xe) : c->width;
        const int y1 = ye < c->height ? int(ye) : c->height;
        if (x0 >= x1 || y0 >= y1) return;
        const std::uint8_t* arow = c->alphamap + (std::ptrdiff_t(c->originy) + y0) * c->alphawidth + c->originx;
        K::template rows<o, k565>(c, area{x0, x1, y0, y1}, arow, p);
    }

    template <bool k565>
    static int copyalphamap(const BlitContext* c) {
        if (!drawable(c) || !hasmap(c)) return 1;
        mapped<op::copymap, k565>(c, blitparams{});
        return 1;
    }
    template <bool k565>
    static int translucentalphamap(const BlitContext* c) {
        if (!drawable(c) || !hasmap(c)) return 1;
        const std::uint32_t alpha = blendweight(c->alpha);
        if (alpha == 0) return 1;
        mapped<op::transmap, k565>(c, blitparams{alpha, 0});
        return 1;
    }
    template <bool k565>
    static int copy(const BlitContext* c) {
        if (!drawable(c)) return 1;
        if (hasmap(c)) return copyalphamap<k565>(c);
        copyrows(c);
        return 1;
    }
    template <bool k565>
    static int copykey(const BlitContext* c) {
        if (!drawable(c)) return 1;
        all<op::copykey, k565>(c, blitparams{0, c->colorkey});
        return 1;
    }
    template <bool k565>
    static int translucent(const BlitContext* c) {
        if (!drawable(c)) return 1;
        if (hasmap(c)) return translucentalphamap<k565>(c);
        const std::uint32_t f = blendweight(c->alpha);
        if (f == 0) return 1;
        all<op::translucent, k565>(c, blitparams{f, 0});
        return 1;
    }
    template <bool k565>
    static int translucentkey(const BlitContext* c) {
        if (!drawable(c)) return 1;
        const std::uint32_t f = blendweight(c->alpha);
        if (f == 0) return 1;
        all<op::translucentkey, k565>(c, blitparams{f, c->colorkey});
        return 1;
    }
    template <bool k565>
    static int additive(const BlitContext* c) {
        if (!drawable(c)) return 1;
        const std::uint32_t a = addweight(c->alpha);
        if (a == 0) return 1;
        all<op::additive, k565>(c, blitparams{a, 0});
        return 1;
    }
    template <bool k565>
    static int additivekey(const BlitContext* c) {
        if (!drawable(c)) return 1;
        const std::uint32_t a = addweight(c->alpha);
        if (a == 0) return 1;
        all<op::additivekey, k565>(c, blitparams{a, c->colorkey});
        return 1;
    }

    // The eight slots in table order, each dispatched by format.
    static constexpr jz3BlitterTable table{
        byformat<copy<true>, copy<false>>,
        byformat<copyalphamap<true>, copyalphamap<false>>,
        byformat<translucentalphamap<true>, translucentalphamap<false>>,
        byformat<copykey<true>, copykey<false>>,
        byformat<translucent<true>, translucent<false>>,
        byformat<translucentkey<true>, translucentkey<false>>,
        byformat<additive<true>, additive<false>>,
        byformat<additivekey<true>, additivekey<false>>,
    };
};

}  // namespace
}  // namespace blitcommon
