// Ball blasts with their rings, the bomb that covers the picture again, the
// fire blast and its fires.
#include <algorithm>

#include "minigame/blasts.h"
#include "minigame/datapath.h"
#include "minigame/game.h"
#include "minigame/gamerand.h"
#include "minigame/gamesound.h"

// ---------------------------------------------------------------------------
// Rings

BlastRing::~BlastRing() {
    delete inner;
    delete outer;
    delete sound;
}

void BlastRing::startwith(const char* image, int k, float x, float y) {
    ringlevel = 0;
    fadedelta = 3;
    for (jz3Sprite** s : {&inner, &outer}) {
        // Earlier sprites are released first, so a ring can be started again.
        delete *s;
        *s = new jz3Sprite;
        (*s)->load(dataPath(image).c_str(), 1, 1);
        (*s)->setposition(x, y);
        (*s)->setblend(jz3alphaop_additive, 0);
    }
    // Row k of the picture holds the pair side by side, inner on the left and outer on the right:
    // k = 2 takes the rows from 576 to 864.
    innerrect = plat::rect{0, 288 * k, 256, 288 * k + 288};
    outerrect = plat::rect{256, 288 * k, 512, 288 * k + 288};
    if (!sound) sound = new GameSound("SE\\spread.wav");
    if (bgmflag) sound->play(1);
}

void BlastRing::start(int k, float x, float y) { startwith("Images\\action\\effect\\burst.cmp", k, x, y); }
void BombRing::start(int k, float x, float y) { startwith("Images\\action\\effect\\burst2.cmp", k, x, y); }

// A ring rises by 3 to 81 in 27 calls and falls by 5 to 0 in 17 more. It needs a start first,
// since the sprites are used without a check.
void BlastRing::fadestep() {
    ringlevel += fadedelta;
    if (ringlevel >= 80) fadedelta = -5;
    if (ringlevel <= 0) {
        ringlevel = 0;
        fadedelta = 0;
    }
    inner->setblend(jz3alphaop_additive, int16_t(ringlevel));
    outer->setblend(jz3alphaop_additive, int16_t(ringlevel));
}

int BlastRing::draw(int front) {
    inner->render(&innerrect, front);
    outer->render(&outerrect, front);
    return 1;
}

// ---------------------------------------------------------------------------
// Ball blast

BallBlast::~BallBlast() {
    jz3listdeleteall(rings);
    delete sound;
}

// Growth ends at a diameter of 32 per level, at most 256.
void BallBlast::begin(int lvl, int px, int py) {
    done = 0;
    // Levels beyond the ring image's eight rows are clamped.
    level = std::clamp(lvl, 1, 8);
    setposition(float(px), float(py));
    size = 0;
    grown = 0;
    target = 32 * level;
}

void BallBlast::start(int lvl, int px, int py, int chainof) {
    // The chain value must be set before paint, which passes it on to the mask.
    chain = chainof;
    if (!sound) sound = new GameSound("SE\\burst.wav");
    if (seflag) sound->play(1);
    begin(lvl, px, py);
    BlastRing* ring = makering();
    ring->start(0, float(px), float(py));
    jz3listappend(rings, ring);
    paint(32, px, py);
}

// Without a game nothing is painted, but the blast still runs.
void BallBlast::paint(int diameter, int px, int py) {
    if (currentgame) currentgame->paintMask(diameter, px, py, chain);
}

void BallBlast::step() {
    for (BlastRing* r = rings, *following; r; r = following) {
        // The next ring is read first because r may be taken off the list below.
        following = r->nextring();
        r->fadestep();
        // A new ring also has level 0, so the test must follow fadestep, which has raised it to 3
        // by then.
        if (r->ringlevel == 0) jz3listremove(rings, r);
    }
    if (!rings) done = 1;
    if (!grown) {
        size += growth();
        // Painting and new rings happen only when the size lands exactly on a multiple of 32, so
        // growth() must step onto those values. A level 3 blast starts with row 0, adds row 1 at
        // 32 and row 2 at 64, and only paints at 96.
        if (size % 32 == 0 && size >= 32 && size <= 256) {
            const int k = size / 32;
            paint(size, trunci(x), trunci(y));
            if (level >= k + 1) {
                BlastRing* ring = makering();
                ring->start(k, x, y);
                jz3listappend(rings, ring);
            }
        }
    }
    // The test is for passing the target, not reaching it, so the circle of the full size is still
    // painted.
    if (size > target) {
        size = target;
        grown = 1;
    }
}

