// Blasts, rings and fires with their timings, chains of resting balls, the
// popups and the hint mascot.
#include "gamefixture.h"
#include "minigame/blasts.h"
#include "minigame/datapath.h"
#include "minigame/popups.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "soundtools/soundtools.h"

namespace {

using Blasts = StageTest;

// A blast whose rings have all gone has a null list, which counts as 0.
int rings(BallBlast& b) { return b.rings ? b.rings->count() : 0; }

}  // namespace

TEST_F(Blasts, ALevelOneBlastPaintsTwiceHasOneRingAndIsDoneAfter44Frames) {
    BallBlast b;
    // Starting already paints the mask and makes the first ring, before any step; the last
    // argument is the blast's number in a chain.
    b.start(1, 200, 100, 1);
    const int first = g->revealed;
    EXPECT_GT(first, 0);
    EXPECT_EQ(rings(b), 1);
    EXPECT_EQ(b.target, 32);
    // Size begins at 0 and grows by 8 a step, so it is 24 after three.
    for (int f = 1; f <= 3; ++f) b.step();
    EXPECT_EQ(b.size, 24);
    b.step();  // size 32 again: painted over the same pixels
    EXPECT_EQ(b.size, 32);
    // Only newly uncovered pixels are counted, so painting the same area twice adds nothing.
    EXPECT_EQ(g->revealed, first);
    EXPECT_EQ(b.grown, 0);
    b.step();
    // Reaching the target and being marked as grown are separate steps; the size stays put in the
    // second.
    EXPECT_EQ(b.grown, 1);
    EXPECT_EQ(b.size, 32);
    EXPECT_EQ(rings(b), 1);
    for (int f = 6; f < 44; ++f) b.step();
    EXPECT_EQ(b.done, 0);
    // The blast waits for its last ring: after 43 steps that ring is at 1, and the next step puts
    // it out.
    EXPECT_EQ(b.rings->ringlevel, 1);
    b.step();
    EXPECT_EQ(b.done, 1);
}

TEST_F(Blasts, RingsBrightenByThreeToEightyAndFadeByFive) {
    BlastRing r;
    r.start(2, 10, 20);
    EXPECT_EQ(r.innerrect.top, 576);
    EXPECT_EQ(r.outerrect.left, 256);
    EXPECT_EQ(r.inner->x, 10);
    int frames = 0;
    int peak = 0;
    // The ring's level is 0 until the first step, so the test has to come after the step.
    do {
        r.fadestep();
        ++frames;
        peak = std::max(peak, r.ringlevel);
        EXPECT_EQ(r.inner->drawstate.alphaop, jz3alphaop_additive);
        EXPECT_EQ(r.inner->drawstate.alpha, r.ringlevel);
    } while (r.ringlevel > 0);
    // Steps of three pass the limit of 80 once, from 78 to 81, before the fade begins.
    EXPECT_EQ(peak, 81);
    // 27 frames up to 81, then 17 frames down by five.
    EXPECT_EQ(frames, 44);
}

TEST_F(Blasts, ALevelEightBlastMakesEightRingsAndIsDoneAfter72Frames) {
    BallBlast b;
    b.start(8, 100, 60, 1);
    // The ring made by start counts as the first.
    int made = 1, last = 0;
    for (int f = 1; f <= 72; ++f) {
        int before = rings(b);
        b.step();
        // No ring goes out before frame 44 and the last is made at 28, so up to then a rise in the
        // count is exactly one new ring.
        if (rings(b) > before) {
            ++made;
            last = f;
            // A ring is added each time the size passes another 32: the second at size 32, the
            // eighth at 224, which is step 28.
            EXPECT_EQ(b.size, 32 * (made - 1)) << f;
        }
        if (f < 72) {
            EXPECT_EQ(b.done, 0) << f;
        }
    }
    EXPECT_EQ(made, 8);
    EXPECT_EQ(last, 28);
    // The last ring's 44 frames follow its making: 28 + 44 = 72.
    EXPECT_EQ(b.done, 1);
    EXPECT_EQ(b.size, 256);
}

TEST_F(Blasts, LevelsOutsideOneToEightAreClamped) {
    BallBlast low, high;
    low.start(0, 200, 100, 1);
    high.start(40, 200, 100, 1);
    EXPECT_EQ(low.level, 1);
    EXPECT_EQ(low.target, 32);
    EXPECT_EQ(high.level, 8);
    EXPECT_EQ(high.target, 256);
}

