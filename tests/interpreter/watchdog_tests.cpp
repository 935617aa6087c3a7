// The watch over runs that never wait: ESC, close requests and the time
// limit end the app; runs that wait, and runs nobody watches, go on as
// before.
#include <gtest/gtest.h>

#include <vector>

#include "engine/watchdog.h"
#include "interpreter_internal.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "resetlayer.h"
#include "rig.h"

namespace {

// A bound far above the watch's interval, so that a watch that fails to
// stop a run shows as a run that used up its budget instead of a hang.
constexpr int64_t runaway = 40 * int64_t(watchinterval);

struct Posted {
    uint32_t message;
    plat::wparam wp;
};

std::vector<Posted> queued() {
    std::vector<Posted> out;
    plat::msg m;
    while (plat::peekmessage(&m, nullptr, 0, 0, plat::PM_REMOVE)) out.push_back({m.message, m.wParam});
    return out;
}

bool operator==(const Posted& a, const Posted& b) { return a.message == b.message && a.wp == b.wp; }

class Watchdog : public ::testing::Test {
protected:
    int64_t budget = runaway;
    void SetUp() override {
        drainqueue();
        clearmessages();
        plat::setclock(70000);
        interp::instructionbudget = &budget;
    }
    void TearDown() override {
        interp::instructionbudget = nullptr;
        drainqueue();
    }
    static void post(const std::vector<Posted>& messages) {
        for (const Posted& m : messages) plat::postmessage(nullptr, m.message, m.wp, 0);
    }
    // Runs source as a watched run, as the host's tick does.
    int watched(Rig& rig, const std::string& source) {
        WatchedRun run(&rig.p);
        return rig.runfresh(source);
    }
    bool usedup() const { return budget <= 0; }
};

const Posted keya{plat::WM_KEYDOWN, 'A'};
const Posted chara{plat::WM_CHAR, 'a'};
const Posted escape{plat::WM_KEYDOWN, plat::wparam(plat::VK_ESCAPE)};
const Posted closing{plat::WM_CLOSE, 0};

// A jump to itself under the watch, with requests queued while it spins:
// ESC and close end the app; ESC is taken out of the queue, a close request
// stays for the pump; everything else stays in its order.
TEST_F(Watchdog, RequestsEndARunThatNeverWaits) {
    struct Case {
        const char* what;
        std::vector<Posted> posted;
        std::vector<Posted> left;
    } cases[] = {
        {"escape", {keya, escape, chara}, {keya, chara}},
        {"close", {keya, closing, chara}, {keya, closing, chara}},
        {"both", {escape, closing}, {closing}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        budget = runaway;
        post(c.posted);
        EXPECT_EQ(0, watched(rig, "loop:   jmp loop\n"));
        EXPECT_FALSE(usedup());
        EXPECT_EQ(1, rig.p.exitflag);
        EXPECT_EQ(c.left, queued());
        EXPECT_TRUE(messages().empty());
    }
}

// A quit already posted counts as a close request and stays posted.
TEST_F(Watchdog, PostedQuitEndsTheRun) {
    Rig rig;
    plat::postquitmessage(3);
    EXPECT_EQ(0, watched(rig, "loop:   jmp loop\n"));
    EXPECT_EQ(1, rig.p.exitflag);
    plat::msg m;
    ASSERT_EQ(1, plat::peekmessage(&m, nullptr, 0, 0, plat::PM_REMOVE));
    EXPECT_EQ(plat::WM_QUIT, m.message);
    EXPECT_EQ(3u, m.wParam);
}

// More than five seconds on the platform clock without a wait ends the app
// with its message; five seconds exactly do not.
TEST_F(Watchdog, TimeLimit) {
    {
        Rig rig;
        EXPECT_EQ(0, watched(rig, "loop:   invokef lag, 1\n"
                                  "        jmp loop\n"));
        EXPECT_FALSE(usedup());
        EXPECT_EQ(1, rig.p.exitflag);
        EXPECT_EQ(messages(), std::vector<std::string>{"ソラン言語|スクリプトが応答しません。"});
    }
    clearmessages();
    for (int ms : {5000, 5001}) {
        SCOPED_TRACE(ms);
        Rig rig;
        budget = 3 * int64_t(watchinterval);
        int r = watched(rig, "        invokef lag, " + std::to_string(ms) +
                                 "\n"
                                 "loop:   jmp loop\n");
        const bool over = ms > int(watchlimitms);
        EXPECT_EQ(over ? 0 : 1, r);
        EXPECT_EQ(!over, usedup());
        EXPECT_EQ(over ? 1 : 0, rig.p.exitflag);
        EXPECT_EQ(over ? 1u : 0u, messages().size());
        clearmessages();
    }
}

// A run of a few million instructions that waits within the limit is not
// touched: it counts to the end and waits, and the queue keeps every message
// in its order.
TEST_F(Watchdog, LongRunThatWaitsGoesOn) {
    Rig rig;
    post({keya, chara});
    ASSERT_EQ(1, watched(rig, "        decl Number\n"
                              "        decl Number\n"
                              "        invokef lag, 4000\n"
                              "loop:   addf mod:0, 1\n"
                              "        assign mod:1, mod:0\n"
                              "        ltf mod:1, 1000000\n"
                              "        jz mod:1, done\n"
                              "        jmp loop\n"
                              "done:   callf wait\n"));
    EXPECT_EQ(1000000.0f, rig.num(0, 0));
    EXPECT_EQ(0, rig.p.exitflag);
    EXPECT_TRUE(rig.p.currentcall()->waiting);
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ((std::vector<Posted>{keya, chara}), queued());
}

// Each watched run has its own time: four seconds in each of three runs of
// the same call are never more than the limit.
TEST_F(Watchdog, EachRunHasItsOwnTime) {
    Rig rig;
    ModuleRecord* m = rig.open("test", "loop:   jmp loop\n");
    ASSERT_NE(m, nullptr);
    rig.callat(m);
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        budget = 2 * int64_t(watchinterval);
        WatchedRun watched(&rig.p);
        plat::advanceclock(4000);
        EXPECT_EQ(1, m->run());
        EXPECT_TRUE(usedup());
        EXPECT_EQ(0, rig.p.exitflag);
    }
    EXPECT_TRUE(messages().empty());
}

// Outside a watched run nothing is looked at: the budget ends the run and
// ESC stays queued.
TEST_F(Watchdog, UnwatchedRunIsNotLookedAt) {
    Rig rig;
    budget = 3 * int64_t(watchinterval);
    post({escape});
    plat::advanceclock(60000);
    EXPECT_EQ(1, rig.runfresh("loop:   invokef lag, 1000\n"
                              "        jmp loop\n"));
    EXPECT_TRUE(usedup());
    EXPECT_EQ(0, rig.p.exitflag);
    EXPECT_EQ(std::vector<Posted>{escape}, queued());
    EXPECT_TRUE(messages().empty());
}

// A run nested in another module's run (as a Module object runs one) is
// under the same watch and ends the outer run with it.
TEST_F(Watchdog, NestedRunEndsTheOuterOne) {
    Rig rig;
    rig.writemodule("sub", "loop:   jmp loop\n");
    post({escape});
    EXPECT_EQ(0, watched(rig, "        callf runsub\n"
                              "        callf wait\n"));
    EXPECT_FALSE(usedup());
    EXPECT_EQ(1, rig.p.exitflag);
    EXPECT_TRUE(queued().empty());
}

}  // namespace
