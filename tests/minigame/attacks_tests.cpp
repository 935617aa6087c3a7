// The enemies' attacks and toys: the integer step, the penguin fan, pandas
// and their walls and fire, the laser band, fireballs, frost trails with
// their shards, and sparkle clouds.
#include "gamefixture.h"
#include "minigame/attacks.h"
#include "minigame/blasts.h"

namespace {

using Attacks = StageTest;

// The list is reached through its first node, so an empty list is a null pointer and has to be
// counted as 0 here.
int hazards(CDash* g) { return g->hazards ? g->hazards->count() : 0; }

// The hazards' frame as the game gives it, with the finished ones removed.
void stepHazards(CDash* g) {
    // The loop runs from the current first hazard; one that a hazard adds behind itself while it
    // is the last waits for the next frame, because the following pointer was read before its
    // update.
    for (Actor* h = g->hazards, *following; h; h = following) {
        // The link is read before h is stepped, since h may be out of the list by the end of this
        // pass.
        following = h->nextactor();
        h->update();
        h->renderinit();
        // The flag is tested after both calls, so a hazard that finishes in either one leaves in
        // that same frame. Removing the last one leaves g->hazards null, which the tests below use
        // as their end condition.
        if (h->finished) jz3listremove(g->hazards, h);
    }
}

// Counts the hazards that are a T or derived from it by trying a dynamic_cast on each one; an
// empty list gives 0.
template <class T>
int count(CDash* g) {
    int n = 0;
    for (Actor* h = g->hazards; h; h = h->nextactor()) n += dynamic_cast<T*>(h) != nullptr;
    return n;
}

}  // namespace

// Direction 0 is down the screen and the numbers go round in eighths: 2 is right, 4 up, 6 left,
// with the odd ones as diagonals between them.
TEST_F(Attacks, TheIntegerStepTruncatesThePositionThenTheStep) {
    struct row {
        float x, y;
        int direction;
        double step;
        int ex, ey;
    };
    // Truncation is toward zero, so equal steps left and right differ: from 300 a step of 0.5 to
    // the right gives 300.5 and stays at 300, while to the left it gives 299.5 and lands on 299.
    // From -10 the right step gives -9.5 and lands on -9. Diagonals take the whole step on both
    // axes, and direction 9 moves nothing.
    const row rows[] = {
        {300, 200, 2, 0.5, 300, 200},  {300, 200, 6, 0.5, 299, 200},   {300, 200, 2, 1.5, 301, 200},
        {300, 200, 6, 1.5, 298, 200},  {300.7f, 200.9f, 0, 1, 300, 201}, {300, 200, 3, 3, 303, 197},
        {300, 200, 5, 1.5, 298, 198},  {300, 200, 9, 3, 300, 200},    {-10, 5, 2, 0.5, -9, 5},
    };
    for (const row& r : rows) {
        steppoint p = integerstep(r.x, r.y, r.direction, r.step);
        EXPECT_EQ(p.x, r.ex) << r.x << " " << r.direction << " " << r.step;
        EXPECT_EQ(p.y, r.ey) << r.y << " " << r.direction << " " << r.step;
    }
}

TEST_F(Attacks, ThePenguinFanByTheThrowersFacing) {
    // One row for each facing 0, 2, 4 and 6. The middle entry is the facing itself and the other
    // four spread over the half circle round it in eighths, so facing 4 runs 6, 5, 4, 3, 2.
    const int fans[4][5] = {{6, 7, 0, 1, 2}, {4, 3, 2, 1, 0}, {6, 5, 4, 3, 2}, {4, 5, 6, 7, 0}};
    for (int f = 0; f < 4; ++f)
        for (int i = 0; i < 5; ++i) {
            PenguinToy p;
            p.setFan(2 * f, i);
            EXPECT_EQ(p.direction, fans[f][i]) << 2 * f << " " << i;
        }
    // Other facings leave the direction unchanged.
    PenguinToy p;
    // A preset value shows that nothing is written for an odd facing or for one out of range.
    p.direction = 3;
    p.setFan(1, 2);
    EXPECT_EQ(p.direction, 3);
    p.setFan(9, 0);
    EXPECT_EQ(p.direction, 3);
}

