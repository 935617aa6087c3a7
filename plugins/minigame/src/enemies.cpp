// The four enemy kinds: their walk, wind-ups, stuns and attacks, damage and
// activation at the first-half point, and the enemies of each stage.
#include "minigame/enemies.h"

#include <algorithm>
#include <string>

#include "minigame/attacks.h"
#include "minigame/blasts.h"
#include "minigame/datapath.h"
#include "minigame/game.h"
#include "minigame/gamerand.h"
#include "minigame/gamesound.h"
#include "minigame/player.h"

namespace {

// A voice or sound that plays once when its flag is on; an enemy whose
// picture failed to load has none.
void say(GameSound* s, int32_t flag) {
    if (s && flag) s->play(1);
}

// Without a current game the stage counts as 0, which matches neither the test for stage 2 in
// EnemyC::damage() nor those for stage 4 in the activate() methods.
int gamestage() { return currentgame ? currentgame->stage : 0; }

// The picture an attack uses, kept loaded (never drawn) so that every
// attack object shares its texture.
jz3Sprite* keeploaded(const char* relative) {
    // The caller owns the sprite, also when the load fails, since the result is not tested. The
    // enemies store it once in init() and delete it in their destructors.
    auto* s = new jz3Sprite;
    s->load(dataPath(relative).c_str(), 1, 1);
    return s;
}

// A running counter is counted down: true while it still runs, which ends
// the enemy's frame; false when it was not running or ran out now (ranout
// tells which).
bool countdown(int32_t& counter, bool& ranout) {
    // A counter set to n holds the enemy for n - 1 calls and runs out on the nth. Set to 3, it
    // gives true, true, then false with ranout set; after that it gives false with ranout clear.
    // Callers that ignore ranout simply go on with their frame on the nth call.
    ranout = false;
    if (counter == 0) return false;
    if (--counter != 0) return true;
    ranout = true;
    return false;
}

}  // namespace

// Turns the eight directions into an index for the four-entry animation tables, which are ordered
// f, r, b, l. The diagonals 3 and 5 share the b entry with 4, and 1 and 7 share the f entry with
// 0. The default keeps the index within 0 to 3 even for the direction 9 that stunstep() sets.
int directionletter(int direction) {
    switch (direction) {
        case 2: return 1;
        case 3:
        case 4:
        case 5: return 2;
        case 6: return 3;
        default: return 0;  // 0, 1 and 7
    }
}

// ---------------------------------------------------------------------------
// The common walk

int Enemy::hitTest(int px, int py, int r) { return circlehittest(px, py, r); }

// The step is a whole number of pixels: a speed of 1.5 gives a step of 1, while walkstep() still
// takes the full 1.5 off walkleft.
int Enemy::stepsize() const { return trunci(speed); }

// True means that the stun has used up this frame. On the call where the stun runs out a new walk
// is chosen and the result is false, so the enemy already acts in that same frame.
bool Enemy::stunstep() {
    bool ended;
    if (countdown(stun, ended)) return true;
    if (ended) {
        // 9 is no direction: the new walk always reads its animation.
        direction = 9;
        chooseWalk();
    }
    return false;
}

void Enemy::readanim(const char* relative) { readanimfile(dataPath(relative).c_str()); }

int Enemy::initwith(int size, int centrex, int centrey, float pixels, const char* walk, const char* image) {
    stun = 0;
    hitsize = size;
    // The hit centre is an offset from the enemy's x and y, and the game adds it to the position
    // when it measures distances to balls and blasts.
    hitx = centrex;
    hity = centrey;
    speed = pixels;
    direction = 0;
    // The counters are set whatever happens to the picture, so an enemy
    // without one still waits before it acts.
    startdelay = 100;
    // With nothing left to walk, the first completed step brings walkleft below 0 and walkstep()
    // chooses a new walk.
    walkleft = 0;
    windup = 0;
    readanim(walk);
    // A failed load returns 0 before the position is set, and the init() methods then stop before
    // they make their sounds and kept pictures. Whatever must be valid in such an enemy has to be
    // set above this line.
    if (!load(dataPath(image).c_str(), 1, 1)) return 0;
    setposition(100, 100);
    return 1;
}

