// The player's mascot: movement, dash, direction lock, charging and
// throwing, kicks, hits and re-entry, and the demonstration player.
#include <cstdlib>

#include "engine/process.h"
#include "minigame/datapath.h"
#include "minigame/game.h"
#include "minigame/gamerand.h"
#include "minigame/gamesound.h"
#include "minigame/player.h"
#include "platform/input.h"

namespace {

// Kept once for the plug-in from frame to frame: the direction lock of the
// previous frame and the demonstration player's virtual keys.
bool lastlockknown = false;
bool lastlock = false;
// These outlive the frame because a press is a sequence of states: pressed, held, released, up.
jz3ButtonState vleft = BUTTON_UP, vright = BUTTON_UP, vup = BUTTON_UP, vdown = BUTTON_UP, vthrow = BUTTON_UP;

// Indexed by direction code: 0 down, 2 right, 4 up, 6 left. The odd entries are null, so walk and
// dash must be given an even code from 0 to 6.
const char* const walkfiles[8] = {"Images\\action\\chars\\soran\\s_f_w.txt", nullptr,
                                  "Images\\action\\chars\\soran\\s_r_w.txt", nullptr,
                                  "Images\\action\\chars\\soran\\s_b_w.txt", nullptr,
                                  "Images\\action\\chars\\soran\\s_l_w.txt", nullptr};
const char* const dashfiles[8] = {"Images\\action\\chars\\soran\\s_f_d.txt", nullptr,
                                  "Images\\action\\chars\\soran\\s_r_d.txt", nullptr,
                                  "Images\\action\\chars\\soran\\s_b_d.txt", nullptr,
                                  "Images\\action\\chars\\soran\\s_l_d.txt", nullptr};

bool isdown(jz3ButtonState s) { return s == BUTTON_PRESSED || s == BUTTON_HELD; }

// The four directions in the order the mascot looks at them, with their
// codes.
struct dirstates {
    jz3ButtonState key, joy;
    int code;
};
void directions(const PlayerInput& in, dirstates (&out)[4]) {
    out[0] = {in.keydown, in.joydown, 0};
    out[1] = {in.keyup, in.joyup, 4};
    out[2] = {in.keyleft, in.joyleft, 6};
    out[3] = {in.keyright, in.joyright, 2};
}
// When several directions share the state, the order of directions decides: down and right held
// together give 0, down. Keyboard and joystick count alike; -1 means that no direction matches.
int firstwith(const PlayerInput& in, jz3ButtonState state) {
    dirstates d[4];
    directions(in, d);
    for (auto& s : d)
        if (s.key == state || s.joy == state) return s.code;
    return -1;
}

int64_t absdiff(double a, double b) { return std::llabs(int64_t(trunci(a - b))); }

}  // namespace

// Puts the file-wide state back to its start values; otherwise a lock or virtual key left over
// from one game would be taken for the previous frame of the next.
void Player::resetmodulestate() {
    lastlockknown = false;
    lastlock = false;
    vleft = vright = vup = vdown = vthrow = BUTTON_UP;
}

PlayerInput Player::readinput() {
    PlayerInput in{};
    in.keydown = registeredkey(plat::DIK_DOWN);
    in.keyup = registeredkey(plat::DIK_UP);
    in.keyleft = registeredkey(plat::DIK_LEFT);
    in.keyright = registeredkey(plat::DIK_RIGHT);
    in.throwkey = registeredkey(plat::DIK_SPACE);
    // The lock asks for BUTTON_HELD, so a key that is merely BUTTON_PRESSED does not lock yet.
    in.lock = registeredkey(plat::DIK_LSHIFT) == BUTTON_HELD || registeredkey(plat::DIK_RSHIFT) == BUTTON_HELD;
    in.joydown = in.joyup = in.joyleft = in.joyright = in.throwbutton = BUTTON_UP;
    if (jz3InputState* s = currentprocess ? currentprocess->input : nullptr) {
        in.joydown = s->joydown;
        in.joyup = s->joyup;
        in.joyleft = s->joyleft;
        in.joyright = s->joyright;
        in.throwbutton = s->joybutton[0];
        in.lock = in.lock || s->joybutton[1] == BUTTON_HELD || s->joybutton[6] == BUTTON_HELD ||
                  s->joybutton[7] == BUTTON_HELD;
    }
    return in;
}