TEST_F(Attacks, PenguinsFlyStraightUntilTheyLeaveTheScreen) {
    PenguinToy p;
    EXPECT_EQ(p.speed, 3.0f);
    EXPECT_EQ(p.hitx, 16);
    // A new penguin comes in one of two looks, and hit size and cell must belong to the same one:
    // 8 with the cell at 0, or 2 with the cell at 32.
    EXPECT_TRUE((p.hitsize == 8 && p.cellrect.left == 0) || (p.hitsize == 2 && p.cellrect.left == 32)) << p.hitsize;
    p.setposition(100, 100);
    p.direction = 2;
    // The move happens in renderinit alone; no update is needed.
    p.renderinit();
    EXPECT_FLOAT_EQ(p.x, 103);
    EXPECT_FLOAT_EQ(p.y, 100);
    p.direction = 7;  // diagonals at 0.6 of the speed on each axis
    p.renderinit();
    EXPECT_FLOAT_EQ(p.x, 103 - 1.8f);
    EXPECT_FLOAT_EQ(p.y, 101.8f);
    EXPECT_EQ(p.finished, 0);
    struct row {
        float x, y;
        int direction;
    };
    // A step of 3 carries each of these just over a different edge: right to 640.5, left to -32,
    // bottom to 480.5 and top to -32. On the left and top a penguin may go some way below 0 before
    // it counts as gone.
    for (row r : {row{637.5f, 100, 2}, row{-29, 100, 6}, row{100, 477.5f, 0}, row{100, -29, 4}}) {
        PenguinToy q;
        q.setposition(r.x, r.y);
        q.direction = r.direction;
        q.renderinit();
        EXPECT_EQ(q.finished, 1) << r.x << " " << r.y;
    }
    PenguinToy q;
    q.setposition(636, 100);
    q.direction = 2;
    q.renderinit();  // 639 is still on the screen
    EXPECT_EQ(q.finished, 0);
}

TEST_F(Attacks, PandasWalkDiagonallyAndBounceOffTheWalls) {
    // The heading is drawn at random, so several pandas are looked at; only the four diagonals may
    // come up.
    for (int i = 0; i < 20; ++i) {
        PandaToy p;
        p.init();
        EXPECT_TRUE(p.direction == 1 || p.direction == 3 || p.direction == 5 || p.direction == 7) << p.direction;
        EXPECT_EQ(p.hitsize, 20);
    }
    // One panda before and after a single update. A wall mirrors only the axis it blocks: at x 64,
    // heading 5 (up and left) becomes 3 (up and right). The frame that turns a panda does not move
    // it, so the expected position equals the start.
    struct row {
        float x, y;
        int direction, turned;
        float ex, ey;
    };
    const row rows[] = {
        {200, 200, 1, 1, 201, 201},  // free: one pixel a frame in the first half
        {64, 200, 5, 3, 64, 200},    // the left wall
        {64, 200, 7, 1, 64, 200},
        {544, 200, 1, 7, 544, 200},  // the right wall
        {544, 200, 3, 5, 544, 200},
        {200, 48, 3, 1, 200, 48},    // the top
        {200, 48, 5, 7, 200, 48},
        {200, 400, 1, 3, 200, 400},  // the bottom
        {200, 400, 7, 5, 200, 400},
    };
    for (const row& r : rows) {
        PandaToy p;
        p.init();
        EXPECT_EQ(p.speed, 1.0f);
        p.setposition(r.x, r.y);
        p.direction = r.direction;
        p.update();
        // A panda can burst in any update, even its first.
        if (p.finished) continue;  // burst at once: nothing to look at
        EXPECT_EQ(p.direction, r.turned) << r.x << " " << r.y << " " << r.direction;
        EXPECT_EQ(p.x, r.ex);
        EXPECT_EQ(p.y, r.ey);
    }
}

