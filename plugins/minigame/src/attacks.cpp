// The enemies' attacks and toys: penguins, pandas, lasers, fireballs, frost
// trails with their ice shards, and sparkle clouds.
#include "minigame/attacks.h"

#include "minigame/blasts.h"
#include "minigame/datapath.h"
#include "minigame/game.h"
#include "minigame/gamerand.h"
#include "minigame/gamesound.h"

// Moves, draws and hit-tests the objects that enemies put on the field. A caller places an object
// at the shooter's position first and only then calls its setup or launch, since those shift it
// from where it stands, so a second call would shift it again. From then on renderinit or update
// advances it by one tick and sets finished once it has run out or left the screen. New pandas'
// blasts and frost pieces go through addhazard, which hands the object to the current game's
// hazard list or deletes it when there is no game, so the pointer must not be used afterwards.
void addhazard(Actor* hazard) {
    if (currentgame) jz3listappend(currentgame->hazards, hazard);
    else delete hazard;
}

// Without a game this answers 1, so a panda then gets the first half's speed of 1 and blast level
// of 2.
int gamefirsthalf() { return currentgame ? currentgame->firsthalf : 1; }

// Directions run counter-clockwise on the screen, where y grows downwards: 0 is down, 2 right, 4
// up, 6 left, and the odd numbers are the diagonals between them. A number outside 0 to 7 gives no
// movement on either axis.
void directionaxes(int direction, int& dx, int& dy) {
    static const int xs[8] = {0, 1, 1, 1, 0, -1, -1, -1};
    static const int ys[8] = {1, 1, 0, -1, -1, -1, 0, 1};
    if (direction < 0 || direction > 7) {
        dx = dy = 0;
        return;
    }
    dx = xs[direction];
    dy = ys[direction];
}

// Fractions are dropped before and after the step, so no part of a pixel carries over to the next
// tick. From x = 100 with a step of 1.5, going right gives 101 and going left gives 98.
steppoint integerstep(float x, float y, int direction, double step) {
    int dx, dy;
    directionaxes(direction, dx, dy);
    steppoint p{trunci(x), trunci(y)};
    if (dx) p.x = trunci(double(p.x) + dx * step);
    if (dy) p.y = trunci(double(p.y) + dy * step);
    return p;
}

// ---------------------------------------------------------------------------
// Penguins

PenguinToy::PenguinToy() {
    load(dataPath("Images\\action\\chars\\a\\pen.cmp").c_str(), 1, 1);
    // A unit value of 0.7 gives c = 1, the cell from x = 32 to 64 with the small hit size 2; 0.3
    // gives c = 0 and hit size 8. circlehittest halves these to radii of 1 and 4.
    const int c = trunci(gamerandunit() * 2);
    cellrect = plat::rect{32 * c, 0, 32 * c + 32, 32};
    hitsize = c == 1 ? 2 : 8;
    hitx = hity = 16;
    speed = 3.0f;
}

// Index 2 is straight ahead and the other four spread to a quarter turn on each side: facing 2
// with index 0 gives 4, up, and index 4 gives 0, down. An odd facing or an index outside 0 to 4
// leaves the direction as it was.
void PenguinToy::setFan(int facing, int index) {
    static const int fans[4][5] = {{6, 7, 0, 1, 2}, {4, 3, 2, 1, 0}, {6, 5, 4, 3, 2}, {4, 5, 6, 7, 0}};
    if (index < 0 || index > 4) return;
    switch (facing) {
        case 0: direction = fans[0][index]; break;
        case 2: direction = fans[1][index]; break;
        case 4: direction = fans[2][index]; break;
        case 6: direction = fans[3][index]; break;
        default: break;
    }
}

void PenguinToy::renderinit() {
    int dx, dy;
    directionaxes(direction, dx, dy);
    // On a diagonal each axis moves 0.6 * 3 = 1.8 pixels, about 2.5 along the path, against 3 when
    // straight.
    const double step = dx && dy ? 0.6 * speed : speed;
    setposition(float(x + dx * step), float(y + dy * step));
    // The cell is 32 pixels wide and high, so these limits let it leave the 640 by 480 screen
    // completely before it ends.
    if (x >= 640 || x <= -32 || y >= 480 || y <= -32) finished = 1;
}

int PenguinToy::draw(int front) {
    render(&cellrect, front);
    return 1;
}

int PenguinToy::hitTest(int px, int py, int r) { return circlehittest(px, py, r); }

// ---------------------------------------------------------------------------
// Pandas