Player::Player() {
    chargestart = new GameSound("SE\\ora1.wav");
    charging = new GameSound("SE\\ora2.wav");
    levelup = new GameSound("SE\\ballup.wav");
    kicksound = new GameSound("SE\\kick.wav");
    ballimage = new jz3Sprite;
    ballimage->load(dataPath("Images\\action\\chars\\soranball\\soranball.cmp").c_str(), 1, 1);
    ballglowimage = new jz3Sprite;
    ballglowimage->load(dataPath("Images\\action\\chars\\soranball\\soranball2.cmp").c_str(), 1, 1);
}

Player::~Player() {
    delete aura;
    delete ballicon;
    delete chargestart;
    delete charging;
    delete levelup;
    delete kicksound;
    delete ballimage;
    delete ballglowimage;
}

// May run again on the same object: the counters start over, while the aura and the ball icon are
// made once and kept.
int Player::init() {
    invulnerable = reentering = reentrydelay = hit = dashing = tapwindow = charge = kicklock = 0;
    speed = 3.0f;
    direction = 4;
    hitsize = 32;
    hitheight = 30;
    hitx = 0;
    hity = 40;
    const int loaded = load(dataPath("Images\\action\\chars\\soran\\soran.cmp").c_str(), 1, 1);
    // The aura and the ball icon exist whatever happens to the mascot's
    // own picture.
    if (!aura) {
        aura = new Actor;
        aura->load(dataPath("Images\\action\\chars\\soran\\ora.cmp").c_str(), 0, 1);
        aura->readanimfile(dataPath("Images\\action\\chars\\soran\\ora.txt").c_str());
        aura->setblend(jz3alphaop_additive, 30);
    }
    if (!ballicon) {
        ballicon = new Actor;
        ballicon->load(dataPath("Images\\action\\chars\\soranball\\soranball.cmp").c_str(), 1, 1);
    }
    if (!loaded) return 0;
    readanimfile(dataPath(walkfiles[4]).c_str());
    return 1;
}

void Player::startReentry() {
    reentrydelay = 45;
    reentering = 1;
}

void Player::walk(int dir) {
    readanimfile(dataPath(walkfiles[dir]).c_str());
    direction = dir;
}

void Player::dash(int dir) { readanimfile(dataPath(dashfiles[dir]).c_str()); }

// Returns true while re-entry still owns the mascot. It waits out the 45 frames set by
// startReentry, then rises one pixel a frame until y is 384 or less. On that last step it clears
// the hit, grants 180 frames of invulnerability and returns false, so normal control resumes
// within the same frame.
bool Player::reentrystep() {
    if (!reentering) return false;
    if (reentrydelay != 0) {
        --reentrydelay;
        return true;
    }
    setposition(x, y - 1.0f);
    if (y > 384) return true;
    hit = 0;
    invulnerable = 180;
    reentering = 0;
    return false;
}

void Player::update() {
    if (currentgame && currentgame->demo) {
        demostep();
        return;
    }
    // Re-entry has to be stepped before the hit test, because it is what clears the hit; the other
    // way round a hit mascot would never come back.
    if (reentrystep() || hit) return;
    if (invulnerable != 0) --invulnerable;
    PlayerInput in = readinput();
    move(in);
    chargestep(in.throwkey, in.throwbutton);
}