void Enemy::makesounds(GameSound** sounds, const char* const* files, int count) {
    // Filled slots are kept, so a second init() neither leaks nor reloads sounds. The slots must
    // start as null, and count must not exceed the length of either array.
    for (int i = 0; i < count; ++i)
        if (!sounds[i]) sounds[i] = new GameSound(files[i]);
}

void Enemy::chooseWalk() {
    const int d = trunci(gamerandunit() * 8);
    walkleft = float(trunci(gamerandunit() * 160));
    // When the drawn direction is the current one, the animation runs on without being read again
    // and just the length is renewed. Code that has put another animation on must therefore read
    // the walk itself or change direction first.
    if (d == direction) return;
    direction = d;
    readanim(walkfile(directionletter(d)));
}

// Tests the next position before moving, so a step never takes the enemy out of its range: with a
// right limit of 546, a step to 547 is refused. The refused step chooses a new walk and returns
// false, which is how EnemyA learns that its rush has met the edge.
bool Enemy::walkstep() {
    const steppoint p = integerstep(x, y, direction, stepsize());
    const walkrange w = range();
    if (p.x < w.left || p.x > w.right || p.y < w.top || p.y > w.bottom) {
        chooseWalk();
        return false;
    }
    setposition(float(p.x), float(p.y));
    walkleft -= speed;
    if (walkleft <= 0) chooseWalk();
    return true;
}

// ---------------------------------------------------------------------------
// Enemy A: penguins, pandas and the rush

namespace {
// The tables of walks, dashes and throws are all indexed by directionletter(), so their order f,
// r, b, l must stay the same.
const char* const awalks[4] = {"Images\\action\\chars\\a\\a_f_w.txt", "Images\\action\\chars\\a\\a_r_w.txt",
                               "Images\\action\\chars\\a\\a_b_w.txt", "Images\\action\\chars\\a\\a_l_w.txt"};
const char* const adashes[4] = {"Images\\action\\chars\\a\\a_f_d.txt", "Images\\action\\chars\\a\\a_r_d.txt",
                                "Images\\action\\chars\\a\\a_b_d.txt", "Images\\action\\chars\\a\\a_l_d.txt"};
const char* const athrows[4] = {"Images\\action\\chars\\a\\a_f_t.txt", "Images\\action\\chars\\a\\a_r_t.txt",
                                "Images\\action\\chars\\a\\a_b_t.txt", "Images\\action\\chars\\a\\a_l_t.txt"};
}  // namespace

EnemyA::~EnemyA() {
    for (auto* v : voices) delete v;
    delete fireimage;
}

const char* EnemyA::walkfile(int letter) const { return awalks[letter]; }
Enemy::walkrange EnemyA::range() const { return {46, 8, 546, 360}; }
// The speed is multiplied before it is truncated, so a rush at speed 1.0 moves 4 pixels a frame.
// walkleft still falls by the plain speed, so a rush can run out of walk and take a new direction
// before it meets an edge.
int EnemyA::stepsize() const { return rush ? trunci(speed * 4) : trunci(speed); }

int EnemyA::init() {
    rush = throwtimer = 0;
    if (!initwith(36, 24, 48, 1.0f, awalks[0], "Images\\action\\chars\\a\\a.cmp")) return 0;
    // The slots are used by number: 0 when damaged, 1 for the penguin throw, 2 for the start of a
    // rush, 3 for the activation and 4 for the activation in stage 4.
    static const char* const files[5] = {"Voice\\hemu\\STG_01G_03A.wav", "Voice\\hemu\\STG_01G_04A.wav",
                                         "Voice\\hemu\\STG_01G_06A.wav", "Voice\\hemu\\STG_01G_05A.wav",
                                         "Voice\\hemu\\STG_04G_01A.wav"};
    makesounds(voices, files, 5);
    if (!fireimage) fireimage = keeploaded("Images\\action\\effect\\fire.cmp");
    return 1;
}

