// The tutorial walked through with scripted input: each explanation waits
// until it is typed and the player has done what it asks, the timed steps
// follow after 90, 180 and 300 ticks, charging is allowed only from the
// charge explanation on, the picture's reveal ends nothing, and Escape ends
// the tutorial at any step with result 0.
#include <cstring>
#include <string>

#include "common/textwindow.h"
#include "gamefixture.h"
#include "minigame/blasts.h"
#include "minigame/player.h"
#include "minigame/popups.h"
#include "minigame/tutorial.h"
#include "platform/input.h"

namespace {

class TutorialTest : public GameTest {
protected:
    CDash* g = nullptr;

    void SetUp() override {
        GameTest::SetUp();
        g = new CDash;
        g->startMode(0);
        g->tutorial();
    }
    void TearDown() override {
        delete g;
        GameTest::TearDown();
    }

    Player& p() { return *g->player; }

    // One tick; keys pressed in it are held from the next, keys released
    // in it are up from the next.
    void tick(int n = 1) {
        for (int i = 0; i < n; ++i) {
            g->update();
            g->render(0);
            jz3SpriteRender::freelists();
            for (auto& k : keys) {
                if (k.state == BUTTON_PRESSED) k.state = BUTTON_HELD;
                else if (k.state == BUTTON_RELEASED) k.state = BUTTON_UP;
            }
        }
    }
    void press(int code) { key(code, BUTTON_PRESSED); }
    void release(int code) { key(code, BUTTON_RELEASED); }

    bool typed() const { return g->textwindow->isfinished() != 0; }
    // The window is typing explanation i.
    bool shows(int i) const { return g->textwindow->text && std::strcmp(g->textwindow->text, tutorialtext(i)) == 0; }

    // Ticks until done() holds, at most limit; false when it never did.
    template <class F>
    bool until(F done, int limit) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            tick();
        }
        return done();
    }
    // Ticks until the window has typed its text (a text is a few hundred
    // bytes at 0.35 a tick).
    void waittyped() { ASSERT_TRUE(until([&] { return typed(); }, 2000)) << g->tutorialstep; }

    // The step's timer ends it after n ticks: step `next` with text `text`.
    void after(int n, int next, int text) {
        const int from = g->tutorialstep;
        tick(n - 1);
        ASSERT_EQ(g->tutorialstep, from) << "one tick early";
        tick();
        ASSERT_EQ(g->tutorialstep, next);
        ASSERT_TRUE(shows(text)) << text;
    }

    // A charge of 30 held ticks: the ball shows over the mascot.
    void charge() {
        press(plat::DIK_SPACE);
        tick(31);
    }
    void throwball() {
        charge();
        release(plat::DIK_SPACE);
        tick();
    }
    int balls() const { return g->balls ? g->balls->count() : 0; }

    // From the setup to step 3 (asking for a dash), its text typed.
    void tostep3() {
        waittyped();
        after(180, 1, 1);
        waittyped();
        press(plat::DIK_RIGHT);
        tick(2);
        ASSERT_EQ(g->tutorialstep, 2);
        release(plat::DIK_RIGHT);
        after(90, 3, 2);
        waittyped();
    }
};

}  // namespace

TEST_F(TutorialTest, TheTextsAreTheGamesOwn) {
    EXPECT_STREQ(tutorialtext(0),
                 "ころころDASH！チュートリアルへようこそ。\nここでは、ころころDASH！の\nPLAYの仕方について説明します。\n"
                 "途中で飽きてきたら、ESCキーを押すと\nタイトル画面に戻ります。\nLet'sころころDASH!");
    EXPECT_STREQ(tutorialtext(11), "この調子で、全ての絵を表示させると、ステージクリアです。");
    EXPECT_STREQ(tutorialtext(13),
                 "チュートリアルはここまでです。\n実際のPLAYでは敵が出現するので\n魔法玉を上手く使って敵を撃退していってください。\n"
                 "Let's ころころDASH!");
    // The two about the ball end with a line feed.
    for (int i : {5, 6}) EXPECT_EQ(tutorialtext(i)[std::strlen(tutorialtext(i)) - 1], '\n') << i;
    EXPECT_EQ(tutorialtext(-1), nullptr);
    EXPECT_EQ(tutorialtext(tutorialtextcount), nullptr);
}