// Turns the button states into facing, dash and position, then kicks balls that were walked into.
// Both the real player and the demonstration player come through here, once a frame and before
// chargestep.
void Player::move(const PlayerInput& in) {
    if (!lastlockknown) {
        lastlock = in.lock;
        lastlockknown = true;
    }
    // For 15 frames after a kick the mascot stands still and any dash ends. On the last of them it
    // turns to a direction still held, unless locked.
    if (kicklock != 0) {
        --kicklock;
        dashing = 0;
        if (!in.lock && kicklock == 0)
            if (int d = firstwith(in, BUTTON_HELD); d >= 0) walk(d);
        return;
    }
    dirstates dirs[4];
    directions(in, dirs);
    bool released = false;
    for (auto& d : dirs) released = released || d.key == BUTTON_RELEASED || d.joy == BUTTON_RELEASED;
    // Letting go of one key, or of the lock, turns the mascot to a direction still held: with down
    // and left held, releasing left makes it face down.
    if (!in.lock && (released || lastlock))
        if (int d = firstwith(in, BUTTON_HELD); d >= 0) walk(d);
    lastlock = in.lock;

    bool newpress = false;
    if (int d = firstwith(in, BUTTON_PRESSED); d >= 0) {
        // A second press in the faced direction while the tap window is open starts a dash; any
        // other press just turns the mascot, and under the lock not even that.
        if (tapwindow != 0 && direction == d) {
            dash(d);
            dashing = 1;
            if (!in.lock) {
                direction = d;
                newpress = true;
            }
        } else if (!in.lock) {
            walk(d);
            newpress = true;
        }
    }
    // Stays set once a dash has happened, whereas dashing ends with the dash.
    if (dashing && !dashed) dashed = 1;

    // The uncharged speed of 3 gives steps of 3, or 6 when dashing; a full charge slows them to 1
    // and 4.
    const float step = 3.0f * float(dashing) + speed;
    float nx = x, ny = y;
    bool any = false;
    for (auto& d : dirs) {
        // Movement needs a held key, so the frame of the press itself does not move the mascot.
        // Opposite keys cancel out but still count as moving.
        if (d.key != BUTTON_HELD && d.joy != BUTTON_HELD) continue;
        any = true;
        if (d.code == 0) ny += step;
        else if (d.code == 4) ny -= step;
        else if (d.code == 6) nx -= step;
        else nx += step;
    }
    moved = any ? 1 : 0;
    if (moved && in.lock) strafed = 1;
    // During a shake the mascot keeps its place, yet moved stays set, so the kick test below still
    // runs.
    if (currentgame && currentgame->shake != 0) {
        nx = x;
        ny = y;
    }
    // The limits apply to the hit area, not to the picture's corner. With the values from init, x
    // stays within 52 to 556 and y within 12 to 392.
    const float minx = float(68 - hitx - hitsize / 2), maxx = float(572 - hitx - hitsize / 2);
    const float miny = float(52 - hity), maxy = float(432 - hity);
    nx = nx < minx ? minx : nx > maxx ? maxx : nx;
    ny = ny < miny ? miny : ny > maxy ? maxy : ny;
    setposition(nx, ny);
    if (aura) {
        aura->setposition(x - 16, y - 16);
        aura->stepanimation();
    }

    if (moved && currentgame) {
        for (Ball* k = currentgame->balls; k; k = static_cast<Ball*>(k->next)) {
            // Balls in flight or already kicked are passed over, so one kick is not repeated on
            // the same rolling ball.
            if (k->flight != 0 || k->kickframes != 0) continue;
            // The reach grows with the ball: a hitheight of 30 gives 15 + 8 = 23 pixels. Squares
            // are compared, and a ball at exactly that distance is not kicked.
            const int64_t r = (k->hitheight + 1) / 2 + 8;
            if (distancesquared(trunci(k->x + 16), trunci(k->y + k->centery), trunci(x + 16), trunci(y + 32)) >=
                squared(r))
                continue;
            kicked = 1;
            if (bgmflag) kicksound->play(1);
            k->kick(direction, speed + (dashing ? 3.0f : 0.0f));
            kicklock = 15;
        }
    }

    // The press is tested first because its frame has no held key and moved may be 0; otherwise a
    // dash would end in the frame that starts it. The window loses one at once, so a second tap
    // counts up to 19 frames later.
    if (newpress) tapwindow = 20;
    else if (!moved) dashing = 0;
    if (tapwindow != 0) --tapwindow;
}