TEST_F(Blasts, ABlastSetsOffTheRestingBallsItReachesAsAChain) {
    g->play();
    for (int i = 0; i < 2; ++i) {
        g->spawnBall(240, 0, 280 + 30 * i, 200);
        Ball* k = static_cast<Ball*>(g->balls->last());
        // No flight left: the ball is at rest, and the long life keeps it from running out during
        // the updates below.
        k->flight = 0;
        k->life = 1000;
    }
    auto* blast = new BallBlast;
    blast->start(8, 300 - 128, 230 - 157, 5);
    jz3listappend(g->blasts, blast);
    // The blast grows until its radius reaches the balls.
    for (int i = 0; i < 8 && g->balls; ++i) g->updateBlasts();
    EXPECT_EQ(g->balls, nullptr);
    // The first blast plus one for each of the two balls.
    ASSERT_EQ(g->blasts->count(), 3);
    // Starts at the second node, since the first is the blast that set the others off.
    for (auto* b = static_cast<BallBlast*>(g->blasts->next); b; b = static_cast<BallBlast*>(b->next)) {
        // Each blast set off carries the number of its cause plus one.
        EXPECT_EQ(b->chain, 6);
        EXPECT_EQ(b->level, 8);  // 4 + 5, capped at 8
    }
    ASSERT_NE(g->hitpopups, nullptr);
    EXPECT_EQ(g->hitpopups->count(), 2);
    EXPECT_EQ(g->sawchain, 1);
}

TEST_F(Blasts, AFireBlastOfLevelTwoLeavesSixFiresThatStopBurningAfter34Steps) {
    FireBlast f;
    f.startfire(2, 200, 150);
    // Fires go straight into the game's hazards, while the local blast itself is not in that list,
    // so the count is of fires alone.
    EXPECT_EQ(g->hazards->count(), 1);
    EXPECT_EQ(f.target, 64);
    // 64 pixels at 4 a step take 16 steps; the seventeenth marks the blast as grown and, unlike a
    // ball blast, as finished too.
    for (int i = 0; i < 17; ++i) f.step();
    EXPECT_EQ(g->hazards->count(), 6);
    EXPECT_EQ(f.grown, 1);
    EXPECT_EQ(f.finished, 1);
    int alive = 0;
    for (Actor* a = g->hazards; a; a = a->nextactor()) {
        // This cast is valid only because nothing but fires is in the list here.
        auto* fire = static_cast<FireEffect*>(a);
        for (int s = 1; s <= 60; ++s) {
            fire->renderinit();
            // The fire's own centre is always within reach of a radius of 16.
            const int hits = fire->hitTest(trunci(fire->x + 48), trunci(fire->y + 48), 16);
            // A fire stops hurting after step 34 but stays on the screen until step 60.
            EXPECT_EQ(hits, s <= 34 ? 1 : 0) << s;
            EXPECT_EQ(fire->finished, s >= 60 ? 1 : 0) << s;
        }
        EXPECT_EQ(fire->cellrect.left, 0);
        EXPECT_EQ(fire->cellrect.top, 192);
        ++alive;
    }
    EXPECT_EQ(alive, 6);
}

TEST_F(Blasts, AFireBlastsStartSoundPlaysOutAfterTheBlastLeftTheHazards) {
    ASSERT_TRUE(usesounddevice());
    // Two seconds of a square wave as the first half's fire sound.
    tqsnd::wavsource wave;
    // The wave has no zero samples, so every frame of sound in which it plays can be told from
    // silence.
    for (int i = 0; i < 88200; ++i) wave.samples.push_back(i % 100 < 50 ? 8000 : -8000);
    // The path is kept so that the same file can be removed at the end.
    const std::filesystem::path file = std::filesystem::current_path() / plat::hostpath(dataPath("SE\\bom01.wav"));
    // The sound has to be in place before the blast starts and uses it.
    gamefiles::put(std::filesystem::current_path(), "SE\\bom01.wav", tqsnd::writewav(wave));
    plat::captureaudio(true);
    g->firsthalf = 1;
    g->play();
    g->startdelay = 0;
    auto* f = new FireBlast;
    f->startfire(2, 200, 150);
    jz3listappend(g->hazards, static_cast<Actor*>(f));
    // Drops what was captured during the preparation, so the count covers only the ticks below.
    plat::clearcapturedaudio();
    int left = 0;  // the tick in which the blast left the hazards
    for (int t = 1; t <= 150; ++t) {
        // 17, 17 and 16 make 50 milliseconds for three ticks, so the 150 ticks last 2.5 seconds,
        // longer than the two-second sound.
        plat::advanceclock(t % 3 == 0 ? 16 : 17);
        g->update();
        bool listed = false;
        // Compares addresses only; f must not be read once it has left the list.
        for (Actor* h = g->hazards; h; h = h->nextactor()) listed |= h == f;
        if (!listed && !left) left = t;
    }
    plat::pullaudio();
    EXPECT_EQ(left, 17);  // grown after 16 steps of 4 pixels
    const std::vector<int16_t> c = plat::capturedaudio();
    size_t loud = 0;
    // Samples come in left and right pairs; a pair counts once if either side is not zero.
    for (size_t i = 0; i + 1 < c.size(); i += 2) loud += c[i] != 0 || c[i + 1] != 0;
    // 441 / 10 is the number of frames in a millisecond at 44100 a second, so the limits are 1.95
    // and 2.05 seconds of sound, far beyond the blast's 17 ticks.
    EXPECT_GE(loud, size_t(1950) * 441 / 10);
    EXPECT_LE(loud, size_t(2050) * 441 / 10);
    plat::captureaudio(false);
    delete g;
    g = nullptr;
    std::filesystem::remove(file);
}

