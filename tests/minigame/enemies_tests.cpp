// The enemies: the stage tables, stuns and their length, the barrier, the
// stage-2 pair, the rush into the edge of the range, the gopu's attacks
// before and after the first-half point, enemy B's attacks, activation and
// the walk ranges.
#include <functional>

#include "gamefixture.h"
#include "jz3/sound.h"
#include "minigame/attacks.h"
#include "minigame/blasts.h"
#include "minigame/datapath.h"
#include "minigame/enemies.h"
#include "minigame/gamesound.h"
#include "platform/files.h"
#include "soundtools/soundtools.h"

namespace {

// A game with stage n set up and playing, its own start delay over.
class Enemies : public GameTest {
public:  // the voice cases reach the helpers from their own functions
    // The fixture owns this game. stage() deletes it and makes another, and TearDown() deletes the
    // last one, so a test that sets up a second stage has to fetch its enemy pointers again.
    CDash* g = nullptr;
    // The game goes first, while what the base fixture set up is still there, and the base tears
    // down after it.
    void TearDown() override {
        delete g;
        GameTest::TearDown();
    }
    // The old game is deleted before the new one is made, so the two don't exist side by side.
    // Only the game's own start delay is cleared here: each enemy still has its own 100 frames to
    // wait, which ready() takes away.
    void stage(int n) {
        delete g;
        g = new CDash;
        g->startMode(n);
        g->play();
        g->startdelay = 0;
    }
    // Looks an enemy up by its place in the list, counted from 0. The node is first cast to Actor,
    // because the dynamic_cast needs the actor's real type. An empty list, an index without a node
    // or an enemy of another kind gives nullptr.
    template <class T>
    T* enemy(int index) const {
        jz3ListNode* n = g->enemies ? g->enemies->nth(index) : nullptr;
        return n ? dynamic_cast<T*>(static_cast<Actor*>(n)) : nullptr;
    }
    // Ready to act: its waiting over.
    template <class T>
    T* ready(int index) const {
        // A failed lookup passes through as nullptr. Zeroing the delay lets the very next update()
        // act, so the frame counts in the tests start from there.
        T* e = enemy<T>(index);
        if (e) e->startdelay = 0;
        return e;
    }
    // An empty list is a null head pointer, so it has to be counted as 0 without a call through
    // it.
    int hazards() const { return g->hazards ? g->hazards->count() : 0; }
    void clearhazards() { jz3listdeleteall(g->hazards); }
    template <class T>
    int hazardsof() const {
        int n = 0;
        for (Actor* h = g->hazards; h; h = h->nextactor()) n += dynamic_cast<T*>(h) != nullptr;
        return n;
    }
    template <class T>
    T* firsthazard() const {
        // Walks from the head, so with several hazards of one type the one nearest the front is
        // returned. The pointer is good until clearhazards() deletes the list.
        for (Actor* h = g->hazards; h; h = h->nextactor())
            if (auto* t = dynamic_cast<T*>(h)) return t;
        return nullptr;
    }
    static std::string anim(const char* relative) { return dataPath(relative); }
};

// One expected or found enemy. The kind is text and must be compared as a string, not by pointer;
// the coordinates are whole numbers that a float holds exactly, so plain equality is enough.
struct placed {
    const char* kind;
    float x, y;
};

// Names an actor by its real type. An actor of a further kind comes out as "?", which matches no
// row of the table and so shows up as a failed comparison.
const char* kindof(Actor* a) {
    if (dynamic_cast<EnemyA*>(a)) return "A";
    if (dynamic_cast<EnemyC*>(a)) return "C";
    if (dynamic_cast<EnemyGopu*>(a)) return "gopu";
    if (dynamic_cast<EnemyB*>(a)) return "B";
    return "?";
}

}  // namespace

TEST_F(Enemies, EachStageMakesItsEnemiesInOrderAndPlace) {
    const std::vector<placed> expected[4] = {
        {{"A", 296, 48}},
        {{"C", 296, 48}, {"gopu", 296, 48}},
        {{"B", 296, 48}},
        {{"B", 296, 48}, {"A", 184, 80}, {"C", 408, 80}},
    };
    for (int n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        stage(n);
        std::vector<placed> got;
        for (Actor* e = g->enemies; e; e = e->nextactor()) got.push_back({kindof(e), e->x, e->y});
        // This has to be an ASSERT: the loop below indexes both lists with the same i, and a
        // longer list of found enemies would read past the end of the expected one.
        ASSERT_EQ(got.size(), expected[n - 1].size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_STREQ(got[i].kind, expected[n - 1][i].kind) << i;
            EXPECT_EQ(got[i].x, expected[n - 1][i].x) << i;
            EXPECT_EQ(got[i].y, expected[n - 1][i].y) << i;
            auto* e = static_cast<Enemy*>(enemy<Actor>(int(i)));
            EXPECT_EQ(e->startdelay, 100);
            EXPECT_EQ(e->stun, 0);
            EXPECT_EQ(e->activated, 0);
        }
    }
}

