// The four enemy kinds.  They wander the upper part of the play field and
// attack the mascot through the hazards of attacks.h:
//   EnemyA    throws fans of penguins and walking pandas; in the second half
//             of a stage it also rushes at the mascot along a row or column;
//   EnemyC    casts a barrier that keeps blasts off it (second half);
//   EnemyGopu cannot be hurt; fires lasers, and in the second half also
//             fireballs and frost trails;
//   EnemyB    sprays sparkle clouds, drops bombs that cover the picture
//             again and, in the second half, sets off a great fire on itself.
// A blast or a ball that reaches an enemy calls damage, which stuns it for
// 180 frames (the game gives points when damage returns non-zero).  At the
// first-half point the game calls activate on every enemy: A, C and B are
// stunned for 180 frames, the gopu stands still 180 frames while it
// changes, and each then uses its stronger attacks.
//
// Each waits 100 frames (counted once the stage's own start delay is over)
// before it starts to walk.  A walk is a random direction kept for up to
// 159 pixels inside the class's walk range.
#pragma once
#include <cstdint>

#include "minigame/actor.h"

class GameSound;

// The common walk of the four kinds.
class Enemy : public Actor {
public:
    float walkleft = 0;     // pixels left of the current walk
    int32_t startdelay = 0; // frames before the enemy acts

    // The kinds the stage setups place.
    enum kind { kinda, kindc, kindgopu, kindb };

    int hitTest(int x, int y, int r) override;

protected:
    struct walkrange {
        int left, top, right, bottom;  // bounds of the sprite position, included
    };
    // The walking animations by direction letter: f, r, b, l.
    virtual const char* walkfile(int letter) const = 0;
    virtual walkrange range() const = 0;
    // Pixels per walking step: the truncated speed.
    virtual int stepsize() const;
    // A fresh direction (read with its walking animation when it changes)
    // and a fresh length.
    virtual void chooseWalk();
    // Moves along the direction when the step stays inside the range; a
    // step that would leave it chooses a new walk instead.  True when the
    // enemy moved.
    bool walkstep();
    // The stun's count down: true while it runs (the frame ends there); in
    // the frame it runs out the enemy turns to a fresh walk and goes on.
    bool stunstep();
    // Reads an animation of the game folder.
    void readanim(const char* relative);
    // The common part of init: the hit geometry, the speed, facing down,
    // the first walking animation and the picture, then the place and the
    // waiting; 0 when the picture failed to load.
    int initwith(int size, int centrex, int centrey, float pixels, const char* walk, const char* image);
    // Makes the sounds of the game folder not made yet.
    static void makesounds(GameSound** sounds, const char* const* files, int count);
};

// The letter of a direction code for the animation files: 0 f, 1 r, 2 b,
// 3 l (0, 1 and 7 front, 2 right, 3 to 5 back, 6 left).
int directionletter(int direction);

class EnemyA : public Enemy {
public:
    int32_t rush = 0;        // rushing at the mascot
    int32_t throwtimer = 0;  // frames left of a penguin throw; the fan flies at 45
    GameSound* voices[5] = {};  // damaged, penguin throw, rush, activated (stages 1-3), activated (stage 4)
    jz3Sprite* fireimage = nullptr;  // keeps the pandas' fire picture loaded

    ~EnemyA() override;
    int init() override;
    void update() override;
    int damage() override;
    void activate() override;

protected:
    const char* walkfile(int letter) const override;
    walkrange range() const override;
    int stepsize() const override;
    void chooseWalk() override;

private:
    void throwpenguins();
    void stunned();
};

class EnemyC : public Enemy {
public:
    // The barrier pose's counter is the wind-up field the demonstration
    // player watches.
    int32_t& pose() { return windup; }
    int32_t barrier = 0;  // frames left of the barrier
    jz3Sprite* barriersprite = nullptr;
    GameSound* voices[4] = {};  // damaged, activated (stages 1-3), barrier pose, activated (stage 4)

    ~EnemyC() override;
    int init() override;
    void update() override;
    int draw(int front) override;
    int damage() override;
    void activate() override;

protected:
    const char* walkfile(int letter) const override;
    walkrange range() const override;
};

class EnemyGopu : public Enemy {
public:
    int32_t attack = 0;     // 0 laser, 1 fireballs, 2 frost trail
    int32_t transform = 0;  // frames left of the change at the first-half point
    GameSound* sound = nullptr;       // "SE\siro.WAV"
    jz3Sprite* gopuimage = nullptr;  // keeps the changed picture loaded

    ~EnemyGopu() override;
    int init() override;
    void update() override;
    void activate() override;

protected:
    const char* walkfile(int letter) const override;
    walkrange range() const override;

private:
    void fire();
};

class EnemyB : public Enemy {
public:
    int32_t pause = 0;   // frames of standing still after an attack
    int32_t attack = 0;  // 0 sparkles, 1 small bomb, 2 big bomb, 3 fire
    GameSound* voices[4] = {};  // damaged, sparkles, attack, activated
    jz3Sprite* bombimage = nullptr;  // keeps the bombs' ring picture loaded

    ~EnemyB() override;
    int init() override;
    void update() override;
    int damage() override;
    void activate() override;

protected:
    const char* walkfile(int letter) const override;
    walkrange range() const override;

private:
    void release();
};

// The enemies of stage n (1 to 4) in the order the stage setup appends
// them, with their places.
struct stageenemy {
    Enemy::kind kind;
    int x, y;
};
struct stagetable {
    const stageenemy* enemies;
    int count;
};
stagetable stageenemies(int stage);
// A new enemy of a kind, initialised and placed.
Enemy* makeenemy(Enemy::kind kind, int x, int y);
