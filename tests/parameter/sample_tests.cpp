// The sample game as the build makes it, started as "Tavik 雲雀草" and played
// headless: the menu, a calendar with the parameter screen and the scene
// panel opened and closed, its result back in the menu, a lesson that moves
// the parameters into their history, an event switched on, and ESC back to
// the launcher, which lists the game.
#include "hstest.h"
#include "launcher/menuscene.h"

using namespace hstest;

namespace {

class SampleGame : public HSTest {
protected:
    // The game's other plug-ins, as its object list names their types.
    SampleGame() { vocabulary.plugins.push_back({TQ_CDK_PLUGIN, "tqpCDK.dll"}); }
    void SetUp() override {
        HSTest::SetUp();
        std::filesystem::copy(std::filesystem::path(TQ_RUN_DIR) / "apps" / u8s(u8"雲雀草"), game,
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing);
    }
    bool startgame() {
        if (!start({"雲雀草"})) return false;
        for (int i = 0; i < 400 && !running(); ++i) tick();
        return running() != nullptr;
    }
    // Menu entry n (from 1): its button's centre.
    void choose(int n) {
        static const int ys[] = {100, 140, 180, 220, 280, 320, 380};
        click(320, ys[n - 1] + 16);
        tick(2);
    }
    // The calendar module's HS object while it runs: the first variable of
    // the newest frame.
    CHSObject* calendar() const {
        VariableFrame* f = process() ? process()->currentframe() : nullptr;
        Object* o = f && f->variables ? f->variables->object : nullptr;
        return o && sametypename(o->typename_, "HS") ? static_cast<CHSObject*>(o) : nullptr;
    }
    float global(int index) const { return static_cast<Number*>(var(0, index))->value; }
};

}  // namespace

TEST_F(SampleGame, PlaysTheCalendarAndItsPanelsHeadless) {
    ASSERT_TRUE(startgame());
    tick(5);
    // The calendar from day 46: its page, then the parameter screen and the
    // scene panel in turn, then closed.
    choose(3);
    CHSObject* o = calendar();
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->schedule.day, 45);
    ASSERT_GE(toinput(o), 0);
    tick();
    EXPECT_EQ(pixel(40, 35), px("Images\\schedule\\back10.cmp"));

    click(550, 80);
    ASSERT_GE(ticksuntil([&] { return o->parameter.shown == 1; }, 200), 0);
    tick();
    EXPECT_EQ(pixel(75, 65), px("Images\\parameter\\Lv03.cmp"));  // the sample's levels
    EXPECT_EQ(pixel(530, 65), px("Images\\parameter\\Lv05.cmp"));
    click(300, 440);
    ASSERT_GE(toinput(o), 0);

    click(550, 200);
    ASSERT_GE(ticksuntil([&] { return o->scene.shown == 1; }, 200), 0);
    tick();
    EXPECT_EQ(pixel(320, 240), px("Images\\scene\\s_sche_cont.cmp"));
    click(300, 450);
    ASSERT_GE(toinput(o), 0);

    click(300, 447);
    ASSERT_GE(ticksuntil([&] { return calendar() == nullptr; }, 200), 0);
    tick(3);
    // Day 46's event gives 5.
    EXPECT_EQ(global(1), 5.0f);

    // A lesson: the history takes the values, which rise.
    const std::string before = getgame("data/hs.ini");
    choose(5);
    tick(3);
    EXPECT_EQ(global(2), 1.0f);
    std::string after = getgame("data/hs.ini");
    EXPECT_NE(after, before);
    EXPECT_NE(after.find("acting=76\r\n"), std::string::npos);
    EXPECT_NE(after.find("his_acting=72\r\n"), std::string::npos);

    // The day-34 event switched on.
    choose(6);
    tick(3);
    EXPECT_NE(getgame("data/schedule.ini").find("[EVENT:3]\r\nFlag=1\r\n"), std::string::npos);
    EXPECT_TRUE(boxes().empty());

    // ESC leaves the game.
    plat::injectkey(plat::DIK_ESCAPE, true);
    tick(2);
    plat::injectkey(plat::DIK_ESCAPE, false);
    tick(3);
    EXPECT_EQ(running(), nullptr);
    // The launcher lists the game by the title of its description.
    auto* menu = dynamic_cast<MenuScene*>(app->scene);
    ASSERT_NE(menu, nullptr);
    bool listed = false;
    for (AppEntry* e = menu->entries; e; e = static_cast<AppEntry*>(e->next)) listed |= std::string(e->title) == "雲雀草";
    EXPECT_TRUE(listed);
}