void EnemyA::chooseWalk() {
    if (!rush) {
        Enemy::chooseWalk();
        return;
    }
    // A rush that goes on after a stun keeps to the first four directions.
    const int d = trunci(gamerandunit() * 4);
    if (d == direction) return;
    direction = d;
    readanim(adashes[directionletter(d)]);
}

// Throws five toys that share one facing and differ by their place i in the fan. The direction is
// first reduced to one of four facings: direction 5 has letter 2 and so throws along 4.
void EnemyA::throwpenguins() {
    const int l = directionletter(direction);
    static const int facings[4] = {0, 2, 4, 6};
    for (int i = 0; i < 5; ++i) {
        auto* p = new PenguinToy;
        p->init();
        p->setposition(x + 8, y + 20);
        p->setFan(facings[l], i);
        addhazard(p);
    }
}

// The checks run in order of priority, and a running counter ends the frame: the start delay, the
// wind-up of a rush, the throw, then the stun. Since the wind-up and the throw come before the
// stun, stunned() has to clear both.
void EnemyA::update() {
    bool ended;
    if (countdown(startdelay, ended)) return;
    if (countdown(windup, ended)) return;
    // The frame goes on after the wind-up, so the first step of the rush is taken in the same
    // frame that puts on the dash animation.
    if (ended) readanim(adashes[directionletter(direction)]);
    if (throwtimer != 0) {
        // The timer starts at 60, so the toys leave on the 15th frame of the throw, and the enemy
        // then stands for the remaining 45.
        if (--throwtimer == 45) throwpenguins();
        return;
    }
    if (stunstep()) return;

    const bool moved = walkstep();
    if (rush) {
        if (moved) return;
        // Into the edge of the range: the enemy stuns itself and the
        // screen shakes.
        rush = 0;
        damage();
        if (currentgame) currentgame->triggerShake();
    }

    Player* mascot = currentgame ? currentgame->player : nullptr;
    if (!rush && !gamefirsthalf() && mascot) {
        const float px = mascot->x, py = mascot->y;
        int want = -1;
        // A rush needs the mascot in a band 32 pixels wide in line with the enemy and at least 200
        // pixels away, and then has a chance of about 5 in 100 a frame. An enemy at (300, 50) with
        // the mascot at (320, 260) passes, as 308 <= 320 <= 340 and 210 >= 200, and wants
        // direction 0.
        if (x + 8 <= px && px <= x + 40) {
            if (py - y >= 200) {
                if (gamerandunit() * 100 <= 5) want = 0;
            } else if (y - py >= 200) {
                if (gamerandunit() * 100 <= 5) want = 4;
            }
        } else if (y + 16 <= py && py <= y + 48) {
            if (px - x >= 200) {
                if (gamerandunit() * 100 <= 5) want = 2;
            } else if (x - px >= 200) {
                if (gamerandunit() * 100 <= 5) want = 6;
            }
        }
        if (want >= 0) {
            say(voices[2], seflag);
            // rush is set already here, but the wind-up counter holds the enemy for 89 frames
            // before it moves. The direction is fixed now, so the mascot can step out of the line
            // in the meantime.
            windup = 90;
            rush = 1;
            direction = want;
            readanim(awalks[directionletter(want)]);
            return;
        }
    }

    const int firsthalf = gamefirsthalf();
    // About one frame in 1000 starts an attack in the first half and three in 1000 after it. The
    // draw for k then gives penguins about three times in four in the first half, as 501 to 1999
    // of 2000 values pass, and about half the time later.
    if (gamerandunit() * 1000 > (firsthalf ? 1 : 3)) return;
    const int k = trunci(gamerandunit() * (firsthalf ? 2000 : 1000));
    if (k > 500) {
        say(voices[1], seflag);
        throwtimer = 60;
        readanim(athrows[directionletter(direction)]);
    } else {
        auto* panda = new PandaToy;
        panda->init();
        panda->setposition(x + 8, y + 40);
        addhazard(panda);
    }
}

