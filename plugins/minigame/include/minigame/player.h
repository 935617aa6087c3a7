// The player's mascot and its magic balls.
//
// The mascot walks the play field (64, 48)-(576, 432), dashes on a double
// tap, moves without turning while the direction lock is held, charges a
// ball in four levels while the throw button is held and throws it on
// release, kicks resting balls it walks into, and after a hit comes back
// from below the field.  In a demonstration an automatic player drives the
// same inputs.
#pragma once
#include <cstdint>

#include "jz3/inputstate.h"
#include "minigame/actor.h"

class GameSound;

// What the mascot reads each frame: the four directions from keys and
// controller, the direction lock, and the throw key and button.
struct PlayerInput {
    jz3ButtonState keydown, keyup, keyleft, keyright;
    jz3ButtonState joydown, joyup, joyleft, joyright;
    bool lock;
    jz3ButtonState throwkey, throwbutton;
};

class Player : public Actor {
public:
    int32_t hit = 0;          // from a hit until the re-entry ends
    int32_t canCharge = 1;    // the throw button charges
    int32_t moved = 0;        // a direction moved the mascot this frame
    int32_t dashed = 0;       // a dash happened (never cleared here)
    int32_t strafed = 0;      // moved with the lock held (never cleared here)
    int32_t charged = 0;      // a charge reached 30 frames (never cleared here)
    int32_t kicked = 0;       // kicked a ball (never cleared here)
    int32_t charge = 0;       // frames the throw button was held, 0 to 240
    int32_t kicklock = 0;     // frames of standing still after a kick
    int32_t tapwindow = 0;    // frames in which a second press starts a dash
    int32_t dashing = 0;
    Actor* aura = nullptr;    // the charging aura
    Actor* ballicon = nullptr;  // the ball over the head while charging
    jz3Sprite* ballimage = nullptr;      // kept loaded, never drawn
    jz3Sprite* ballglowimage = nullptr;  // kept loaded, never drawn
    GameSound* chargestart = nullptr;    // "SE\ora1.wav"
    GameSound* charging = nullptr;       // "SE\ora2.wav"
    GameSound* levelup = nullptr;        // "SE\ballup.wav"
    GameSound* kicksound = nullptr;      // "SE\kick.wav"
    int32_t invulnerable = 0;
    int32_t reentering = 0;
    int32_t reentrydelay = 0;
    int32_t demowait = 45;
    int32_t demochargetimer = 0;
    int32_t demoholdtimer = 0;

    Player();
    ~Player() override;

    int init() override;
    void update() override;
    int draw(int front) override;
    int damage() override;

    void setInvulnerable(int frames) { invulnerable = frames; }
    void startReentry();

    // The input steps, also driven directly by tests.
    void move(const PlayerInput& in);
    void chargestep(jz3ButtonState key, jz3ButtonState button);
    // One frame of the demonstration player.
    void demostep();

    // The input this frame from the application's input block.
    static PlayerInput readinput();
    // The module-wide states the mascot keeps between frames (the last
    // lock state and the demonstration's virtual keys) back to their start.
    static void resetmodulestate();

private:
    void walk(int dir);
    void dash(int dir);
    // Re-entry from below; true when the frame ends here.
    bool reentrystep();
};

class Ball : public Actor {
public:
    int32_t heading = 0;     // 0, 2, 4 or 6
    float glow = 32.0f;      // translucency level while resting, 24 to 32
    float glowstep = -1.0f;
    int32_t life = 0;        // frames left before a resting ball explodes
    GameSound* bound = nullptr;  // "SE\bound.wav"
    GameSound* fall = nullptr;   // "SE\fall.wav"
    jz3Sprite* glowsprite = nullptr;
    int32_t level = 1;
    int32_t flight = 0;      // frames of throw flight left
    int32_t kickframes = 0;  // frames of kick travel left
    int32_t explode = 0;     // the game object turns the ball into a blast
    int32_t centery = 0;     // y offset of the ball's centre

    Ball();
    ~Ball() override;

    int init() override;
    void update() override;
    int draw(int front) override;

    void launch(int level, int heading, float x, float y);
    void kick(int heading, float speed);

private:
    // Moves by step along the heading, bouncing off the field's walls.
    void travel(float step, bool falls);
};

// The module-wide input and geometry constants the two classes share.
namespace playfield {
constexpr int left = 64, top = 48, right = 576, bottom = 432;
}
