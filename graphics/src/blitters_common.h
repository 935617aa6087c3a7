// What the plain and the vector blitter tables share: the checks that decide
// whether a slot draws at all, the weight ranges, the row copy and the
// per-format dispatch.  Private to the blitter sources.
#pragma once

#include <cstdint>
#include <cstring>

#include "jz3/blitters.h"

// Internal linkage on purpose: the AVX2 variant compiles these with another
// target, and a shared inline copy could hand AVX2 code to the plain table.
namespace blitcommon {
namespace {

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

}  // namespace
}  // namespace blitcommon
