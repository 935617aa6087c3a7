// The launcher's text sprites: a sprite holding one line of text in a font
// and colour, written again in another colour when the mouse comes and goes.
// Private to the launcher's scenes.
#pragma once
#include <cstdint>

#include "platform/gdi.h"

class jz3Sprite;

namespace launcher {

struct colour {
    uint8_t r, g, b;
};

// A new sprite of the given size (shared by name when share is set), in the
// font (none: the default font) and colour, with the text written at its
// top left (none or empty: left blank).
jz3Sprite* textsprite(const char* name, int width, int height, int colorkey, int share, plat::font* font, colour c,
                      const char* text);
// Clears the sprite and writes the text again in a new colour.
void recolour(jz3Sprite* s, const char* text, colour c);
// Whether the point is on one of the sprite's pixels (none: never).
bool over(jz3Sprite* s, int x, int y);
// A label whose colour follows the mouse: hover holds the last state (1 over,
// 0 not), and the label is written again only when the state changes.
void follow(jz3Sprite* s, int32_t& hover, bool now, const char* text, colour on, colour off);

}  // namespace launcher
