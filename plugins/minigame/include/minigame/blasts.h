// Blasts: what an exploding ball becomes, and the enemy-side bomb and fire
// that share its layout, with their rings and fires.
//
// A blast's position is the top-left corner of a 256 x 288 frame whose
// centre is (x + 128, y + 157).  It grows from 0 to 32 x level pixels in
// steps and calls its painter at every multiple of 32; its look is a list of
// additive rings that brighten and fade.
#pragma once
#include <cstdint>

#include "jz3/listnode.h"
#include "minigame/actor.h"

class GameSound;

// One ring of a ball blast: two sprites (the left and right halves of a
// 512-pixel-wide ring image with one 288-pixel row per ring size).
class BlastRing : public jz3ListNode {
public:
    int32_t ringlevel = 0;     // additive level of both sprites
    jz3Sprite* inner = nullptr;
    jz3Sprite* outer = nullptr;
    plat::rect innerrect{};
    plat::rect outerrect{};
    GameSound* sound = nullptr;  // "SE\spread.wav"
    int32_t fadedelta = 0;     // change of ringlevel per frame

    BlastRing() = default;
    ~BlastRing() override;
    // Ring size k (0 to 7) at (x, y).
    virtual void start(int k, float x, float y);
    // Brightens by 3 per frame up to 80 and more, then fades by 5 to 0.
    void fadestep();
    int draw(int front);
    BlastRing* nextring() const { return static_cast<BlastRing*>(next); }

protected:
    void startwith(const char* image, int k, float x, float y);
};

// The ring of a bomb blast: the same with its own image.
class BombRing : public BlastRing {
public:
    void start(int k, float x, float y) override;
};

class BallBlast : public Actor {
public:
    BlastRing* rings = nullptr;
    int32_t done = 0;     // every ring has faded
    int32_t level = 1;    // 1 to 8
    int32_t size = 0;     // current diameter
    int32_t target = 32;  // final diameter
    int32_t grown = 0;
    GameSound* sound = nullptr;
    int32_t chain = 1;

    BallBlast() = default;
    ~BallBlast() override;

    virtual void start(int level, int x, int y, int chain);
    // The per-frame step (the renderinit slot).
    virtual void step();
    void renderinit() override { step(); }
    int draw(int front) override;

protected:
    // Growth per frame and the painter at a multiple of 32.
    virtual int growth() const { return 8; }
    virtual void paint(int size, int x, int y);
    virtual BlastRing* makering() const { return new BlastRing; }
    void begin(int level, int x, int y);
};

// Enemy B's bomb: covers revealed parts of the picture again.  Lives in the
// hazard list and leaves it once grown and faded.
class BombBlast : public BallBlast {
public:
    void start(int level, int x, int y, int chain) override;
    void step() override;

protected:
    void paint(int size, int x, int y) override;
    BlastRing* makering() const override { return new BombRing; }
};

// A fire blast: draws nothing, leaves fires in the hazard list as it grows.
class FireBlast : public BallBlast {
public:
    void start(int level, int x, int y, int chain) override { startfire(level, x, y); }
    void startfire(int level, int x, int y);
    void step() override;
    int draw(int front) override { return 1; }

protected:
    int growth() const override { return 4; }
};

// One fire: a 96 x 96 cell animation of 12 cells, five frames each, that
// burns the mascot while its cells are large.
class FireEffect : public Actor {
public:
    plat::rect cellrect{0, 0, 96, 96};
    int32_t firecounter = 0;

    FireEffect();
    void renderinit() override;
    int draw(int front) override;
    int hitTest(int x, int y, int r) override;
};