// Other tests build on these numbers. They add 24 and 48 to the position of A, B or C, or 64 and
// 72 to the gopu's, to reach its hit point. B has speed 1.5 from the start, while the gopu starts
// at 1.0 and gets 1.5 when it is activated.
TEST_F(Enemies, HitGeometryAndSpeedByKind) {
    struct row {
        int stage, index, hitsize, hitx, hity;
        float speed;
    };
    const row rows[] = {{1, 0, 36, 24, 48, 1.0f}, {2, 0, 36, 24, 48, 1.0f}, {2, 1, 72, 64, 72, 1.0f}, {3, 0, 36, 24, 48, 1.5f}};
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.stage << "/" << r.index);
        stage(r.stage);
        Actor* e = enemy<Actor>(r.index);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->hitsize, r.hitsize);
        EXPECT_EQ(e->hitx, r.hitx);
        EXPECT_EQ(e->hity, r.hity);
        EXPECT_EQ(e->speed, r.speed);
    }
}

TEST_F(Enemies, AnEnemyWaitsOneHundredFramesBeforeItMoves) {
    stage(1);
    auto* a = enemy<EnemyA>(0);
    // 99 updates bring the delay from 100 down to 1 without a step. ready() must not be used in
    // this test, since it would clear the very delay that is being counted.
    for (int f = 1; f < 100; ++f) a->update();
    EXPECT_EQ(a->x, 296);
    EXPECT_EQ(a->y, 48);
    EXPECT_EQ(a->startdelay, 1);
    // The frame its waiting runs out it takes its first step.
    int moves = 0;
    for (int f = 0; f < 5; ++f) {
        const float x = a->x, y = a->y;
        a->update();
        moves += a->x != x || a->y != y;
    }
    EXPECT_GT(moves, 0);
}

// damage() returns 1 when the hit takes effect and 0 when it is ignored. The stun counts down by
// one each update: 179 updates take it from 180 to 1, and one more ends it. The last damage()
// shows that the enemy can be stunned again at once.
TEST_F(Enemies, DamageStunsA_CAndBFor180FramesWithTheirDamagedAnimation) {
    struct row {
        int stage;
        const char* damaged;
    };
    const row rows[] = {{1, "Images\\action\\chars\\a\\a_dm.txt"},
                        {2, "Images\\action\\chars\\c\\c_dm.txt"},
                        {3, "Images\\action\\chars\\b\\b_dm.txt"}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.stage);
        stage(r.stage);
        auto* e = ready<Enemy>(0);
        EXPECT_EQ(e->damage(), 1);
        EXPECT_EQ(e->stun, 180);
        EXPECT_EQ(std::string(e->animfile), anim(r.damaged));
        // A second blast while stunned takes no effect.
        EXPECT_EQ(e->damage(), 0);
        const float x = e->x, y = e->y;
        for (int f = 1; f < 180; ++f) e->update();
        EXPECT_EQ(e->x, x);
        EXPECT_EQ(e->y, y);
        EXPECT_EQ(e->stun, 1);
        EXPECT_EQ(std::string(e->animfile), anim(r.damaged));
        // The 180th frame ends the stun with a fresh walk.
        e->update();
        EXPECT_EQ(e->stun, 0);
        EXPECT_NE(std::string(e->animfile), anim(r.damaged));
        EXPECT_EQ(e->damage(), 1);
    }
}

TEST_F(Enemies, AStunnedEnemyDoesNotHurtTheMascotAndABlastGivesPoints) {
    stage(1);
    auto* a = ready<EnemyA>(0);
    a->setposition(300, 200);
    // A blast that reaches the enemy stuns it: 1000 points (beside what its
    // start revealed).
    auto* blast = new BallBlast;
    // Lays the point (128, 157) of the blast on the enemy's hit point. With A at (300, 200) the
    // hit point is (324, 248), so the blast starts at (196, 91).
    blast->start(2, 300 + 24 - 128, 200 + 48 - 157, 1);
    jz3listappend(g->blasts, blast);
    // Read after the blast has started and before updateBlasts(), so that the difference holds the
    // points for the stun and leaves out those the start gave.
    const int before = currentscore;
    g->updateBlasts();
    EXPECT_EQ(a->stun, 180);
    EXPECT_EQ(currentscore, before + 1000);
    // The mascot stands on the enemy: untouched while the stun lasts.
    for (int f = 1; f < 180; ++f) {
        // Puts the mascot's point (16, 24) on the enemy's hit point, here at position (308, 224).
        // It is set again every frame because the whole game is updated and may move the mascot.
        g->player->setposition(a->x + 24 - 16, a->y + 48 - 24);
        g->update();
        jz3SpriteRender::freelists();
        ASSERT_EQ(g->player->hit, 0) << f;
        ASSERT_EQ(a->x, 300) << f;
        // Hazards and blasts are emptied after every frame, so that a hit on the mascot can be put
        // down to touching the enemy and nothing else.
        jz3listdeleteall(g->hazards);
        jz3listdeleteall(g->blasts);
    }
    EXPECT_EQ(a->stun, 1);
    g->player->setposition(a->x + 24 - 16, a->y + 48 - 24);
    // This update takes the stun from 1 to 0 and the mascot is hit in the same frame: the enemy
    // hurts again as soon as the stun is over, with no frame of grace.
    g->update();
    EXPECT_EQ(a->stun, 0);
    EXPECT_EQ(g->player->hit, 1);
}

