// The GDI text surface: one 24-bit bottom-up memory bitmap, shared by every
// texture, that text is drawn into before it is copied into a texture.  It
// grows to the largest texture made so far (never beyond the screen) and
// never shrinks; only the area a text covers is cleared and copied.
#pragma once
#include <cstdint>

#include "jz3/api.h"
#include "platform/gdi.h"
#include "platform/surface.h"

class jz3Texture;

class JZ3_API jz3DXGDI {
public:
    int width = 0;          // size of the bitmap; 0 x 0 until the first texture is made
    int height = 0;
    uint8_t* dib = nullptr; // owned: rows bottom-up, blue, green, red, each row padded to 4 bytes
    int pitch = 0;          // bytes per row

    jz3DXGDI() = default;
    jz3DXGDI(const jz3DXGDI&) = delete;
    jz3DXGDI& operator=(const jz3DXGDI&) = delete;
    virtual ~jz3DXGDI();

    // Makes the bitmap at least width x height.  0 when it cannot be made;
    // then no bitmap remains and every text fails until a resize succeeds.
    int resize(int width, int height);
    // Draws text (length 0: up to its NUL) at (x, y) in the colour r, g, b:
    // the extent goes to size, the box (x, y)-(x + cx + 8, y + cy) is
    // cleared to black first.  font none means the default font.
    int textout(int x, int y, const char* text, int length, plat::textsize* size, plat::font* font, uint8_t r,
                uint8_t g, uint8_t b);
    // Copies the bitmap's pixels inside rect into the same rectangle of the
    // texture, leaving out those equal to the key (blue, green, red).
    int copyto(jz3Texture* texture, const plat::rect* rect, uint8_t keyblue, uint8_t keygreen, uint8_t keyred);

    // The view of the bitmap that the text services draw into.
    plat::dib24 view() const { return plat::dib24{dib, width, height, pitch}; }
};
