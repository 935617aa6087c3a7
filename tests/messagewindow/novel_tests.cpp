// The novel sample app as the build makes it, started as "Tavik novel" and
// played headless: the first page ends at the tick its texts and speed give,
// a click on the girl's name takes the other road, the choice buttons take
// theirs, and a save, a change and a load give the saved frame.  The
// launcher lists the app.
#include "launcher/menuscene.h"
#include "txwtest.h"

namespace {

// Where the window is and how fast it types (see apps/novel/src/main.tqs).
constexpr int windowx = 20, windowy = 324;
constexpr double speed = 2.0;

class NovelTest : public TxwTest {
protected:
    void SetUp() override {
        name = "novel";
        TxwTest::SetUp();
        std::filesystem::copy(std::string(TQ_RUN_DIR) + "/apps/novel", root / "apps" / "novel",
                              std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    }
    bool startnovel() {
        if (!start({"novel"})) return false;
        for (int i = 0; i < 400 && !running(); ++i) tick();
        return running() != nullptr;
    }
    MessageWindow* novelwindow() const { return window(2); }
    TextWindowSprite* novelsprite() const { return text(2); }
    int page() const { return int(static_cast<Number*>(var(1, 13))->value); }
    // Ticks until the window has typed its page (at most limit).
    int typepage(int limit = 400) {
        int n = 0;
        while (n < limit && (novelwindow()->busy || !novelsprite()->isfinished() || novelwindow()->nextcommand)) {
            tick();
            ++n;
        }
        return n;
    }
    void clickat(int x, int y) {
        moveto(x, y);
        tick();
        click(x, y);
        tick(2);
    }
    // The page goes on: a click on an empty part of the screen.
    void next() { clickat(320, 120); }
    // The frame without the status line, which tells of the save or load.
    std::vector<uint16_t> scene() const {
        std::vector<uint16_t> f = frame();
        for (int y = 14; y < 34 && f.size() == 640u * 480u; ++y)
            for (int x = 16; x < 416; ++x) f[size_t(y) * 640 + x] = 0;
        return f;
    }
};

}  // namespace

TEST_F(NovelTest, TheFirstPageEndsAtTheTickItsTextsAndSpeedGive) {
    ASSERT_TRUE(startnovel());
    ASSERT_NE(novelwindow(), nullptr);
    EXPECT_EQ(page(), 1);
    // Each text types from the tick after the one that started it, speed
    // bytes a tick; the next starts in the tick the last one ended.
    int expected = 0;
    for (DisplayCommand* c = novelwindow()->commands; c; c = static_cast<DisplayCommand*>(c->next))
        if (DisplayCommand::istyping(c->kind)) expected += int(std::ceil(double(c->text.size()) / speed));
    ASSERT_GT(expected, 10);
    tick(expected - 1);
    EXPECT_EQ(novelwindow()->busy, 1);
    EXPECT_EQ(novelsprite()->isfinished(), 0);
    tick();
    EXPECT_EQ(novelwindow()->busy, 0);
    EXPECT_EQ(novelsprite()->isfinished(), 1);
    EXPECT_EQ(novelwindow()->nextcommand, nullptr);
    // The page is on the screen, on more than one line.
    EXPECT_GT(novelsprite()->cursory, 8);
    EXPECT_GT(screencount(windowx + 8, windowy + 8, windowx + 300, windowy + 100, rgb565(0xF8, 0xFC, 0xF8)), 0);
    // A coloured word.
    EXPECT_GT(screencount(windowx, windowy, windowx + 600, windowy + 140, rgb565(0xF8, 0x90, 0xB0)), 0);
    EXPECT_TRUE(boxes().empty());
}

TEST_F(NovelTest, AClickOnTheNameTakesTheOtherRoad) {
    ASSERT_TRUE(startnovel());
    typepage();
    next();
    ASSERT_EQ(page(), 2);
    typepage();
    std::vector<RefRegion*> r = regions(novelsprite());
    ASSERT_EQ(r.size(), 1u);
    clickat(windowx + (r[0]->left + r[0]->right) / 2, windowy + (r[0]->top + r[0]->bottom) / 2);
    EXPECT_EQ(page(), 3);
    typepage();
    EXPECT_TRUE(boxes().empty());
}

TEST_F(NovelTest, TheChoiceButtonsTakeTheirRoads) {
    ASSERT_TRUE(startnovel());
    typepage();
    next();
    typepage();
    next();
    ASSERT_EQ(page(), 4);
    TextButton* speak = button(5);
    ASSERT_NE(speak->caption, nullptr);
    tick(2);
    clickat(int(speak->x) + 20, int(speak->y) + 10);
    EXPECT_EQ(page(), 5);
    EXPECT_EQ(screencount(int(speak->x), int(speak->y), int(speak->x) + 112, int(speak->y) + 28,
                          rgb565(0xF8, 0xF0, 0xF8)),
              0);
    typepage();
    next();
    EXPECT_EQ(page(), 7);
    EXPECT_TRUE(boxes().empty());
}

TEST_F(NovelTest, SaveChangeLoadGivesTheSavedSceneAndTheNameStillAnswers) {
    ASSERT_TRUE(startnovel());
    typepage();
    // The first page, with its ruby and its coloured word.
    {
        clickat(520 + 40, 8 + 10);
        const std::vector<uint16_t> saved = scene();
        next();
        ASSERT_EQ(page(), 2);
        tick(5);
        clickat(520 + 40, 42 + 10);
        tick(3);
        EXPECT_EQ(page(), 1);
        EXPECT_EQ(scene(), saved);
    }
    next();
    typepage();
    ASSERT_EQ(page(), 2);
    // Save on the typed page, go on to the choices, load.
    clickat(520 + 40, 8 + 10);
    ASSERT_TRUE(exists("data001.dat"));
    const std::vector<uint16_t> saved = scene();
    next();
    ASSERT_EQ(page(), 4);
    tick(5);
    EXPECT_NE(scene(), saved);
    clickat(520 + 40, 42 + 10);
    tick(3);
    EXPECT_EQ(page(), 2);
    EXPECT_EQ(scene(), saved);
    // The restored reference answers a click once.
    std::vector<RefRegion*> r = regions(novelsprite());
    ASSERT_EQ(r.size(), 1u);
    clickat(windowx + (r[0]->left + r[0]->right) / 2, windowy + (r[0]->top + r[0]->bottom) / 2);
    EXPECT_EQ(page(), 3);
    EXPECT_TRUE(boxes().empty());
}

TEST_F(NovelTest, ASaveInTheMiddleOfAPageComesBackWithThePageGoingOn) {
    ASSERT_TRUE(startnovel());
    typepage();
    next();
    ASSERT_EQ(page(), 2);
    tick(5);
    ASSERT_NE(novelwindow()->nextcommand, nullptr);
    clickat(520 + 40, 8 + 10);
    ASSERT_TRUE(exists("data001.dat"));
    typepage();
    next();
    ASSERT_EQ(page(), 4);
    clickat(520 + 40, 42 + 10);
    tick(2);
    EXPECT_EQ(page(), 2);
    // The texts that had run are shown whole, the rest types on.
    typepage();
    EXPECT_EQ(novelsprite()->isfinished(), 1);
    ASSERT_EQ(regions(novelsprite()).size(), 1u);
    next();
    EXPECT_EQ(page(), 4);
    EXPECT_TRUE(boxes().empty());
}

TEST_F(NovelTest, TheLauncherListsTheNovel) {
    std::filesystem::copy(std::string(TQ_RUN_DIR) + "/apps/demo", root / "apps" / "demo",
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    std::filesystem::remove_all(root / "apps" / "t");
    ASSERT_NE(start(), nullptr);
    MenuScene* menu = nullptr;
    for (int i = 0; i < 400 && !menu; ++i) {
        tick();
        menu = dynamic_cast<MenuScene*>(app->scene);
    }
    ASSERT_NE(menu, nullptr);
    std::vector<std::string> folders;
    for (AppEntry* e = menu->entries; e; e = static_cast<AppEntry*>(e->next)) folders.push_back(e->folder);
    bool listed = false;
    for (const std::string& f : folders) listed |= f.size() >= 7 && f.substr(f.size() - 7) == "\\novel\\";
    EXPECT_TRUE(listed);
}