// The charge counts frames of holding the throw key, up to 240. Releasing it at 30 or more throws
// a ball of that charge; a shorter hold is dropped. The frame of the press changes nothing, as it
// is neither up nor held.
void Player::chargestep(jz3ButtonState key, jz3ButtonState button) {
    const bool up = !isdown(key) && !isdown(button);
    if (up) {
        if (charge != 0) {
            charging->stop();
            if (aura) aura->clear(0);
            if (ballicon) ballicon->clear(0);
            // The ball takes its strength from charge, so this must come before the reset below.
            if (charge >= 30 && currentgame) currentgame->spawnBall(charge, direction, trunci(x), trunci(y - 20));
        }
        charge = 0;
        speed = 3.0f;
    } else if ((key == BUTTON_HELD || button == BUTTON_HELD) && canCharge) {
        if (bgmflag) {
            // A charge of 0 marks the first held frame, where the sounds are started; later frames
            // keep the charging sound looping.
            if (charge == 0) {
                chargestart->play(1);
                charging->play(0);
            } else {
                charging->loop();
            }
        }
        // Stopping at 240 keeps the last level from being announced again in each further frame.
        if (charge < 240) {
            ++charge;
            static const struct {
                int frames;
                float speed;
                const char* anim;
            } levels[4] = {{30, 2.5f, "Images\\action\\chars\\soranball\\sb_1.txt"},
                           {60, 2.0f, "Images\\action\\chars\\soranball\\sb_2.txt"},
                           {120, 1.5f, "Images\\action\\chars\\soranball\\sb_3.txt"},
                           {240, 1.0f, "Images\\action\\chars\\soranball\\sb_4.txt"}};
            for (auto& l : levels) {
                // The charge rises by one a frame, so testing for equality fires each level once:
                // frame 60, for example, sets speed 2.0 and the second ball animation.
                if (charge != l.frames) continue;
                speed = l.speed;
                if (ballicon) ballicon->readanimfile(dataPath(l.anim).c_str());
                if (bgmflag) levelup->play(1);
            }
        }
    }
    if (charge >= 30) {
        charged = 1;
        if (ballicon) {
            ballicon->setposition(x, y - 20);
            ballicon->stepanimation();
        }
    }
}

int Player::draw(int front) {
    if (invulnerable != 0) {
        // Blinking: shown in 4 frames of every 10.
        clear(1);
        if (invulnerable % 10 >= 6) Actor::draw(front);
    } else {
        Actor::draw(front);
    }
    // The aura shows from the first charged frame, the ball icon not before 30, when a release
    // would really throw.
    if (charge != 0 && aura) aura->draw(front);
    if (charge >= 30 && ballicon) ballicon->draw(front);
    return 1;
}

// Returns 0 and changes nothing while invulnerable. Otherwise the charge is dropped without a
// throw, and hit stops update until re-entry clears it.
int Player::damage() {
    if (invulnerable != 0) return 0;
    charge = 0;
    if (aura) aura->clear(1);
    if (ballicon) ballicon->clear(1);
    readanimfile(dataPath("Images\\action\\chars\\soran\\s_dm.txt").c_str());
    hit = 1;
    direction = 4;
    return 1;
}

