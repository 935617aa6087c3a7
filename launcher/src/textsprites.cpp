// The launcher's text sprites.
#include "textsprites.h"

#include "jz3/sprite.h"

namespace launcher {

// Text is drawn into the sprite's pixels, so a new colour means clearing and redrawing; follow
// compares the caller's hover state with the new one and calls recolour only on a change.
jz3Sprite* textsprite(const char* name, int width, int height, int colorkey, int share, plat::font* font, colour c,
                      const char* text) {
    auto* s = new jz3Sprite;
    s->create(name, width, height, colorkey, share);
    s->settextcolor(c.r, c.g, c.b);
    if (font) s->setfont(font);
    if (text && *text) s->textout(0, 0, text, 0, nullptr);
    return s;
}

void recolour(jz3Sprite* s, const char* text, colour c) {
    s->fill(uint16_t(0));
    s->settextcolor(c.r, c.g, c.b);
    s->textout(0, 0, text, 0, nullptr);
}

bool over(jz3Sprite* s, int x, int y) { return s && s->texture && s->hittest(x, y); }

void follow(jz3Sprite* s, int32_t& hover, bool now, const char* text, colour on, colour off) {
    // Starting hover at -1 forces a write on the first call; with hover 0 and now false, s is
    // never touched and may be null.
    const int32_t v = now ? 1 : 0;
    if (v == hover) return;
    hover = v;
    recolour(s, text, now ? on : off);
}

}  // namespace launcher