TEST_F(Enemies, TheBarrierKeepsBlastsOffCFor600FramesAndFadesIn) {
    stage(2);
    auto* c = ready<EnemyC>(0);
    // The flag is set directly and activate() is not called, because activation also stuns C for
    // 180 frames and it could not pose in that time.
    c->activated = 1;
    c->pose() = 1;  // the barrier pose ends this frame
    c->update();
    ASSERT_EQ(c->barrier, 600);
    EXPECT_EQ(c->barriersprite->drawstate.alphaop, jz3alphaop_additive);
    EXPECT_EQ(c->barriersprite->drawstate.alpha, 0);
    EXPECT_EQ(std::string(c->barriersprite->getname()), "baria");
    EXPECT_EQ(c->barriersprite->getwidth(), 48);
    EXPECT_EQ(c->barriersprite->getheight(), 72);
    // A blast reaching it takes no effect and gives no points.
    auto* blast = new BallBlast;
    blast->start(4, trunci(c->x + 24 - 128), trunci(c->y + 48 - 157), 1);
    jz3listappend(g->blasts, blast);
    const int before = currentscore;
    g->updateBlasts();
    EXPECT_EQ(c->stun, 0);
    EXPECT_EQ(currentscore, before);
    int frames = 0;
    // The frame limit ends the loop should the barrier never come down; the count after it then
    // fails. The alpha grows by one a frame and stops at 16: 5 after 5 frames, 16 after 16 and
    // still 16 after 20.
    while (c->barrier != 0 && frames < 1000) {
        c->update();
        ++frames;
        if (frames <= 20) {
            EXPECT_EQ(c->barriersprite->drawstate.alpha, std::min(frames, 16)) << frames;
        }
        // While the barrier is up damage() gives 0. On the frame it reaches 0 the same call
        // succeeds and stuns C, which does no harm since the loop ends there.
        ASSERT_EQ(c->damage(), c->barrier == 0 ? 1 : 0) << frames;
    }
    EXPECT_EQ(frames, 600);
}

TEST_F(Enemies, BeforeActivationCNeverRaisesItsBarrier) {
    stage(2);
    auto* c = ready<EnemyC>(0);
    for (int f = 0; f < 3000; ++f) {
        c->update();
        ASSERT_EQ(c->barrier, 0);
        ASSERT_EQ(c->pose(), 0);
    }
}

// The gopu's own damage() does nothing to it, so C is the way to stun it in this stage: C's
// damage() also reaches the gopu that follows it in the list.
TEST_F(Enemies, InStageTwoStunningCAlsoStunsTheGopuAndCancelsItsAttack) {
    stage(2);
    auto* c = ready<EnemyC>(0);
    auto* gopu = ready<EnemyGopu>(1);
    gopu->windup = 30;
    gopu->attack = 0;
    EXPECT_EQ(c->damage(), 1);
    EXPECT_EQ(gopu->stun, 180);
    EXPECT_EQ(gopu->windup, 0);
    EXPECT_EQ(std::string(gopu->animfile), anim("Images\\action\\chars\\gopu\\g_dm.txt"));
    // The pending laser never comes: the stun runs out first, and any new
    // attack needs its own 60-frame wind-up.
    for (int f = 0; f < 180 + 59; ++f) gopu->update();
    EXPECT_EQ(hazards(), 0);
}

// C's damage() looks at the node after its own, so three things must hold before it touches that
// node: there is one, it is a gopu, and the stage is 2. Each part below takes away one of the
// three.
TEST_F(Enemies, StunningCInStageTwoLeavesAnythingButAGopuAfterItAlone) {
    // C last in the list: nothing follows it.
    stage(2);
    jz3ListNode* second = g->enemies->nth(1);
    jz3listremove(g->enemies, static_cast<Actor*>(second));
    auto* c = ready<EnemyC>(0);
    ASSERT_EQ(c->next, nullptr);
    EXPECT_EQ(c->damage(), 1);
    EXPECT_EQ(c->stun, 180);

    // An enemy A after it keeps its own state.
    stage(2);
    jz3listremove(g->enemies, static_cast<Actor*>(g->enemies->nth(1)));
    auto* a = static_cast<EnemyA*>(makeenemy(Enemy::kinda, 100, 100));
    jz3listappend(g->enemies, static_cast<Actor*>(a));
    // Values that a stun spilling over from C would wipe. They must come out of C's damage()
    // unchanged, together with the walking animation.
    a->windup = 50;
    a->throwtimer = 20;
    c = ready<EnemyC>(0);
    EXPECT_EQ(c->damage(), 1);
    EXPECT_EQ(a->stun, 0);
    EXPECT_EQ(a->windup, 50);
    EXPECT_EQ(a->throwtimer, 20);
    EXPECT_EQ(std::string(a->animfile), anim("Images\\action\\chars\\a\\a_f_w.txt"));

    // In other stages the gopu after C is not touched.
    stage(4);
    auto* gopu = makeenemy(Enemy::kindgopu, 200, 100);
    // Stage 4 lists B, A, C, so C is at index 2 and last. The gopu appended next comes directly
    // after it, as in stage 2, which leaves the stage number as the one condition not met.
    jz3ListNode* cnode = g->enemies->nth(2);
    ASSERT_NE(dynamic_cast<EnemyC*>(static_cast<Actor*>(cnode)), nullptr);
    jz3listappend(g->enemies, static_cast<Actor*>(gopu));
    gopu->windup = 40;
    EXPECT_EQ(ready<EnemyC>(2)->damage(), 1);
    EXPECT_EQ(gopu->stun, 0);
    EXPECT_EQ(gopu->windup, 40);
}

