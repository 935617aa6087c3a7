// The mascot and its ball: charging and throwing, dash, strafing, kicks and
// the kick lock, the field's bounds, blinking; the ball's flight, bounces,
// landing, glow and life.
#include "gamefixture.h"
#include "minigame/player.h"
#include "platform/input.h"

namespace {

class PlayerTest : public StageTest {
protected:
    void SetUp() override {
        StageTest::SetUp();
        // The mascot on its own: no enemy walks into it or throws at it.
        jz3listdeleteall(g->enemies);
        g->play();
    }
    Player& p() { return *g->player; }
    // The sprite lists are static and render() adds to them; freelists() empties them so that one
    // frame's sprites do not pile up on the next.
    void tick(int n = 1) {
        for (int i = 0; i < n; ++i) {
            g->update();
            g->render(0);
            jz3SpriteRender::freelists();
        }
    }
    // A key pressed in one tick and held in the n - 1 after it.
    void hold(int code, int n) {
        key(code, BUTTON_PRESSED);
        tick();
        key(code, BUTTON_HELD);
        tick(n - 1);
    }
    void letgo(int code) {
        key(code, BUTTON_RELEASED);
        // The released state lasts exactly one tick. The up state is set after it without a tick,
        // so the next tick to run is the first to see it.
        tick();
        key(code, BUTTON_UP);
    }
    int balls() const { return g->balls ? g->balls->count() : 0; }
};

}  // namespace

TEST_F(PlayerTest, StartsFacingUpInTheMiddle) {
    EXPECT_EQ(p().x, 304);
    EXPECT_EQ(p().y, 216);
    EXPECT_EQ(p().direction, 4);
    EXPECT_EQ(p().speed, 3.0f);
    EXPECT_EQ(p().hitsize, 32);
    EXPECT_EQ(p().hity, 40);
    EXPECT_NE(p().aura, nullptr);
    EXPECT_NE(p().ballicon, nullptr);
}

TEST_F(PlayerTest, ThirtyHeldFramesThrowALevelOneBallTwentyPixelsAbove) {
    // Charge counts held frames and not the pressed one: 30 frames give 29, one short of the 30
    // that a throw needs, while the 31 below give exactly 30.
    hold(plat::DIK_SPACE, 30);  // the pressed frame and 29 held
    letgo(plat::DIK_SPACE);
    EXPECT_EQ(balls(), 0);
    EXPECT_EQ(g->ballsthrown, 0);
    hold(plat::DIK_SPACE, 31);
    EXPECT_EQ(p().charge, 30);
    EXPECT_EQ(p().charged, 1);
    EXPECT_EQ(p().speed, 2.5f);
    letgo(plat::DIK_SPACE);
    ASSERT_EQ(balls(), 1);
    Ball& b = *g->balls;
    EXPECT_EQ(b.level, 1);
    EXPECT_EQ(b.x, 304);
    EXPECT_EQ(b.y, 196);
    EXPECT_EQ(b.heading, 4);
    EXPECT_EQ(b.flight, 32);
    EXPECT_EQ(p().charge, 0);
    EXPECT_EQ(p().speed, 3.0f);
}

TEST_F(PlayerTest, ChargeLevelsFollowTheHeldFrames) {
    struct Case {
        int held, level;
        float speed;
    } cases[] = {{59, 1, 2.5f}, {60, 2, 2.0f}, {119, 2, 2.0f}, {120, 3, 1.5f}, {239, 3, 1.5f}, {240, 4, 1.0f}, {300, 4, 1.0f}};
    // The level changes at 60, 120 and 240 held frames, and each level takes 0.5 from the walking
    // speed: 3.0 - 4 * 0.5 = 1.0 at level 4.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.held);
        jz3listdeleteall(g->balls);
        hold(plat::DIK_SPACE, c.held + 1);
        EXPECT_EQ(p().charge, std::min(c.held, 240));
        EXPECT_EQ(p().speed, c.speed);
        letgo(plat::DIK_SPACE);
        ASSERT_EQ(balls(), 1);
        EXPECT_EQ(g->balls->level, c.level);
    }
}

