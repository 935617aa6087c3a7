// The magic ball: throw flight, bounces off the field's walls, landing,
// glowing while it rests, kicks, and the end of its life.
#include "minigame/datapath.h"
#include "minigame/game.h"
#include "minigame/gamesound.h"
#include "minigame/player.h"

namespace {

// Geometry by level: hitx, hitsize (= hitheight), centery, life after landing.
struct ballgeometry {
    int hitx, size, centery, life;
};
// In each row hitx plus half the size is 15.5, so a bigger ball stays centred on the same column.
constexpr ballgeometry geometry[4] = {{12, 7, 23, 60}, {9, 13, 21, 300}, {6, 19, 18, 720}, {3, 25, 15, 1800}};

}  // namespace

Ball::Ball() {
    bound = new GameSound("SE\\bound.wav");
    fall = new GameSound("SE\\fall.wav");
    glowsprite = new jz3Sprite;
    glowsprite->load(dataPath("Images\\action\\chars\\soranball\\soranball2.cmp").c_str(), 1, 1);
    glowsprite->setblend(jz3alphaop_translucent, 0);
}

Ball::~Ball() {
    delete bound;
    delete fall;
    delete glowsprite;
}

// Only the picture decides the result; a failed animation file goes unreported.
int Ball::init() {
    const int loaded = load(dataPath("Images\\action\\chars\\soranball\\soranball.cmp").c_str(), 1, 1);
    readanimfile(dataPath("Images\\action\\chars\\soranball\\sb_1.txt").c_str());
    return loaded;
}

void Ball::launch(int lvl, int dir, float px, float py) {
    level = lvl;
    explode = 0;
    // The flight takes 32 updates at 3 * level pixels each, so a level 2 ball covers 192 pixels.
    flight = 32;
    hity = 26;
    // Any other level keeps the hit box the ball already has.
    if (lvl >= 1 && lvl <= 4) {
        const ballgeometry& g = geometry[lvl - 1];
        hitx = g.hitx;
        hitsize = hitheight = g.size;
        centery = g.centery;
    }
    heading = dir;
    setposition(px, py);
    glow = 32.0f;
    glowstep = -1.0f;
}

// The kick lasts 20 updates at twice this speed: 1.5 carries the ball 60 pixels.
void Ball::kick(int dir, float kickspeed) {
    heading = dir;
    kickframes = 20;
    speed = kickspeed;
}

// A step that would pass a wall stops at it, the rest of the distance is dropped, and the heading
// is reversed for the next step. Odd headings do not move the ball.
void Ball::travel(float step, bool falls) {
    float nx = x, ny = y;
    bool bounced = false;
    switch (heading) {
        case 0:
            ny += step;
            // hity marks the lower edge of the hit box, so the ball turns when that edge reaches
            // 432.
            if (ny >= float(432 - hity)) {
                ny = float(432 - hity);
                heading = 4;
                bounced = true;
            }
            break;
        case 4:
            ny -= step;
            // The upper edge is y + hity - hitheight and must not pass 48: for level 1 the limit
            // is 7 - 26 + 48 = 29.
            if (ny <= float(hitheight - hity + 48)) {
                ny = float(hitheight - hity + 48);
                heading = 0;
                bounced = true;
            }
            break;
        case 6:
            nx -= step;
            if (falls) ny += 1.0f;
            if (nx <= float(64 - hitx)) {
                nx = float(64 - hitx);
                heading = 2;
                bounced = true;
            }
            break;
        case 2:
            nx += step;
            if (falls) ny += 1.0f;
            if (nx >= float(576 - hitx - hitsize)) {
                nx = float(576 - hitx - hitsize);
                heading = 6;
                bounced = true;
            }
            break;
        default:
            break;
    }
    if (bounced && bgmflag) bound->play(1);
    setposition(nx, ny);
}

void Ball::update() {
    // A kick during the flight adds to it: both moves run in the same update, along the heading
    // that the kick set.
    if (kickframes != 0) {
        --kickframes;
        travel(2.0f * speed, false);
    }
    if (flight != 0) {
        --flight;
        travel(3.0f * float(level), true);
        if (flight == 0) {
            if (bgmflag) fall->play(1);
            // The countdown starts on landing, so time in the air does not shorten it.
            life = level >= 1 && level <= 4 ? geometry[level - 1].life : geometry[0].life;
        }
    } else {
        glow += glowstep;
        // After the first drop from 32 the glow swings between about 24 and 32 in steps of 0.3.
        if (glow >= 32.0f) glowstep = -0.3f;
        else if (glow <= 24.0f) glowstep = 0.3f;
        setblend(jz3alphaop_translucent, int16_t(trunci(glow)));
        --life;
        // The second picture fades in over the last 186 updates: nothing at 186, 15 at 96 and 31
        // at 0.
        glowsprite->setblend(jz3alphaop_translucent, int16_t(life <= 186 ? (186 - life) / 6 : 0));
        if (life <= 0) {
            glowsprite->setblend(jz3alphaop_normal, 0);
            // The ball only raises this flag; it creates no blast itself.
            explode = 1;
        }
    }
    glowsprite->setposition(x, y);
}

int Ball::draw(int front) {
    if (curframe && curframe->kind == actorpicture) {
        plat::rect r = curframe->rect();
        render(&r, front);
        // The second picture uses the same rectangle, so both images need the same cell layout.
        glowsprite->render(&r, front);
    } else if (!animfile[0]) {
        render(nullptr, front);
        glowsprite->render(nullptr, front);
    }
    return 1;
}
