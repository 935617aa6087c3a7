// Sprites of the panels: loaded from the game folder, placed and rendered
// every frame; a sprite that is not to be seen in a frame is moved below the
// screen and still rendered, so the area it drew last is repainted.
#pragma once
#include <cstdint>
#include <limits>
#include <memory>

#include "jz3/sprite.h"

using spriteptr = std::unique_ptr<jz3Sprite>;

// A new sprite with an image of the game folder (colour key flag, share 0).
// A failed load keeps the sprite without a picture: it draws what an
// unloaded sprite draws, which is nothing.
spriteptr loadsprite(const char* name, int colorkey = 0);

// At (x, y), rendered with the whole texture.
void showsprite(jz3Sprite* s, double x, double y, int param);
// Moved to (0, 1000) and rendered.
void hidesprite(jz3Sprite* s, int param);

// The blend for a fade value 0 to 255: below 0 translucent with weight 0,
// below 248 translucent with weight alpha / 8, from 248 on normal.
void setfade(jz3Sprite* s, int32_t alpha);

// Region test with both ends included.
struct region {
    int32_t x, y, w, h;
    bool contains(int64_t mx, int64_t my, int64_t dx = 0, int64_t dy = 0) const {
        return mx >= x + dx && mx <= x + dx + w && my >= y + dy && my <= y + dy + h;
    }
};

// A 64-bit sum brought back into 32 bits.
inline int32_t clamp32(int64_t v) {
    if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

// The mouse as the application polled it this tick.
struct mousestate {
    int32_t x = 0, y = 0;
    int32_t left = 0, right = 0;
    static mousestate current();
};