TEST_F(Enemies, ARushIntoTheTopOfTheRangeStunsAAndShakesTheScreen) {
    stage(1);
    g->firsthalf = 0;
    auto* a = ready<EnemyA>(0);
    a->setposition(296, 100);
    a->walkleft = 1000;
    g->player->setposition(100, 400);  // in no row or column of the enemy
    a->rush = 1;
    a->windup = 90;
    // Directions count in eighths of a turn: 0 is down, 2 right, 4 up and 6 left, with the odd
    // numbers as the diagonals between them. Here the rush goes up.
    a->direction = 4;
    // 90 frames of standing still, then the dash.
    for (int f = 1; f < 90; ++f) a->update();
    EXPECT_EQ(a->y, 100);
    a->update();
    EXPECT_EQ(std::string(a->animfile), anim("Images\\action\\chars\\a\\a_b_d.txt"));
    EXPECT_EQ(a->y, 96);
    // Four pixels a frame up to y 8.
    for (int f = 0; f < 22; ++f) a->update();
    // The first dash frame brought y from 100 to 96, and 22 more of 4 pixels give 96 - 88 = 8,
    // which still lies in the range. The rush goes on until a step would cross that edge, so no
    // shake has started yet.
    EXPECT_EQ(a->y, 8);
    EXPECT_EQ(a->rush, 1);
    EXPECT_EQ(g->shake, 0);
    a->update();  // y 4 would leave the range
    EXPECT_EQ(a->y, 8);
    EXPECT_EQ(a->rush, 0);
    EXPECT_EQ(a->stun, 180);
    EXPECT_EQ(std::string(a->animfile), anim("Images\\action\\chars\\a\\a_dm.txt"));
    EXPECT_EQ(g->shake, 90);
}

TEST_F(Enemies, AThrowFliesItsFanOfPenguinsFifteenFramesIn) {
    stage(1);
    auto* a = ready<EnemyA>(0);
    a->setposition(200, 100);
    a->direction = 2;
    // The timer counts down from 60 and the fan flies when it reaches 45, on the 15th update. The
    // 45 updates at the end of the test use up the rest, and A has not moved by then.
    a->throwtimer = 60;
    for (int f = 0; f < 14; ++f) a->update();
    EXPECT_EQ(hazards(), 0);
    a->update();
    ASSERT_EQ(hazardsof<PenguinToy>(), 5);
    // The fan is centred on the way A faces: direction 2 gives 2 + 2 down to 2 - 2. The toys share
    // one start point, 8 to the right of A's position and 20 below it.
    const int flies[5] = {4, 3, 2, 1, 0};  // up, up-right, right, down-right, down
    int i = 0;
    for (Actor* h = g->hazards; h; h = h->nextactor(), ++i) {
        EXPECT_EQ(h->direction, flies[i]) << i;
        EXPECT_EQ(h->x, 208);
        EXPECT_EQ(h->y, 120);
    }
    // It stands until the timer runs out.
    for (int f = 0; f < 45; ++f) a->update();
    EXPECT_EQ(a->x, 200);
    EXPECT_EQ(a->throwtimer, 0);
}

TEST_F(Enemies, TheGopuFiresOnlyLasersBeforeTheFirstHalfPointAndAllThreeAfter) {
    stage(2);
    jz3listremove(g->enemies, static_cast<Actor*>(g->enemies));  // C out of the way
    auto* gopu = ready<EnemyGopu>(0);
    // Clearing after every frame means that each hazard is counted in the frame it appears. One
    // attack makes several fireballs at once, so they count as one volley. The gopu picks its own
    // moment and attack, hence the long run.
    auto run = [&](int frames, int (&made)[3]) {
        for (int f = 0; f < frames; ++f) {
            gopu->update();
            made[0] += hazardsof<Laser>();
            made[1] += hazardsof<Fireball>() ? 1 : 0;
            made[2] += hazardsof<FrostTrail>();
            clearhazards();
        }
    };
    int before[3] = {};
    run(30000, before);
    EXPECT_GT(before[0], 10);
    EXPECT_EQ(before[1], 0);
    EXPECT_EQ(before[2], 0);
    // A blast never stuns it and gives no points.
    EXPECT_EQ(gopu->damage(), 0);
    auto* blast = new BallBlast;
    blast->start(4, trunci(gopu->x + 64 - 128), trunci(gopu->y + 72 - 157), 1);
    jz3listappend(g->blasts, blast);
    const int scored = currentscore;
    g->updateBlasts();
    EXPECT_EQ(gopu->stun, 0);
    EXPECT_EQ(currentscore, scored);

    // Activation treats the gopu unlike the other kinds: it gets 180 frames of changing and a
    // higher speed, and no stun.
    gopu->activate();
    EXPECT_EQ(gopu->transform, 180);
    EXPECT_EQ(gopu->speed, 1.5f);
    EXPECT_EQ(gopu->stun, 0);
    int after[3] = {};
    run(30000, after);
    EXPECT_GT(after[0], 0);
    EXPECT_GT(after[1], 0);
    EXPECT_GT(after[2], 0);
}