TEST_F(Blasts, FireCountsFollowTheLevel) {
    // The counts fit (level + 1) * (level + 2) / 2: level 2 gives 3 * 4 / 2 = 6, level 5 gives 21
    // and level 8 gives 45.
    for (auto [level, fires] : {std::pair{2, 6}, {5, 21}, {8, 45}}) {
        jz3listdeleteall(g->hazards);
        FireBlast f;
        f.startfire(level, 200, 150);
        while (!f.grown) f.step();
        EXPECT_EQ(g->hazards->count(), fires) << level;
    }
}

TEST_F(Blasts, ABombCoversAndLeavesTheHazardsOnceFaded) {
    // Something must be revealed first, or the bomb would have nothing to cover again.
    g->paintMask(256, 100, 60, 1);
    const int revealed = g->revealed;
    auto* bomb = new BombBlast;
    bomb->start(2, 150, 90, 0);
    jz3listappend(g->hazards, static_cast<Actor*>(bomb));
    EXPECT_LT(g->revealed, revealed);
    EXPECT_EQ(g->maskchanged, 1);
    g->play();
    g->startdelay = 0;
    int ticks = 0;
    // The cap ends the test if a ring never fades.
    while (g->hazards && ticks < 200) {
        g->update();
        ++ticks;
    }
    EXPECT_EQ(g->hazards, nullptr);
    // Four steps of 8 reach size 32, then the second ring takes its 44 frames.
    EXPECT_EQ(ticks, 4 + 44);  // its second ring starts at size 32
}

TEST_F(Blasts, AHitCountPopupRisesThirtyTwoPixelsAndFadesIn64Frames) {
    HitCountPopup p;
    p.start(12, 100, 200);
    // Digits are 25 pixels apart, so 12 is shown as 9 at 9 * 25 = 225.
    EXPECT_EQ(p.digitrect.left, 225);  // 9 at most
    EXPECT_EQ(p.x, 124);
    EXPECT_EQ(p.digit->y, 184);
    p.step();
    EXPECT_EQ(p.drawstate.alpha, 31);
    EXPECT_EQ(p.digit->x, 100);
    // 63 more steps make 64, at half a pixel each.
    for (int i = 1; i < 64; ++i) p.step();
    EXPECT_EQ(p.finished, 1);
    EXPECT_EQ(p.drawstate.alpha, 0);
    EXPECT_EQ(p.y, 200 - 32);
    HitCountPopup two;
    two.start(2, 0, 0);
    EXPECT_EQ(two.digitrect.left, 50);
}