TEST_F(PlayerTest, ASecondPressOfTheFacingDirectionWithinTwentyFramesDashes) {
    // A hold() of n frames makes n - 1 steps: here one step of 3, 304 + 3 = 307.
    hold(plat::DIK_RIGHT, 2);
    EXPECT_EQ(p().direction, 2);
    EXPECT_EQ(p().x, 307);
    letgo(plat::DIK_RIGHT);
    tick();
    hold(plat::DIK_RIGHT, 2);
    EXPECT_EQ(p().dashing, 1);
    EXPECT_EQ(p().dashed, 1);
    EXPECT_EQ(p().x, 313);  // 3 + 3 per frame while dashing
    tick();
    EXPECT_EQ(p().x, 319);
    letgo(plat::DIK_RIGHT);
    EXPECT_EQ(p().dashing, 0);
    // Too late for a dash: 20 frames after the press.
    tick(20);
    hold(plat::DIK_RIGHT, 2);
    EXPECT_EQ(p().dashing, 0);
}

TEST_F(PlayerTest, WithTheLockHeldTheMascotMovesWithoutTurning) {
    key(plat::DIK_LSHIFT, BUTTON_HELD);
    hold(plat::DIK_LEFT, 5);
    EXPECT_EQ(p().direction, 4);
    EXPECT_EQ(p().x, 304 - 4 * 3);
    EXPECT_EQ(p().strafed, 1);
}

TEST_F(PlayerTest, TheFieldBoundsHoldTheMascot) {
    hold(plat::DIK_LEFT, 200);
    EXPECT_EQ(p().x, 52);
    hold(plat::DIK_UP, 200);
    EXPECT_EQ(p().y, 12);
    letgo(plat::DIK_LEFT);
    letgo(plat::DIK_UP);
    // Both keys had to be let go first, or they would work against the two that follow. From 52 to
    // 556 takes 168 steps of 3, so 250 frames are enough.
    hold(plat::DIK_RIGHT, 250);
    EXPECT_EQ(p().x, 556);
    hold(plat::DIK_DOWN, 250);
    EXPECT_EQ(p().y, 392);
}

TEST_F(PlayerTest, WalkingIntoARestingBallKicksItAndStandsStillFifteenFrames) {
    g->spawnBall(30, 0, 0, 0);
    Ball& b = *g->balls;
    // No flight frames left means the ball lies still, and the long life keeps it from exploding
    // during the test.
    b.flight = 0;
    b.life = 1000;
    // The ball's centre on the mascot's kick point.
    b.setposition(p().x, p().y + 32 - b.centery);
    hold(plat::DIK_RIGHT, 2);
    EXPECT_EQ(p().kicked, 1);
    EXPECT_EQ(p().kicklock, 15);
    EXPECT_EQ(b.kickframes, 20);
    EXPECT_EQ(b.heading, 2);
    EXPECT_EQ(b.speed, 3.0f);
    // Right is still held, so it is the kick lock that keeps x fixed for these 15 frames; the
    // first step comes in the 16th.
    const float x = p().x;
    tick(15);
    EXPECT_EQ(p().x, x);
    tick();
    EXPECT_EQ(p().x, x + 3);
}

TEST_F(PlayerTest, WhileTheScreenShakesTheMascotStandsButStillKicks) {
    g->spawnBall(30, 0, 0, 0);
    Ball& b = *g->balls;
    b.flight = 0;
    b.life = 1000;
    b.setposition(p().x, p().y + 32 - b.centery);
    g->triggerShake();
    hold(plat::DIK_RIGHT, 2);
    EXPECT_EQ(p().x, 304);
    EXPECT_EQ(p().kicked, 1);
}

TEST_F(PlayerTest, WhileInvulnerableTheMascotShowsInFourFramesOfTen) {
    for (int v = 1; v <= 20; ++v) {
        p().setInvulnerable(v);
        jz3SpriteRender::freelists();
        p().draw(0);
        // Of the values 1 to 10 the mascot shows at 6, 7, 8 and 9; 10 and 20 leave remainder 0 and
        // hide it.
        EXPECT_EQ(jz3SpriteRender::s_back != nullptr, v % 10 >= 6) << v;
    }
    EXPECT_EQ(p().damage(), 0);
    p().setInvulnerable(0);
    EXPECT_EQ(p().damage(), 1);
    EXPECT_EQ(p().hit, 1);
}

// ---------------------------------------------------------------------------
// The ball

using BallTest = GameTest;

