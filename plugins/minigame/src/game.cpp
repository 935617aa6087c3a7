// The game object: construction, the modes, the stage setups, the frame
// update with its collisions, lives and sequences, scores and drawing.
#include "minigame/game.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>

#include "common/textwindow.h"
#include "engine/plugin.h"
#include "engine/process.h"
#include "jz3/app.h"
#include "jz3/sprite.h"
#include "minigame/actor.h"
#include "minigame/blasts.h"
#include "minigame/datapath.h"
#include "minigame/enemies.h"
#include "minigame/gamerand.h"
#include "minigame/gamesound.h"
#include "minigame/player.h"
#include "minigame/popups.h"
#include "platform/input.h"
#include "platform/wallclock.h"

// Drives the minigame: startMode() clears the last stage and prepares a mode, play(), demoplay()
// or tutorial() set it running, and update() and render() then work tick by tick until busy falls
// to 0, with the outcome left in result. Balls, blasts, enemies, hazards and popups sit in linked
// lists that the game owns and freeStage() empties. The scores are globals, so they outlast both a
// stage and a game object. A stage is cleared in two halves: the first clear darkens the picture
// into a new cover, the second brings up the final picture and ends the stage.
CDash* currentgame = nullptr;
int32_t currentscore = 0;
int32_t bestscore = 0;
int32_t bgmflag = 1;
int32_t seflag = 1;
int32_t voiceflag = 1;
HiScoreTable hiscores;
MethodDescriptor* CDash::methods = nullptr;

namespace {

// A new sprite from the game folder, shared, placed; it stays empty when
// the picture cannot be read.
jz3Sprite* loadsprite(const char* relative, int colorkey, float x, float y) {
    // The caller owns the sprite; the members filled from here are released through
    // deletesprite().
    auto* s = new jz3Sprite;
    s->load(dataPath(relative).c_str(), colorkey, 1);
    s->setposition(x, y);
    return s;
}

const char* const firstpictures[4] = {"Images\\action\\hcg\\stg1_fst.cmp", "Images\\action\\hcg\\stg2_fst.cmp",
                                      "Images\\action\\hcg\\stg3_fst.cmp", "Images\\action\\hcg\\stg4_fst.cmp"};
const char* const lastpictures[4] = {"Images\\action\\hcg\\stg1_lst.cmp", "Images\\action\\hcg\\stg2_lst.cmp",
                                     "Images\\action\\hcg\\stg3_lst.cmp", "Images\\action\\hcg\\stg4_lst.cmp"};

// stage holds the mode number, which may also be 0, 5 or 6, so the range is tested before
// indexing. Stage 1 reads entry 0; a mode without pictures gives null, and callers then load
// nothing.
const char* stagepicture(const char* const (&pictures)[4], int stage) {
    return stage >= 1 && stage <= 4 ? pictures[stage - 1] : nullptr;
}

// Sums are made in 64 bits and brought back into range here: -450 becomes 0, and 2147483000 + 1000
// becomes 2147483647 instead of wrapping.
int32_t clampscore(int64_t v) { return v < 0 ? 0 : v > INT32_MAX ? INT32_MAX : int32_t(v); }

void screenshake(int dx, int dy) {
    if (currentprocess && currentprocess->app) currentprocess->app->shake(dx, dy);
}

// Setting the pointer to null lets the same member be released twice, as happens to overlay in the
// destructor, and lets later code test whether the object exists.
template <class T>
void deletesprite(T*& s) {
    delete s;
    s = nullptr;
}

}  // namespace

// Without a process, an input state or a key at that index the key reads as up, so callers need no
// checks of their own.
jz3ButtonState registeredkey(int index) {
    jz3InputState* in = currentprocess ? currentprocess->input : nullptr;
    if (!in || !in->keys || index < 0 || index >= in->keycount) return BUTTON_UP;
    return in->keys[index].state;
}

// ---------------------------------------------------------------------------
// Construction and destruction