TEST_F(Attacks, APandaBurstsIntoAFireBlastOfLevelTwoThenFiveInTheSecondHalf) {
    struct row {
        int firsthalf;
        float speed;
        int level, fires;
    };
    // The first half gives a slow panda and a small blast, the second half a fast one and a larger
    // blast.
    for (row r : {row{1, 1.0f, 2, 6}, row{0, 3.0f, 5, 21}}) {
        SCOPED_TRACE(r.level);
        // Fires left from the previous row would be counted with this row's.
        jz3listdeleteall(g->hazards);
        // Must be set before the panda is made and initialised, because its speed follows from the
        // half.
        g->firsthalf = r.firsthalf;
        auto* p = new PandaToy;
        p->init();
        EXPECT_EQ(p->speed, r.speed);
        p->setposition(300, 200);
        jz3listappend(g->hazards, static_cast<Actor*>(p));
        // The burst comes at a random frame, so the wait is open-ended but capped to keep a panda
        // that never bursts from hanging the test.
        int frames = 0;
        while (count<PandaToy>(g) == 1 && frames++ < 100000) stepHazards(g);
        ASSERT_EQ(count<PandaToy>(g), 0);
        // Finds the blast that took the panda's place in the same list, or null if there is none.
        auto* blast = [&]() -> FireBlast* {
            for (Actor* h = g->hazards; h; h = h->nextactor())
                if (auto* b = dynamic_cast<FireBlast*>(h)) return b;
            return nullptr;
        }();
        ASSERT_NE(blast, nullptr);
        EXPECT_EQ(blast->level, r.level);
        // Its fires, counted as they are made, until the blast is grown.
        int fires = count<FireEffect>(g), made = fires;
        for (int f = 0; f < 60 && count<FireBlast>(g) == 1; ++f) {
            const int before = count<FireEffect>(g);
            stepHazards(g);
            // Only growth is added, so a frame in which the count falls takes nothing away from
            // the total.
            made += std::max(0, count<FireEffect>(g) - before);
        }
        EXPECT_EQ(made, r.fires);
    }
}

TEST_F(Attacks, TheLaserBandAndItsPlaceByTheGopusFacing) {
    struct row {
        int direction, vertical;
        float x, y;
    };
    // A gopu at (200, 100).
    const row rows[] = {{0, 1, 242, 212},       {1, 1, 242, 212}, {7, 1, 242, 212}, {2, 0, 328, 144},
                        {3, 1, 242, 126 - 480}, {4, 1, 242, -354}, {5, 1, 242, -354}, {6, 0, -440, 144}};
    // The band is 48 thick, and 640 long when level or 480 when upright. Facing left it must end
    // at the gopu's x, so it starts at 200 - 640 = -440; facing up it ends at y 126 and starts at
    // 126 - 480 = -354. The down and up diagonals use the upright band.
    for (const row& r : rows) {
        Laser l;
        l.setposition(200, 100);
        l.setup(r.direction);
        EXPECT_EQ(l.vertical, r.vertical) << r.direction;
        EXPECT_EQ(l.x, r.x) << r.direction;
        EXPECT_EQ(l.y, r.y) << r.direction;
        EXPECT_EQ(l.getwidth(), r.vertical ? 48 : 640) << r.direction;
    }
    Laser left;
    left.setposition(200, 100);
    left.setup(6);
    // This band covers x -440 to 200 and y 144 to 192. Points on its borders miss, on all four
    // sides, and a size of 16 does not help a point lying on the lower edge.
    EXPECT_EQ(left.hitTest(150, 170, 16), 1);
    EXPECT_EQ(left.hitTest(150, 192, 16), 0);  // the band's edge
    EXPECT_EQ(left.hitTest(150, 144, 0), 0);
    EXPECT_EQ(left.hitTest(150, 145, 0), 1);
    EXPECT_EQ(left.hitTest(-440, 170, 0), 0);
    EXPECT_EQ(left.hitTest(199, 170, 0), 1);
    EXPECT_EQ(left.hitTest(200, 170, 0), 0);
    Laser down;
    // The upright band spans x 242 to 290 and y 212 to 692, with the same rule that the borders
    // themselves do not hit.
    down.setposition(200, 100);
    down.setup(0);
    EXPECT_EQ(down.hitTest(243, 300, 0), 1);
    EXPECT_EQ(down.hitTest(242, 300, 0), 0);
    EXPECT_EQ(down.hitTest(290, 300, 0), 0);
    EXPECT_EQ(down.hitTest(289, 300, 0), 1);
    EXPECT_EQ(down.hitTest(260, 212, 0), 0);
    EXPECT_EQ(down.hitTest(260, 691, 0), 1);
    EXPECT_EQ(down.hitTest(260, 692, 0), 0);
}

