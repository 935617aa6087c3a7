// Display surfaces: blocks of 16-bit pixels in memory, in one of the two
// pixel formats the system draws in.  They stand in for the device's back
// buffer, its image surfaces and its textures: the caller locks a rectangle
// to get a pointer and a pitch, works on the pixels with the processor, and
// unlocks again; rectangle copies move pixels between two unlocked surfaces.
#pragma once
#include <cstdint>
#include "platform/api.h"

namespace plat {

// Pixel formats, numbered as the system stores and compares them.
enum : int {
    fmt_unknown = 0,
    fmt_r5g6b5 = 23,    // red bits 11-15, green 5-10, blue 0-4
    fmt_x1r5g5b5 = 24,  // red bits 10-14, green 5-9, blue 0-4, bit 15 unused
};

// Lock flags.  Read-only locks promise not to write; the pixels stay the same
// either way.
enum : unsigned { lock_readonly = 16 };

// A rectangle in pixels; right and bottom are exclusive.
struct rect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};
struct point {
    int32_t x = 0;
    int32_t y = 0;
};

// What a lock hands out: the pitch in bytes between the starts of two rows
// and the address of the locked rectangle's top-left pixel.
struct lockedrect {
    int32_t pitch = 0;
    void* bits = nullptr;
};

// Largest width or height a surface may have.
inline constexpr int32_t maxsurfacesize = 8192;

class surface;
// Copies count rectangles of src (srcrects none: the whole surface, as one)
// to dst with each rectangle's top-left corner at the matching point
// (dstpoints none: the rectangle's own position).  Both surfaces must be
// distinct, unlocked and of the same format, and every rectangle must lie
// inside src and land inside dst; otherwise nothing is copied and the result
// is 0.  1 on success.
PLAT_API int copyrects(surface* src, const rect* srcrects, uint32_t count, surface* dst, const point* dstpoints);

class PLAT_API surface {
public:
    // A new surface cleared to 0; none when the size is not 1..maxsurfacesize
    // in both directions, the format is not one of the two 16-bit formats, or
    // memory runs out.
    static surface* create(int32_t width, int32_t height, int format);
    ~surface();
    surface(const surface&) = delete;
    surface& operator=(const surface&) = delete;

    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    int format() const { return format_; }

    // Locks the rectangle r (none: the whole surface).  1 on success; 0 when
    // the surface is already locked, r does not lie inside the surface or is
    // inverted, or a lock failure was requested for tests.  An empty
    // rectangle inside the surface locks.
    int lock(lockedrect* out, const rect* r = nullptr, unsigned flags = 0);
    // 1 when the surface was locked, 0 otherwise.
    int unlock();
    bool islocked() const { return locked_; }

    // Tests: while set, every lock fails.
    void setlockfailure(bool fail) { faillocks_ = fail; }

    // Read access without a lock, for the owner that uploads a finished
    // frame: the first row and the pitch in bytes.
    const uint16_t* pixels() const { return bits_; }
    int32_t pitch() const { return pitch_; }

private:
    friend int copyrects(surface*, const rect*, uint32_t, surface*, const point*);
    surface() = default;
    uint16_t* bits_ = nullptr;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t pitch_ = 0;
    int format_ = fmt_unknown;
    bool locked_ = false;
    bool faillocks_ = false;
};

}  // namespace plat
