// The game object: construction, the current game across several games,
// Escape and the 1-key shortcut, both sequences with their bonuses, hits,
// lives and game over, a second init, and the score.
#include "gamefixture.h"
#include "minigame/blasts.h"
#include "minigame/popups.h"

namespace {

using Game = GameTest;

// One tick of the game as the run scene gives it: the input poll's step of
// every key already done by the test, then the update and the render.
void tick(CDash& g, int n = 1) {
    for (int i = 0; i < n; ++i) {
        g.update();
        g.render(0);
        jz3SpriteRender::freelists();
    }
}

int count(jz3ListNode* head) { return head ? head->count() : 0; }

}  // namespace

TEST_F(Game, ConstructionBuildsTheScreenAndBecomesTheCurrentGame) {
    CDash g;
    EXPECT_STREQ(g.typename_, "CDash");
    EXPECT_EQ(currentgame, &g);
    EXPECT_EQ(g.lives, 3);
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(g.lifeicons[i], nullptr);
        EXPECT_EQ(g.lifeicons[i]->x, 64 + 40 * i);
        EXPECT_EQ(g.lifeicons[i]->y, 432);
    }
    EXPECT_EQ(g.lifeicons[3], nullptr);
    EXPECT_EQ(g.border[3]->x, 576);
    EXPECT_EQ(g.border[1]->y, 432);
    EXPECT_EQ(g.running, 0);
    EXPECT_EQ(g.result, 0);
    // Only the ones place of the percentage shows.
    ASSERT_NE(g.digits[0], nullptr);
    EXPECT_EQ(g.digits[1], nullptr);
    // The generator is seeded with the wall clock's seconds.
    EXPECT_EQ(gamerandstate(), uint32_t(seed));
    {
        CDash newer;
        EXPECT_EQ(currentgame, &newer);
    }
    EXPECT_EQ(currentgame, nullptr);
}

TEST_F(Game, AnOlderGameKeepsPlayingIntoItselfAfterTheNewerOneIsDeleted) {
    CDash older;
    older.startMode(1);
    older.play();
    auto* newer = new CDash;
    newer->startMode(1);
    EXPECT_EQ(currentgame, newer);
    delete newer;
    EXPECT_EQ(currentgame, nullptr);
    // A ball of the older game explodes and its blast reveals the older
    // game's picture.
    older.spawnBall(30, 2, 200, 200);
    ASSERT_EQ(count(older.balls), 1);
    older.balls->explode = 1;
    tick(older, 50);
    EXPECT_GT(older.revealed, 0);
    EXPECT_EQ(count(older.balls), 0);
    EXPECT_EQ(currentgame, nullptr);
    // And it steps next to a live newer game without touching it.
    CDash third;
    third.startMode(1);
    older.spawnBall(30, 2, 300, 250);
    older.balls->explode = 1;
    const int before = older.revealed;
    tick(older, 50);
    EXPECT_GT(older.revealed, before);
    EXPECT_EQ(third.revealed, 0);
    EXPECT_EQ(currentgame, &third);
}

TEST_F(Game, NothingHappensBeforePlay) {
    CDash g;
    g.startMode(1);
    EXPECT_EQ(g.firsthalf, 1);
    EXPECT_EQ(g.busy, 0);
    key(plat::DIK_1, BUTTON_PRESSED);
    tick(g, 3);
    EXPECT_EQ(g.firsthalf, 1);
    EXPECT_EQ(g.framecount, 0);
}

TEST_F(Game, EscapeEndsTheGameWithResultZeroExceptInADemonstration) {
    CDash g;
    g.startMode(1);
    g.play();
    EXPECT_EQ(g.busy, 1);
    EXPECT_EQ(g.startdelay, 30);
    tick(g, 5);
    EXPECT_EQ(g.startdelay, 25);
    key(plat::DIK_ESCAPE, BUTTON_PRESSED);
    tick(g);
    EXPECT_EQ(g.busy, 0);
    EXPECT_EQ(g.result, 0);
    // The update goes on after Escape.
    key(plat::DIK_ESCAPE, BUTTON_UP);
    tick(g, 2);
    EXPECT_EQ(g.framecount, 8);

    CDash d;
    d.startMode(1);
    d.demoplay();
    EXPECT_EQ(d.demotimer, 5400);
    key(plat::DIK_ESCAPE, BUTTON_PRESSED);
    tick(d, 10);
    key(plat::DIK_ESCAPE, BUTTON_UP);
    EXPECT_EQ(d.busy, 1);
    tick(d, 5389);
    EXPECT_EQ(d.busy, 1);
    tick(d);
    EXPECT_EQ(d.busy, 0);
}

