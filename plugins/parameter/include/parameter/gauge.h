// A gauge bar of the parameter screen: the filled part (the upper image) for
// the value and the empty part (the under image) up to the maximum, both cut
// from the left of their images.
#pragma once
#include <cstdint>

#include "parameter/panelsprite.h"

class CGauge {
public:
    int32_t loaded = 0;
    int32_t direction = 1;    // 1: grows to the left of the position; 0: to the right
    int32_t maximum = 100;
    int32_t pixellength = 195;  // pixels of the whole bar
    int32_t unitlength = 130;   // units of the whole bar
    int32_t value = 0;
    int32_t x = 0, y = 0;
    int32_t scrollx = 0, scrolly = 0;  // subtracted from the position
    spriteptr under, upper;

    // Loads both images (game-folder names); 1, or 0 with nothing kept.
    int load(const char* undername, const char* uppername, int32_t pixels, int32_t units);
    void setposition(int32_t nx, int32_t ny) { x = nx, y = ny; }
    void setscroll(int32_t sx, int32_t sy) { scrollx = sx, scrolly = sy; }
    void setdirection(int32_t d) { direction = d; }
    void setmaximum(int32_t m) { maximum = m; }
    void setvalue(int32_t v) { value = v; }
    void draw(int param);
    void release();
};