TEST_F(Attacks, TheLaserFlashesBrighterAndHurtsFromItsFirstFrameToIts39th) {
    auto* l = new Laser;
    l->setposition(200, 100);
    l->setup(2);
    jz3listappend(g->hazards, static_cast<Actor*>(l));
    int hurting = 0;
    for (int f = 1; f <= 45 && g->hazards; ++f) {
        stepHazards(g);
        // Leaves before l is read again, since it is no longer in the list.
        if (!g->hazards) break;
        EXPECT_EQ(l->drawstate.alphaop, jz3alphaop_additive);
        // Two levels a frame: 2 in the first frame, 78 in the 39th.
        EXPECT_EQ(l->drawstate.alpha, 2 * f);
        // The band facing right starts at x 328 and covers y 144 to 192, so this point is well
        // inside and the sum counts the frames in which the laser hurts.
        hurting += l->hitTest(400, 170, 16);
    }
    EXPECT_EQ(hazards(g), 0);
    EXPECT_EQ(hurting, 39);
}

TEST_F(Attacks, FireballsSprayToTheGopusSideAndFade) {
    struct row {
        int direction;
        float dx, dy;
        // Inclusive limits. The axis pointing away from the gopu has a narrow range of one sign,
        // the other spreads evenly both ways.
        int vxlow, vxhigh, vylow, vyhigh;
        // Cells: below -5, above 5, else, of the varying axis.
        bool byvx;
        int low, high, middle;
    };
    // The spray leaves on the gopu's right-hand side: facing down it goes left on the screen,
    // facing right it goes down. Diagonals 1 and 5 behave like 0 and 4.
    const row rows[] = {
        {0, -96, 0, -7, -3, -9, 9, false, 32, 224, 0},    {2, 32, 0, -9, 9, 3, 7, true, 224, 160, 192},
        {4, 64, 0, 3, 7, -9, 9, false, 96, 160, 128},     {6, -64, -32, -9, 9, -7, -3, true, 32, 96, 64},
        {1, -96, 0, -7, -3, -9, 9, false, 32, 224, 0},    {5, 64, 0, 3, 7, -9, 9, false, 96, 160, 128},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.direction);
        // Speed and lifetime are random, so each facing is launched many times and checked against
        // its limits.
        for (int i = 0; i < 200; ++i) {
            Fireball b;
            b.setposition(264, 164);
            b.launch(r.direction);
            ASSERT_EQ(b.x, 264 + r.dx);
            ASSERT_EQ(b.y, 164 + r.dy);
            ASSERT_GE(b.vx, r.vxlow);
            ASSERT_LE(b.vx, r.vxhigh);
            ASSERT_GE(b.vy, r.vylow);
            ASSERT_LE(b.vy, r.vyhigh);
            ASSERT_GE(b.lifetime, 15);
            ASSERT_LE(b.lifetime, 59);
            const int v = r.byvx ? b.vx : b.vy;
            // Both limits are strict: 5 and -5 still take the middle cell, 6 and -6 the outer
            // ones.
            const int cell = v < -5 ? r.low : v > 5 ? r.high : r.middle;
            ASSERT_EQ(b.cellrect.left, cell) << v;
            ASSERT_EQ(b.cellrect.right, cell + 32);
        }
    }
    Fireball b;
    b.setposition(264, 164);
    b.launch(2);
    // Replaces the random lifetime with the shortest one, so that the frames below can be counted
    // exactly.
    b.lifetime = 15;
    const float x = b.x, y = b.y;
    b.renderinit();
    EXPECT_EQ(b.drawstate.alphaop, jz3alphaop_translucent);
    EXPECT_EQ(b.drawstate.alpha, 30);
    EXPECT_EQ(b.x, x + b.vx);
    EXPECT_EQ(b.y, y + b.vy);
    // Frames 2 to 14; the next call is the fifteenth and uses up the lifetime.
    for (int f = 2; f < 15; ++f) b.renderinit();
    EXPECT_EQ(b.finished, 0);
    b.renderinit();
    EXPECT_EQ(b.finished, 1);
    // The ball ends while still visible: 30 in the first frame, 16 in the fifteenth.
    EXPECT_EQ(b.drawstate.alpha, 16);
}

