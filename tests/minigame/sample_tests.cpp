// The sample game as the build makes it, started as "Tavik 雲雀草": its menu
// starts the mini-game's stages in turn, each cleared by two presses of the
// 1 key; the result and the score come back to the menu.  The score earns
// a place in the hi-score table: the player names it by the arrow keys and
// sees it on the board.
#include <fstream>
#include <iterator>

#include "apptest.h"
#include "engine/process.h"
#include "gameart.h"
#include "minigame/actor.h"
#include "minigame/enemies.h"
#include "minigame/game.h"

namespace {

class SampleGame : public AppTest {
protected:
    SampleGame()
        : AppTest(basevocabulary().with({}, {}, {{TQ_CDK_PLUGIN, "tqpCDK.dll"}, {TQ_HS_PLUGIN, "tpqHS.dll"}})) {}

    void SetUp() override {
        AppTest::SetUp();
        std::filesystem::path game = root / plat::hostpath("apps\\雲雀草");
        std::filesystem::copy(std::filesystem::path(TQ_RUN_DIR) / plat::hostpath("apps\\雲雀草"), game,
                              std::filesystem::copy_options::recursive);
    }
    bool startsample() {
        if (!start({"雲雀草"})) return false;
        for (int i = 0; i < 400 && !running(); ++i) tick();
        return running() != nullptr;
    }
    void presskey(uint8_t code) {
        plat::injectkey(code, true);
        tick();
        plat::injectkey(code, false);
        tick();
    }
    // The game object of the stage being played: the second variable of the
    // module's stage call, while that call runs.
    CDash* stagegame() const {
        VariableFrame* f = process() ? process()->currentframe() : nullptr;
        jz3ListNode* v = f && f->variables ? f->variables->nth(1) : nullptr;
        Object* o = v ? static_cast<VariableNode*>(v)->object : nullptr;
        return o && std::string(o->typename_) == "CDash" ? static_cast<CDash*>(o) : nullptr;
    }
    // Ticks until the condition holds: the ticks it took, or -1.
    template <class F>
    int ticksuntil(F done, int most) {
        for (int i = 0; i <= most; ++i) {
            if (done()) return i;
            tick();
        }
        return -1;
    }
    float global(int index) const { return static_cast<Number*>(var(0, index))->value; }
    // Whether the screen shows, at the middle of an enemy, one of the cells
    // of its sheet (the enemies are drawn over the cover).
    bool showsenemy(Actor* e) const {
        const char* sheet = dynamic_cast<EnemyA*>(e)      ? "Images\\action\\chars\\a\\a.cmp"
                            : dynamic_cast<EnemyC*>(e)    ? "Images\\action\\chars\\c\\c.cmp"
                            : dynamic_cast<EnemyGopu*>(e) ? "Images\\action\\chars\\gopu\\oru.cmp"
                                                          : "Images\\action\\chars\\b\\b.cmp";
        const int size = dynamic_cast<EnemyGopu*>(e) ? 128 : 48;
        const uint16_t shown = pixel(trunci(e->x) + size / 2, trunci(e->y) + size / 2);
        for (int part = 0; part < 32; ++part)
            if (shown == gameart::pixel(gameart::minigametable(), sheet, part)) return true;
        return false;
    }

    // Clears the four stages in turn with the 1 key.
    void clearallstages() {
        click(320, 436);  // the mini-game's entry
        for (int n = 1; n <= 4; ++n) {
            CDash* game = nullptr;
            ASSERT_GE(ticksuntil([&] { return (game = stagegame()) && game->stage == n && game->running; }, 100), 0);
            tick(40);
            presskey(plat::DIK_1);
            tick(40);
            presskey(plat::DIK_1);
            ASSERT_GE(ticksuntil([&] { CDash* now = stagegame(); return !now || now->stage != n; }, 400), 0);
        }
    }
    std::filesystem::path scorepath() const { return root / plat::hostpath("apps\\雲雀草\\score.dat"); }
    std::vector<uint8_t> scorefile() const {
        std::ifstream f(scorepath(), std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
    }
    // Pixels of the text colour of the hi-score screens' numbers in a band.
    int textpixels(int left, int top, int right, int bottom) const {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) n += pixel(x, y) == rgb565(11, 0, 67);
        return n;
    }
};

// The colours of the hi-score screens' pictures: part 0 is the ground, part
// 1 + g the square of glyph g in the name-entry picture.
uint16_t rankpx(const char* path, int part = 0) { return gameart::pixel(gameart::ranktable(), path, part); }
const char* const entrypicture = "Images\\system\\rank\\regrank.cmp";
const char* const boardpicture = "Images\\system\\rank\\ranking.cmp";

}  // namespace

