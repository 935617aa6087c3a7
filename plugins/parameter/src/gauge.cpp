// Gauge bars: the maximum is drawn at most as the whole bar, the value at
// most as the maximum, each unit pixellength / unitlength pixels wide.
#include "parameter/gauge.h"

#include <algorithm>

// Loads a pair of bar images and cuts both from the left, so that the filled and empty parts meet
// at the value. draw returns at once until load has succeeded, and again after release.
int CGauge::load(const char* undername, const char* uppername, int32_t pixels, int32_t units) {
    release();
    pixellength = pixels;
    unitlength = units;
    under = loadsprite(undername);
    upper = loadsprite(uppername);
    if (!under || !upper) {
        release();
        return 0;
    }
    loaded = 1;
    return 1;
}

void CGauge::draw(int param) {
    if (!loaded || unitlength < 1 || !under || !upper) return;
    // The value is held to the already clamped maximum, so it cannot outrun it. With 195 pixels
    // for 130 units, maximum 100 and value 50 give M 150, V 75 and 75 empty pixels.
    const int64_t m = std::clamp<int64_t>(maximum, 0, unitlength);
    const int64_t v = std::clamp<int64_t>(value, 0, m);
    const double f = double(pixellength) / double(unitlength);
    const int32_t M = clamp32(static_cast<int64_t>(double(m) * f));
    const int32_t V = clamp32(static_cast<int64_t>(double(v) * f));
    const int64_t bx = int64_t(x) - scrollx, by = int64_t(y) - scrolly;
    const int32_t h = upper->getheight();
    const int32_t empty = clamp32(int64_t(M) - V);
    if (direction != 0 && direction != 1) return;
    // Growing left, the fill covers bx - V to bx and the empty part bx - M to bx - V; growing
    // right mirrors this.
    const int64_t fillx = direction == 1 ? bx - V : bx;
    const int64_t emptyx = direction == 1 ? bx - M : bx + V;
    if (V >= 1) {
        upper->setposition(static_cast<float>(fillx), static_cast<float>(by));
        const plat::rect r{0, 0, V, h};
        upper->render(&r, param);
    } else {
        hidesprite(upper.get(), param);
    }
    if (empty > 0) {
        under->setposition(static_cast<float>(emptyx), static_cast<float>(by));
        const plat::rect r{0, 0, empty, h};
        under->render(&r, param);
    } else {
        hidesprite(under.get(), param);
    }
}

void CGauge::release() {
    under.reset();
    upper.reset();
    loaded = 0;
}
