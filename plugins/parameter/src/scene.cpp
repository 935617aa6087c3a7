// The scene panel's opening, per-frame step and drawing.
#include "parameter/scene.h"

#include "parameter/hsobject.h"

namespace {
// The bar that closes the panel, relative to the panel.
constexpr region closebar{23, 431, 599, 38};
}  // namespace

// While the panel is active the call returns 1 and ignores k, so the kind and images of the open
// panel stay.
int CScene::open(int32_t k) {
    if (active) return 1;
    kind = k;
    shown = 0;
    notice = loadsprite(kind == 1 ? "Images\\scene\\s_sche_cont.cmp" : "Images\\scene\\s_sche_fes.cmp");
    highlight = loadsprite("Images\\scene\\s_sche_r.cmp");
    tooltip = loadsprite("Images\\scene\\s_ex_sche_r.cmp");
    slide.start();
    active = 1;
    return 1;
}

void CScene::update() {
    mouse = mousestate::current();
    // There is one region, so hover is 0 on the bar and -1 elsewhere.
    hover = closebar.contains(mouse.x, mouse.y, slide.x, slide.y) ? 0 : -1;
    counthover(hover, prevhover, hovercount, 15);
    // The sprites live until the slide out has ended; clearing active then keeps draw away from
    // the emptied pointers.
    if (slide.run(mouse.left == 1 && hover == 0, shown, owner ? &owner->schedule : nullptr)) {
        release();
        active = 0;
    }
}

int CScene::draw(int param) {
    if (!active) return 0;
    const double x = slide.x, y = slide.y;
    showsprite(notice.get(), x, y, param);
    // The offset 23, 431 repeats the origin of closebar and has to change together with it.
    if (hover == 0) showsprite(highlight.get(), x + 23, y + 431, param);
    else hidesprite(highlight.get(), param);
    if (prevhover == 0) showsprite(tooltip.get(), x + 446, y + 480 - hovercount, param);
    else hidesprite(tooltip.get(), param);
    return 1;
}

void CScene::release() {
    notice.reset();
    highlight.reset();
    tooltip.reset();
}