TEST_F(Game, TheOneKeyRunsTheFirstHalfThenTheStageClearWithItsBonuses) {
    CDash g;
    g.startMode(1);
    g.play();
    tick(g, 40);
    g.spawnBall(30, 0, 300, 200);
    g.spawnBall(30, 0, 300, 200);
    key(plat::DIK_1, BUTTON_PRESSED);
    tick(g);
    key(plat::DIK_1, BUTTON_HELD);
    EXPECT_EQ(g.result, 1);
    EXPECT_EQ(g.firsthalf, 0);
    EXPECT_EQ(currentscore, 250000 + 3 * 100000);
    EXPECT_EQ(g.scorepopups ? g.scorepopups->kind : -1, popupfirsthalf);
    EXPECT_EQ(g.hintmascot->targetx, 48);  // sent back to its start
    // The mask fades in over 30 ticks, then the second picture is loaded.
    tick(g, 29);
    EXPECT_EQ(g.mask->drawstate.alphaop, jz3alphaop_translucent);
    EXPECT_EQ(g.mask->drawstate.alpha, 30);
    tick(g);
    EXPECT_EQ(g.mask->drawstate.alphaop, jz3alphaop_normal);
    EXPECT_EQ(std::string(g.sprite->getname()), dataPath("Images\\action\\hcg\\stg1_lst.cmp"));

    tick(g, 100);
    const int frames = g.framecount;
    const int64_t before = currentscore;
    key(plat::DIK_1, BUTTON_PRESSED);
    tick(g);
    key(plat::DIK_1, BUTTON_UP);
    EXPECT_EQ(g.result, 2);
    EXPECT_EQ(g.clearing, 1);
    // The clear runs in the tick's shortcut step, before the frame counter
    // moves on.
    const int64_t bonus = 500000 + (200 - 2) * 1500 + (36000 - frames) * 10 + 3 * 100000;
    EXPECT_EQ(currentscore, before + bonus);
    EXPECT_EQ(g.ballsthrown, 2);
    // A further press changes nothing; hits are ignored.
    key(plat::DIK_1, BUTTON_PRESSED);
    tick(g);
    key(plat::DIK_1, BUTTON_UP);
    EXPECT_EQ(currentscore, before + bonus);
    g.hitPlayer();
    EXPECT_EQ(g.deathtimer, 0);
    // 90 ticks of pause (one already gone), then the overlay fades in by
    // 0.3 a tick until it reaches 31.
    tick(g, 88);
    EXPECT_FLOAT_EQ(g.overlayalpha, 0.0f);
    float alpha = 0;
    int fade = 0;
    while (alpha < 31.0f) {
        alpha = float(double(alpha) + 0.3);
        ++fade;
    }
    tick(g, fade);
    EXPECT_EQ(g.busy, 1);
    EXPECT_EQ(g.overlay->drawstate.alpha, int16_t(alpha));
    tick(g);
    EXPECT_EQ(g.busy, 0);
    EXPECT_EQ(g.result, 2);
}

TEST_F(Game, BonusesAreZeroPastTheirLimitsAndScoresSaturate) {
    CDash g;
    g.startMode(1);
    g.play();
    g.firsthalf = 0;
    g.ballsthrown = 250;
    g.framecount = 40000;
    g.lives = 0;
    currentscore = 10;
    g.clearSequence();
    EXPECT_EQ(currentscore, 10 + 500000);

    CDash h;
    h.startMode(2);
    h.firsthalf = 0;
    h.ballsthrown = 150;
    h.framecount = 30000;
    h.lives = 2;
    currentscore = 0;
    h.clearSequence();
    EXPECT_EQ(currentscore, 500000 + 75000 + 60000 + 200000);

    h.setScore(int64_t(INT32_MAX) + 5);
    EXPECT_EQ(currentscore, INT32_MAX);
    EXPECT_EQ(bestscore, INT32_MAX);
    h.setScore(-5);
    EXPECT_EQ(currentscore, 0);
    EXPECT_EQ(bestscore, INT32_MAX);
}