TEST_F(SampleGame, TheMenuStartsAStageThatClearsAndReportsBack) {
    ASSERT_TRUE(startsample());
    tick(10);
    click(320, 436);  // the mini-game's entry
    tick(40);
    // The stage is up: the cover fills the field, the frame is round it.
    EXPECT_EQ(pixel(200, 300), rgb565(16, 16, 16));
    EXPECT_NE(pixel(10, 240), rgb565(16, 16, 16));
    presskey(plat::DIK_1);
    tick(40);
    // The second picture under the darkened first: the cover is not flat.
    EXPECT_NE(pixel(200, 300), rgb565(16, 16, 16));
    presskey(plat::DIK_1);
    tick(90 + 110);
    Object* result = var(0, 3);
    Object* score = var(0, 4);
    ASSERT_NE(result, nullptr);
    ASSERT_NE(score, nullptr);
    EXPECT_EQ(static_cast<Number*>(result)->value, 2);
    EXPECT_GT(static_cast<Number*>(score)->value, 500000 + 250000);
    for (auto& b : boxes())
        EXPECT_TRUE(b.text == "セグメントファイルが読み込めませんでした。" || b.caption == "OK") << b.caption << ": " << b.text;
}

TEST_F(SampleGame, TheMenuPlaysAllFourStagesInTurnWithTheirEnemies) {
    ASSERT_TRUE(startsample());
    tick(10);
    click(320, 436);  // the mini-game's entry
    const int enemies[4] = {1, 2, 1, 3};
    float score = 0;
    for (int n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        CDash* game = nullptr;
        ASSERT_GE(ticksuntil([&] { return (game = stagegame()) && game->stage == n && game->running; }, 100), 0);
        tick(40);
        ASSERT_EQ(game->enemies ? game->enemies->count() : 0, enemies[n - 1]);
        // Each is drawn where it waits; in stage 2 the gopu stands over C.
        for (Actor* e = game->enemies; e; e = e->nextactor()) {
            const bool hidden = n == 2 && dynamic_cast<EnemyC*>(e);
            EXPECT_TRUE(hidden || showsenemy(e)) << e->x << ", " << e->y;
        }
        EXPECT_EQ(game->lives, 3);
        presskey(plat::DIK_1);
        EXPECT_EQ(game->firsthalf, 0);
        for (Actor* e = game->enemies; e; e = e->nextactor()) EXPECT_EQ(e->activated, 1);
        tick(40);
        presskey(plat::DIK_1);
        EXPECT_EQ(game->clearing, 1);
        EXPECT_EQ(game->result, 2);
        // The clear runs out, the stage's result and score reach the menu's
        // globals and the next stage (or the menu) follows.
        ASSERT_GE(ticksuntil([&] { CDash* now = stagegame(); return !now || now->stage != n; }, 400), 0);
        EXPECT_EQ(global(3), 2);
        EXPECT_GT(global(4), score + 250000 + 500000);
        score = global(4);
    }
    EXPECT_EQ(stagegame(), nullptr);
    tick(5);
    EXPECT_EQ(stagegame(), nullptr);
    for (auto& b : boxes())
        EXPECT_TRUE(b.text == "セグメントファイルが読み込めませんでした。" || b.caption == "OK") << b.caption << ": " << b.text;
}

