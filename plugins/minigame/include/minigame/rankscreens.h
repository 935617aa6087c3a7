// What the two hi-score screens of the game object share: this tick's
// input as the screens read it, the glyph sprites of the table and the
// score texts.
#pragma once
#include <cstdint>

#include "minigame/hiscore.h"
#include "platform/surface.h"

class jz3Sprite;

namespace rankscreen {

// Confirm: left button, Space, Return or joystick button 0 pressed in this
// tick.  Cancel: right button, Escape or joystick button 1.
bool confirmed();
bool cancelled();
// The arrow keys or joystick directions pressed in this tick.
struct arrows {
    bool left, right, up, down;
    bool any() const { return left || right || up || down; }
};
arrows arrowspressed();
// The mouse in client coordinates, as sampled for this tick.
plat::point mouse();

// A new sprite from the game folder, shared, placed; it stays empty when
// the picture cannot be read.
jz3Sprite* loadsprite(const char* relative, int colorkey, float x, float y);
// Makes every glyph sprite of the module's table that is missing (another
// game object's end deletes them all).
void makeglyphsprites();
// Draws the glyph of a record's place at (x, y) from its sprite, when the
// glyph is one and the sprite exists.  0 when the render failed.
int drawglyph(const HiScoreRecord& r, int place, float x, float y, int front);
// A score as text in the screens' font and colour, its last digit ending at
// x = right, on the row y.
jz3Sprite* scoretext(int32_t score, int right, float y);

}  // namespace rankscreen
