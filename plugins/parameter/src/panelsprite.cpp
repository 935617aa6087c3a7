// Sprite helpers shared by the calendar, the scene panel and the parameter
// screen.
#include "parameter/panelsprite.h"

#include <string>

#include "common/gamefolder.h"
#include "engine/argstack.h"
#include "engine/process.h"
#include "jz3/inputstate.h"

// Loads, places, hides and fades sprites for the panels and takes the mouse state out of the
// running process. Showing, hiding and fading do nothing for a null sprite.
spriteptr loadsprite(const char* name, int colorkey) {
    spriteptr s = std::make_unique<jz3Sprite>();
    s->load(gamepath(name).c_str(), colorkey, 0);
    return s;
}

void showsprite(jz3Sprite* s, double x, double y, int param) {
    if (!s) return;
    s->setposition(static_cast<float>(x), static_cast<float>(y));
    s->render(nullptr, param);
}

// Hiding is still a render, at y = 1000, below the 480 rows the panels use.
void hidesprite(jz3Sprite* s, int param) { showsprite(s, 0, 1000, param); }

void setfade(jz3Sprite* s, int32_t alpha) {
    if (!s) return;
    // The blend level is alpha / 8: 247 gives 30, and from 248 up the normal operation takes over.
    if (alpha < 0) s->setblend(jz3alphaop_translucent, 0);
    else if (alpha < 248) s->setblend(jz3alphaop_translucent, static_cast<int16_t>(alpha / 8));
    else s->setblend(jz3alphaop_normal, 31);
}

mousestate mousestate::current() {
    mousestate m;
    const jz3InputState* in = currentprocess ? currentprocess->input : nullptr;
    if (!in) return m;
    m.x = in->mousex;
    m.y = in->mousey;
    m.left = in->lbutton;
    m.right = in->rbutton;
    return m;
}
