// The picture mask: the cover over the stage picture, cleared by the balls'
// blasts through round brushes, painted back by bombs, darkened into the
// cover of the second picture, and the revealed percentage.
//
// A mask pixel of 0 is the mask's colour key: the picture shows through it.
#include <algorithm>

#include "jz3/sprite.h"
#include "jz3/texture.h"
#include "minigame/actor.h"
#include "minigame/datapath.h"
#include "minigame/game.h"
#include "minigame/popups.h"

namespace {

constexpr int maskwidth = 512;
constexpr int maskheight = 384;
// The percentage factor as the game has always computed it: the float
// nearest to 1 / 196608.
constexpr float percentfactor = 5.086263e-6f;

uint16_t* row(const plat::lockedrect& lr, int i) {
    return reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(lr.bits) + size_t(i) * size_t(lr.pitch));
}

}  // namespace

// The brush for a blast of that diameter is laid with its top-left corner at
// (x, y) of the screen, clipped to the field and to the brush itself.  In
// each row only the first run of brush pixels counts, from its first pixel
// through the pixel where the brush turns 0 again (or the row's end); a row
// whose run would start in its last column stays as it is.  Both textures
// are unlocked again before this returns, so whatever the caller does with
// the result may use the mask.
template <class F>
int CDash::paintRows(int size, int x, int y, F treat) {
    if (size < 32 || size > 256 || size % 32 != 0) return 0;
    jz3Sprite* brush = brushes[size / 32 - 1];
    jz3Texture* bt = brush ? brush->texture : nullptr;
    jz3Texture* mt = mask ? mask->texture : nullptr;
    if (!bt || !bt->surface || !mt || !mt->surface) return 0;

    int64_t maskleft = int64_t(x) - 64, masktop = int64_t(y) - 48;
    int64_t maskright = int64_t(x) + 192, maskbottom = int64_t(y) + 240;
    int64_t brushleft = 0, brushtop = 0;
    if (maskleft <= 0) {
        brushleft = 64 - int64_t(x);
        maskleft = 0;
    }
    if (masktop <= 0) {
        brushtop = 48 - int64_t(y);
        masktop = 0;
    }
    if (int64_t(x) + 256 > 576) maskright = maskwidth;
    if (int64_t(y) + 288 > 432) maskbottom = maskheight;
    maskright = std::min<int64_t>(maskright, mt->width);
    maskbottom = std::min<int64_t>(maskbottom, mt->height);
    const int64_t brushright = std::min(256, bt->width), brushbottom = std::min(288, bt->height);
    const int64_t width = std::min(maskright - maskleft, brushright - brushleft);
    const int64_t rows = std::min(maskbottom - masktop, brushbottom - brushtop);
    if (width <= 0 || rows <= 0) return 0;

    plat::rect brect{int(brushleft), int(brushtop), int(brushleft + width), int(brushtop + rows)};
    plat::rect mrect{int(maskleft), int(masktop), int(maskleft + width), int(masktop + rows)};
    plat::lockedrect bl, ml;
    if (!bt->lock(&bl, plat::lock_readonly, &brect)) return 0;
    if (!mt->lock(&ml, 0, &mrect)) {
        bt->unlock();
        return 0;
    }
    const int w = int(width);
    for (int i = 0; i < int(rows); ++i) {
        const uint16_t* b = row(bl, i);
        uint16_t* m = row(ml, i);
        int c = 0;
        while (c < w && b[c] == 0) ++c;
        if (c >= w - 1) continue;
        for (int col = c; col < w; ++col) {
            treat(m[col]);
            if (b[col] == 0) break;
        }
    }
    mt->fmodified = 1;
    mt->unlock();
    bt->unlock();
    mask->redraw();
    return 1;
}

