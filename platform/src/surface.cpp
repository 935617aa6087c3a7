// Display surfaces in memory: 16-bit pixel blocks, their locks and rectangle copies.
#include "platform/surface.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace plat {

namespace {
// Rows start on 16-byte boundaries, so the pitch of a narrow surface is
// larger than its row of pixels: callers must step rows by the pitch.
constexpr int32_t rowalign = 16;

// Rectangles are half-open: right and bottom are the first column and row outside, so they may
// equal width and height. An empty rectangle (left equal to right) passes, even at the far edge.
// With left <= right <= width, left needs no upper check of its own.
bool inside(const rect& r, int32_t width, int32_t height) {
    return r.left >= 0 && r.top >= 0 && r.left <= r.right && r.top <= r.bottom && r.right <= width &&
           r.bottom <= height;
}
}  // namespace

surface* surface::create(int32_t width, int32_t height, int format) {
    if (width < 1 || height < 1 || width > maxsurfacesize || height > maxsurfacesize) return nullptr;
    if (format != fmt_r5g6b5 && format != fmt_x1r5g5b5) return nullptr;
    // Two bytes a pixel, rounded up to rowalign: width 5 gives 10 bytes and a pitch of 16, width 9
    // gives 18 and a pitch of 32.
    int32_t pitch = (width * 2 + rowalign - 1) / rowalign * rowalign;
    size_t bytes = size_t(pitch) * size_t(height);
    // aligned_alloc wants a size that is a multiple of the alignment, hence the second rounding:
    // 96 bytes of rows become a block of 128.
    void* mem = std::aligned_alloc(64, (bytes + 63) / 64 * 64);
    if (!mem) return nullptr;
    std::memset(mem, 0, bytes);
    surface* s = new (std::nothrow) surface();
    if (!s) {
        std::free(mem);
        return nullptr;
    }
    s->bits_ = static_cast<uint16_t*>(mem);
    s->width_ = width;
    s->height_ = height;
    s->pitch_ = pitch;
    s->format_ = format;
    return s;
}

surface::~surface() { std::free(bits_); }

int surface::lock(lockedrect* out, const rect* r, unsigned flags) {
    (void)flags;
    // One lock at a time for the whole surface, whichever rectangle it names. A refused lock
    // leaves *out untouched.
    if (!out || locked_ || faillocks_) return 0;
    rect whole{0, 0, width_, height_};
    const rect& area = r ? *r : whole;
    if (!inside(area, width_, height_)) return 0;
    out->pitch = pitch_;
    // Only the start moves to the rectangle's corner; the pitch stays the full row's. With pitch
    // 16, top 2 and left 3 the offset is 2 * 16 + 3 * 2 = 38 bytes.
    out->bits = reinterpret_cast<uint8_t*>(bits_) + size_t(area.top) * size_t(pitch_) + size_t(area.left) * 2;
    locked_ = true;
    return 1;
}

int surface::unlock() {
    if (!locked_) return 0;
    locked_ = false;
    return 1;
}

int copyrects(surface* src, const rect* srcrects, uint32_t count, surface* dst, const point* dstpoints) {
    if (!src || !dst || src == dst) return 0;
    if (src->islocked() || dst->islocked() || src->format() != dst->format()) return 0;
    rect whole{0, 0, src->width(), src->height()};
    // Without source rectangles the caller's count is ignored and the whole source is copied once.
    // With them, a count of 0 copies nothing and still returns 1.
    if (!srcrects) count = 1;
    // Everything is checked before the first pixel moves, so a refused copy
    // leaves the destination as it was.
    for (uint32_t i = 0; i < count; ++i) {
        const rect& r = srcrects ? srcrects[i] : whole;
        if (!inside(r, src->width(), src->height())) return 0;
        point p = dstpoints ? dstpoints[i] : point{r.left, r.top};
        rect d{p.x, p.y, p.x + (r.right - r.left), p.y + (r.bottom - r.top)};
        if (p.x < 0 || p.y < 0 || p.x > dst->width() || p.y > dst->height()) return 0;
        if (!inside(d, dst->width(), dst->height())) return 0;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const rect& r = srcrects ? srcrects[i] : whole;
        point p = dstpoints ? dstpoints[i] : point{r.left, r.top};
        size_t rowbytes = size_t(r.right - r.left) * 2;
        if (rowbytes == 0) continue;
        const uint8_t* s =
            reinterpret_cast<const uint8_t*>(src->bits_) + size_t(r.top) * src->pitch_ + size_t(r.left) * 2;
        uint8_t* d = reinterpret_cast<uint8_t*>(dst->bits_) + size_t(p.y) * dst->pitch_ + size_t(p.x) * 2;
        for (int32_t y = r.top; y < r.bottom; ++y) {
            // Rows can't overlap, since src == dst was refused above and each surface owns its
            // block. Each side steps by its own pitch, as the widths may differ.
            std::memcpy(d, s, rowbytes);
            s += src->pitch_;
            d += dst->pitch_;
        }
    }
    return 1;
}

}  // namespace plat