CDash::CDash() {
    typename_ = "CDash";
    currentgame = this;
    border[0] = loadsprite("Images\\action\\frame\\framet.cmp", 0, 0, 0);
    border[1] = loadsprite("Images\\action\\frame\\frameb.cmp", 0, 0, 432);
    border[2] = loadsprite("Images\\action\\frame\\framel.cmp", 0, 0, 48);
    border[3] = loadsprite("Images\\action\\frame\\framer.cmp", 0, 576, 48);
    // The mask fills the opening of the four frame pieces exactly: 64 + 512 = 576 and 48 + 384 =
    // 432. Its fill colour must not be 0, because a 0 pixel counts as already revealed.
    mask = new jz3Sprite;
    mask->create("Mask", 512, 384, 1, 0);
    mask->fill(16, 16, 16);
    mask->setposition(64, 48);
    static const char* const brushfiles[8] = {
        "Images\\action\\BallMask\\mask32.cmp",  "Images\\action\\BallMask\\mask64.cmp",
        "Images\\action\\BallMask\\mask96.cmp",  "Images\\action\\BallMask\\mask128.cmp",
        "Images\\action\\BallMask\\mask160.cmp", "Images\\action\\BallMask\\mask192.cmp",
        "Images\\action\\BallMask\\mask224.cmp", "Images\\action\\BallMask\\mask256.cmp"};
    // Brush i serves blasts of diameter 32 * (i + 1), since paintRows() looks it up as size / 32 -
    // 1: size 96 takes index 2, mask96. The order of the file names must keep to this.
    for (int i = 0; i < 8; ++i) brushes[i] = loadsprite(brushfiles[i], 1, 0, 0);
    showPercentage(0);
    gamesrand(uint32_t(plat::walltime()));
    makeLifeIcons();
    hiscoretext = new jz3Sprite;
    hiscoretext->create("HI-SCORE", 120, 20, 1, 0);
    hiscoretext->settextcolor(250, 200, 0);
    scoretext = new jz3Sprite;
    scoretext->create("HI-SCORE", 120, 20, 1, 0);
    scoretext->settextcolor(250, 200, 0);
    hintmascot = new HintMascot;
    hintmascot->load(dataPath("Images\\action\\chars\\soran\\cosoran.cmp").c_str(), 1, 1);
    hintmascot->setposition(0, 0);
    preloaded[0] = loadsprite("Images\\action\\effect\\burst.cmp", 1, 0, 0);
    preloaded[1] = loadsprite("Images\\action\\effect\\hnum.cmp", 0, 0, 0);
    preloaded[2] = loadsprite("Images\\action\\effect\\hit.cmp", 0, 0, 0);
    checkScoreFile();
}

// Empties all five slots but fills only three, at x 64, 104 and 144. updatePlayer() repeats the
// formula 64 + 40 * i to let the player return from the place of the icon it uses up, so both must
// change together.
void CDash::makeLifeIcons() {
    lives = 3;
    for (int i = 0; i < 5; ++i) deletesprite(lifeicons[i]);
    for (int i = 0; i < 3; ++i) lifeicons[i] = loadsprite("Images\\action\\chars\\soran\\soran.cmp", 1, 64 + 40 * i, 432);
}

CDash::~CDash() {
    for (auto*& s : border) deletesprite(s);
    for (auto*& s : brushes) deletesprite(s);
    for (auto*& s : digits) deletesprite(s);
    for (auto*& s : lifeicons) deletesprite(s);
    for (auto*& s : preloaded) deletesprite(s);
    deletesprite(mask);
    deletesprite(overlay);
    deletesprite(hiscoretext);
    deletesprite(scoretext);
    deletesprite(hintmascot);
    freeStage();
    // The glyph sprites belong to the table; a screen of another game that
    // is still showing makes them again.
    freeglyphsprites();
    // The actors reach their game through currentgame: it must never name
    // a game that is gone.
    if (currentgame == this) currentgame = nullptr;
}

int CDash::callmethod(int index) { return callmethodin(methods, index, this); }
int CDash::setvalue(const void*) { return 1; }
int CDash::assign(Object*) { return 0; }

int CDash::clear() {
    if (sprite) sprite->clear(1);
    return 1;
}