PandaToy::~PandaToy() { delete sound; }

// Returns 0 when the picture fails to load, and then neither the sound nor the direction has been
// set.
int PandaToy::init() {
    hitx = hity = 16;
    hitsize = 20;
    speed = gamefirsthalf() ? 1.0f : 3.0f;
    readanimfile(dataPath("Images\\action\\chars\\a\\panda.txt").c_str());
    if (!load(dataPath("Images\\action\\chars\\a\\panda.cmp").c_str(), 1, 1)) return 0;
    if (!sound) sound = new GameSound("SE\\panda.WAV");
    if (seflag) sound->play(1);
    // The result is one of the odd directions, because update turns only diagonals at the walls:
    // 0.6 * -4 is -2.4, truncated to -2, which gives 1 + 4 = 5.
    direction = 1 - 2 * trunci(gamerandunit() * -4);
    return 1;
}

void PandaToy::update() {
    // This is a trial position. If it crosses a limit, the panda only turns in this tick and moves
    // from its old place in the next one.
    const steppoint p = integerstep(x, y, direction, speed);
    bool wall = true;
    // A turn mirrors the axis that hit: at the left limit 5 (up and left) becomes 3 (up and
    // right). One limit is handled per tick, x before y, so in a corner the second turn waits for
    // a later update.
    if (p.x < 64) {
        if (direction == 5) direction = 3;
        else if (direction == 7) direction = 1;
    } else if (p.x > 544) {
        if (direction == 1) direction = 7;
        else if (direction == 3) direction = 5;
    } else if (p.y < 48) {
        if (direction == 3) direction = 1;
        else if (direction == 5) direction = 7;
    } else if (p.y > 400) {
        if (direction == 1) direction = 3;
        else if (direction == 7) direction = 5;
    } else {
        wall = false;
    }
    if (!wall) setposition(float(p.x), float(p.y));
    // Roughly three updates in a thousand end the panda in a fire blast.
    if (gamerandunit() * 1000 <= 3) {
        auto* blast = new FireBlast;
        // startfire puts its first fire 54 pixels right and down of the point given here, so that
        // fire appears at x - 30, y - 45.
        blast->startfire(gamefirsthalf() ? 2 : 5, trunci(x - 84), trunci(y - 99));
        addhazard(blast);
        finished = 1;
    }
}

int PandaToy::hitTest(int px, int py, int r) { return circlehittest(px, py, r); }

// ---------------------------------------------------------------------------
// Laser

void Laser::setup(int dir) {
    // The shooter's position is kept because the beam is laid out from it. Going left, the sprite
    // starts 640 pixels before gx so that its right end touches gx; going up, its bottom edge lies
    // at gy + 26.
    const float gx = x, gy = y;
    const char* image;
    float lx, ly;
    switch (dir) {
        case 2:
            image = "Images\\action\\chars\\gopu\\razer1.cmp";
            vertical = 0;
            lx = gx + 128;
            ly = gy + 44;
            break;
        case 6:
            image = "Images\\action\\chars\\gopu\\razer1.cmp";
            vertical = 0;
            lx = gx - 640;
            ly = gy + 44;
            break;
        case 3:
        case 4:
        case 5:
            image = "Images\\action\\chars\\gopu\\razer2.cmp";
            vertical = 1;
            lx = gx + 42;
            ly = gy + 26 - 480;
            break;
        default:  // 0, 1 and 7
            image = "Images\\action\\chars\\gopu\\razer2.cmp";
            vertical = 1;
            lx = gx + 42;
            ly = gy + 112;
            break;
    }
    direction = dir;
    load(dataPath(image).c_str(), 1, 1);
    setposition(lx, ly);
    flash = 0;
}

// The beam brightens from 2 to 78 over 39 calls, and the 40th ends it.
void Laser::renderinit() {
    ++flash;
    if (flash < 40) setblend(jz3alphaop_additive, int16_t(2 * flash));
    else finished = 1;
}

int Laser::draw(int front) {
    render(nullptr, front);
    return 1;
}

