// Chain counters, score captions and the hint mascot.
#include <algorithm>
#include <cstdio>

#include "jz3/texture.h"
#include "minigame/actor.h"
#include "minigame/datapath.h"
#include "minigame/game.h"
#include "minigame/popups.h"

// ---------------------------------------------------------------------------
// Chain counter

HitCountPopup::~HitCountPopup() { delete digit; }

// n is held to 0 to 9, so a chain of 12 shows 9, cut from x 225 to 250 of the digit strip. The old
// digit sprite is deleted first, so the same popup can be started again.
void HitCountPopup::start(int n, int px, int py) {
    const int d = std::clamp(n, 0, 9);
    digitrect = plat::rect{25 * d, 0, 25 * d + 25, 47};
    delete digit;
    digit = new jz3Sprite;
    digit->load(dataPath("Images\\action\\effect\\hnum.cmp").c_str(), 0, 1);
    digit->setposition(float(px), float(py - 16));
    basey = py;
    load(dataPath("Images\\action\\effect\\hit.cmp").c_str(), 0, 1);
    setposition(float(px + 24), float(py));
}

// While fadeleft is 0 the counter just rises half a pixel a step and does not finish by itself; a
// nonzero fadeleft counts down to finished. The digit keeps the offset start() gave it, 24 left
// and 16 up.
void HitCountPopup::step() {
    if (fadeleft != 0) {
        --fadeleft;
        setblend(jz3alphaop_translucent, int16_t(fadeleft / 2));
        if (digit) digit->setblend(jz3alphaop_translucent, int16_t(fadeleft / 2));
        if (fadeleft == 0) finished = 1;
    }
    setposition(x, y - 0.5f);
    if (digit) digit->setposition(x - 24, y - 16);
}

// The result is never 0: when render() gives 0 the digit is skipped and 1 is returned.
int HitCountPopup::draw(int front) {
    int shown = render(nullptr, front);
    if (shown && digit) digit->render(&digitrect, front);
    return shown ? shown : 1;
}

// ---------------------------------------------------------------------------
// Score captions

// The caption of each bonus kind, as the game has always shown them.
const char* ScorePopup::caption(int kind) {
    switch (kind) {
        case popupfirsthalf: return "First half bonus";
        case popupcomplete: return "Complete bonus";
        case popupefficiency: return "Efficiency bonus";
        case popuptime: return "Time bonus";
        case popuplives: return "Lile bonus";
        default: return nullptr;
    }
}

namespace {

float bonusy(int kind) {
    switch (kind) {
        case popupefficiency: return 112;
        case popuptime: return 152;
        case popuplives: return 72;
        default: return 32;
    }
}

}  // namespace

// life counts steps and dy is the move per step: a caption travels 192 * 0.2 = 38.4 pixels, a
// plain number 64 * 0.5 = 32. Both are set before the kind check, so an unknown kind gets no text
// but still runs out.
void ScorePopup::setup(int k, const char* fontpath, int value, int px, int py) {
    kind = k;
    life = 192;
    dy = 0.2f;
    dx = 0;
    if (k < popuppoints || k > popuplost) return;
    const bool points = k == popuppoints;
    create("scorebit", points ? 120 : 240, 40, 1, 0);
    setfont(fontpath);
    if (k == popuplost) settextcolor(0, 0, 255);
    else settextcolor(255, 0, 0);
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    if (const char* text0 = caption(k)) {
        textout(0, 0, text0, 0, nullptr);
        textout(40, 16, text, 0, nullptr);
        setposition(420, bonusy(k));
    } else {
        textout(0, 0, text, 0, nullptr);
        setposition(float(px), float(py));
        life = 64;
        dy = 0.5f;
    }
}

void ScorePopup::step() {
    // Points start at 64 / 2 = 32 and captions at 192 / 6 = 32, so both fade from the same level.
    setblend(jz3alphaop_translucent, int16_t(kind == popuppoints ? life / 2 : life / 6));
    setposition(x + dx, y + dy);
    if (--life < 1) finished = 1;
}

// ---------------------------------------------------------------------------
// Hint mascot

void HintMascot::step() {
    bob += bobstep;
    setposition(float(mx), float(my + bob / 2));
    // bob swings between 0 and -16, and half of it is added to my, so the mascot floats up to 8
    // pixels above its place.
    if (bob < -15) bobstep = 1;
    else if (bob >= 0) bobstep = -1;

    // A target of 0 means none on that axis. Each axis walks one pixel a step and clears its
    // target on the step after arrival; until both are clear the mask is not probed.
    if (targetx != 0 || targety != 0) {
        auto approach = [](int32_t& target, int32_t& pos) {
            if (target == 0 || target == pos) target = 0;
            else pos += target > pos ? 1 : -1;
        };
        approach(targetx, mx);
        approach(targety, my);
        return;
    }

    CDash* game = currentgame;
    if (!game || !game->mask || !game->mask->texture || !game->mask->texture->surface) return;
    int px = mx - 48, py = my - 24;
    if (game->maskchanged) px = py = 0;
    jz3Texture* t = game->mask->texture;
    // Only points of the mask are probed.
    if (px < 0 || py < 0 || px >= std::min(512, t->width) || py >= std::min(384, t->height)) return;
    plat::lockedrect lr;
    if (!t->lock(&lr, plat::lock_readonly, nullptr)) return;
    auto pixel = [&](int col, int row) {
        return reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(lr.bits) + size_t(row) * size_t(lr.pitch))[col];
    };
    if (pixel(px, py) == 0) {
        // Used when no set pixel is found. It puts the next probe at 512, 384, just outside the
        // mask, so the mascot rests there until maskchanged restarts the search at 0, 0.
        int tx = 560, ty = 408;
        const int w = std::min(512, t->width), h = std::min(384, t->height);
        bool found = false;
        for (int row = py; row < h && !found; ++row) {
            for (int col = 0; col < w; ++col) {
                if (pixel(col, row) != 0) {
                    // Adding back the 48 and 24 taken off for the probe also keeps a found target
                    // from being 0.
                    tx = col + 48;
                    ty = row + 24;
                    found = true;
                    break;
                }
            }
        }
        targetx = tx;
        targety = ty;
        rect = tx > mx ? plat::rect{0, 0, 32, 32} : plat::rect{32, 0, 64, 32};
    }
    // Nothing between the lock and here may return early, or the texture would stay locked.
    t->unlock();
}