// ---------------------------------------------------------------------------
// Modes

void CDash::freeStage() {
    deletesprite(player);
    deletesprite(textwindow);
    deletesprite(music);
    deletesprite(overlay);
    jz3listdeleteall(balls);
    jz3listdeleteall(hazards);
    // The list owns its sounds, so clearing it deletes them together with their buffers.
    fadingsounds.clear();
    jz3listdeleteall(blasts);
    jz3listdeleteall(enemies);
    jz3listdeleteall(hitpopups);
    jz3listdeleteall(scorepopups);
    freeScreens();
}

// Puts everything a stage changes back to its starting value, but leaves the score alone, because
// stages 2 to 4 carry it on. The digits are dropped before showPercentage(0), which then loads a
// fresh units digit.
void CDash::resetStage() {
    freeStage();
    mask->fill(16, 16, 16);
    mask->setblend(jz3alphaop_normal, 31);
    mask->clear(1);
    for (auto*& s : digits) {
        if (s) s->clear(1);
        deletesprite(s);
    }
    showPercentage(0);
    makeLifeIcons();
    shake = deathtimer = maskfade = clearing = clearpause = 0;
    startdelay = demo = demotimer = tutorialmode = tutorialstep = tutorialtimer = 0;
    sawball = sawblast = sawchain = maskchanged = 0;
    overlayalpha = 0;
    running = 0;
    busy = 0;
    hintmascot->sendto(48, 24);
}

// The first call finds the state the constructor left and skips the reset; later calls clear the
// previous mode first. A mode outside 0 to 6 sets nothing up and still returns 1. Stages are only
// prepared here: running stays 0 until begin().
int CDash::startMode(int mode) {
    GameScope scope(this);
    if (started) resetStage();
    started = 1;
    ballsthrown = framecount = revealed = result = 0;
    stage = mode;
    if (mode == 0) setupTutorial();
    else if (mode >= 1 && mode <= 4) setupStage(mode);
    else if (mode == 5) openNameEntry();
    else if (mode == 6) openBoard();
    firsthalf = 1;
    return 1;
}

void CDash::setupStage(int n) {
    // Only stage 1 starts from zero. setScore() is called on both paths because it also draws and
    // places the two score texts.
    if (n == 1) {
        currentscore = 0;
        setScore(0);
    } else {
        setScore(currentscore);
    }
    music = new GameMusic;
    music->load("BGM\\act01.sgt");
    ensuresprite();
    sprite->load(dataPath(firstpictures[n - 1]).c_str(), 0, 1);
    const stagetable table = stageenemies(n);
    for (int i = 0; i < table.count; ++i) {
        const stageenemy& e = table.enemies[i];
        jz3listappend(enemies, static_cast<Actor*>(makeenemy(e.kind, e.x, e.y)));
    }
    player = new Player;
    player->init();
    player->setposition(304, 216);
}

// The three ways to set a prepared stage going: busy and running from the
// next tick, and the stage music without end when music is on.
void CDash::begin(int delay) {
    busy = 1;
    running = 1;
    // Counts the updates for which enemies and hazards hold still, while the player and balls
    // already move.
    startdelay = delay;
    if (bgmflag && music) music->play(0);
}

void CDash::play() {
    GameScope scope(this);
    begin(30);
}

void CDash::demoplay() {
    GameScope scope(this);
    demo = 1;
    // One is taken off per update, so the demo ends itself on the 5400th. Until then update()
    // ignores key 1.
    demotimer = 5400;
    begin(0);
}

void CDash::tutorial() {
    GameScope scope(this);
    tutorialmode = 1;
    begin(0);
}

// ---------------------------------------------------------------------------
// Frame update