// Cancels whatever the enemy was doing. A throw or wind-up left running would be counted before
// the stun in update() and would go on while the enemy is stunned.
void EnemyA::stunned() {
    stun = 180;
    throwtimer = 0;
    readanim("Images\\action\\chars\\a\\a_dm.txt");
    rush = 0;
    windup = 0;
}

// An enemy already stunned refuses with 0. The game adds points on a 1, so a blast that covers the
// enemy for many frames scores once for a stun.
int EnemyA::damage() {
    if (stun != 0) return 0;
    say(voices[0], seflag);
    stunned();
    return 1;
}

void EnemyA::activate() {
    activated = 1;
    say(voices[gamestage() == 4 ? 4 : 3], seflag);
    // Calls stunned() and not damage(), so an enemy that is already stunned starts a full new
    // stun, and the damage voice does not play over the activation voice.
    stunned();
}

// ---------------------------------------------------------------------------
// Enemy C: the barrier

namespace {
const char* const cwalks[4] = {"Images\\action\\chars\\c\\c_f_w.txt", "Images\\action\\chars\\c\\c_r_w.txt",
                               "Images\\action\\chars\\c\\c_b_w.txt", "Images\\action\\chars\\c\\c_l_w.txt"};
}

EnemyC::~EnemyC() {
    for (auto* v : voices) delete v;
    delete barriersprite;
}

const char* EnemyC::walkfile(int letter) const { return cwalks[letter]; }
Enemy::walkrange EnemyC::range() const { return {46, 8, 546, 360}; }

int EnemyC::init() {
    barrier = 0;
    if (!initwith(36, 24, 48, 1.0f, "Images\\action\\chars\\C\\c_f_w.txt", "Images\\action\\chars\\C\\c.cmp"))
        return 0;
    static const char* const files[4] = {"Voice\\temiro\\STG_02G_02C.wav", "Voice\\temiro\\STG_02G_04C.wav",
                                         "Voice\\temiro\\STG_02G_03C.wav", "Voice\\temiro\\STG_04G_01C.wav"};
    makesounds(voices, files, 4);
    if (!barriersprite) {
        barriersprite = new jz3Sprite;
        barriersprite->create("baria", 48, 72, 0, 0);
        barriersprite->fill(128, 128, 128);
        barriersprite->setblend(jz3alphaop_additive, 16);
    }
    return 1;
}

void EnemyC::update() {
    bool ended;
    if (countdown(startdelay, ended)) return;
    // The barrier is counted before the stun and the pose, so it runs on through both. Its
    // strength follows from the count: 599 gives 1, 590 gives 10, and from 584 down it stays at
    // 16, a fade-in of 16 frames.
    if (barrier != 0) {
        --barrier;
        if (barriersprite) {
            barriersprite->setblend(jz3alphaop_additive, int16_t(std::min(600 - barrier, 16)));
            if (barrier == 0) barriersprite->clear(1);
        }
    }
    if (stunstep()) return;
    // pose() hands back the counter itself, so countdown() changes it in place and the assignments
    // below reach the same counter.
    if (countdown(pose(), ended)) return;
    if (ended) {
        // chooseWalk() reads nothing when it draws the current direction, so the walk is read
        // first; otherwise the pose could stay on while the enemy walks.
        readanim(cwalks[0]);
        barrier = 600;
        chooseWalk();
        if (barriersprite) barriersprite->setblend(jz3alphaop_additive, 0);
        return;
    }
    // The barrier needs the activation and the end of the former one, and then has a chance of
    // about 2 in 100 a frame. The enemy holds its pose first, and the barrier starts when the pose
    // runs out.
    if (barrier == 0 && activated && gamerandunit() < 0.02) {
        pose() = 160;
        readanim("Images\\action\\chars\\c\\c_p.txt");
        say(voices[2], seflag);
        return;
    }
    if (walkstep() && barriersprite) barriersprite->setposition(x, y);
}

int EnemyC::draw(int front) {
    Actor::draw(front);
    // The barrier is drawn after the enemy and so lies over it.
    if (barrier != 0 && barriersprite) barriersprite->render(nullptr, front);
    return 1;
}