TEST_F(Enemies, TheGopuWindsUpSixtyFramesWithTheAnimationOfItsAttackThenPauses) {
    stage(2);
    auto* gopu = ready<EnemyGopu>(1);
    gopu->setposition(200, 100);
    struct row {
        int attack, direction;
        const char* windup;
    };
    const row rows[] = {{0, 6, "Images\\action\\chars\\gopu\\galf.txt"},
                        {1, 2, "Images\\action\\chars\\gopu\\garr.txt"},
                        {2, 4, "Images\\action\\chars\\gopu\\gabl.txt"}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.attack);
        clearhazards();
        // The laser is looked for before activation, the other two attacks after it. Setting the
        // flag directly skips the 180 frames of changing that activate() would start.
        gopu->activated = r.attack != 0;
        // Stepped until it decides to attack.
        gopu->direction = r.direction;
        gopu->walkleft = 1e6f;
        int f = 0;
        while (gopu->windup == 0 && f++ < 100000) {
            gopu->setposition(200, 100);
            gopu->direction = r.direction;
            gopu->update();
            // The gopu chose another attack than the one this row wants: drop the wind-up and let
            // it decide again. Position and direction are set anew in every round, so the right
            // attack starts from a known place and facing.
            if (gopu->windup != 0 && gopu->attack != r.attack) {
                gopu->windup = 0;
                gopu->startdelay = 0;
            }
        }
        ASSERT_EQ(gopu->windup, 60);
        EXPECT_EQ(std::string(gopu->animfile), anim(r.windup));
        // The wind-up stands at 60 when the choice is made. 59 updates bring it to 1 without a
        // hazard, and the next one fires and sets the pause of 30 frames.
        for (int w = 1; w < 60; ++w) gopu->update();
        EXPECT_EQ(hazards(), 0);
        gopu->update();
        EXPECT_GT(hazards(), 0);
        EXPECT_EQ(gopu->startdelay, 30);
        if (r.attack == 0) {
            Laser* l = firsthazard<Laser>();
            ASSERT_NE(l, nullptr);
            // Facing left, the laser starts 640 pixels to the left of the gopu's position, at x
            // -440.
            EXPECT_EQ(l->x, 200 - 640);
            EXPECT_EQ(l->y, 144);
        } else if (r.attack == 1) {
            EXPECT_GE(hazardsof<Fireball>(), 5);
            EXPECT_LE(hazardsof<Fireball>(), 14);
            // Facing right, the first fireball starts 32 pixels beyond the gopu's hit point: 200 +
            // 64 + 32 = 296.
            EXPECT_EQ(firsthazard<Fireball>()->x, 200 + 64 + 32);
        } else {
            FrostTrail* t = firsthazard<FrostTrail>();
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(t->direction, 6);  // facing up turns left
            EXPECT_EQ(t->x, 200 + 64 - 64);
            EXPECT_EQ(t->y, 100 + 64);
        }
        // Drops the pause after the attack, so the next row can look for its own attack at once.
        gopu->startdelay = 0;
    }
}

TEST_F(Enemies, BeforeActivationBSpraysThreeCloudsAroundItsFacingAndEightAfter) {
    stage(3);
    auto* b = ready<EnemyB>(0);
    b->setposition(200, 100);
    struct row {
        int direction, activated;
        std::vector<int> clouds;
    };
    // Before activation the clouds go one step to either side of the facing, wrapping round at 8:
    // facing 0 gives 7, 0, 1 and facing 7 gives 6, 7, 0. After activation they start from 0 and go
    // all the way round, whatever the facing.
    const row rows[] = {{0, 0, {7, 0, 1}}, {7, 0, {6, 7, 0}}, {4, 0, {3, 4, 5}}, {2, 1, {0, 1, 2, 3, 4, 5, 6, 7}}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.direction);
        clearhazards();
        b->direction = r.direction;
        b->activated = r.activated;
        b->attack = 0;
        // A wind-up of 1 makes the next update the one that fires, so the attack is tested without
        // waiting for B to choose it.
        b->windup = 1;
        b->update();
        std::vector<int> got;
        // -1 stands for no cloud seen yet. The first cloud sets the mode and the others must share
        // it; if there were no clouds at all, -1 would fail the check for 1 or 2 below.
        int mode = -1;
        for (Actor* h = g->hazards; h; h = h->nextactor()) {
            auto* c = dynamic_cast<SparkleCloud*>(h);
            ASSERT_NE(c, nullptr);
            got.push_back(c->direction);
            if (mode < 0) mode = c->mode;
            EXPECT_EQ(c->mode, mode);
        }
        EXPECT_EQ(got, r.clouds);
        EXPECT_TRUE(mode == 1 || mode == 2) << mode;
        EXPECT_EQ(b->pause, 30);
        // It stands through the pause, then walks on.
        for (int f = 1; f < 30; ++f) b->update();
        EXPECT_EQ(b->x, 200);
        b->pause = 0;
    }
}

