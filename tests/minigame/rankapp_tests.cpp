// The hi-score screens in the whole program: a name entry with no record to
// name lets the script go on at once; the board ignores a click away from
// its return button and leaves on the right button, saving nothing.
#include <fstream>
#include <iterator>

#include "apptest.h"
#include "gamefiles.h"
#include "minigame/datapath.h"
#include "platform/wallclock.h"

namespace {

class RankApp : public AppTest {
protected:
    RankApp() : AppTest(basevocabulary().with({"CDash"}, {}, {{TQ_CDK_PLUGIN, "tqpCDK.dll"}})) {}

    void SetUp() override {
        AppTest::SetUp();
        gamefiles::write(root);
        plat::setwalltime(777);
    }
    std::filesystem::path scorepath() const { return root / plat::hostpath(dataPath("score.dat")); }
    std::vector<uint8_t> scorefile() const {
        std::ifstream f(scorepath(), std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
    }
};

}  // namespace

TEST_F(RankApp, ANameEntryWithNothingToNameLetsTheScriptGoOn) {
    // The score is 0 and no record is below it: the script shows the object
    // and waits for it as usual, and goes on in the same tick.
    ASSERT_TRUE(startapp(R"(
        decl CDash              ; 0
        decl Waiter             ; 1
        invokem mod:0, 11
        invokem mod:0, 2, 5
        invokem mod:0, 0, 0
        invokem mod:1, 2, mod:0
        invokef trace, 5
    hold:
        invokem mod:1, 1, 1
        jmp hold
    )"));
    tick(3);
    EXPECT_EQ(traces(), std::vector<float>{5});
    EXPECT_FALSE(std::filesystem::exists(scorepath()));
    EXPECT_TRUE(boxes().empty());
}

TEST_F(RankApp, TheBoardLeavesOnTheRightButtonAndSavesNothing) {
    // A table of one record; the board shows it until the right button.
    std::vector<uint8_t> file = {'C', 'D', 'S', 'C', 'O', 'R', 'E'};
    auto le = [&](int32_t v) {
        for (int i = 0; i < 4; ++i) file.push_back(uint8_t(uint32_t(v) >> (8 * i)));
    };
    for (int32_t v : {300, 1, 2, 3}) le(v);
    for (int i = 1; i < 10; ++i)
        for (int32_t v : {0, -1, -1, -1}) le(v);
    {
        std::ofstream f(scorepath(), std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    }
    ASSERT_TRUE(startapp(R"(
        decl CDash              ; 0
        decl Waiter             ; 1
        invokem mod:0, 11
        invokem mod:0, 2, 6
        invokem mod:0, 0, 0
        invokem mod:1, 2, mod:0
        invokef trace, 6
    hold:
        invokem mod:1, 1, 1
        jmp hold
    )"));
    tick(3);
    click(300, 300);  // a confirm away from the return button: nothing
    tick(2);
    EXPECT_TRUE(traces().empty());
    click(300, 300, false);
    tick(2);
    EXPECT_EQ(traces(), std::vector<float>{6});
    EXPECT_EQ(scorefile(), file);  // the board saves nothing
    EXPECT_TRUE(boxes().empty());
}