TEST_F(BallTest, GeometryFollowsTheLevel) {
    struct Case {
        int level, hitx, size, centery;
    } cases[] = {{1, 12, 7, 23}, {2, 9, 13, 21}, {3, 6, 19, 18}, {4, 3, 25, 15}};
    // Per level hitx falls by 3 and the size grows by 6, which keeps the hit area centred on one
    // column: 12 + 7 / 2 and 3 + 25 / 2 are both 15.5.
    for (const Case& c : cases) {
        Ball b;
        b.launch(c.level, 0, 100, 100);
        EXPECT_EQ(b.hitx, c.hitx);
        EXPECT_EQ(b.hitsize, c.size);
        EXPECT_EQ(b.hitheight, c.size);
        EXPECT_EQ(b.centery, c.centery);
        EXPECT_EQ(b.hity, 26);
    }
}

TEST_F(BallTest, ALevelTwoBallThrownRightBouncesAt554) {
    Ball b;
    b.launch(2, 2, 540, 200);
    b.update();
    b.update();
    EXPECT_EQ(b.x, 552);
    b.update();
    // A third step of 6 would reach 558, past the bound, so the ball is put on the bound itself
    // and turned round.
    EXPECT_EQ(b.x, 554);  // 576 - 9 - 13
    EXPECT_EQ(b.heading, 6);
    for (int i = 3; i < 32; ++i) b.update();
    EXPECT_EQ(b.x, 554 - 29 * 6);
    EXPECT_EQ(b.y, 200 + 32);  // one pixel down per flight frame
    EXPECT_EQ(b.flight, 0);
    EXPECT_EQ(b.life, 300);
}

TEST_F(BallTest, BallsBounceOffTheTopAndBottom) {
    Ball down;
    down.launch(4, 0, 300, 390);
    down.update();
    EXPECT_EQ(down.y, 402);
    down.update();
    // hity 26 is the lower edge of the hit area. 402 + 12 = 414 would pass the bound, so y is held
    // at 406.
    EXPECT_EQ(down.y, 406);  // 432 - 26
    EXPECT_EQ(down.heading, 4);
    Ball up;
    up.launch(1, 4, 300, 33);
    up.update();
    EXPECT_EQ(up.y, 30);
    up.update();
    // The upper edge of the hit area, y + 26 - 7, meets the field's top at 48, which gives y = 29.
    EXPECT_EQ(up.y, 7 - 26 + 48);
    EXPECT_EQ(up.heading, 0);
}

TEST_F(BallTest, ALevelOneBallGlowsAndExplodesSixtyFramesAfterLanding) {
    Ball b;
    b.launch(1, 0, 300, 100);
    for (int i = 0; i < 32; ++i) b.update();
    EXPECT_EQ(b.life, 60);
    EXPECT_EQ(b.drawstate.alphaop, jz3alphaop_normal);
    b.update();
    // Life is now 59: (186 - 59) / 6 = 21 in whole numbers.
    EXPECT_EQ(b.glowsprite->drawstate.alpha, 21);
    EXPECT_EQ(b.drawstate.alphaop, jz3alphaop_translucent);
    EXPECT_EQ(b.drawstate.alpha, 31);
    // The ball's own level falls by one a frame to 24, then pulses.
    for (int f = 2; f <= 8; ++f) {
        b.update();
        EXPECT_EQ(b.drawstate.alpha, 32 - f) << f;
        EXPECT_EQ(b.glowsprite->drawstate.alpha, (186 - (60 - f)) / 6) << f;
    }
    EXPECT_FLOAT_EQ(b.glowstep, 0.3f);
    // f reaches 59 here, leaving life at 1; the 60th update brings it to 0 and explodes the ball.
    for (int f = 9; f < 60; ++f) b.update();
    EXPECT_EQ(b.explode, 0);
    b.update();
    EXPECT_EQ(b.explode, 1);
    EXPECT_EQ(b.glowsprite->drawstate.alphaop, jz3alphaop_normal);
}

TEST_F(BallTest, ADashingKickSendsTheBallTwelvePixelsAFrameForTwentyFrames) {
    Ball b;
    b.launch(1, 0, 200, 100);
    b.flight = 0;
    b.life = 1800;
    b.kick(2, 3.0f + 3.0f);
    for (int i = 0; i < 20; ++i) b.update();
    EXPECT_EQ(b.x, 200 + 20 * 12);
    b.update();
    // The 21st update moves nothing, but life has fallen in the rolling frames too, hence 1800 -
    // 21 below.
    EXPECT_EQ(b.x, 440);
    EXPECT_EQ(b.life, 1800 - 21);
}