TEST_F(Enemies, BDropsBombsOfLevelTwoAndFiveAndItsFireStunsItself) {
    stage(3);
    auto* b = ready<EnemyB>(0);
    b->setposition(200, 100);
    struct row {
        int attack, level, pause;
    };
    // B is placed once for both bombs and the fire. The frame that fires doesn't move it, and the
    // pause is set back to 0 before it could matter, so each offset is still taken from (200,
    // 100).
    for (const row& r : {row{1, 2, 120}, row{2, 5, 160}}) {
        SCOPED_TRACE(r.attack);
        clearhazards();
        b->attack = r.attack;
        b->windup = 1;
        b->update();
        auto* bomb = firsthazard<BombBlast>();
        ASSERT_NE(bomb, nullptr);
        EXPECT_EQ(bomb->level, r.level);
        EXPECT_EQ(bomb->x, 200 - 108);
        EXPECT_EQ(bomb->y, 100 - 96);
        EXPECT_EQ(b->pause, r.pause);
        b->pause = 0;
    }
    clearhazards();
    b->attack = 3;
    b->windup = 1;
    b->update();
    auto* fire = firsthazard<FireBlast>();
    ASSERT_NE(fire, nullptr);
    EXPECT_EQ(fire->level, 8);
    EXPECT_EQ(fire->x, 200 - 80);
    // The fire costs B a stun in place of the pause that follows a bomb, with the same length and
    // animation as a blast that hits it.
    EXPECT_EQ(b->stun, 180);
    EXPECT_EQ(std::string(b->animfile), anim("Images\\action\\chars\\b\\b_dm.txt"));
    // The first fire is centred at (x + 22, y + 22) of B's position.
    auto* first = firsthazard<FireEffect>();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->x + first->hitx, 200 + 22);
    EXPECT_EQ(first->y + first->hity, 100 + 22);
}

TEST_F(Enemies, TheFirstHalfPointActivatesEveryEnemy) {
    for (int n : {2, 4}) {
        SCOPED_TRACE(n);
        stage(n);
        g->clearSequence();
        for (Actor* e = g->enemies; e; e = e->nextactor()) {
            SCOPED_TRACE(kindof(e));
            EXPECT_EQ(e->activated, 1);
            if (auto* gopu = dynamic_cast<EnemyGopu*>(e)) {
                // C stands before the gopu in stage 2 and is stunned by its activation, yet the
                // gopu must end up without a stun. This differs from C's damage(), which passes
                // its stun on.
                EXPECT_EQ(gopu->stun, 0);
                EXPECT_EQ(gopu->transform, 180);
                EXPECT_EQ(gopu->speed, 1.5f);
                EXPECT_EQ(std::string(gopu->animfile), anim("Images\\action\\chars\\gopu\\g_f_w.txt"));
            } else {
                EXPECT_EQ(e->stun, 180);
            }
            if (dynamic_cast<EnemyA*>(e)) {
                EXPECT_EQ(std::string(e->animfile), anim("Images\\action\\chars\\a\\a_dm.txt"));
            }
        }
    }
    // The gopu stands 180 frames while it changes, then shows its new face.
    stage(2);
    g->clearSequence();
    auto* gopu = ready<EnemyGopu>(1);
    gopu->setposition(200, 100);
    // The texture is compared by pointer. It must stay the same through 179 updates and change to
    // that of the gopu's second image on the 180th.
    const jz3Texture* before = gopu->texture;
    for (int f = 1; f < 180; ++f) gopu->update();
    EXPECT_EQ(gopu->x, 200);
    EXPECT_EQ(gopu->texture, before);
    gopu->update();
    ASSERT_NE(gopu->gopuimage, nullptr);
    EXPECT_EQ(gopu->texture, gopu->gopuimage->texture);
    EXPECT_NE(gopu->texture, before);
}

TEST_F(Enemies, EveryKindStaysInsideItsWalkRange) {
    struct row {
        int stage, index, left, top, right, bottom;
    };
    const row rows[] = {{1, 0, 46, 8, 546, 360}, {2, 0, 46, 8, 546, 360}, {2, 1, 46, -24, 466, 280}, {3, 0, 46, 8, 546, 360}};
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.stage << "/" << r.index);
        stage(r.stage);
        auto* e = ready<Enemy>(r.index);
        int left = 1000, top = 1000, right = -1000, bottom = -1000;
        for (int f = 0; f < 20000; ++f) {
            e->update();
            // A stun cut to 1 ends on the next update, so the frames of the run go into walking
            // and not into standing still.
            if (e->stun) e->stun = 1;  // B's own fire
            clearhazards();
            ASSERT_GE(e->x, r.left) << f;
            ASSERT_LE(e->x, r.right) << f;
            ASSERT_GE(e->y, r.top) << f;
            ASSERT_LE(e->y, r.bottom) << f;
            left = std::min(left, trunci(e->x));
            right = std::max(right, trunci(e->x));
            top = std::min(top, trunci(e->y));
            bottom = std::max(bottom, trunci(e->y));
            // Walking positions are whole pixels.
            ASSERT_EQ(e->x, float(trunci(e->x)));
        }
        // It wanders all over its range.
        EXPECT_LT(left, r.left + 100);
        EXPECT_GT(right, r.right - 100);
    }
}

