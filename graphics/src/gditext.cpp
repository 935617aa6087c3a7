// The shared text surface: text is drawn here with the GDI text services and
// then copied into a texture, leaving out the key colour.
#include "jz3/gditext.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>

#include "jz3/texture.h"

jz3DXGDI::~jz3DXGDI() {
    delete[] dib;
    dib = nullptr;
}

int jz3DXGDI::resize(int w, int h) {
    // A bitmap that could not be made is tried again at the next resize,
    // whatever size is asked for.
    if (dib && w <= width && h <= height) return 1;
    int nw = std::max(w, width), nh = std::max(h, height);
    delete[] dib;
    dib = nullptr;
    if (nw < 1 || nh < 1) {
        // Nothing to hold yet (no texture larger than 0 x 0 so far).
        return nw <= 0 && nh <= 0 ? 1 : 0;
    }
    if (nw > plat::maxsurfacesize || nh > plat::maxsurfacesize) return 0;
    int p = plat::dibpitch(nw);
    uint8_t* bits = new (std::nothrow) uint8_t[size_t(p) * size_t(nh)];
    if (!bits) return 0;
    std::memset(bits, 0, size_t(p) * size_t(nh));
    dib = bits;
    width = nw;
    height = nh;
    pitch = p;
    return 1;
}

int jz3DXGDI::textout(int x, int y, const char* text, int length, plat::textsize* size, plat::font* font,
                      uint8_t r, uint8_t g, uint8_t b) {
    if (!dib || !text) return 0;
    plat::textsize local;
    if (!size) size = &local;
    std::string_view s = length > 0 ? std::string_view(text, size_t(length)) : std::string_view(text);
    if (!plat::gettextextent(font, s, *size)) return 0;

    // The text's box and eight columns to its right are cleared to black, the
    // key colour of the copy; the rest of the bitmap keeps older text.  Text
    // on a turned baseline clears the bounds of its turned box.
    plat::rect box = plat::textbox(font, x, y, size->cx + 8, size->cy);
    int64_t left = std::max<int64_t>(box.left, 0), top = std::max<int64_t>(box.top, 0);
    int64_t right = std::min<int64_t>(box.right, width);
    int64_t bottom = std::min<int64_t>(box.bottom, height);
    for (int64_t row = top; row < bottom; ++row) {
        if (left >= right) break;
        uint8_t* p = dib + size_t(height - 1 - row) * size_t(pitch) + size_t(left) * 3;
        std::memset(p, 0, size_t(right - left) * 3);
    }
    return plat::textout(view(), font, x, y, s, plat::rgb(r, g, b), plat::bk_opaque, 0) ? 1 : 0;
}

int jz3DXGDI::copyto(jz3Texture* texture, const plat::rect* rect, uint8_t keyblue, uint8_t keygreen, uint8_t keyred) {
    if (!dib || !texture || !rect) return 0;
    // Only what lies on both the bitmap and the texture is copied.
    plat::rect rc{std::max(rect->left, 0), std::max(rect->top, 0),
                  std::min({rect->right, width, texture->width}), std::min({rect->bottom, height, texture->height})};
    if (rc.left >= rc.right || rc.top >= rc.bottom) return 1;
    plat::lockedrect lr;
    if (!texture->lock(&lr, 0, &rc)) return 0;
    bool r565 = texture->format == plat::fmt_r5g6b5;
    auto* out = static_cast<uint8_t*>(lr.bits);
    for (int y = rc.top; y < rc.bottom; ++y, out += lr.pitch) {
        const uint8_t* src = dib + size_t(height - 1 - y) * size_t(pitch) + size_t(rc.left) * 3;
        auto* dst = reinterpret_cast<uint16_t*>(out);
        for (int x = rc.left; x < rc.right; ++x, src += 3, ++dst) {
            uint8_t bl = src[0], gr = src[1], rd = src[2];
            if (bl == keyblue && gr == keygreen && rd == keyred) continue;
            *dst = r565 ? uint16_t((rd & 0xF8) << 8 | (gr & 0xFC) << 3 | bl >> 3)
                        : uint16_t((rd & 0xF8) << 7 | (gr & 0xF8) << 2 | bl >> 3);
        }
    }
    texture->unlock();
    return 1;
}
