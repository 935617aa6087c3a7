// Apps whose script never waits: the window can still be closed, ESC and the
// time limit still end the app, and the program goes back to the menu.
#include "interpreter_internal.h"
#include "program.h"

namespace {

const std::string header = ".version 2.4\n.types Number\n.funcs mark yield hold exit fail lag\n";

// main spins at once (before its first wait), or after one tick.
const std::string spinning = header + "loop: jmp loop\n";
const std::string lagging = header + "loop: invokef lag, 1\njmp loop\n";
const std::string spinninglater = header + "invokef mark, 1\ninvokef yield\nloop: jmp loop\n";
const std::string lagginglater = header + "invokef mark, 1\ninvokef yield\nloop: invokef lag, 1\njmp loop\n";
// Each call takes a tenth of a second: far more time than instructions.
const std::string slow = header + "loop: invokef lag, 100\njmp loop\n";
const std::string slowlater = header + "invokef mark, 1\ninvokef yield\nloop: invokef lag, 100\njmp loop\n";

class WatchdogTest : public ProgramTest {
protected:
    // Far more instructions than the watch lets a run take before it looks,
    // so that a run the watch fails to end stands still instead of hanging
    // the test.
    int64_t budget = 200 * int64_t(1 << 20);

    void SetUp() override {
        ProgramTest::SetUp();
        interp::instructionbudget = &budget;
    }
    void TearDown() override {
        interp::instructionbudget = nullptr;
        ProgramTest::TearDown();
    }

    void makespinner(const std::string& main) {
        AppFiles f;
        f.main = main;
        f.functions.push_back("lag");
        makeapp("spin", f);
    }
    // One tick with messages arriving while it runs (queued after the pump
    // and before the tick), then the pump.
    void tickwith(std::vector<std::pair<uint32_t, plat::wparam>> messages) {
        pump();
        tickstart = nexttick();
        plat::setclock(tickstart);
        for (auto [message, wp] : messages) plat::postmessage(app->hwnd, message, wp, 0);
        app->loop();
        ++ticks;
        pump();
    }
    // The program started on the spinning app, up to the tick that starts it.
    void startspinner(const std::string& main) {
        makespinner(main);
        ASSERT_NE(start({"spin"}), nullptr);
        tick(logoticks - 1);
        ASSERT_NE(logo(), nullptr);
    }
    bool spun() const { return budget <= 0; }

    // The clock when the next tick is due, and when the last one of
    // tickwith began.
    uint32_t nexttick() const { return uint32_t(std::ceil(app->lasttime + jz3DXGApp::tickperiod)); }
    uint32_t tickstart = 0;
    // The clock's time since then.
    uint32_t sincetick() const { return plat::timegettime() - tickstart; }