void CDash::update() {
    GameScope scope(this);
    // The board and the name entry replace the stage completely, so they are handled before the
    // running test, which is 0 in those modes after a reset.
    if (board) {
        updateBoard();
        return;
    }
    if (nameentry) {
        nameEntry();
        return;
    }
    if (!running) return;
    // The stage music plays without end: it is started again whenever it ends.
    if (music) music->loop();
    // The first test keeps a count of 0 from going negative, so 0 means that no time limit is set.
    if (demotimer != 0 && --demotimer == 0) busy = 0;
    if (tutorialmode) {
        if (registeredkey(1) == BUTTON_PRESSED) {
            result = 0;
            busy = 0;
        }
        tutorialStep();
        return;
    }
    // Clearing busy only reports the end; the rest of this update still runs.
    if (demotimer == 0 && registeredkey(1) == BUTTON_PRESSED) {
        result = 0;
        busy = 0;
    }
    // The count drops before it is tested further down, so a delay of 30 holds the enemies for 29
    // updates and the 30th moves them.
    if (startdelay != 0) --startdelay;
    // Key 2 enters the same sequence as a reveal of 100 percent.
    if (registeredkey(2) == BUTTON_PRESSED) clearSequence();

    // Fades the darkened cover in over the first picture. From 31, the first update blends at 1
    // and the 30th at 30; the 31st makes the mask normal and only then loads the second picture
    // beneath it, so that the exchange stays hidden.
    if (maskfade != 0) {
        --maskfade;
        if (maskfade > 0) {
            mask->setblend(jz3alphaop_translucent, int16_t(31 - maskfade));
        } else {
            mask->setblend(jz3alphaop_normal, 0);
            if (const char* second = stagepicture(lastpictures, stage); second && sprite)
                sprite->load(dataPath(second).c_str(), 0, 1);
        }
    }

    // After clearpause has run out, the final picture gains 0.3 per update. Starting from 0 it
    // passes 31 after 104 steps (31.2), and the update after that clears busy and returns before
    // anything else moves.
    if (clearing) {
        if (clearpause != 0) {
            --clearpause;
        } else {
            if (overlayalpha >= 31.0f) {
                busy = 0;
                return;
            }
            overlayalpha = float(double(overlayalpha) + 0.3);
            if (overlayalpha < 32.0f) {
                if (overlay) overlay->setblend(jz3alphaop_translucent, int16_t(trunci(overlayalpha)));
            } else {
                overlayalpha = 32.0f;
                if (overlay) overlay->setblend(jz3alphaop_normal, 0);
            }
        }
    }

    // While the stage is clearing the count stands still and the offset is held at 0. Otherwise
    // each update picks a new offset, and the last one puts the screen back in place.
    if (shake != 0) {
        if (clearing) {
            screenshake(0, 0);
        } else if (--shake > 0) {
            // A random value of 0 gives -5 and 32767 gives 4; dividing by slightly more than 32767
            // keeps 5 out of reach.
            int dx = trunci(gamerand() * 10 / 32767.1 - 5);
            int dy = trunci(gamerand() * 10 / 32767.1 - 5);
            screenshake(dx, dy);
        } else {
            screenshake(0, 0);
        }
    }

    // Blasts go before balls, so a blast made by a ball in updateBalls() takes its first step in
    // the next update.
    updateBlasts();
    updateBalls();
    updatePlayer();

    if (startdelay == 0 && !clearing) {
        stepEnemies();
        stepHazards();
    }

    hintmascot->step();
    stepPopups();
    ++framecount;
}

// Stunned enemies are still updated but cannot hurt the player. The player is tested as a point 16
// right and 24 down from its position, with 16 as the third argument, the same as for hazards.
void CDash::stepEnemies() {
    for (Actor* e = enemies; e; e = e->nextactor()) {
        e->update();
        e->renderinit();
        if (e->stun == 0 && player && e->hitTest(trunci(player->x + 16), trunci(player->y + 24), 16)) hitPlayer();
    }
}

// Takes ownership of the sound, so that it can play on after its actor is gone; stepHazards()
// drops it once it has stopped. Null is ignored.
void CDash::keepsound(GameSound* sound) {
    if (sound) fadingsounds.emplace_back(sound);
}