TEST_F(SampleGame, ANewHiScoreIsNamedByTheArrowKeysAndShownOnTheBoard) {
    std::filesystem::remove(scorepath());  // a table of no earlier run
    ASSERT_TRUE(startsample());
    tick(10);
    clearallstages();
    tick(5);
    const float score = global(4);
    ASSERT_GT(score, 0);
    // The name-entry screen: its grid, and the score.
    EXPECT_EQ(pixel(192 + 14, 230 + 14), rankpx(entrypicture, 1 + 0));
    EXPECT_EQ(pixel(458 + 14, 344 + 14), rankpx(entrypicture, 1 + 31));
    EXPECT_GT(textpixels(204, 100, 364, 124), 0);

    // The mouse is away from the grid: Down puts the cursor on cell 7, Left
    // on cell 6, Return picks it; Down to cell 14 and Space picks it; Up
    // twice leaves the grid for the return button, and Return saves.
    presskey(plat::DIK_DOWN);
    presskey(plat::DIK_LEFT);
    presskey(plat::DIK_RETURN);
    presskey(plat::DIK_DOWN);
    presskey(plat::DIK_SPACE);
    // The two glyphs picked show above the grid.
    EXPECT_EQ(pixel(182 + 14, 180 + 14), rankpx(entrypicture, 1 + 6));
    EXPECT_EQ(pixel(214 + 14, 180 + 14), rankpx(entrypicture, 1 + 14));
    presskey(plat::DIK_UP);
    presskey(plat::DIK_UP);
    presskey(plat::DIK_RETURN);
    tick(3);

    // The table on disk: the new record first, the rest empty.
    std::vector<uint8_t> expect = {'C', 'D', 'S', 'C', 'O', 'R', 'E'};
    auto le = [&](int32_t v) {
        for (int i = 0; i < 4; ++i) expect.push_back(uint8_t(uint32_t(v) >> (8 * i)));
    };
    for (int32_t v : {int32_t(score), 6, 14, -1}) le(v);
    for (int i = 1; i < 10; ++i)
        for (int32_t v : {0, -1, -1, -1}) le(v);
    EXPECT_EQ(scorefile(), expect);

    // The board: the first row with its two glyphs and its score, and no
    // other row.
    EXPECT_EQ(pixel(40, 40), rankpx(boardpicture));
    EXPECT_EQ(pixel(222 + 14, 92 + 14), rankpx(entrypicture, 1 + 6));
    EXPECT_EQ(pixel(256 + 14, 92 + 14), rankpx(entrypicture, 1 + 14));
    EXPECT_EQ(pixel(290 + 14, 92 + 14), rankpx(boardpicture));
    EXPECT_GT(textpixels(302, 92, 462, 116), 0);
    EXPECT_EQ(pixel(222 + 14, 120 + 14), rankpx(boardpicture));
    EXPECT_EQ(textpixels(302, 120, 462, 372), 0);

    // An arrow puts the cursor on the return button; Return leaves the
    // board and the menu is back.
    presskey(plat::DIK_DOWN);
    presskey(plat::DIK_RETURN);
    tick(5);
    EXPECT_NE(pixel(40, 40), rankpx(boardpicture));
    EXPECT_NE(pixel(222 + 14, 92 + 14), rankpx(entrypicture, 1 + 6));
    for (auto& b : boxes())
        EXPECT_TRUE(b.text == "セグメントファイルが読み込めませんでした。" || b.caption == "OK") << b.caption << ": " << b.text;
}

TEST_F(SampleGame, TheMenuStartsTheTutorialWithItsWindowAndEscapeLeaves) {
    ASSERT_TRUE(startsample());
    tick(10);
    click(568, 436);  // the tutorial's entry
    tick(40);
    // The stage's cover fills the field; the text window lies over its lower
    // part, typing the first explanation.
    EXPECT_EQ(pixel(200, 200), rgb565(16, 16, 16));
    EXPECT_NE(pixel(200, 380), rgb565(16, 16, 16));
    EXPECT_NE(running(), nullptr);
    // ESC ends it, and the menu's own ESC goes back to the launcher, as
    // from every screen of the game.
    presskey(plat::DIK_ESCAPE);
    tick(10);
    EXPECT_EQ(running(), nullptr);
    for (auto& b : boxes())
        EXPECT_TRUE(b.text == "セグメントファイルが読み込めませんでした。" || b.caption == "OK") << b.caption << ": " << b.text;
}