int BallBlast::draw(int front) {
    for (BlastRing* r = rings; r; r = r->nextring()) r->draw(front);
    return 1;
}

// ---------------------------------------------------------------------------
// Bomb blast

void BombBlast::start(int lvl, int px, int py, int chainof) {
    chain = chainof;
    begin(lvl, px, py);
    BlastRing* ring = makering();
    ring->start(0, float(px), float(py));
    jz3listappend(rings, ring);
    paint(32, px, py);
}

void BombBlast::paint(int diameter, int px, int py) {
    if (currentgame) currentgame->coverMask(diameter, px, py);
}

// done tells that the rings are gone and grown that the size is reached; either can come first, so
// both are needed.
void BombBlast::step() {
    BallBlast::step();
    // Once grown and faded it leaves the hazard list.
    if (done && grown) finished = 1;
}

// ---------------------------------------------------------------------------
// Fire blast and fires

void FireBlast::startfire(int lvl, int px, int py) {
    delete sound;
    // The sound depends on the half the game is in now, so an earlier one is replaced rather than
    // reused.
    sound = new GameSound(currentgame && currentgame->firsthalf ? "SE\\bom01.wav" : "SE\\explos.wav");
    if (seflag) sound->play(1);
    begin(lvl, px, py);
    hitsize = hitheight = hitx = hity = 0;
    auto* fire = new FireEffect;
    fire->setposition(float(px + 54), float(py + 54));
    if (currentgame) jz3listappend(currentgame->hazards, static_cast<Actor*>(fire));
    else delete fire;
}

void FireBlast::step() {
    done = 1;
    if (!grown) {
        size += growth();
        for (int k = 1; k <= level; ++k) {
            if (size != 32 * k) continue;
            for (int n = 0; n < k + 1; ++n) {
                const double r1 = gamerandunit();
                const double r2 = gamerandunit();
                auto* fire = new FireEffect;
                fire->setposition(float(x + 54 + r1 * size - size / 2), float(y + 54 + r2 * size - size / 2));
                if (currentgame) jz3listappend(currentgame->hazards, static_cast<Actor*>(fire));
                else delete fire;
            }
        }
    }
    if (size > target) {
        size = target;
        grown = 1;
    }
    // Its fires burn on their own: the blast leaves the hazard list once
    // grown, and its start sound plays on without it.
    if (grown) {
        finished = 1;
        if (currentgame && sound) {
            currentgame->keepsound(sound);
            sound = nullptr;
        }
    }
}

FireEffect::FireEffect() {
    load(dataPath("Images\\action\\effect\\fire.cmp").c_str(), 1, 1);
    hitx = 48;
    hity = 48;
    hitsize = 32;
}

void FireEffect::renderinit() {
    ++firecounter;
    // Each cell shows for five calls, six cells to a row: the counter at 35 gives c = 7, the
    // second cell of the second row. At 60 the fire ends.
    const int c = firecounter / 5;
    cellrect = plat::rect{96 * (c % 6), 96 * (c / 6), 96 * (c % 6) + 96, 96 * (c / 6) + 96};
    static const int sizes[7] = {32, 40, 56, 64, 72, 72, 60};
    // The burning area grows with the flame up to 72, and is 0 from c = 7 on.
    hitsize = c < 7 ? sizes[c] : 0;
    if (c >= 12) finished = 1;
}

int FireEffect::draw(int front) {
    render(&cellrect, front);
    return 1;
}

int FireEffect::hitTest(int px, int py, int r) {
    // From the eighth cell on the fire is dying down and no longer burns.
    if (hitsize == 0) return 0;
    return circlehittest(px, py, r);
}