void CDash::stepHazards() {
    std::erase_if(fadingsounds, [](const std::unique_ptr<GameSound>& s) { return !s->playing(); });
    for (Actor* h = hazards, *following; h; h = following) {
        // Read before the update, because a finished hazard is taken out of the list below. That
        // removal also comes before the hit test, so a finished hazard no longer hurts the player.
        following = h->nextactor();
        h->update();
        h->renderinit();
        if (h->finished) {
            jz3listremove(hazards, h);
            continue;
        }
        if (player && h->hitTest(trunci(player->x + 16), trunci(player->y + 24), 16)) hitPlayer();
    }
}

void CDash::updateBlasts() {
    for (BallBlast* b = blasts, *following; b; b = following) {
        following = static_cast<BallBlast*>(b->next);
        b->step();
        // Circles are compared by squared distance, without a square root, and must overlap: a
        // distance equal to the sum of the radii is no hit. The blast's centre lies at (128, 157)
        // from its position.
        int rb = b->size / 2 + 6;
        int cx = trunci(b->x + 128.0), cy = trunci(b->y + 157.0);
        for (Actor* e = enemies; e; e = e->nextactor()) {
            int ex = trunci(e->x + e->hitx), ey = trunci(e->y + e->hity);
            if (distancesquared(cx, cy, ex, ey) < squared(int64_t(e->hitsize / 2) + rb) && e->damage())
                setScore(int64_t(currentscore) + 1000);
        }
        for (Ball* k = balls, *nextball; k; k = nextball) {
            nextball = static_cast<Ball*>(k->next);
            int kx = trunci(k->x + 16.0), ky = trunci(k->y + k->centery);
            int64_t kr = (k->hitheight + 1) / 2 + 6;
            if (distancesquared(cx, cy, kx, ky) >= squared(kr + rb)) continue;
            auto* chained = new BallBlast;
            // The caught ball becomes a blast centred where the ball was. Its level grows by the
            // chain of the blast that caught it, up to 8: level 2 caught at chain 1 gives level 3,
            // and level 4 at chain 6 gives 8. The new chain is one higher, and the popup shows
            // that number.
            chained->start(std::min(k->level + b->chain, 8), trunci(k->x - 128 + 16), trunci(k->y - 157 + k->centery),
                           b->chain + 1);
            jz3listappend(blasts, chained);
            k->clear(1);
            auto* popup = new HitCountPopup;
            popup->start(b->chain + 1, trunci(k->x + 16), trunci(k->centery + k->y + 32));
            jz3listappend(hitpopups, popup);
            jz3listremove(balls, k);
            sawchain = 1;
        }
        if (b->done) jz3listremove(blasts, b);
    }
}

void CDash::updateBalls() {
    for (Ball* k = balls, *following; k; k = following) {
        following = static_cast<Ball*>(k->next);
        sawball = 1;
        k->update();
        int kx = trunci(k->x + 16), ky = trunci(k->centery + k->y);
        for (Actor* e = enemies; e; e = e->nextactor()) {
            int ex = trunci(e->x + e->hitx), ey = trunci(e->y + e->hity);
            // The loop goes on after a hit, so one ball can damage several enemies that it touches
            // in the same update.
            if (distancesquared(kx, ky, ex, ey) < squared(int64_t((k->hitheight + 1) / 2) + 2 + e->hitsize / 2)) {
                k->explode = 1;
                if (e->damage()) setScore(int64_t(currentscore) + 1000);
            }
        }
        // Tested outside the enemy loop, so a ball whose explode flag was already set bursts
        // without touching an enemy. Such a blast starts a chain at 1.
        if (k->explode) {
            auto* blast = new BallBlast;
            blast->start(k->level, trunci(k->x - 128 + 16), trunci(k->y - 157 + k->centery), 1);
            jz3listappend(blasts, blast);
            k->clear(1);
            jz3listremove(balls, k);
            sawblast = 1;
        }
    }
}

