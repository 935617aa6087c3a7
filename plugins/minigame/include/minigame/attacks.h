// What the enemies hurt the mascot with: short-lived actors that they make
// and put in the game's hazard list.  Enemy A throws fans of penguins and
// walking pandas that burst into fire; the gopu fires a laser beam, a spray
// of fireballs or a frost trail that grows piece by piece and throws off ice
// shards; enemy B sprays sparkle clouds.
//
// Each frame the game object calls update and then the per-frame step (the
// renderinit slot) of every hazard, removes one whose finished flag is set,
// and otherwise tests it against the mascot with its hitTest.
#pragma once
#include <cstdint>

#include "jz3/listnode.h"
#include "minigame/actor.h"

class GameSound;

// Puts a new hazard into the current game's hazard list; without a game it
// has nowhere to live and is deleted.
void addhazard(Actor* hazard);
// The current game's first-half flag (1 without a game: the gentler form).
int gamefirsthalf();

// A position moved by an integer step along a direction code: the position
// is truncated, and each axis of the direction becomes trunc(coordinate +
// step) (or - step), so a step below 1 never raises a positive coordinate
// and lowers it by 1.
struct steppoint {
    int x, y;
};
steppoint integerstep(float x, float y, int direction, double step);
// The axis signs of a direction code (0 down, 2 right, 4 up, 6 left, odd
// codes the diagonals between); (0, 0) for any other value.
void directionaxes(int direction, int& dx, int& dy);

// A penguin of enemy A's fan: flies in a straight line until it leaves the
// screen.
class PenguinToy : public Actor {
public:
    plat::rect cellrect{};

    PenguinToy();
    // The direction of the fan's index-th penguin (0 to 4) for a thrower
    // facing 0, 2, 4 or 6; other facings leave the direction as it is.
    void setFan(int facing, int index);
    void renderinit() override;
    int draw(int front) override;
    int hitTest(int x, int y, int r) override;
};

// A walking panda: bounces off the field's walls and bursts into a fire
// blast at a random moment.
class PandaToy : public Actor {
public:
    GameSound* sound = nullptr;  // "SE\panda.WAV"

    PandaToy() = default;
    ~PandaToy() override;
    int init() override;
    void update() override;
    int hitTest(int x, int y, int r) override;
};

// The gopu's laser: a beam across the screen, flashing for 40 frames.
class Laser : public Actor {
public:
    int32_t flash = 0;
    int32_t vertical = 0;

    // Placed at the gopu's position first.
    void setup(int direction);
    void renderinit() override;
    int draw(int front) override;
    // The 48-pixel band, edges excluded; the radius does not count.
    int hitTest(int x, int y, int r) override;
};

// One of the gopu's fireballs: flies straight, fading, for 15 to 59 frames.
class Fireball : public Actor {
public:
    int32_t vx = 0;
    int32_t vy = 0;
    plat::rect cellrect{};
    int32_t lifetime = 0;
    int32_t age = 0;

    Fireball();
    // Placed at the gopu's position plus (64, 64) first.
    void launch(int direction);
    void renderinit() override;
    int draw(int front) override;
    int hitTest(int x, int y, int r) override;
};

// A bit of ice thrown off a frost trail piece: flies and fades over 32
// frames, then stays invisible until its piece goes.  Never hit-tested.
class IceShard : public jz3Sprite, public jz3ListNode {
public:
    plat::rect cellrect{};
    int32_t vx = 0;
    int32_t vy = 0;
    int32_t alpha = 32;

    IceShard();
    void step();
    void renderinit() override { step(); }
    int draw(int front);
    IceShard* nextshard() const { return static_cast<IceShard*>(next); }
};

// One 48 x 48 piece of the gopu's frost trail: lives 180 frames, fading over
// its last 31, and makes the next piece further on in its fourth frame while
// it lies on the screen.
class FrostTrail : public Actor {
public:
    plat::rect cellrect{};
    int32_t life = 180;
    IceShard* shards = nullptr;
    GameSound* sound = nullptr;  // "SE\ice.wav"

    FrostTrail();
    ~FrostTrail() override;
    // Placed first; generation 0 is the gopu's own piece, which turns and
    // moves before the trail grows from it.
    void setup(int direction, int generation);
    void renderinit() override;
    int draw(int front) override;
    int hitTest(int x, int y, int r) override;
};

// Enemy B's sparkle cloud: eight additive sparkles around a point that
// drifts; mode 1 drifts at 1.5 until it leaves the screen, mode 2 drifts
// slowly, turns at random and vanishes after 300 frames.
class SparkleCloud : public Actor {
public:
    int32_t age = 0;
    jz3Sprite* sparkles[8] = {};
    int32_t mode = 0;

    SparkleCloud();
    ~SparkleCloud() override;
    // Placed at enemy B's position first.
    void setup(int direction, int mode);
    void renderinit() override;
    int draw(int front) override;
    int hitTest(int x, int y, int r) override;
};