TEST_F(TutorialTest, SetupShowsStageOnesPictureTheMascotAndTheWindow) {
    ASSERT_NE(g->textwindow, nullptr);
    EXPECT_EQ(g->textwindow->x, 72);
    EXPECT_EQ(g->textwindow->y, 304);
    EXPECT_EQ(g->textwindow->getwidth(), 496);
    EXPECT_EQ(g->textwindow->getheight(), 120);
    EXPECT_EQ(g->textwindow->speed, 0.35f);
    EXPECT_EQ(g->textwindow->fontfile, nullptr);
    EXPECT_TRUE(shows(0));
    ASSERT_NE(g->player, nullptr);
    EXPECT_EQ(p().x, 304);
    EXPECT_EQ(p().y, 216);
    EXPECT_EQ(p().canCharge, 0);
    EXPECT_EQ(g->enemies, nullptr);
    EXPECT_EQ(g->tutorialmode, 1);
    EXPECT_EQ(g->tutorialstep, 0);
    // The tutorial method took the start delay back to 0.
    EXPECT_EQ(g->startdelay, 0);
    EXPECT_EQ(g->busy, 1);
    EXPECT_EQ(g->running, 1);
    EXPECT_NE(g->sprite, nullptr);
}

TEST_F(TutorialTest, WalksThroughEveryStepWithScriptedInput) {
    // T0 is typed a little every tick; 180 ticks after it is typed, T1.
    tick();
    EXPECT_FLOAT_EQ(float(g->textwindow->target), 0.35f);
    waittyped();
    after(180, 1, 1);

    // A direction held while T1 is typed counts for nothing.
    press(plat::DIK_RIGHT);
    tick(10);
    release(plat::DIK_RIGHT);
    tick();
    ASSERT_FALSE(typed());
    waittyped();
    tick(5);
    EXPECT_EQ(g->tutorialstep, 1);

    // Revealing the whole picture or the 1 key ends nothing in the tutorial.
    g->clearSequence();
    press(plat::DIK_1);
    tick();
    EXPECT_EQ(g->result, 0);
    EXPECT_EQ(g->firsthalf, 1);
    EXPECT_EQ(g->clearing, 0);
    EXPECT_EQ(g->scorepopups, nullptr);
    release(plat::DIK_1);

    // A move once T1 is typed (a direction held in a tick); T2 90 ticks on.
    press(plat::DIK_LEFT);
    tick();
    EXPECT_EQ(g->tutorialstep, 1);  // the pressed tick moves nothing yet
    tick();
    ASSERT_EQ(g->tutorialstep, 2);
    EXPECT_EQ(p().dashed, 0);
    release(plat::DIK_LEFT);
    after(90, 3, 2);

    // A dash while T2 is typed counts for nothing; one after it does.
    press(plat::DIK_RIGHT);
    tick();
    release(plat::DIK_RIGHT);
    tick();
    press(plat::DIK_RIGHT);
    tick(2);
    EXPECT_EQ(p().dashed, 1);
    release(plat::DIK_RIGHT);
    tick();
    ASSERT_FALSE(typed());
    waittyped();
    tick(30);
    EXPECT_EQ(g->tutorialstep, 3);
    press(plat::DIK_RIGHT);
    tick();
    release(plat::DIK_RIGHT);
    tick();
    press(plat::DIK_RIGHT);
    tick();
    ASSERT_EQ(g->tutorialstep, 4);
    release(plat::DIK_RIGHT);
    after(90, 5, 3);

    // A move with the direction lock held; T3 must be typed first.
    waittyped();
    key(plat::DIK_LSHIFT, BUTTON_HELD);
    press(plat::DIK_DOWN);
    tick(2);
    ASSERT_EQ(g->tutorialstep, 6);
    release(plat::DIK_DOWN);
    release(plat::DIK_LSHIFT);
    after(90, 7, 4);

    // T4 only sums up: no charge yet, and 180 ticks after it is typed, T5.
    charge();
    EXPECT_EQ(p().charge, 0);
    EXPECT_EQ(p().charged, 0);
    release(plat::DIK_SPACE);
    tick();
    EXPECT_EQ(balls(), 0);
    waittyped();
    after(180, 8, 5);

    // Still no charge while T5 is typed; once it is, a charge of 30 ticks
    // shows the ball over the mascot, and T6 at once.
    charge();
    EXPECT_EQ(p().charge, 0);
    release(plat::DIK_SPACE);
    tick();
    waittyped();
    EXPECT_EQ(p().canCharge, 1);
    press(plat::DIK_SPACE);
    tick(30);
    EXPECT_EQ(g->tutorialstep, 8);
    tick();
    ASSERT_EQ(g->tutorialstep, 9);
    EXPECT_TRUE(shows(6));

    // The ball thrown is in play; once T6 is typed, 180 ticks to T7.  Its
    // blast while T6 was typed does not count for the next step.
    release(plat::DIK_SPACE);
    tick();
    EXPECT_EQ(balls(), 1);
    waittyped();
    ASSERT_EQ(g->tutorialstep, 10);
    EXPECT_EQ(g->sawblast, 0);
    after(180, 11, 7);

    // A ball that explodes after T7 is typed; 180 ticks later T8.
    waittyped();
    tick(20);
    EXPECT_EQ(g->tutorialstep, 11);
    throwball();
    ASSERT_TRUE(until([&] { return g->tutorialstep == 12; }, 200));
    EXPECT_NE(g->blasts, nullptr);
    after(180, 13, 8);

    // A kick of a resting ball, once T8 is typed; 180 ticks later T9.
    waittyped();
    g->spawnBall(30, 0, 0, 0);
    Ball& b = *g->balls;
    b.flight = 0;
    b.life = 120;
    b.setposition(p().x, p().y + 32 - b.centery);
    press(plat::DIK_LEFT);
    tick(2);
    EXPECT_EQ(p().kicked, 1);
    ASSERT_EQ(g->tutorialstep, 14);
    release(plat::DIK_LEFT);
    after(180, 15, 9);

    // Two balls on the ground, the first setting off the second.
    waittyped();
    ASSERT_EQ(balls(), 0);
    throwball();
    throwball();
    EXPECT_EQ(balls(), 2);
    ASSERT_TRUE(until([&] { return g->tutorialstep == 16; }, 200));
    EXPECT_NE(g->hitpopups, nullptr);
    after(180, 17, 10);

    // T10 to T13 follow each other, each 180 ticks after it is typed.
    waittyped();
    after(180, 18, 11);
    waittyped();
    after(180, 19, 12);
    waittyped();
    after(180, 20, 13);

    // 300 ticks after T13 is typed the tutorial is over.
    waittyped();
    tick(299);
    EXPECT_EQ(g->busy, 1);
    tick();
    EXPECT_EQ(g->busy, 0);
    EXPECT_EQ(g->result, 0);
    EXPECT_EQ(g->framecount, 0);
}

TEST_F(TutorialTest, EscapeEndsItAtAnyStep) {
    // While T0 is typed: the tick goes on and types on.
    tick(3);
    const double typedto = g->textwindow->target;
    press(plat::DIK_ESCAPE);
    tick();
    EXPECT_EQ(g->busy, 0);
    EXPECT_EQ(g->result, 0);
    EXPECT_GT(g->textwindow->target, typedto);
}

TEST_F(TutorialTest, EscapePartWayThroughEndsItWithResultZero) {
    tostep3();
    ASSERT_EQ(g->tutorialstep, 3);
    EXPECT_EQ(g->busy, 1);
    press(plat::DIK_ESCAPE);
    tick();
    EXPECT_EQ(g->busy, 0);
    EXPECT_EQ(g->result, 0);
}

TEST_F(TutorialTest, ASecondInitFreesTheWindowAndAStageHasNone) {
    tick(10);
    g->startMode(1);
    EXPECT_EQ(g->textwindow, nullptr);
    g->play();
    tick(5);
    EXPECT_EQ(g->tutorialstep, 0);
}