int EnemyC::damage() {
    // A running barrier refuses the damage just as a stun does, and the 0 keeps the game from
    // adding points.
    if (stun != 0 || barrier != 0) return 0;
    say(voices[0], seflag);
    barrier = 0;
    // The pose is counted after the stun, so one left running would resume afterwards and still
    // raise the barrier.
    pose() = 0;
    stun = 180;
    readanim("Images\\action\\chars\\c\\c_dm.txt");
    // In stage 2 the gopu that follows this enemy is stunned with it.  The
    // list may hold anything after it, or nothing.
    if (gamestage() == 2) {
        // The cast gives null both for the end of the list and for another kind of actor. The
        // gopu's fields are written directly, and its wind-up is cleared so that no attack is
        // fired when the stun ends.
        if (auto* gopu = dynamic_cast<EnemyGopu*>(nextactor())) {
            gopu->stun = 180;
            gopu->windup = 0;
            gopu->readanimfile(dataPath("Images\\action\\chars\\gopu\\g_dm.txt").c_str());
        }
    }
    return 1;
}

void EnemyC::activate() {
    // From here on update() may raise barriers. The stun is set without reading an animation, so
    // the current one stays on.
    activated = 1;
    say(voices[gamestage() == 4 ? 3 : 1], seflag);
    stun = 180;
}

// ---------------------------------------------------------------------------
// The gopu: lasers, fireballs and frost trails

namespace {
const char* const gwalks[4] = {"Images\\action\\chars\\gopu\\g_f_w.txt", "Images\\action\\chars\\gopu\\g_r_w.txt",
                               "Images\\action\\chars\\gopu\\g_b_w.txt", "Images\\action\\chars\\gopu\\g_l_w.txt"};
// The wind-up of each attack (laser, fireballs, frost trail) by the
// direction's letter.
const char* const gwindups[3][4] = {
    {"Images\\action\\chars\\gopu\\gaff.txt", "Images\\action\\chars\\gopu\\garf.txt",
     "Images\\action\\chars\\gopu\\gabf.txt", "Images\\action\\chars\\gopu\\galf.txt"},
    {"Images\\action\\chars\\gopu\\gafr.txt", "Images\\action\\chars\\gopu\\garr.txt",
     "Images\\action\\chars\\gopu\\gabr.txt", "Images\\action\\chars\\gopu\\galr.txt"},
    {"Images\\action\\chars\\gopu\\gafl.txt", "Images\\action\\chars\\gopu\\garl.txt",
     "Images\\action\\chars\\gopu\\gabl.txt", "Images\\action\\chars\\gopu\\gall.txt"}};
}  // namespace

EnemyGopu::~EnemyGopu() {
    delete sound;
    delete gopuimage;
}

const char* EnemyGopu::walkfile(int letter) const { return gwalks[letter]; }
Enemy::walkrange EnemyGopu::range() const { return {46, -24, 466, 280}; }

int EnemyGopu::init() {
    attack = transform = 0;
    if (!initwith(72, 64, 72, 1.0f, gwalks[0], "Images\\action\\chars\\gopu\\oru.cmp")) return 0;
    if (!sound) sound = new GameSound("SE\\siro.WAV");
    // The second picture is held from the start, ready for update() to change to when the
    // transformation ends.
    if (!gopuimage) gopuimage = keeploaded("Images\\action\\chars\\gopu\\gopu.cmp");
    return 1;
}

void EnemyGopu::fire() {
    // The start delay serves again as the rest after an attack.
    startdelay = 30;
    // The number of fireballs, 5 to 14: a draw of 0.5 gives 10. It is drawn for the other attacks
    // too, which do not use it.
    const int n = trunci(gamerandunit() * 10 + 5);
    switch (attack) {
        case 0: {
            auto* laser = new Laser;
            laser->setposition(x, y);
            laser->setup(direction);
            addhazard(laser);
            break;
        }
        case 1:
            for (int i = 0; i < n; ++i) {
                auto* ball = new Fireball;
                ball->setposition(x + 64, y + 64);
                ball->launch(direction);
                addhazard(ball);
            }
            break;
        case 2: {
            auto* trail = new FrostTrail;
            trail->setposition(x + 64, y + 64);
            trail->setup(direction, 0);
            addhazard(trail);
            break;
        }
        default: break;
    }
}