TEST_F(Blasts, ScorePopupsByKind) {
    ScorePopup bonus;
    // A bonus ignores the position passed in and takes the fixed place of its kind.
    bonus.setup(popupfirsthalf, dataPath("font\\sb2.fnt").c_str(), 250000, 5, 5);
    EXPECT_EQ(bonus.getwidth(), 240);
    EXPECT_EQ(bonus.x, 420);
    EXPECT_EQ(bonus.y, 32);
    EXPECT_EQ(bonus.textcolor.r, 255);
    EXPECT_EQ(bonus.life, 192);
    for (int i = 0; i < 192; ++i) bonus.step();
    EXPECT_EQ(bonus.finished, 1);
    // 0.2 pixels a frame over 192 frames; the sum is built up in floats, hence the tolerance.
    EXPECT_NEAR(bonus.y, 32 + 38.4, 0.01);

    ScorePopup points;
    points.setup(popuppoints, dataPath("font\\sb.fnt").c_str(), 1234, 300, 310);
    // Points appear where they are asked for, live 64 frames and move half a pixel down in each.
    EXPECT_EQ(points.getwidth(), 120);
    EXPECT_EQ(points.x, 300);
    EXPECT_EQ(points.life, 64);
    points.step();
    EXPECT_EQ(points.drawstate.alpha, 32);
    EXPECT_EQ(points.y, 310.5f);

    ScorePopup lost;
    lost.setup(popuplost, dataPath("font\\sb.fnt").c_str(), -900, 1, 2);
    EXPECT_EQ(lost.textcolor.b, 255);
    EXPECT_EQ(lost.textcolor.r, 0);
    EXPECT_EQ(lost.getwidth(), 240);

    // Indexed by kind less one. The first two kinds share the row at 32; the others have rows 40
    // apart at 72, 112 and 152.
    const float ys[] = {32, 32, 112, 152, 72};
    for (int k = popupfirsthalf; k <= popuplives; ++k) {
        ScorePopup s;
        s.setup(k, dataPath("font\\sb2.fnt").c_str(), 1, 0, 0);
        EXPECT_EQ(s.y, ys[k - 1]) << k;
    }
    // The captions exactly as the game has always written them.
    EXPECT_STREQ(ScorePopup::caption(popupfirsthalf), "First half bonus");
    EXPECT_STREQ(ScorePopup::caption(popupcomplete), "Complete bonus");
    EXPECT_STREQ(ScorePopup::caption(popupefficiency), "Efficiency bonus");
    EXPECT_STREQ(ScorePopup::caption(popuptime), "Time bonus");
    EXPECT_STREQ(ScorePopup::caption(popuplives), "Lile bonus");
    EXPECT_EQ(ScorePopup::caption(popuppoints), nullptr);
    EXPECT_EQ(ScorePopup::caption(popuplost), nullptr);

    // An unknown kind loads no texture.
    ScorePopup none;
    none.setup(9, dataPath("font\\sb2.fnt").c_str(), 1, 0, 0);
    EXPECT_EQ(none.texture, nullptr);
}

TEST_F(Blasts, TheHintMascotBobsFloatsToItsTargetAndThenToTheFirstCoveredPixel) {
    HintMascot& m = *g->hintmascot;
    EXPECT_EQ(m.targetx, 48);
    // It reaches (48, 24) in 48 steps and lets go of the target in the next.
    for (int i = 0; i < 49; ++i) m.step();
    EXPECT_EQ(m.mx, 48);
    EXPECT_EQ(m.my, 24);
    // Zero in both fields means that the mascot has no target.
    EXPECT_EQ(m.targetx, 0);
    EXPECT_EQ(m.targety, 0);
    // The drawn y bobs up to 8 pixels above the resting height in my.
    EXPECT_GE(m.y, 24 - 8);
    EXPECT_LE(m.y, 24);
    // Over a covered pixel it stays.
    m.step();
    EXPECT_EQ(m.targetx, 0);
    // Revealed under it: it heads for the first covered pixel from its row.
    g->mask->fill(uint16_t(0));
    {
        plat::lockedrect lr;
        ASSERT_TRUE(g->mask->texture->lock(&lr, 0, nullptr));
        // The pitch is in bytes, so the row is found on a byte pointer before the column is taken
        // in 16-bit pixels: row 300, column 400.
        reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(lr.bits) + 300 * lr.pitch)[400] = 0x1082;
        // The mask has to be unlocked again before the mascot's step reads it.
        g->mask->texture->unlock();
    }
    m.step();
    // The mask's top left corner is at (48, 24) on the screen: 400 + 48 and 300 + 24.
    EXPECT_EQ(m.targetx, 448);
    EXPECT_EQ(m.targety, 324);
    EXPECT_EQ(m.rect.left, 0);
    // Everything revealed from its row on: the bottom right corner.
    g->mask->fill(uint16_t(0));
    // With a target still set the mascot would fly on instead of probing.
    m.targetx = m.targety = 0;
    m.step();
    // The corner is the mask's place plus its size: 48 + 512 and 24 + 384.
    EXPECT_EQ(m.targetx, 560);
    EXPECT_EQ(m.targety, 408);
}

TEST_F(Blasts, TheHintMascotProbesOnlyInsideTheMask) {
    HintMascot& m = *g->hintmascot;
    g->mask->fill(uint16_t(0));
    // The first four lie just past the right, bottom, left and top edges. The whole mask is
    // revealed, so a probe made from any of them would set a target.
    for (auto [x, y] : {std::pair{48 + 512, 30}, {100, 24 + 384}, {47, 100}, {100, 23}, {100000, 100000}}) {
        m.mx = x;
        m.my = y;
        m.targetx = m.targety = 0;
        m.step();
        EXPECT_EQ(m.targetx, 0) << x << "," << y;
    }
    // After a bomb the probe is the mask's top-left pixel wherever it is.
    g->maskchanged = 1;
    m.mx = 100000;
    m.step();
    // The top-left pixel is revealed and no covered one exists, so the target is the bottom right
    // corner although the mascot is far outside.
    EXPECT_EQ(m.targetx, 560);
}