void CDash::updatePlayer() {
    if (player) {
        player->update();
        player->renderinit();
    }
    // Passes only in the update in which a running deathtimer reaches 0; a timer already at 0
    // means that no death is pending.
    if (deathtimer == 0 || --deathtimer != 0) return;
    if (lives < 1) {
        result = 0;
        busy = 0;
        running = 0;
        return;
    }
    // Lowered first, so that lives is the index of the last icon: from 3 it becomes 2, icon 2 goes
    // and the player returns at x 144. With three lives the fourth death ends the game, as the
    // test above needs lives to be 0 already.
    --lives;
    deletesprite(lifeicons[lives]);
    if (player) {
        player->setposition(float(64 + 40 * lives), 432);
        player->readanimfile(dataPath("Images\\action\\chars\\soran\\s_yeah.txt").c_str());
        player->startReentry();
    }
}

// A player already hit is left alone, so further contacts cannot restart the 60-update death
// timer. damage() may leave hit at 0, and then no life is lost.
void CDash::hitPlayer() {
    if (clearing || !player || player->hit) return;
    player->damage();
    if (player->hit) deathtimer = 60;
}

void CDash::triggerShake() { shake = 90; }

// The charge picks the level: below 60 gives 1, 60 to 119 gives 2, 120 to 239 gives 3, and 240 or
// more gives 4. Each ball also counts against the efficiency bonus in clearStage().
void CDash::spawnBall(int chargeframes, int direction, int x, int y) {
    auto* ball = new Ball;
    ball->load(dataPath("Images\\action\\chars\\soranball\\soranball.cmp").c_str(), 1, 1);
    int level;
    const char* anim;
    if (chargeframes >= 240) {
        level = 4;
        anim = "Images\\action\\chars\\soranball\\sb_4.txt";
    } else if (chargeframes >= 120) {
        level = 3;
        anim = "Images\\action\\chars\\soranball\\sb_3.txt";
    } else if (chargeframes < 60) {
        level = 1;
        anim = "Images\\action\\chars\\soranball\\sb_1.txt";
    } else {
        level = 2;
        anim = "Images\\action\\chars\\soranball\\sb_2.txt";
    }
    ball->readanimfile(dataPath(anim).c_str());
    ++ballsthrown;
    ball->launch(level, direction, float(x), float(y));
    jz3listappend(balls, ball);
}

void CDash::stepPopups() {
    for (HitCountPopup* p = hitpopups, *following; p; p = following) {
        following = p->nextpopup();
        p->step();
        if (p->finished) jz3listremove(hitpopups, p);
    }
    for (ScorePopup* p = scorepopups, *following; p; p = following) {
        following = p->nextpopup();
        p->step();
        if (p->finished) jz3listremove(scorepopups, p);
    }
}

// ---------------------------------------------------------------------------
// Score

void CDash::setScore(int64_t value) {
    currentscore = clampscore(value);
    if (currentscore > bestscore) bestscore = currentscore;
    // Draws the number first, because its measured width is needed to align it to the right: 50
    // pixels wide with right at 460 puts the sprite at x 410.
    auto write = [](jz3Sprite* s, int32_t v, int right) {
        char text[16];
        std::snprintf(text, sizeof text, "%d", v);
        plat::textsize size;
        s->fill(uint16_t(0));
        s->textout(0, 0, text, 0, &size);
        s->setposition(float(right - size.cx), 20);
    };
    write(hiscoretext, bestscore, 460);
    write(scoretext, currentscore, 580);
}

// The popup shows the bonus clamped on its own, while the score adds the full value and is clamped
// after the sum.
void CDash::addBonus(int kind, int64_t value) {
    auto* popup = new ScorePopup;
    popup->setup(kind, dataPath("font\\sb2.fnt").c_str(), clampscore(value), 0, 0);
    jz3listappend(scorepopups, popup);
    setScore(int64_t(currentscore) + value);
}

// ---------------------------------------------------------------------------
// The two sequences

void CDash::clearSequence() {
    GameScope scope(this);
    // The clearing test keeps the bonuses from being paid twice when 100 percent or key 2 comes
    // again during the ending.
    if (tutorialstep != 0 || clearing) return;
    if (firsthalf) clearFirstHalf();
    else clearStage();
}