namespace {

// With a sound device (the headless clock sink) and the enemies' sounds in
// the game folder, so that a started play can be seen.
class EnemyVoices : public Enemies {
protected:
    void SetUp() override {
        Enemies::SetUp();
        ASSERT_TRUE(usesounddevice());
        static const char* const files[] = {
            "Voice\\hemu\\STG_01G_03A.wav",       "Voice\\hemu\\STG_01G_05A.wav",
            "Voice\\hemu\\STG_04G_01A.wav",       "Voice\\temiro\\STG_02G_02C.wav",
            "Voice\\temiro\\STG_02G_03C.wav",     "Voice\\temiro\\STG_02G_04C.wav",
            "Voice\\temiro\\STG_04G_01C.wav",     "Voice\\sawo_stg3\\STG_03G_02B.wav",
            "Voice\\sawo_stg3\\STG_03G_03B.WAV",  "Voice\\sawo_stg3\\STG_03G_04B.WAV",
            "Voice\\sawo_stg3\\STG_03G_05B.WAV",  "SE\\siro.WAV"};
        // A chime stands in for a sound that isn't there, and a file already in the game folder is
        // left as it is. The content doesn't matter, since the tests ask whether a play has
        // started, not what is heard.
        for (const char* f : files)
            if (!plat::fileexists(dataPath(f).c_str())) gamefiles::put(std::filesystem::current_path(), f, tqsnd::chimewav());
    }
    // Stepped until the condition holds (at most a long while).
    template <class E, class F>
    static bool until(E* e, F done) {
        // The condition is looked at before each step, so one that already holds costs no update.
        // After the last step it is asked once more.
        for (int f = 0; f < 200000; ++f) {
            if (done()) return true;
            e->update();
        }
        return done();
    }
};

// One row of the voice table. act brings the enemy to the moment at which it speaks and returns
// the sound that should have started; flag points to the global setting that the sound depends on.
struct voicecase {
    const char* what;
    int stage;
    int32_t* flag;  // the flag that lets it play
    std::function<GameSound*(EnemyVoices&)> act;
};

}  // namespace

TEST_F(EnemyVoices, EachVoicePlaysOnlyWithItsFlag) {
    const voicecase cases[] = {
        {"A damaged", 1, &seflag, [](EnemyVoices& t) { auto* a = t.ready<EnemyA>(0); a->damage(); return a->voices[0]; }},
        {"A activated in stage 1", 1, &seflag,
         [](EnemyVoices& t) { auto* a = t.ready<EnemyA>(0); a->activate(); return a->voices[3]; }},
        {"A activated in stage 4", 4, &seflag,
         [](EnemyVoices& t) {
             auto* a = t.ready<EnemyA>(1);
             a->activate();
             EXPECT_EQ(a->voices[3]->started(), 0);
             return a->voices[4];
         }},
        {"C damaged", 2, &seflag, [](EnemyVoices& t) { auto* c = t.ready<EnemyC>(0); c->damage(); return c->voices[0]; }},
        {"C activated in stage 2", 2, &seflag,
         [](EnemyVoices& t) { auto* c = t.ready<EnemyC>(0); c->activate(); return c->voices[1]; }},
        {"C activated in stage 4", 4, &seflag,
         [](EnemyVoices& t) { auto* c = t.ready<EnemyC>(2); c->activate(); return c->voices[3]; }},
        {"C's barrier pose", 2, &seflag,
         [](EnemyVoices& t) {
             auto* c = t.ready<EnemyC>(0);
             // activate() would play another voice and stun C, so the flag alone is set here.
             c->activated = 1;
             EXPECT_TRUE(until(c, [c] { return c->pose() != 0; }));
             return c->voices[2];
         }},
        {"the gopu's attack", 2, &seflag,
         [](EnemyVoices& t) {
             auto* gopu = t.ready<EnemyGopu>(1);
             EXPECT_TRUE(until(gopu, [gopu] { return gopu->windup != 0; }));
             return gopu->sound;
         }},
        {"B damaged", 3, &seflag, [](EnemyVoices& t) { auto* b = t.ready<EnemyB>(0); b->damage(); return b->voices[0]; }},
        {"B's own fire stuns it with its damage voice", 3, &seflag,
         [](EnemyVoices& t) {
             auto* b = t.ready<EnemyB>(0);
             b->attack = 3;
             b->windup = 1;
             b->update();
             return b->voices[0];
         }},
        {"B activated in stage 3", 3, &seflag,
         [](EnemyVoices& t) { auto* b = t.ready<EnemyB>(0); b->activate(); return b->voices[3]; }},
        {"B's sparkle clouds", 3, &voiceflag,
         [](EnemyVoices& t) {
             auto* b = t.ready<EnemyB>(0);
             b->attack = 0;
             b->windup = 1;
             b->update();
             return b->voices[1];
         }},
        {"B's bomb or fire", 3, &voiceflag,
         [](EnemyVoices& t) {
             auto* b = t.ready<EnemyB>(0);
             b->activated = 1;
             // The aiming for sparkles says nothing; a bomb or the fire does.
             EXPECT_TRUE(until(b, [b] {
                 // This condition also acts: it cancels a wind-up for sparkles, which is silent,
                 // so B goes on until it aims a bomb or the fire.
                 if (b->windup != 0 && b->attack == 0) b->windup = 0;
                 return b->windup != 0;
             }));
             return b->voices[2];
         }},
    };
    for (const voicecase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row runs twice. With on 1 its flag is set and the other two are clear, and the
        // sound must start; with on 0 it is the reverse, and the sound must stay silent. A voice
        // tied to the wrong flag fails in both runs.
        for (int on : {1, 0}) {
            // Every other flag the other way round.
            bgmflag = seflag = voiceflag = 1 - on;
            *c.flag = on;
            stage(c.stage);
            GameSound* s = c.act(*this);
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(s->started(), on) << on;
        }
    }
}

TEST_F(EnemyVoices, BSaysNothingWhenActivatedInStageFour) {
    stage(4);
    auto* b = ready<EnemyB>(0);
    // B is stunned by its activation here as in stage 3, but without a word: none of its voices
    // may start, not even the one for damage.
    b->activate();
    for (GameSound* v : b->voices) EXPECT_EQ(v->started(), 0);
    EXPECT_EQ(b->stun, 180);
}