TEST_F(Attacks, TheFirstFrostPieceTurnsAndMovesByTheGopusFacing) {
    struct row {
        int direction, turned;
        float dx, dy;
    };
    // The trail runs off to the gopu's left-hand side, a quarter turn on from the facing: 0
    // becomes 2, 2 becomes 4, 6 wraps round to 0. Diagonals count as facing down or up.
    const row rows[] = {{0, 2, 48, 0}, {1, 2, 48, 0},  {7, 2, 48, 0},   {2, 4, -24, -96},
                        {3, 6, -64, 0}, {4, 6, -64, 0}, {5, 6, -64, 0}, {6, 0, -24, 32}};
    for (const row& r : rows) {
        FrostTrail t;
        t.setposition(264, 164);
        // The second argument is the piece's place in the trail; only piece 0 is turned and
        // shifted.
        t.setup(r.direction, 0);
        EXPECT_EQ(t.direction, r.turned) << r.direction;
        EXPECT_EQ(t.x, 264 + r.dx) << r.direction;
        EXPECT_EQ(t.y, 164 + r.dy) << r.direction;
        EXPECT_EQ(t.hitsize, 40);
        // Its five shards stay where they were thrown off.
        ASSERT_NE(t.shards, nullptr);
        EXPECT_EQ(t.shards->count(), 5);
        for (IceShard* s = t.shards; s; s = s->nextshard()) {
            // Measured from the place before the shift, so setup has to make the shards before it
            // moves the piece.
            EXPECT_EQ(s->x, 264 + 16);
            EXPECT_EQ(s->y, 164 + 32);
        }
    }
    // Later pieces keep their direction and place.
    FrostTrail t;
    t.setposition(300, 200);
    t.setup(4, 1);
    EXPECT_EQ(t.direction, 4);
    EXPECT_EQ(t.x, 300);
}

TEST_F(Attacks, AFrostTrailFromAGopuAtX440FacingDownGrowsRightUntilAPieceIsOffTheScreen) {
    auto* first = new FrostTrail;
    first->setposition(440 + 64, 100 + 64);
    first->setup(0, 0);
    ASSERT_EQ(first->direction, 2);
    // The shift for facing down is already applied: 504 + 48 = 552.
    EXPECT_EQ(first->x, 552);
    jz3listappend(g->hazards, static_cast<Actor*>(first));
    // Each piece as it is first seen; pieces never move.
    std::vector<Actor*> seen{first};
    std::vector<std::pair<float, float>> pieces{{first->x, first->y}};
    // From 552 to 640 is 88 pixels, which steps of 24 to 31 cover in three or four further pieces.
    // No piece ends within these frames, so an address in the seen list cannot come back as a
    // different piece.
    for (int f = 1; f <= 40; ++f) {
        stepHazards(g);
        for (Actor* h = g->hazards; h; h = h->nextactor())
            if (std::find(seen.begin(), seen.end(), h) == seen.end()) {
                seen.push_back(h);
                pieces.push_back({h->x, h->y});
            }
    }
    ASSERT_GE(pieces.size(), 2u);
    for (size_t i = 1; i < pieces.size(); ++i) {
        const float step = pieces[i].first - pieces[i - 1].first;
        // The spacing along the trail varies at random from piece to piece, and so does the
        // sideways offset checked below.
        EXPECT_GE(step, 24) << i;
        EXPECT_LE(step, 31) << i;
        EXPECT_GE(pieces[i].second - pieces[i - 1].second, -8) << i;
        EXPECT_LE(pieces[i].second - pieces[i - 1].second, 7) << i;
    }
    // The trail stops once a piece reaches x 640.
    for (size_t i = 0; i + 1 < pieces.size(); ++i) EXPECT_LT(pieces[i].first, 640) << i;
    // The piece that crosses the edge is still made; it is the one that makes no successor.
    EXPECT_GE(pieces.back().first, 640);
}

TEST_F(Attacks, AFrostPieceLives180FramesFadingOverItsLast31) {
    auto* t = new FrostTrail;
    t->setposition(-100, 100);  // off the screen: it makes no next piece
    t->setup(2, 1);
    jz3listappend(g->hazards, static_cast<Actor*>(t));
    for (int f = 1; f < 180; ++f) {
        stepHazards(g);
        // Exactly one hazard also proves that no next piece was added.
        ASSERT_EQ(hazards(g), 1) << f;
        // Life is 180 less the frames run, so the fade covers the values 31 down to 1 and the
        // alpha is simply the life left.
        if (t->life < 32) {
            EXPECT_EQ(t->drawstate.alphaop, jz3alphaop_translucent);
            EXPECT_EQ(t->drawstate.alpha, t->life);
        } else {
            EXPECT_EQ(t->drawstate.alphaop, jz3alphaop_normal);
        }
    }
    EXPECT_EQ(t->life, 1);
    stepHazards(g);
    EXPECT_EQ(hazards(g), 0);
}

