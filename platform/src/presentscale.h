// Smoothing a 16-bit frame to a window at a scale that is not a whole
// number: widened to the window's 32-bit format and scaled bilinearly, here
// rather than by the renderer.
//
// The filter is bilinear on pixel centres, the one a graphics card's linear
// texture filter applies, so the picture looks the same whichever renderer
// shows it; it takes two taps across and two down, which keeps a present
// cheap, and it stays smooth both when the frame is enlarged and when it is
// made smaller.  For an output pixel (X, Y) of the window, with the frame's
// src part placed at (v.x + dx * scale, v.y + dy * scale) where v is the
// viewport and (dx, dy) the offset of dest from src:
//   u = (X + 0.5 - v.x) / scale - dx          (in frame columns)
//   the pixel shows the picture when src.left <= u < src.right, else black;
//   s = u - 0.5, quantised to 1/256 of a pixel: q = floor(s * 256 + 0.5),
//   x0 = floor(q / 256), wx = q mod 256;
// likewise down.  The taps x0, x0 + 1 (and y0, y0 + 1) are clamped to the
// src part, and each channel, widened to 8 bits by repeating its top bits,
// is blended with the weights (256 - wx, wx) across and then (256 - wy, wy)
// down; the result is rounded to 8 bits (within 0.51 of the exact blend).
// The window's pixels whose centres lie outside the viewport are not
// touched: the texture covers exactly the viewport.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/present.h"

namespace plat::detail {

// One variant of the row kernels (one vector width).
struct smoothkernel {
    // Pixels of a vector step: rows are worked in groups of this many.
    int step;
    // One row across: for each output pixel c (groups x step of them),
    // wide[col[c]] and wide[col[c] + 1] weighted by the pair stored for it in
    // weights (see smoothscaler::setgeometry for the order), into out (four
    // 16-bit channel sums per pixel, each the 8-bit value times 256).
    void (*across)(const uint64_t* wide, const int32_t* col, const uint16_t* weights, int groups, uint16_t* out);
    // Two rows across blended down with weight wy (0 to 255) into n pixels of
    // the window's format.
    void (*down)(const uint16_t* h0, const uint16_t* h1, unsigned wy, int n, uint32_t* out);
};
extern const smoothkernel smoothkernel_sse2;
extern const smoothkernel smoothkernel_avx2;

class smoothscaler {
public:
    // The window's 32-bit format (an SDL pixel format with 8-bit channels)
    // and the frame's 16-bit one; false when the window's is not such a
    // format.
    bool setformats(uint32_t windowformat, int frameformat);
    // Where the frame goes: the frame's size, its src part, the offset of
    // dest from src, the viewport of the frame in the window (origin and
    // scale) and the window's size in pixels.  Sets the texture's place and
    // size; does nothing when all of it (and the processor's kernel) is as
    // at the last call.
    void setgeometry(int32_t width, int32_t height, const rect& src, int32_t dx, int32_t dy, double vx, double vy,
                     double scale, int outw, int outh);
    // The texture's place in the window and its size (the viewport's
    // pixels); empty when the viewport holds no pixel centre.
    int texx = 0, texy = 0, texw = 0, texh = 0;
    // Fills the texture (pitch in pixels) from the frame's pixels.
    void scale(const uint16_t* pixels, int32_t pitchpixels, uint32_t* out, int32_t outpitch);

private:
    const smoothkernel* kernel = nullptr;
    struct geometry {
        int32_t width = 0, height = 0, left = 0, top = 0, right = 0, bottom = 0, dx = 0, dy = 0;
        double vx = 0, vy = 0, scale = 0;
        int outw = 0, outh = 0;
        bool operator==(const geometry&) const = default;
    } last;
    uint64_t lo[256] = {}, hi[256] = {};  // a 16-bit pixel widened: lo[p & 255] + hi[p >> 8]
    uint64_t black = 0;                   // a black pixel, its unused byte 255
    uint32_t black32 = 0;
    int32_t srcleft = 0, srcw = 0;  // the src part's columns
    std::vector<int32_t> col;         // per output column: where its taps begin in the widened row
    std::vector<uint16_t> colweight;  // per column the weights, in the kernel's order
    struct rowtaps {
        int32_t y0 = -1, y1 = -1;  // frame rows, src-based; -1: a black row
        unsigned wy = 0;
    };
    std::vector<rowtaps> rows;
    std::vector<uint64_t> wide;  // a frame row widened, between two black pixels and one
    std::vector<uint16_t> across[2];
    int32_t acrossrow[2] = {-1, -1};
    void widenrow(const uint16_t* pixels, int32_t pitchpixels, int32_t y);
};

}  // namespace plat::detail