// Chooses wished directions L, R, U, D and the throw wish S, turns them into virtual key states,
// and feeds those to the same move and chargestep as real input. Later blocks overrule earlier
// ones: random wandering, then dodging hazards, then fleeing the enemy.
void Player::demostep() {
    if (demowait != 0) {
        --demowait;
        return;
    }
    if (reentrystep() || hit) return;
    if (invulnerable != 0) --invulnerable;

    // Without an enemy on the field there is nothing to aim at or flee from.
    Actor* enemy = currentgame ? currentgame->enemies : nullptr;
    const int ex = enemy ? trunci(enemy->x) : 0, ey = enemy ? trunci(enemy->y) : 0;
    const float px = x, py = y;
    int L = 0, R = 0, U = 0, D = 0, S = 0;
    // Grows with the charge level and raises the chance of a throw when hazards are about.
    const int T = charge >= 240 ? 128 : charge >= 120 ? 96 : charge >= 60 ? 64 : charge >= 30 ? 32 : 0;

    if (enemy && (enemy->windup != 0 || dashing)) {
        // Line up with the enemy and throw when facing it.
        auto face = [&](int want, int& key) {
            if (direction == want) S = 0;
            else key = 1;
        };
        if (px - 20 < ex && ex < px + 20) {
            if (ey > py) face(0, D);
            else face(4, U);
        } else if (py - 20 < ey && ey < py + 20) {
            if (ex > px) face(2, R);
            else face(6, L);
        } else {
            S = 1;
            if (ex > px) R = 1;
            else L = 1;
            if (ey > py) D = 1;
            else U = 1;
        }
    }

    // Holds the throw key until the charge is full, then draws a pause of 0 to 179 frames before
    // charging again.
    if (demochargetimer != 0) --demochargetimer;
    else if (charge >= 240) demochargetimer = trunci(gamerandunit() * 180);
    else S = 1;

    // Down comes up in about 1 of 3 frames, and up is drawn only if down failed, so in about 2 of
    // 9. Right gets about 1 in 2, left about 1 in 6.
    D = trunci(gamerandunit() * 3) == 0 ? 1 : 0;
    if (D == 0) U = trunci(gamerandunit() * 3) == 0 ? 1 : 0;
    R = trunci(gamerandunit() * 2) == 0 ? 1 : 0;
    if (R == 0) L = trunci(gamerandunit() * 3) == 0 ? 1 : 0;

    if (currentgame && currentgame->hazards) {
        if (demochargetimer != 0) {
            --demochargetimer;
        } else if (gamerandunit() * (144 - T) < 2.0) {
            S = 0;
            demochargetimer = trunci(gamerandunit() * 180);
        } else {
            S = 1;
        }
        // A hazard within 32 pixels of the mascot's height is dodged up or down, one within 32
        // pixels of its column sideways, in both cases toward the middle of the screen. The
        // distances kept here let a nearer hazard overrule a farther one.
        int64_t bestx = 640, besty = 480;
        for (Actor* h = currentgame->hazards; h; h = h->nextactor()) {
            const float hx = h->x, hy = h->y;
            if (py - 32 < hy && hy < py + 32) {
                const int64_t d = absdiff(hx, px);
                if (d < bestx) {
                    if (U == 0) {
                        if (py <= 240) D = 1, U = 0;
                        else U = 1, D = 0;
                    }
                    bestx = d;
                }
            } else if (px - 32 < hx && hx < px + 32) {
                const int64_t d = absdiff(hy, py);
                if (d < besty) {
                    if (L == 0) {
                        if (px <= 320) R = 1, L = 0;
                        else L = 1, R = 0;
                    }
                    besty = d;
                }
            }
        }
    }

    // An enemy that is not stunned is fled on each axis where it is closer than 120: at ex 200 and
    // px 250 the mascot goes right. Clearing the hold timer makes the choice take effect in this
    // frame.
    if (enemy && enemy->stun == 0) {
        if (absdiff(ex, px) < 120) {
            if (ex < px) R = 1, L = 0;
            else L = 1, R = 0;
            demoholdtimer = 0;
        }
        if (absdiff(ey, py) < 120) {
            if (ey < py) D = 1, U = 0;
            else U = 1, D = 0;
            demoholdtimer = 0;
        }
    }

    const int h = trunci(gamerandunit() * 60);
    // A choice of directions is held for up to 59 frames, so the mascot walks instead of
    // trembling. Meanwhile the states must still advance: a key left at BUTTON_PRESSED would look
    // like a new press in each frame and start dashes.
    if (demoholdtimer != 0) {
        --demoholdtimer;
        for (jz3ButtonState* v : {&vleft, &vright, &vup, &vdown}) {
            if (*v == BUTTON_PRESSED) *v = BUTTON_HELD;
            else if (*v == BUTTON_RELEASED) *v = BUTTON_UP;
        }
    } else {
        jz3buttonstep(vleft, L != 0);
        jz3buttonstep(vright, R != 0);
        jz3buttonstep(vup, U != 0);
        jz3buttonstep(vdown, D != 0);
        demoholdtimer = h;
    }
    // Stepped outside the hold timer, so a throw does not wait for the next change of direction.
    jz3buttonstep(vthrow, S == 1);

    PlayerInput in{};
    in.keydown = in.joydown = vdown;
    in.keyup = in.joyup = vup;
    in.keyleft = in.joyleft = vleft;
    in.keyright = in.joyright = vright;
    in.lock = false;
    in.throwkey = in.throwbutton = vthrow;
    move(in);
    chargestep(vthrow, vthrow);
}