TEST_F(Attacks, IceShardsFlyAndFadeOver32FramesThenStay) {
    IceShard s;
    EXPECT_GE(s.vx, -4);
    EXPECT_LE(s.vx, 4);
    EXPECT_EQ(s.cellrect.left, 0);  // only the generator's largest value picks another cell
    s.setposition(100, 100);
    for (int f = 1; f <= 32; ++f) {
        s.step();
        // Alpha starts at 32 and loses one a frame, reaching 0 in the 32nd.
        EXPECT_EQ(s.alpha, 32 - f);
        EXPECT_EQ(s.x, 100 + f * s.vx);
        EXPECT_EQ(s.drawstate.alpha, 32 - f);
    }
    // With alpha at 0 another step neither moves the shard nor takes alpha below zero.
    s.step();
    EXPECT_EQ(s.alpha, 0);
    EXPECT_EQ(s.x, 100 + 32 * s.vx);
}

TEST_F(Attacks, SparkleCloudsStartBesideBAndDriftByTheirMode) {
    struct place {
        int direction;
        float dx, dy;
    };
    for (place p : {place{0, 32, 48}, place{1, 32, 48}, place{7, 32, 48}, place{2, 48, 48}, place{3, 0, -16},
                    place{4, 0, -16}, place{5, 0, -16}, place{6, -32, 48}}) {
        SparkleCloud c;
        c.setposition(200, 100);
        c.setup(p.direction, 1);
        EXPECT_EQ(c.x, 200 + p.dx) << p.direction;
        EXPECT_EQ(c.y, 100 + p.dy) << p.direction;
        EXPECT_EQ(c.speed, 1.5f);
        EXPECT_EQ(c.hitsize, 32);
    }
    // Mode 1 drifts by the integer step of 1.5: +1 to the right, -2 to the left.
    struct drift {
        int direction, mode;
        float each;
    };
    // Mode 1 goes from 300 to 301 or 298. Mode 2 moves as a step of 0.5 would: 300.5 truncates
    // back to 300 and 299.5 to 299, so such a cloud stands still facing right but creeps left.
    for (drift d : {drift{2, 1, 1}, drift{6, 1, -2}, drift{2, 2, 0}, drift{6, 2, -1}}) {
        SCOPED_TRACE(testing::Message() << d.direction << "/" << d.mode);
        SparkleCloud c;
        // Takes off in advance what setup adds for the facing, so both headings start at exactly
        // (300, 100).
        c.setposition(300 - (d.direction == 2 ? 48 : -32), 100 - 48);
        c.setup(d.direction, d.mode);
        ASSERT_EQ(c.x, 300);
        for (int f = 0; f < 100; ++f) {
            const float x = c.x;
            c.renderinit();
            // A mode-2 cloud may turn at random; it is looked at while it
            // keeps its heading.
            if (c.direction != d.direction) break;
            ASSERT_EQ(c.x, x + d.each) << f;
            ASSERT_EQ(c.y, 100);
        }
        for (jz3Sprite* s : c.sparkles) {
            // Sparkles are scattered afresh within 16 pixels of the cloud, the right limit
            // excluded.
            EXPECT_GE(s->x, c.x - 16);
            EXPECT_LT(s->x, c.x + 16);
            EXPECT_EQ(s->drawstate.alphaop, jz3alphaop_additive);
            EXPECT_GE(s->drawstate.alpha, 16);
            EXPECT_LE(s->drawstate.alpha, 47);
        }
    }
}

TEST_F(Attacks, SparkleCloudsEndOffTheScreenOrAfter300FramesInModeTwo) {
    SparkleCloud one;
    // Setup adds 48 for facing right, which puts the cloud at x 620.
    one.setposition(620 - 48, 100);
    one.setup(2, 1);
    int frames = 0;
    while (!one.finished && frames < 1000) {
        one.renderinit();
        ++frames;
    }
    EXPECT_EQ(one.x, 641);  // 620 + 21: the first position past 640
    EXPECT_EQ(frames, 21);

    // Mode 2 far from the edges: done after 300 frames.
    SparkleCloud two;
    two.setposition(300, 232);  // every heading stays on the screen for 300 frames
    // Facing 0 adds (32, 48), giving (332, 280). At one pixel a frame at most, 300 frames up or
    // left reach no further than y -20 or x 32.
    two.setup(0, 2);
    frames = 0;
    while (!two.finished && frames < 1000) {
        two.renderinit();
        ++frames;
    }
    EXPECT_EQ(frames, 300);
    EXPECT_EQ(two.age, 300);
}