void CDash::clearFirstHalf() {
    firsthalf = 0;
    result = 1;
    // The revealed first picture, darkened, is the cover of the second.
    // Without a picture of its own nothing is copied.
    if (sprite) {
        plat::rect field{64, 48, 576, 432};
        mask->copy(sprite, &field, 0, 0);
    }
    // Must follow the copy: black picture pixels are 0 and would count as revealed, and fadeMask()
    // makes them non-zero.
    fadeMask();
    mask->setblend(jz3alphaop_translucent, 0);
    for (Actor* e = enemies; e; e = e->nextactor()) e->activate();
    maskfade = 31;
    if (bgmflag && music) {
        music->stop();
        music->load("BGM\\act02.sgt");
        music->play(-1);
    }
    hintmascot->sendto(48, 24);
    for (auto*& d : digits) {
        if (d) d->clear(1);
        deletesprite(d);
    }
    revealed = 0;
    showPercentage(0);
    addBonus(popupfirsthalf, 250000);
    addBonus(popuplives, int64_t(lives) * 100000);
}

// Starts the ending that update() carries on: 90 updates of pause, then the overlay fades in. The
// overlay begins at the current overlayalpha, which resetStage() has set to 0.
void CDash::clearStage() {
    screenshake(0, 0);
    result = 2;
    clearing = 1;
    clearpause = 90;
    deletesprite(overlay);
    overlay = new jz3Sprite;
    if (const char* second = stagepicture(lastpictures, stage)) overlay->load(dataPath(second).c_str(), 0, 1);
    overlay->setposition(0, 0);
    overlay->setblend(jz3alphaop_translucent, int16_t(trunci(overlayalpha)));
    if (bgmflag && music) {
        music->stop();
        music->load("BGM\\win.sgt");
        music->play(-1);
    }
    addBonus(popupcomplete, 500000);
    // 40 balls give 160 * 1500 = 240000; from 200 balls on the bonus is 0, never negative.
    addBonus(popupefficiency, std::max<int64_t>(0, (200 - int64_t(ballsthrown)) * 1500));
    // 6000 counted updates give 30000 * 10 = 300000, and 36000 or more give nothing.
    addBonus(popuptime, std::max<int64_t>(0, (36000 - int64_t(framecount)) * 10));
    addBonus(popuplives, int64_t(lives) * 100000);
}

// ---------------------------------------------------------------------------
// Drawing

int CDash::render(int front) {
    GameScope scope(this);
    if (board) return renderBoard(front);
    if (nameentry) return renderNameEntry(front);
    if (!running) return 1;
    // Everything is drawn from back to front, so the order of these calls decides what covers
    // what. Only a failure of the stage picture ends the drawing with 0.
    if (sprite && !sprite->render(nullptr, front)) return 0;
    for (jz3Sprite* s : border) s->render(nullptr, front);
    hiscoretext->render(nullptr, front);
    scoretext->render(nullptr, front);
    for (int i = 0; i < 3; ++i)
        if (digits[i]) digits[i]->render(&digitrects[i], front);
    for (int i = 0; i < lives && i < 5; ++i)
        if (lifeicons[i]) lifeicons[i]->render(&liferect, front);
    mask->render(nullptr, front);
    // Balls with flight 0 lie beneath the enemies and the player; the others are drawn in a second
    // pass above them.
    for (Ball* k = balls; k; k = static_cast<Ball*>(k->next))
        if (k->flight == 0) k->draw(front);
    for (Actor* e = enemies; e; e = e->nextactor()) e->draw(front);
    if (player) player->draw(front);
    for (Ball* k = balls; k; k = static_cast<Ball*>(k->next))
        if (k->flight != 0) k->draw(front);
    for (Actor* h = hazards; h; h = h->nextactor()) h->draw(front);
    for (BallBlast* b = blasts; b; b = static_cast<BallBlast*>(b->next)) b->draw(front);
    hintmascot->render(&hintmascot->rect, front);
    for (HitCountPopup* p = hitpopups; p; p = p->nextpopup()) p->draw(front);
    if (clearing && overlay) overlay->render(nullptr, front);
    if (textwindow) textwindow->render(nullptr, front);
    for (ScorePopup* p = scorepopups; p; p = p->nextpopup()) p->render(nullptr, front);
    return 1;
}