void EnemyGopu::update() {
    bool ended;
    if (countdown(startdelay, ended)) return;
    // The stun is tested before the transformation and the wind-up, so both stand still during a
    // stun and go on after it.
    if (stunstep()) return;
    if (countdown(transform, ended)) return;
    if (ended) {
        load(dataPath("Images\\action\\chars\\gopu\\gopu.cmp").c_str(), 1, 1);
        return;
    }
    if (countdown(windup, ended)) return;
    if (ended) {
        fire();
        return;
    }
    if (gamerandunit() < 0.005) {
        windup = 60;
        say(sound, seflag);
        // Before the activation the attack is the laser, number 0. Afterwards all three can come:
        // a draw of 0.7 gives 2, the frost trail. The number also picks the row of gwindups, so
        // the table and the cases in fire() must keep the same order.
        attack = activated ? trunci(gamerandunit() * 3) : 0;
        readanim(gwindups[attack][directionletter(direction)]);
        return;
    }
    walkstep();
}

void EnemyGopu::activate() {
    activated = 1;
    readanim(gwalks[0]);
    // The gopu is not stunned like the other enemies: it stands for the transformation, and
    // update() changes the picture at its end. Clearing the wind-up drops an attack that was about
    // to be fired.
    transform = 180;
    windup = 0;
    speed = 1.5f;
}

// ---------------------------------------------------------------------------
// Enemy B: sparkle clouds, bombs and the fire

namespace {
// B has no left walk of its own: it walks left with C's.
const char* const bwalks[4] = {"Images\\action\\chars\\b\\b_f_w.txt", "Images\\action\\chars\\b\\b_r_w.txt",
                               "Images\\action\\chars\\b\\b_b_w.txt", "Images\\action\\chars\\c\\c_l_w.txt"};
const char* const baims[4] = {"Images\\action\\chars\\b\\b_f_a.txt", "Images\\action\\chars\\b\\b_r_a.txt",
                              "Images\\action\\chars\\b\\b_b_a.txt", "Images\\action\\chars\\b\\b_l_a.txt"};
}  // namespace

EnemyB::~EnemyB() {
    for (auto* v : voices) delete v;
    delete bombimage;
}

const char* EnemyB::walkfile(int letter) const { return bwalks[letter]; }
Enemy::walkrange EnemyB::range() const { return {46, 8, 546, 360}; }

int EnemyB::init() {
    pause = attack = 0;
    if (!initwith(36, 24, 48, 1.5f, "Images\\action\\chars\\B\\b_f_w.txt", "Images\\action\\chars\\B\\b.cmp"))
        return 0;
    static const char* const files[4] = {"Voice\\sawo_stg3\\STG_03G_02B.wav", "Voice\\sawo_stg3\\STG_03G_05B.WAV",
                                         "Voice\\sawo_stg3\\STG_03G_03B.WAV", "Voice\\sawo_stg3\\STG_03G_04B.WAV"};
    makesounds(voices, files, 4);
    if (!bombimage) bombimage = keeploaded("Images\\action\\effect\\burst2.cmp");
    return 1;
}