void CDash::paintMask(int size, int x, int y, int chain) {
    GameScope scope(this);
    const int32_t before = revealed;
    int64_t fresh = 0;
    paintRows(size, x, y, [&](uint16_t& p) {
        if (p != 0) {
            ++revealed;
            ++fresh;
        }
        p = 0;
    });
    if (revealed == before) return;
    showPercentage(revealed);
    const int px = trunci(double(x) + (size / 32) * 8 + 128), py = trunci(double(y) + size / 2 + 144);
    auto* popup = new ScorePopup;
    // From a chain of 9 on a reveal scores nothing.
    const int64_t points = chain < 9 ? fresh * chain : 0;
    popup->setup(popuppoints, dataPath("font\\sb.fnt").c_str(), int(points), px, py);
    jz3listappend(scorepopups, popup);
    if (chain < 9) setScore(int64_t(currentscore) + points);
}

void CDash::coverMask(int size, int x, int y) {
    GameScope scope(this);
    maskchanged = 1;
    const uint16_t cover = jz3DXGBase::getcolor(16, 16, 16);
    const int32_t before = revealed;
    int64_t lost = 0;
    paintRows(size, x, y, [&](uint16_t& p) {
        if (p == 0) {
            --revealed;
            ++lost;
            p = cover;
        }
    });
    if (revealed == before) return;
    showPercentage(revealed);
    setScore(int64_t(currentscore) - 9 * lost);
    const int px = trunci(double(x) + (size / 32) * 8 + 128), py = trunci(double(y) + size / 2 + 144);
    auto* popup = new ScorePopup;
    popup->setup(popuplost, dataPath("font\\sb.fnt").c_str(), int(-9 * lost), px, py);
    jz3listappend(scorepopups, popup);
}

void CDash::fadeMask() {
    jz3Texture* t = mask ? mask->texture : nullptr;
    plat::lockedrect lr;
    if (!t || !t->surface || !t->lock(&lr, 0, nullptr)) return;
    const uint32_t rbmask = t->format == plat::fmt_r5g6b5 ? 0xF81F : 0x7C1F;
    const uint32_t gmask = t->format == plat::fmt_r5g6b5 ? 0x07E0 : 0x03E0;
    for (int i = 0; i < t->height; ++i) {
        uint16_t* p = row(lr, i);
        for (int j = 0; j < t->width; ++j) {
            // Each channel keeps a quarter of its value; the added 1 keeps
            // every darkened pixel away from 0, so none counts as revealed.
            uint32_t rb = p[j] & rbmask, gg = p[j] & gmask;
            uint32_t rb2 = (((0u - rb) * 24u + rb * 32u) >> 5) & rbmask;
            uint32_t gg2 = (((0u - gg) * 24u + gg * 32u) >> 5) & gmask;
            p[j] = uint16_t((rb2 | gg2) + 1);
        }
    }
    t->fmodified = 1;
    t->unlock();
    mask->redraw();
}

void CDash::showPercentage(int count) {
    GameScope scope(this);
    revealed = count;
    const int percent = trunci(float(count) * percentfactor * 100.0f);
    if (percent == 100) clearSequence();
    const int shown = std::clamp(percent, 0, 100);
    const int values[3] = {shown % 10, shown / 10 % 10, shown / 100 % 10};
    const bool visible[3] = {true, shown >= 10, shown == 100};
    static const float placex[3] = {253, 240, 227};
    for (int i = 0; i < 3; ++i) {
        jz3Sprite*& d = digits[i];
        // A place that is not needed is taken off the screen.
        if (!visible[i]) {
            if (d) d->clear(1);
            delete d;
            d = nullptr;
            continue;
        }
        if (!d) {
            d = new jz3Sprite;
            d->load(dataPath("Images\\action\\rnum.cmp").c_str(), 0, 1);
            d->setposition(placex[i], 8);
        } else if (i < 2) {
            d->clear(1);
        }
        digitrects[i] = plat::rect{13 * values[i], 0, 13 * values[i] + 13, 20};
    }
}