    // A message posted while the run goes on, once lag brings the clock to at.
    void postat(uint32_t at, uint32_t message) {
        using postatproc = void (*)(uint32_t, plat::hwnd, uint32_t);
        auto f = reinterpret_cast<postatproc>(plat::getprocaddress(pluginlist->module, "hostprobe_postat"));
        ASSERT_NE(f, nullptr);
        f(at, app->hwnd, message);
    }
};

const std::pair<uint32_t, plat::wparam> escape{plat::WM_KEYDOWN, plat::wparam(plat::VK_ESCAPE)};
const std::pair<uint32_t, plat::wparam> closing{plat::WM_CLOSE, 0};

// The first run of main never waits: ESC ends the app start, the program
// goes on to the menu, and the key does not close the menu.
TEST_F(WatchdogTest, EscapeEndsAStartThatNeverWaits) {
    startspinner(spinning);
    tickwith({escape});
    EXPECT_FALSE(spun());
    EXPECT_EQ(running(), nullptr);
    tick(3);
    EXPECT_NE(menu(), nullptr);
    EXPECT_FALSE(quit);
    EXPECT_TRUE(plat::iswindow(app->hwnd));
    EXPECT_EQ(title(), menutitle);
    EXPECT_TRUE(messagetexts().empty());
}

// Closing the window while the first run spins ends the program.
TEST_F(WatchdogTest, CloseEndsTheProgramDuringAStart) {
    startspinner(spinning);
    tickwith({closing});
    EXPECT_FALSE(spun());
    EXPECT_TRUE(quit);
    EXPECT_FALSE(plat::iswindow(app->hwnd));
    EXPECT_TRUE(messagetexts().empty());
}

// A first run that goes on for more than five seconds ends the app with
// the message, and the menu follows.
TEST_F(WatchdogTest, TimeLimitEndsAStart) {
    startspinner(lagging);
    tick();
    EXPECT_FALSE(spun());
    ASSERT_EQ(messagetexts(), std::vector<std::string>{"スクリプトが応答しません。"});
    EXPECT_EQ(plat::messageboxes().back().caption, tavikname);
    tick(3);
    EXPECT_NE(menu(), nullptr);
    EXPECT_FALSE(quit);
}

// A run whose calls are slow is looked at by the clock, not only by its
// count of instructions: the message comes once the five seconds are over
// (well within a second after), and the menu follows.
TEST_F(WatchdogTest, SlowCallsMeetTheTimeLimitInTime) {
    startspinner(slow);
    tickwith({});
    EXPECT_FALSE(spun());
    ASSERT_EQ(messagetexts(), std::vector<std::string>{"スクリプトが応答しません。"});
    EXPECT_GT(sincetick(), 5000u);
    EXPECT_LE(sincetick(), 6000u);
    tick(3);
    EXPECT_NE(menu(), nullptr);
    EXPECT_FALSE(quit);
}

// A close request that comes while slow calls run is answered within a
// second: the program ends.
TEST_F(WatchdogTest, CloseDuringSlowCallsIsAnsweredWithinASecond) {
    startspinner(slowlater);
    tick(2);
    ASSERT_NE(running(), nullptr);
    pump();
    const uint32_t asked = nexttick() + 2000;
    postat(asked, plat::WM_CLOSE);
    tickwith({});
    EXPECT_FALSE(spun());
    EXPECT_TRUE(quit);
    EXPECT_LE(plat::timegettime() - asked, 1000u);
    EXPECT_TRUE(messagetexts().empty());
}

// A script call that calls itself without end, after main's first wait:
// the app ends with the message and the menu comes back; nothing after the
// call runs.
TEST_F(WatchdogTest, EndlessRecursionEndsTheAppWithAMessage) {
    startspinner(header + "invokef mark, 1\ninvokef yield\ninvoke deep\ninvokef mark, 2\ninvokef hold\nend\n"
                          "deep: invoke deep\nend\n");
    tick();
    ASSERT_NE(running(), nullptr);
    EXPECT_TRUE(messagetexts().empty());
    // The tick after the start still ends at the yield; the one after it
    // recurses.
    tick(2);
    EXPECT_FALSE(spun());
    ASSERT_EQ(messagetexts(), std::vector<std::string>{textcalltoodeep});
    EXPECT_EQ(plat::messageboxes().back().caption, tavikname);
    tick(3);
    EXPECT_NE(menu(), nullptr);
    EXPECT_EQ(trace(), (std::vector<float>{100, 1}));
    EXPECT_EQ(messagetexts().size(), 1u);
    EXPECT_FALSE(quit);
}

// The same for a run of a later tick: the app that started ends, and the
// menu comes at once.
TEST_F(WatchdogTest, LaterRunsAreWatchedToo) {
    struct Case {
        const char* what;
        const std::string& main;
        std::vector<std::pair<uint32_t, plat::wparam>> posted;
        bool quits;
        size_t boxes;
    } cases[] = {
        {"escape", spinninglater, {escape}, false, 0},
        {"close", spinninglater, {closing}, true, 0},
        {"time", lagginglater, {}, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        startspinner(c.main);
        // The start runs main up to its yield; the next tick takes the
        // jump and ends at the yield flag still set.
        tick(2);
        ASSERT_NE(running(), nullptr);
        EXPECT_EQ(trace(), (std::vector<float>{100, 1}));
        tickwith(c.posted);
        EXPECT_FALSE(spun());
        EXPECT_EQ(running(), nullptr);
        EXPECT_EQ(quit, c.quits);
        if (!c.quits) {
            EXPECT_NE(menu(), nullptr);
            tick(2);
            EXPECT_NE(menu(), nullptr);
            EXPECT_FALSE(quit);
        }
        EXPECT_EQ(plat::messageboxes().size(), c.boxes);
        finish();
        std::filesystem::remove_all(root / "apps" / "spin");
        plat::clearmessageboxes();
        quit = false;
        budget = 200 * int64_t(1 << 20);
    }
}

}  // namespace