TEST_F(Game, StagesCarryTheScoreOverAndStageOneStartsAtZero) {
    currentscore = 1234;
    {
        CDash g;
        g.startMode(3);
        EXPECT_EQ(currentscore, 1234);
        EXPECT_EQ(bestscore, 1234);
    }
    CDash g;
    g.startMode(1);
    EXPECT_EQ(currentscore, 0);
    EXPECT_EQ(bestscore, 1234);
}

TEST_F(Game, FourHitsEndTheGameAndThePlayerComesBackWhereAnIconStood) {
    CDash g;
    g.startMode(1);
    g.play();
    tick(g, 31);
    const int expectx[3] = {144, 104, 64};
    for (int hit = 0; hit < 3; ++hit) {
        SCOPED_TRACE(hit);
        g.hitPlayer();
        EXPECT_EQ(g.player->hit, 1);
        EXPECT_EQ(g.deathtimer, 60);
        g.hitPlayer();  // a second hit while down does nothing
        tick(g, 59);
        EXPECT_EQ(g.lives, 3 - hit);
        tick(g);
        EXPECT_EQ(g.lives, 2 - hit);
        EXPECT_EQ(g.lifeicons[2 - hit], nullptr);
        EXPECT_EQ(g.player->x, expectx[hit]);
        EXPECT_EQ(g.player->y, 432);
        EXPECT_EQ(g.player->reentering, 1);
        // 45 ticks of waiting, then 48 ticks of rising to 384.
        tick(g, 45 + 48);
        EXPECT_EQ(g.player->hit, 0);
        // 180 ticks of invulnerability from the tick it arrives, which
        // already counts one.
        EXPECT_EQ(g.player->invulnerable, 179);
        // Invulnerable: hits do nothing.
        g.hitPlayer();
        EXPECT_EQ(g.deathtimer, 0);
        tick(g, 180);
    }
    g.hitPlayer();
    tick(g, 60);
    EXPECT_EQ(g.result, 0);
    EXPECT_EQ(g.busy, 0);
    EXPECT_EQ(g.running, 0);
    EXPECT_EQ(g.render(0), 1);
    EXPECT_EQ(jz3SpriteRender::s_back, nullptr);
}

TEST_F(Game, ASecondInitStartsAfresh) {
    CDash g;
    g.startMode(1);
    g.play();
    tick(g, 40);
    g.paintMask(128, 200, 100, 1);
    g.spawnBall(60, 0, 300, 200);
    g.hitPlayer();
    tick(g, 60);
    ASSERT_EQ(g.lives, 2);
    ASSERT_GT(g.revealed, 0);
    g.startMode(2);
    EXPECT_EQ(g.revealed, 0);
    EXPECT_EQ(maskzeros(g), 0);
    EXPECT_EQ(g.lives, 3);
    EXPECT_NE(g.lifeicons[2], nullptr);
    EXPECT_EQ(g.balls, nullptr);
    EXPECT_EQ(g.blasts, nullptr);
    EXPECT_EQ(g.running, 0);
    EXPECT_EQ(g.busy, 0);
    EXPECT_EQ(g.deathtimer, 0);
    EXPECT_EQ(g.ballsthrown, 0);
    EXPECT_EQ(g.stage, 2);
    ASSERT_NE(g.player, nullptr);
    EXPECT_EQ(g.player->x, 304);
    EXPECT_EQ(g.player->hit, 0);
}

TEST_F(Game, TheScreenShakesForNinetyTicksWithOffsetsFromTheGenerator) {
    CDash g;
    g.startMode(1);
    g.play();
    g.triggerShake();
    testrand r{gamerandstate()};
    tick(g, 89);
    for (int i = 0; i < 89; ++i) {
        r.next();
        r.next();
    }
    EXPECT_EQ(gamerandstate(), r.state);
    EXPECT_EQ(g.shake, 1);
    tick(g);
    EXPECT_EQ(g.shake, 0);
    EXPECT_EQ(gamerandstate(), r.state);  // the last tick draws nothing
}