TEST_F(Enemies, EveryStagePlaysALongDemonstrationWithItsEnemiesAndBoundedLists) {
    for (int n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        delete g;
        g = new CDash;
        g->startMode(n);
        g->demoplay();
        int most = 0;
        for (int f = 0; f < 4000 && g->running; ++f) {
            // The second half from the middle on, with the stronger attacks.
            if (f == 1500) g->clearSequence();
            g->update();
            g->render(0);
            jz3SpriteRender::freelists();
            most = std::max(most, hazards());
            // The bounds cover every kind at once: x from 46 to 546 and y from -24, the gopu's
            // top, to 360, the bottom of the others. The exact range of each kind is tested on its
            // own above.
            for (Actor* e = g->enemies; e; e = e->nextactor()) {
                ASSERT_GE(e->x, 46) << f;
                ASSERT_LE(e->x, 546) << f;
                ASSERT_GE(e->y, -24) << f;
                ASSERT_LE(e->y, 360) << f;
            }
        }
        // The run ends early when the game stops, so this makes sure it got past frame 1500 and
        // the second half was really played.
        EXPECT_GT(g->framecount, 1500);
        // Toys, shots and fires leave as they finish.
        EXPECT_LT(most, 200);
    }
}

TEST_F(Enemies, ARushStartsOnlyInTheSecondHalfAtAMascotLinedUpTwoHundredPixelsAway) {
    struct row {
        int firsthalf;
        float ax, ay, px, py;
        int rush;  // the rush's direction, -1 for none
        const char* walk;
    };
    const row rows[] = {
        {1, 200, 100, 210, 320, -1, nullptr},                                  // the first half: never
        {0, 200, 100, 210, 320, 0, "Images\\action\\chars\\a\\a_f_w.txt"},    // same column, 220 below
        {0, 200, 100, 210, 290, -1, nullptr},                                  // 190 below: too near
        {0, 200, 100, 250, 320, -1, nullptr},                                  // out of the column
        {0, 300, 300, 320, 100, 4, "Images\\action\\chars\\a\\a_b_w.txt"},    // above
        {0, 200, 100, 450, 130, 2, "Images\\action\\chars\\a\\a_r_w.txt"},    // same row, 250 to the right
        {0, 400, 100, 150, 130, 6, "Images\\action\\chars\\a\\a_l_w.txt"},    // to the left
        {0, 400, 100, 150, 158, -1, nullptr},                                  // out of the row
    };
    // The enemy takes its walking step (a pixel) before it looks, so the
    // cases keep clear of the edges by more than that.
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.px << ", " << r.py);
        stage(1);
        g->firsthalf = r.firsthalf;
        auto* a = ready<EnemyA>(0);
        g->player->setposition(r.px, r.py);
        int f = 0;
        for (; f < 20000 && !a->rush; ++f) {
            // Put back every frame, the enemy keeps the same distance to the mascot however it
            // walks, and a throw is cancelled before it can hold up a rush. Rows without a rush go
            // through all 20000 frames.
            a->setposition(r.ax, r.ay);
            a->throwtimer = 0;
            a->update();
            clearhazards();
        }
        if (r.rush < 0) {
            EXPECT_EQ(a->rush, 0);
            continue;
        }
        // The loop also ends when its frames run out, so the rush has to be checked before its
        // details. At this point it has just begun: A faces the mascot in its walking animation,
        // with the 90 frames of wind-up still to come.
        ASSERT_EQ(a->rush, 1);
        EXPECT_EQ(a->direction, r.rush);
        EXPECT_EQ(a->windup, 90);
        EXPECT_EQ(std::string(a->animfile), anim(r.walk));
    }
}

TEST_F(Enemies, OnceActivatedCPosesFor160FramesThenRaisesABarrierThatWalksWithIt) {
    stage(2);
    jz3listremove(g->enemies, static_cast<Actor*>(g->enemies->nth(1)));  // the gopu out of the way
    auto* c = ready<EnemyC>(0);
    c->activated = 1;
    int f = 0;
    while (c->pose() == 0 && f++ < 100000) c->update();
    ASSERT_EQ(c->pose(), 160);
    EXPECT_EQ(std::string(c->animfile), anim("Images\\action\\chars\\c\\c_p.txt"));
    const float x = c->x, y = c->y;
    // 159 updates take the pose from 160 to 1 with C standing still and no barrier yet. The next
    // one ends the pose and raises the barrier for 600 frames.
    for (int i = 1; i < 160; ++i) c->update();
    EXPECT_EQ(c->x, x);
    EXPECT_EQ(c->y, y);
    EXPECT_EQ(c->barrier, 0);
    c->update();
    EXPECT_EQ(c->barrier, 600);
    // It walks on behind its barrier.
    c->walkleft = 1000;
    c->direction = 2;
    c->setposition(200, 100);
    c->update();
    // One step to the right at speed 1 takes C from 200 to 201. The barrier's sprite must be moved
    // in the same update, or it would trail a frame behind.
    EXPECT_EQ(c->x, 201);
    EXPECT_EQ(c->barriersprite->x, 201);
    EXPECT_EQ(c->barriersprite->y, 100);
}
