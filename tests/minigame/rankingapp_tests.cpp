// The ranking upload in the whole program, headless: a script calls
// CDash.inetrank, the dialog opens over the game window through the
// program's own display, and the stub server plays the ranking service.
#include "apptest.h"
#include "gamefiles.h"
#include "httpstub.h"
#include "minigame/rankingdialog.h"
#include "platform/dialog.h"
#include "platform/shell.h"

namespace {

constexpr const char* cgipath = "/cgi-local/cdscore/cdscore.cgi";

class RankingApp : public AppTest {
protected:
    RankingApp() : AppTest(basevocabulary().with({"CDash"}, {}, {{TQ_CDK_PLUGIN, "tqpCDK.dll"}})) {}

    stub::server server;

    void SetUp() override {
        AppTest::SetUp();
        gamefiles::write(root);
        plat::cleardialogs();
    }
    void TearDown() override {
        plat::cleardialogs();
        AppTest::TearDown();
    }

    void setini(const std::string& text) { gamefiles::puttext(root, "ranking.ini", text); }

    // Sends the score 4321 (inetrank's first argument is not read), then
    // traces 99 and holds.
    bool startupload() {
        return startapp(R"(
            decl CDash              ; 0
            decl Waiter             ; 1
            invokem mod:0, 14, 3, 4321
            invokef trace, 99
        hold:
            invokem mod:1, 1, 1
            jmp hold
        )");
    }
};

// The sample game as the build makes it: a run of its mini-game ends with
// the ranking upload of the run's score.
class RankingSample : public AppTest {
protected:
    RankingSample()
        : AppTest(basevocabulary().with({}, {}, {{TQ_CDK_PLUGIN, "tqpCDK.dll"}, {TQ_HS_PLUGIN, "tpqHS.dll"}})) {}

    stub::server server;

    void SetUp() override {
        AppTest::SetUp();
        std::filesystem::copy(std::filesystem::path(TQ_RUN_DIR) / plat::hostpath("apps\\雲雀草"),
                              root / plat::hostpath("apps\\雲雀草"), std::filesystem::copy_options::recursive);
        plat::cleardialogs();
    }
    void TearDown() override {
        plat::cleardialogs();
        AppTest::TearDown();
    }
    bool startsample() {
        if (!start({"雲雀草"})) return false;
        for (int i = 0; i < 400 && !running(); ++i) tick();
        return running() != nullptr;
    }
};

}  // namespace

TEST_F(RankingApp, AScriptSendsItsScoreAndTheDialogIsShownOverTheGame) {
    setini("[ranking]\nurl=" + server.url(cgipath) + "\n");
    server.push(stub::reply::ok("12"));
    plat::queuedialogaction({plat::dialogactionkind::settext, idc_name, "なまえ"});
    plat::queuedialogaction({plat::dialogactionkind::click, idc_send, ""});
    plat::queuemessageboxanswer(plat::idyes);
    ASSERT_TRUE(startupload());
    tick(3);
    EXPECT_EQ(traces(), std::vector<float>{99});
    ASSERT_EQ(server.count(), 1u);
    EXPECT_EQ(server.requests()[0].path, cgipath);
    EXPECT_EQ(server.requests()[0].query.rfind("&score=4321&name=%82%C8%82%DC%82%A6&mail=%40&comment=", 0), 0u);
    EXPECT_EQ(server.requests()[0].agent, "ころころDASH");
    auto d = plat::dialogs();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].opened(idc_score)->text, "4321");
    ASSERT_EQ(d[0].messageboxes.size(), 1u);
    EXPECT_EQ(d[0].messageboxes[0].text, "おめでとう！12位にランクインしたよ！。\nランキングを確認しに行く？");
    EXPECT_EQ(plat::shellrequests(), std::vector<std::string>{server.url(cgipath)});
    // The panel went through the program's display: some recent present
    // of the game window shows the caption bar at the panel's top.
    plat::rect p = plat::dialogpanelrect(rankingdialogtemplate, app->hwnd);
    bool panel = false;
    for (const plat::presentrecord& r : plat::lastpresents(8))
        if (r.window == app->hwnd && r.pixels[size_t(p.top + 5) * r.width + p.left + 40] == rgb565(10, 36, 106))
            panel = true;
    EXPECT_TRUE(panel);
}

TEST_F(RankingApp, WithoutASettingTheScriptGoesOnAndNothingIsSent) {
    plat::queuedialogaction({plat::dialogactionkind::click, idc_send, ""});
    ASSERT_TRUE(startupload());
    tick(3);
    EXPECT_EQ(traces(), std::vector<float>{99});
    EXPECT_TRUE(plat::dialogs().empty());
    EXPECT_EQ(server.count(), 0u);
    EXPECT_TRUE(boxes().empty());
}

TEST_F(RankingSample, ARunOfTheSampleGamesMiniGameEndsWithTheUploadOfItsScore) {
    gamefiles::puttext(root, "ranking.ini", "[ranking]\nurl=" + server.url(cgipath) + "\n");
    server.push(stub::reply::ok("0"));
    plat::queuedialogaction({plat::dialogactionkind::settext, idc_name, "player"});
    plat::queuedialogaction({plat::dialogactionkind::click, idc_send, ""});
    ASSERT_TRUE(startsample());
    tick(10);
    click(320, 436);  // the mini-game's entry
    tick(40);
    // Stage 1 cleared with the 1 key twice; its score reaches the menu's g:4.
    auto press = [this](uint8_t code) {
        plat::injectkey(code, true);
        tick();
        plat::injectkey(code, false);
        tick();
    };
    press(plat::DIK_1);
    tick(40);
    press(plat::DIK_1);
    tick(90 + 110 + 60);
    ASSERT_NE(var(0, 4), nullptr);
    const int score = int(static_cast<Number*>(var(0, 4))->value);
    EXPECT_GT(score, 0);
    ASSERT_EQ(server.count(), 0u);
    // ESC leaves stage 2: the run ends and its score is offered.
    press(plat::DIK_ESCAPE);
    tick(20);
    ASSERT_EQ(server.count(), 1u);
    const std::string q = server.requests()[0].query;
    EXPECT_EQ(q, "&score=" + std::to_string(score) + "&name=player&mail=%40&comment=%83m%81%5B%83R%83%81%83%93%83g");
    auto d = plat::dialogs();
    ASSERT_EQ(d.size(), 1u);
    ASSERT_EQ(d[0].messageboxes.size(), 1u);
    EXPECT_EQ(d[0].messageboxes[0].text, "残念ながらランクインしてなかったみたい。\nまた挑戦してね！");
}
