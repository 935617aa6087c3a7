// The mini-game plug-in in the whole program, headless: a script creates a
// CDash, starts a stage and waits for it; the fixture game folder sits
// below the runtime tree as the game expects it.
#include "apptest.h"
#include "gamefiles.h"
#include "jz3/texture.h"
#include "minigame/blasts.h"
#include "minigame/game.h"
#include "minigame/player.h"
#include "platform/wallclock.h"

namespace {

// Method numbers of CDash.
namespace cd {
enum { render, clear, init, play, demoplay, iswin, setVoiceflag, setBGMflag, setSEflag, tutorial, initscore,
       inithiscore, inithiscore2, ishiscore, inetrank, getscore };
}

class MinigameApp : public AppTest {
protected:
    MinigameApp() : AppTest(basevocabulary().with({"CDash"}, {}, {{TQ_CDK_PLUGIN, "tqpCDK.dll"}})) {}

    void SetUp() override {
        AppTest::SetUp();
        gamefiles::write(root);
        plat::setwalltime(777);
    }

    // Starts a stage with the start method given, shows it and waits; then
    // traces the result and the score, then a marker 99.
    bool startstage(const std::string& start, int stage = 1) {
        return startapp(R"(
            decl CDash              ; 0
            decl Waiter             ; 1
            decl Number             ; 2
            invokem mod:0, )" + std::to_string(cd::init) + ", " + std::to_string(stage) + R"(
            invokem mod:0, )" + start + R"(
            invokef trace, -1
            invokem mod:0, 0, 0
            invokem mod:1, 2, mod:0
            invokem mod:0, 5, mod:2
            invokef trace, mod:2
            invokem mod:0, 15, mod:2
            invokef trace, mod:2
            invokef trace, 99
        hold:
            invokem mod:1, 1, 1
            jmp hold
        )");
    }

    // The tick at which the marker -1 (right after the start) was traced.
    int starttick() const {
        for (auto [t, v] : timed())
            if (v == -1) return t;
        return -1;
    }

    // Message boxes other than the segment player's report of music it
    // cannot read (the fixture has none).
    static std::vector<plat::messageboxrecord> otherboxes() {
        std::vector<plat::messageboxrecord> out;
        for (auto& b : boxes()) {
            bool music = b.text == "セグメントファイルが読み込めませんでした。" ||
                         (b.caption == "OK" && b.text.rfind("DMUS_", 0) == 0);
            if (!music) out.push_back(b);
        }
        return out;
    }

    void presskey(uint8_t code) {
        plat::injectkey(code, true);
        tick();
        plat::injectkey(code, false);
        tick();
    }
};

}  // namespace

TEST_F(MinigameApp, TwoPressesOfTheOneKeyClearTheStageWithTheBonuses) {
    ASSERT_TRUE(startstage(std::to_string(cd::play)));
    tick(40);
    const int start = starttick();
    ASSERT_GE(start, 0);
    presskey(plat::DIK_1);  // the first half
    tick(20);
    plat::injectkey(plat::DIK_1, true);
    tick();
    const int second = ticks;
    plat::injectkey(plat::DIK_1, false);
    // The frames counted by the clear: every tick after the one of play, up
    // to the clear's own tick, which runs the shortcut before it counts.
    const int frames = second - start - 1;
    int fade = 0;
    for (float a = 0; a < 31.0f; a = float(double(a) + 0.3)) ++fade;
    const int done = second + 90 + fade;
    tick(done - ticks - 1);
    EXPECT_TRUE(traces().size() == 1u) << traces().size();
    tick();
    auto t = timed();
    ASSERT_GE(t.size(), 4u);
    EXPECT_EQ(t[1].first, done);
    EXPECT_EQ(t[1].second, 2);
    const int64_t score = 250000 + 3 * 100000 + 500000 + 200 * 1500 + (36000 - int64_t(frames)) * 10 + 3 * 100000;
    EXPECT_EQ(t[2].second, float(score));
    EXPECT_EQ(otherboxes().size(), 0u);
}

TEST_F(MinigameApp, EscapeEndsAStageWithResultZero) {
    ASSERT_TRUE(startstage(std::to_string(cd::play)));
    tick(10);
    presskey(plat::DIK_ESCAPE);
    tick();
    auto v = traces();
    ASSERT_GE(v.size(), 4u);
    EXPECT_EQ(v[1], 0);
    EXPECT_EQ(v[2], 0);
    EXPECT_EQ(v[3], 99);
}

TEST_F(MinigameApp, TheDemonstrationPlaysItsTicksAndEnds) {
    ASSERT_TRUE(startstage(std::to_string(cd::demoplay)));
    tick(10);
    const int start = starttick();
    plat::injectkey(plat::DIK_ESCAPE, true);  // ignored in a demonstration
    tick(5400 + start - ticks - 1);
    plat::injectkey(plat::DIK_ESCAPE, false);
    EXPECT_EQ(traces().size(), 1u);
    tick();
    auto t = timed();
    ASSERT_GE(t.size(), 4u);
    EXPECT_EQ(t[1].first, start + 5400);
    EXPECT_EQ(otherboxes().size(), 0u);
    // The demonstration player threw balls and revealed part of the picture.
    EXPECT_GT(t[2].second, 0);
}

TEST_F(MinigameApp, ALongDemonstrationKeepsItsListsAndTexturesBounded) {
    ASSERT_TRUE(startstage(std::to_string(cd::demoplay)));
    tick(5);
    Object* o = var(1, 0);
    ASSERT_NE(o, nullptr);
    ASSERT_STREQ(o->typename_, "CDash");
    auto* game = static_cast<CDash*>(o);
    int most = 0, blasts = 0, hazards = 0, balls = 0;
    auto length = [](jz3ListNode* head) { return head ? head->count() : 0; };
    for (int i = 0; i < 10000; ++i) {
        tick();
        most = std::max(most, jz3Sprite::s_texmanager.count());
        blasts = std::max(blasts, length(game->blasts));
        hazards = std::max(hazards, length(game->hazards));
        balls = std::max(balls, length(game->balls));
    }
    // Every picture the game uses is shared, and finished actors leave
    // their lists in the tick they finish.
    EXPECT_LT(most, 120);
    EXPECT_LT(blasts, 40);
    EXPECT_LT(balls, 40);
    EXPECT_LT(hazards, 100);  // the enemy's toys and fires leave as they finish
    EXPECT_GT(game->ballsthrown, 0);
    EXPECT_EQ(otherboxes().size(), 0u);
}

TEST_F(MinigameApp, ScoreMethodsAndAWrongCount) {
    ASSERT_TRUE(startapp(R"(
        decl CDash              ; 0
        decl Number             ; 1
        decl Waiter             ; 2
        invokem mod:2, 1, 1
        invokem mod:0, 13, mod:1
        invokef trace, mod:1
        invokem mod:0, 12
        invokem mod:0, 11
        invokem mod:0, 7, 0.5
        invokem mod:0, 14, 3, 1234
        invokef trace, 7
        invokem mod:0, 15, mod:1, mod:1
        invokef trace, 8
    hold:
        invokem mod:2, 1, 1
        jmp hold
    )"));
    tick(3);
    // No record below a score of 0; the failed call stops only itself.
    EXPECT_EQ(traces(), (std::vector<float>{0, 7, 8}));
    auto b = boxes();
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].text, "引数の数が違います(CDash.getscore)");
    EXPECT_EQ(b[0].caption, "getscore");
}