// The whole beam rectangle counts, 48 pixels thick and 640 or 480 long. The radius is ignored and
// points exactly on an edge miss.
int Laser::hitTest(int px, int py, int) {
    if (vertical) return x < px && px < x + 48 && y < py && py < y + 480 ? 1 : 0;
    return y < py && py < y + 48 && x < px && px < x + 640 ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Fireballs

Fireball::Fireball() {
    load(dataPath("Images\\action\\chars\\gopu\\gopufire.cmp").c_str(), 1, 1);
    hitsize = 26;
    hitx = hity = 16;
}

void Fireball::launch(int dir) {
    lifetime = trunci(gamerandunit() * 45 + 15);
    age = 0;
    direction = dir;
    const double r1 = gamerandunit();
    const double r2 = gamerandunit();
    // Here dir 2 flies down, 3 to 5 right, 6 up and the rest left, with a random sideways drift.
    // The cells go clockwise from left at 0 in steps of 32, so a ball flying down (192) that
    // drifts more than 5 pixels to the left shows 224, down and left.
    int cell;
    switch (dir) {
        case 2:
            setposition(x + 32, y);
            vx = trunci(r1 * 20 - 10);
            vy = trunci(r2 * 5 + 3);
            cell = vx < -5 ? 224 : vx > 5 ? 160 : 192;
            break;
        case 3:
        case 4:
        case 5:
            setposition(x + 64, y);
            vx = trunci(r1 * 5 + 3);
            vy = trunci(r2 * 20 - 10);
            cell = vy < -5 ? 96 : vy > 5 ? 160 : 128;
            break;
        case 6:
            setposition(x - 64, y - 32);
            vx = trunci(r1 * 20 - 10);
            vy = trunci(-(r2 * 5) - 3);
            cell = vx < -5 ? 32 : vx > 5 ? 96 : 64;
            break;
        default:  // 0, 1 and 7
            setposition(x - 96, y);
            vx = trunci(-(r1 * 5) - 3);
            vy = trunci(r2 * 20 - 10);
            cell = vy < -5 ? 32 : vy > 5 ? 224 : 0;
            break;
    }
    cellrect = plat::rect{cell, 0, cell + 32, 32};
}

void Fireball::renderinit() {
    setposition(x + float(vx), y + float(vy));
    ++age;
    // A lifetime of 0 never comes from a launch; such a ball is done at once.
    const double part = lifetime > 0 ? double(age) / lifetime : 1.0;
    // Opacity falls in a straight line from 32 towards 16: 24 at half the lifetime, 16 in the call
    // that ends the ball.
    setblend(jz3alphaop_translucent, int16_t(trunci(32 - part * 16)));
    if (age >= lifetime) finished = 1;
}

int Fireball::draw(int front) {
    render(&cellrect, front);
    return 1;
}

int Fireball::hitTest(int px, int py, int r) { return circlehittest(px, py, r); }

// ---------------------------------------------------------------------------
// Ice shards and frost trails

IceShard::IceShard() {
    load(dataPath("Images\\action\\chars\\gopu\\cribit.cmp").c_str(), 1, 1);
    vx = trunci(gamerandunit() * 10 - 5);
    vy = trunci(gamerandunit() * 10 - 5);
    const int q = gamerand() / 32767;
    const int c = trunci((q + 0.1) * 3);
    cellrect = plat::rect{16 * c, 0, 16 * c + 16, 16};
    alpha = 32;
}

// A shard drifts for 32 calls while its alpha counts down to 0; later calls return at once, and
// the trail still owns it.
void IceShard::step() {
    if (alpha < 1) return;
    --alpha;
    if (alpha == 0) clear(1);
    setposition(x + float(vx), y + float(vy));
    setblend(jz3alphaop_translucent, int16_t(alpha));
}

int IceShard::draw(int front) { return render(&cellrect, front); }

FrostTrail::FrostTrail() {
    life = 180;
    load(dataPath("Images\\action\\chars\\gopu\\cri.cmp").c_str(), 1, 1);
    sound = new GameSound("SE\\ice.wav");
    // This plays in the constructor, so each piece that a trail grows sounds again.
    if (seflag) sound->play(1);
}

FrostTrail::~FrostTrail() {
    jz3listdeleteall(shards);
    delete sound;
}

void FrostTrail::setup(int dir, int generation) {
    hitsize = 40;
    hitx = 24;
    hity = 26;
    direction = dir;
    for (int i = 0; i < 5; ++i) {
        auto* shard = new IceShard;
        // The shards are placed before the shift below, so they burst from the position the caller
        // gave, not from where the first piece ends up.
        shard->setposition(x + 16, y + 32);
        jz3listappend(shards, shard);
    }
    const int c = trunci(gamerandunit() * 2);
    cellrect = plat::rect{48 * c, 0, 48 * c + 48, 48};
    // Only the first piece, generation 0, is turned and shifted. Grown pieces keep the direction
    // they are given; otherwise a trail going right (2) would turn up (4) at its next piece.
    if (generation != 0) return;
    switch (dir) {
        case 0:
        case 1:
        case 7:
            direction = 2;
            setposition(x + 48, y);
            break;
        case 2:
            direction = 4;
            setposition(x - 24, y - 96);
            break;
        case 3:
        case 4:
        case 5:
            direction = 6;
            setposition(x - 64, y);
            break;
        case 6:
            direction = 0;
            setposition(x - 24, y + 32);
            break;
        default: break;
    }
}

// Each piece lives for 180 calls and grows one successor at its fourth, when life reaches 176, so
// the trail advances every four ticks until a piece lies off the screen at that moment.
void FrostTrail::renderinit() {
    for (IceShard* s = shards; s; s = s->nextshard()) s->step();
    --life;
    if (life <= 0) {
        finished = 1;
        return;
    }
    if (life < 32) setblend(jz3alphaop_translucent, int16_t(life));
    if (life != 176 || !(-48 < x && x < 640 && -48 < y && y < 480)) return;
    // a varies the distance and b the sideways shift. With a = 5 the next piece lies 29 pixels
    // ahead when going left or right, but 19 when going up or down.
    const int a = trunci(gamerandunit() * 8);
    const int b = trunci(gamerandunit() * 16 - 8);
    float nx, ny;
    switch (direction) {
        case 0: nx = x + b, ny = y + 24 - a; break;
        case 2: nx = x + a + 24, ny = y + b; break;
        case 4: nx = x + b, ny = y + a - 24; break;
        case 6: nx = x - a - 24, ny = y + b; break;
        default: return;  // only the four straight directions grow
    }
    auto* piece = new FrostTrail;
    piece->setposition(nx, ny);
    piece->setup(direction, 1);
    addhazard(piece);
}

// The first failed render, of the piece or of a shard, stops the drawing and is passed on as 0.
int FrostTrail::draw(int front) {
    if (!render(&cellrect, front)) return 0;
    for (IceShard* s = shards; s; s = s->nextshard())
        if (!s->draw(front)) return 0;
    return 1;
}

int FrostTrail::hitTest(int px, int py, int r) { return circlehittest(px, py, r); }

// ---------------------------------------------------------------------------
// Sparkle clouds

SparkleCloud::SparkleCloud() {
    // This actor's own image is never drawn; it only carries the position around which the
    // sparkles are scattered.
    create("dummy", 1, 1, 1, 0);
    for (auto*& s : sparkles) {
        s = new jz3Sprite;
        s->load(dataPath("Images\\action\\chars\\b\\mg.bmp").c_str(), 0, 0);
    }
}

SparkleCloud::~SparkleCloud() {
    for (auto* s : sparkles) delete s;
}

void SparkleCloud::setup(int dir, int m) {
    hitx = hity = 16;
    hitsize = 32;
    age = 0;
    direction = dir;
    mode = m;
    switch (dir) {
        case 2: setposition(x + 48, y + 48); break;
        case 3:
        case 4:
        case 5: setposition(x, y - 16); break;
        case 6: setposition(x - 32, y + 48); break;
        default: setposition(x + 32, y + 48); break;  // 0, 1 and 7
    }
    speed = mode == 1 ? 1.5f : 0.5f;
}

void SparkleCloud::renderinit() {
    // Mode 2 wanders, taking a new random direction in about one call of twenty, and ends after
    // 300 calls. The other modes keep their direction and end only by leaving the screen.
    if (mode == 2) {
        if (gamerandunit() < 0.05) direction = trunci(gamerandunit() * 8);
        if (++age >= 300) finished = 1;
    }
    const steppoint p = integerstep(x, y, direction, speed);
    if (!(-48 <= p.x && p.x <= 640 && -48 <= p.y && p.y <= 480)) finished = 1;
    setposition(float(p.x), float(p.y));
    for (auto* s : sparkles) {
        const double r1 = gamerandunit();
        const double r2 = gamerandunit();
        const double r3 = gamerandunit();
        // Each sparkle jumps to a new random place within 16 pixels of x and y and gets a new
        // brightness at every call, which makes the cloud flicker.
        s->setposition(float(x + r1 * 32 - 16), float(y + r2 * 32 - 16));
        s->setblend(jz3alphaop_additive, int16_t(trunci(r3 * 32 + 16)));
    }
}

int SparkleCloud::draw(int front) {
    for (auto* s : sparkles) s->render(nullptr, front);
    return 1;
}

int SparkleCloud::hitTest(int px, int py, int r) { return circlehittest(px, py, r); }