void EnemyB::release() {
    switch (attack) {
        case 0: {
            say(voices[1], voiceflag);
            const int m = trunci(gamerandunit() * 2 + 1);
            auto cloud = [&](int d) {
                auto* c = new SparkleCloud;
                c->setposition(x, y);
                c->setup(d & 7, m);
                addhazard(c);
            };
            if (activated) {
                for (int d = 0; d < 8; ++d) cloud(d);
            } else {
                // Adding 7 turns one step back without going negative, and the mask in cloud()
                // wraps the sum. Direction 0 gives 7, 0 and 1. All clouds of one release share the
                // same m.
                cloud(direction + 7);
                cloud(direction);
                cloud(direction + 1);
            }
            pause = 30;
            break;
        }
        case 1:
        case 2: {
            pause = attack == 1 ? 120 : 160;
            auto* bomb = new BombBlast;
            bomb->start(attack == 1 ? 2 : 5, trunci(x - 108), trunci(y - 96), 0);
            addhazard(bomb);
            break;
        }
        case 3: {
            auto* fire = new FireBlast;
            fire->startfire(8, trunci(x - 80), trunci(y - 80));
            addhazard(fire);
            // The fire stuns its own enemy, which takes the place of the pause that the other
            // attacks set. update() gets here with no stun running, so the damage is not refused.
            damage();
            break;
        }
        default: break;
    }
}

void EnemyB::update() {
    bool ended;
    if (countdown(startdelay, ended)) return;
    if (stunstep()) return;
    if (countdown(pause, ended)) return;
    if (ended) {
        chooseWalk();
        return;
    }
    if (countdown(windup, ended)) return;
    if (ended) {
        release();
        return;
    }
    if (gamerandunit() < 0.01) {
        // The activation opens the attacks 2 and 3. A draw of 0.6 gives 2 after it and 1 before
        // it.
        attack = activated ? trunci(gamerandunit() * 4) : trunci(gamerandunit() * 2);
        switch (attack) {
            case 0:
                readanim(baims[directionletter(direction)]);
                windup = 45;
                break;
            case 1:
                say(voices[2], voiceflag);
                readanim("Images\\action\\chars\\b\\b_c.txt");
                windup = 150;
                break;
            case 2:
                say(voices[2], voiceflag);
                readanim("Images\\action\\chars\\b\\b_c2.txt");
                windup = 195;
                break;
            default:
                say(voices[2], voiceflag);
                readanim("Images\\action\\chars\\b\\b_bomb.txt");
                windup = 160;
                break;
        }
    }
    walkstep();
}

int EnemyB::damage() {
    if (stun != 0) return 0;
    say(voices[0], seflag);
    stun = 180;
    readanim("Images\\action\\chars\\b\\b_dm.txt");
    // update() counts these after the stun, so a wind-up or pause left over would resume when the
    // stun ends.
    windup = pause = attack = 0;
    return 1;
}

void EnemyB::activate() {
    activated = 1;
    // In stage 4 enemies A and C speak at the activation and this one stays silent.
    if (gamestage() != 4) say(voices[3], seflag);
    stun = 180;
    windup = 0;
    pause = 0;
}

// ---------------------------------------------------------------------------
// The stages

stagetable stageenemies(int stage) {
    // The arrays are static, so the pointer in the returned table stays valid. The counts below
    // are written by hand and must follow any change of length. In stage 2 the gopu must come
    // directly after C, since EnemyC::damage() looks for it there.
    static const stageenemy one[] = {{Enemy::kinda, 296, 48}};
    static const stageenemy two[] = {{Enemy::kindc, 296, 48}, {Enemy::kindgopu, 296, 48}};
    static const stageenemy three[] = {{Enemy::kindb, 296, 48}};
    static const stageenemy four[] = {{Enemy::kindb, 296, 48}, {Enemy::kinda, 184, 80}, {Enemy::kindc, 408, 80}};
    switch (stage) {
        case 1: return {one, 1};
        case 2: return {two, 2};
        case 3: return {three, 1};
        case 4: return {four, 3};
        default: return {nullptr, 0};
    }
}

Enemy* makeenemy(Enemy::kind kind, int px, int py) {
    Enemy* e;
    switch (kind) {
        case Enemy::kinda: e = new EnemyA; break;
        case Enemy::kindc: e = new EnemyC; break;
        case Enemy::kindgopu: e = new EnemyGopu; break;
        default: e = new EnemyB; break;
    }
    // init() puts the enemy at (100, 100), so the real position has to be set after it. Its result
    // is not tested: an enemy without a picture still takes part. The caller owns the enemy.
    e->init();
    e->setposition(float(px), float(py));
    return e;
}
