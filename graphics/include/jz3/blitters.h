// Blitters: the pixel loops that put a sprite's clipped texture rectangle
// into the locked back buffer during the frame flush.
//
// There is one loop for each combination of blend operation, colour key and
// per-pixel alpha map, gathered in an eight-slot table.  Two tables exist with
// the same slots: the plain table (scalar, one pixel at a time) and the MMX
// table (vector code, several pixels per step).  They give the same pixels
// except in the two alpha-map slots at weight 31, where the plain table copies
// the source exactly and the MMX table blends it at 31/32.
//
// The render-list code locks the texture over the source rectangle and the
// back buffer over the destination rectangle, fills a BlitContext and calls
// one slot; the slots never lock, allocate or fail.
#pragma once
#include <cstdint>

#include "jz3/api.h"

class jz3Sprite;

// Pixel formats of the back buffer (and therefore of every texture).
enum : int {
    jz3fmt_r5g6b5 = 23,    // red bits 11-15, green 5-10, blue 0-4
    jz3fmt_x1r5g5b5 = 24,  // red bits 10-14, green 5-9, blue 0-4; bit 15 unused
};

// One blit on locked surfaces.  The first fields are what the locking step
// records; the rest are the sprite's drawing values the loops use, copied in
// by the same step so that the loops need nothing but this record.
struct BlitContext {
    jz3Sprite* sprite;        // the sprite being drawn (not read by the loops)
    int width;                // drawn rectangle, pixels per row
    int height;               // drawn rectangle, rows
    const std::uint16_t* src; // texture pixels, locked over the source rectangle
    std::uint16_t* dst;       // back buffer pixels, locked over the destination
    int srcpitch;             // source row step in pixels (locked pitch in bytes / 2)
    int dstpitch;             // destination row step in pixels
    void* surface;            // the texture's surface, unlocked by the caller afterwards

    int format;               // back buffer format: jz3fmt_r5g6b5, anything else is X1R5G5B5
    // The sprite's blend alpha, 0-31 in use (31 is not opaque).  Values
    // outside are pulled in: blends take 0-32, additions 0-1023.  A weight of
    // 0 leaves the destination pixel exactly as it was.
    int alpha;
    std::uint16_t colorkey;   // transparent source pixel value, for the key slots
    // The sprite's alpha map: width x height weights (0-32), row after row,
    // none or an empty size when the sprite has no values.  The weight for
    // column c of row r of the drawn rectangle is the map's value at column
    // originx + c of row originy + r; pixels outside the map are not drawn
    // by the alpha-map slots.
    const std::uint8_t* alphamap;
    int alphawidth;
    int alphaheight;
    int originx;              // blit origin: the drawn rectangle's srcleft
    int originy;              // and srctop in the texture
};

// A blitter slot: draws the context's rectangle and returns 1.
using jz3BlitFunc = int (*)(const BlitContext* context);

// The eight slots, in table order.
struct jz3BlitterTable {
    // 0: operation 0 without colour key.  With alpha-map values, slot 1 does
    // the work; otherwise the source rectangle is copied unchanged.  (The
    // render list may instead hand the unkeyed, map-less copy to the
    // display's own rectangle copy without locking; the pixels are the same.)
    jz3BlitFunc copy;
    // 1: operation 0 with the alpha map: weight a per pixel (0 leaves the
    // destination).  Plain: 31 copies exactly.  MMX: 31 blends at 31/32.
    jz3BlitFunc copyalphamap;
    // 2: operation 1 with the alpha map: weight (a * alpha) >> 5, same rules
    // as slot 1 for the weight.
    jz3BlitFunc translucentalphamap;
    // 3: operation 0 with colour key: every non-key pixel is copied.
    jz3BlitFunc copykey;
    // 4: operation 1 without key: slot 2 when the map has values, otherwise
    // every pixel is blended at weight alpha.
    jz3BlitFunc translucent;
    // 5: operation 1 with key: non-key pixels blended at weight alpha; the
    // alpha map is not used.
    jz3BlitFunc translucentkey;
    // 6: operation 2 without key: source scaled by alpha/32 added with
    // saturation; the alpha map is not used.
    jz3BlitFunc additive;
    // 7: operation 2 with key: as slot 6 for the non-key pixels.
    jz3BlitFunc additivekey;
};

// The plain table.
JZ3_API const jz3BlitterTable& jz3blitplain();
// The MMX table: the widest vector variant the processor reports (AVX2 when
// plat::cpufeatures has it, else SSE2).  Both variants give identical pixels.
JZ3_API const jz3BlitterTable& jz3blitmmx();
// The two variants of the MMX table, for tests and measurements.  The AVX2
// one must only be called when jz3blithasavx2() is true.
JZ3_API const jz3BlitterTable& jz3blitmmxsse2();
JZ3_API const jz3BlitterTable& jz3blitmmxavx2();
JZ3_API bool jz3blithasavx2();

// The table the screen's blitter object uses: the MMX table when the
// processor has MMX, the plain table otherwise.  Callers pick it once when
// the screen is made; the static render object starts with the plain table.
JZ3_API const jz3BlitterTable& jz3blitselect();
