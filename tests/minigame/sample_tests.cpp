// The sample game as the build makes it, started as "Tavik 雲雀草": its menu
// starts a mini-game stage, which the 1 key clears twice; the result and the
// score come back to the menu.
#include "apptest.h"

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
        std::vector<std::string> all{"Tavik", "雲雀草"};
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        app = tavikstart(int(all.size()), argv.data());
        if (!app) return false;
        for (int i = 0; i < 400 && !running(); ++i) tick();
        return running() != nullptr;
    }
    void presskey(uint8_t code) {
        plat::injectkey(code, true);
        tick();
        plat::injectkey(code, false);
        tick();
    }
};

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
