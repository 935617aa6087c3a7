// The player of the parameter screen's animation files: a sprite showing one
// rectangle of its image at a time, each pattern for its number of frames.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "parameter/panelsprite.h"

// One pattern: the source rectangle in the image, an offset added to the
// player's position, the pattern that follows and how many frames it waits.
struct AniPattern {
    int32_t x = 0, y = 0, width = 0, height = 0;
    int32_t offsetx = 0, offsety = 0;
    int32_t next = 0;
    int32_t wait = 0;
};

// A file with more patterns than this is not an animation the game has: it
// is refused rather than read.
inline constexpr int32_t maxpatterns = 10000;

class CAniSprite {
public:
    int32_t current = 0;  // pattern shown
    int32_t wait = 0;     // its wait
    int32_t counter = 0;  // frames it has been shown
    int32_t next = 0;     // its next pattern
    int32_t x = 0, y = 0;
    int32_t scrollx = 0, scrolly = 0;  // subtracted from the position
    std::vector<AniPattern> patterns;
    spriteptr sprite;
    std::string path;

    // Reads an animation file (a game-folder path) and its image with the
    // colour key flag.  1 on success; 0 leaves the player empty.
    int load(const char* file, int colorkey);
    void setposition(int32_t nx, int32_t ny) { x = nx, y = ny; }
    void setscroll(int32_t sx, int32_t sy) { scrollx = sx, scrolly = sy; }
    void setpattern(int32_t index);
    void update();
    void render(int param);
    void release();
};
