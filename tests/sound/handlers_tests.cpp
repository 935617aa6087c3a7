// The sound plug-in's handlers in a running app: every method before any
// load, wrong argument counts, saturating numbers, and the volume fade.
#include "soundapp.h"

namespace {

const char* vars = R"(
        decl Sound              ; 0
        decl CD                 ; 1
        decl DMusic             ; 2
        decl Number             ; 3
        decl String             ; 4
        decl Waiter             ; 5
)";
const char* hold = "hold: invokem mod:5, 1, 0\njmp hold\n";

}  // namespace

TEST_F(SoundAppTest, MethodsBeforeAnyLoadDoNothingAndContinue) {
    ASSERT_TRUE(startapp(std::string(vars) + R"(
        invokem mod:0, 1, 1
        invokef trace, 1
        invokem mod:0, 2
        invokef trace, 2
        invokem mod:0, 3, -5000
        invokef trace, 3
        invokem mod:0, 4, -100
        invokef trace, 4
        invokem mod:2, 1, 0
        invokef trace, 5
        invokem mod:2, 2
        invokef trace, 6
        invokem mod:2, 3, -500
        invokef trace, 7
        invokem mod:1, 1
        invokef trace, 8
        invokem mod:1, 0, 3, 1
        invokef trace, 9
    )" + hold));
    tick(3);
    auto t = timed();
    ASSERT_EQ(t.size(), 9u);
    for (auto& [tick, value] : t) EXPECT_EQ(tick, t[0].first) << value;
    // Only the fade step is taken without a buffer; setvolume is ignored.
    EXPECT_EQ(sound(0)->buffer, nullptr);
    EXPECT_EQ(sound(0)->volume, 0);
    EXPECT_EQ(sound(0)->fadestep, -100);
    EXPECT_EQ(dmusic(2)->music, nullptr);
    // Without a drive the play fails unnoticed: the CD counts as playing and
    // no notice ever clears it.
    EXPECT_EQ(cd(1)->playing, 1);
    EXPECT_EQ(cd(1)->track, 3);
    EXPECT_EQ(cd(1)->remaining, 0);
    EXPECT_TRUE(boxes().empty());
}

TEST_F(SoundAppTest, WrongCountsStopSilentlyAndChangeNothing) {
    struct call {
        int var, method;
        std::string args;
    };
    // One argument too many, and none where some are wanted.
    const std::vector<call> calls = {
        {0, snd::load, "\"a.wav\", 1"}, {0, snd::load, ""},       {0, snd::play, "1, 2"},
        {0, snd::play, ""},            {0, snd::stop, "1"},      {0, snd::setvolume, "-100, 1"},
        {0, snd::setvolume, ""},       {0, snd::fade, "-100, 1"}, {0, snd::fade, ""},
        {1, cdm::play, "3"},           {1, cdm::play, "3, 1, 1"}, {1, cdm::stop, "1"},
        {1, cdm::getcdname, ""},       {1, cdm::getcdname, "mod:4, mod:4"},
        {2, dm::load, "\"a.mid\", 1"},  {2, dm::play, ""},        {2, dm::play, "1, 1"},
        {2, dm::stop, "1"},            {2, dm::setvolume, ""},
    };
    std::string body = std::string(vars) + "sets mod:4, \"kept\"\ninvokem mod:5, 1, 1\n";
    for (size_t i = 0; i < calls.size(); ++i) {
        const call& c = calls[i];
        body += "invokem mod:" + std::to_string(c.var) + ", " + std::to_string(c.method) +
                (c.args.empty() ? "" : ", " + c.args) + "\ninvokef trace, " + std::to_string(i) + "\n";
    }
    ASSERT_TRUE(startapp(body + hold));
    tick(int(calls.size()) + 2);
    // Each call stopped the interpreter for its tick.
    auto t = timed();
    ASSERT_EQ(t.size(), calls.size());
    for (size_t i = 1; i < t.size(); ++i) EXPECT_EQ(t[i].first, t[i - 1].first + 1) << i;
    EXPECT_EQ(sound(0)->buffer, nullptr);
    EXPECT_EQ(sound(0)->fadestep, 0);
    EXPECT_EQ(cd(1)->playing, 0);
    EXPECT_EQ(dmusic(2)->music, nullptr);
    EXPECT_STREQ(static_cast<String*>(var(1, 4))->str(), "kept");
    for (const std::string& c : plat::mcicommands()) EXPECT_EQ(c.find("play"), std::string::npos) << c;
    EXPECT_TRUE(boxes().empty());
}

TEST_F(SoundAppTest, FadeTable) {
    struct row {
        std::string start, step;  // script numbers: the volume set first, the step
        int ticks;
        int32_t volume, stepafter;
    };
    const row rows[] = {
        {"0", "-100", 99, -9900, -100},
        {"0", "-100", 100, -10000, 0},
        {"0", "-100", 150, -10000, 0},
        {"-10000", "50", 199, -50, 50},
        {"-10000", "50", 200, 0, 0},
        {"-5000", "0", 10, -5000, 0},
        // Huge steps end at their end in one tick, summed without overflow.
        {"0", "-3e9", 1, -10000, 0},
        {"-10000", "3e9", 1, 0, 0},
        {"-2147483648", "-2147483648", 1, -10000, 0},
        {"0", "nan", 5, 0, 0},
        {"-300", "-100.9", 2, -500, -100},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.start + " " + r.step + " " + std::to_string(r.ticks));
        finish();
        quit = false;
        ticks = 0;
        ASSERT_TRUE(startapp(std::string(vars) + "invokem mod:0, 0, \"missing.wav\"\ninvokem mod:0, 3, " + r.start +
                             "\ninvokem mod:0, 4, " + r.step + "\ninvokef trace, 1\n" + hold));
        // The fade moves from the tick after the script set it.
        while (traces().empty() && ticks < 5) tick();
        ASSERT_EQ(traces().size(), 1u);
        tick(r.ticks);
        EXPECT_EQ(sound(0)->volume, r.volume);
        EXPECT_EQ(sound(0)->fadestep, r.stepafter);
    }
}

TEST_F(SoundAppTest, NanAndHugeNumbersSaturate) {
    ASSERT_TRUE(startapp(std::string(vars) + R"(
        invokem mod:1, 0, 3e9, -3e9
        invokem mod:0, 0, "missing.wav"
        invokem mod:0, 1, -3e9
        invokem mod:0, 3, nan
        invokem mod:2, 0, "missing.mid"
        invokem mod:2, 1, -1e30
        invokem mod:2, 3, 1e30
        invokef trace, 1
    )" + hold));
    tick();
    ASSERT_EQ(traces().size(), 1u);
    // The track is the largest int, which has no next track: the device
    // refuses the play, unnoticed.  The count stays as negative as it gets.
    EXPECT_EQ(cd(1)->track, 2147483647);
    EXPECT_EQ(cd(1)->remaining, -2147483647 - 1);
    EXPECT_EQ(cd(1)->playing, 1);
    EXPECT_EQ(sent("play cdaudio from 2147483647 to 2147483648 notify"), 1);
    EXPECT_EQ(sound(0)->volume, 0);
    // The lowest count would overflow the player's count - 1: it plays
    // without end all the same.
    EXPECT_EQ(dmusic(2)->music->repeat, -2147483647 - 1);
}
