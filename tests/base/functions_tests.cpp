// The global functions and the Module and Display types in a running app.
#include "apptest.h"

namespace {
// The Waiter must be the second variable of each script that appends this, since mod:1 is fixed
// here.
const char* hold = "hold: invokem mod:1, 1, 0\njmp hold\n";

// The generator every app start begins afresh.
struct generator {
    // A fresh generator has to start from 1 and be drawn from in the same order as the app draws,
    // or every later expectation shifts.
    uint32_t state = 1;
    int next() {
        // The unsigned product wraps modulo 2 to the 32nd, which the sequence relies on. From
        // state 1 it gives 2745024, whose bits above the lowest 16 are 41, the first number drawn.
        state = state * 214013u + 2531011u;
        return int((state >> 16) & 32767);
    }
};
}  // namespace

TEST_F(AppTest, StrcmpTable) {
    struct row {
        const char *a, *b;
        float result;
    };
    // The doubled backslashes pass the escapes on to the script instead of resolving them in C++.
    // "\x80" ranks above "a", so bytes compare as unsigned. In the two-byte characters the second
    // byte can be 5c, a backslash, and must still count as plain data.
    const row rows[] = {{"abc", "abc", 0}, {"a", "b", -1},  {"b", "a", 1},       {"ab", "abc", -1},
                        {"abc", "ab", 1},  {"", "", 0},     {"", "a", -1},       {"\\x80", "a", 1},
                        {"a", "\\xff", -1}, {"\\x83\\x5c", "\\x83\\x5c", 0}, {"\\x83\\x5c", "\\x83\\x5b", 1}, {"ABC", "abc", -1}};
    std::string body = "decl Number\ndecl Waiter\n";
    std::vector<float> expected;
    for (const row& r : rows) {
        // The result has to be popped into mod:0 before it can be traced; one script runs all
        // rows, so the traces come back in table order.
        body += std::string("invokef strcmp, \"") + r.a + "\", \"" + r.b + "\"\npop mod:0\ninvokef trace, mod:0\n";
        expected.push_back(r.result);
    }
    ASSERT_TRUE(startapp(body + hold));
    EXPECT_EQ(traces(), expected);
}

TEST_F(AppTest, TostringTable) {
    struct row {
        float value, digits;
        std::string text;
    };
    // The digit count is cut to a whole number, 2.7 to 2, and a negative one acts as 0. The value
    // itself is rounded, so 3.7 with no digits gives "4".
    const std::vector<row> rows = {
        {3.14159f, 2, "3.14"}, {3.7f, 0, "4"},       {1.5f, 2.7f, "1.50"}, {-0.75f, 1, "-0.8"},
        {1, -3, "1"},          {12345, 0, "12345"}, {0.5f, 3, "0.500"},
        // A digit count past the limit: the text holds 255 characters.
        {1, 1000, "1." + std::string(253, '0')}};
    std::string body = "decl String\ndecl Waiter\n";
    std::vector<std::string> expected;
    for (const row& r : rows) {
        body += "invokef tostring, mod:0, " + std::to_string(r.value) + ", " + std::to_string(r.digits) +
                "\ninvokef tracetext, mod:0\n";
        expected.push_back(r.text);
    }
    ASSERT_TRUE(startapp(body + hold));
    EXPECT_EQ(texts(), expected);
}

// The two rand calls consume the first two numbers of the sequence and the shake goes on from the
// third. The shake's arguments are 4 ticks, 10 across and 7 down.
TEST_F(AppTest, RandAndShakeDrawFromOneGenerator) {
    ASSERT_TRUE(startapp(std::string(R"(
        decl Number             ; 0
        decl Waiter             ; 1
        decl Display            ; 2
        invokef rand
        pop mod:0
        invokef trace, mod:0
        invokef rand
        pop mod:0
        invokef trace, mod:0
        invokem mod:2, 0, 4, 10, 7
    )") + hold));
    generator g;
    std::vector<float> rands;
    // Dividing by 32767.1 keeps the largest draw, 32767, just below 1. The first draw, 41, gives
    // about 0.00125.
    for (int i = 0; i < 2; ++i) rands.push_back(float(g.next() / 32767.1));
    EXPECT_EQ(traces(), rands);
    for (float r : traces()) EXPECT_LT(r, 1.0f);
    // This is 1 / 32767.1, the same scale as in rand above.
    const double k = 3.0518416338339375e-05;
    for (int t = 1; t <= 5; ++t) {
        tick();
        auto last = plat::lastpresents(1);
        ASSERT_FALSE(last.empty());
        int dx = 0, dy = 0;
        // Only the first three ticks are displaced; the fourth already shows the frame in place.
        if (t < 4) {
            // The x number is drawn before the y number. On tick 1 they are 6334 and 26500: 1.93 -
            // 5 is cut to -3 and 5.66 - 3.5 to 2. Cutting goes towards zero, which bounds dx to -5
            // to 4.
            double r1 = g.next(), r2 = g.next();
            dx = int(r1 * k * 10 - 10 * 0.5);
            dy = int(r2 * k * 7 - 7 * 0.5);
            EXPECT_GE(dx, -5);
            EXPECT_LE(dx, 4);
        }
        EXPECT_EQ(last.back().dx, dx) << "tick " << t;
        EXPECT_EQ(last.back().dy, dy) << "tick " << t;
    }
}

TEST_F(AppTest, DeletingADisplayMidShakePutsTheScreenBack) {
    ASSERT_TRUE(startapp(std::string(R"(
        decl Number             ; 0
        decl Waiter             ; 1
        invoke shaker
    )") + hold + R"(
shaker: decl Display            ; 0:0, gone when the function returns
        decl Waiter
        invokem 0:0, 0, -1, 40, 40
        invokem 0:1, 1, 5
        end
)"));
    // A single tick may happen to draw an offset of 0, so one displaced frame out of four is
    // enough.
    bool moved = false;
    for (int t = 1; t <= 4; ++t) {
        tick();
        auto last = plat::lastpresents(1);
        if (last.back().dx != 0 || last.back().dy != 0) moved = true;
    }
    EXPECT_TRUE(moved);
    // These ticks take the function past its wait of 5, so it returns and its Display goes with
    // it.
    tick(2);
    EXPECT_EQ(plat::lastpresents(1).back().dx, 0);
    EXPECT_EQ(plat::lastpresents(1).back().dy, 0);
}

TEST_F(AppTest, LoadmoduleAndExitmoduleOrder) {
    // Each module has its own mod: variables: mod:0 is a Waiter in here but the Module object in
    // the main script. "sub" returns after 2 ticks, while "slow" never returns by itself and has
    // to be ended from outside.
    module("sub", "decl Waiter\ninvokef trace, 10\ninvokem mod:0, 1, 2\ninvokef trace, 11\nend\n");
    module("slow", "decl Waiter\ninvokef trace, 20\nhold: invokem mod:0, 1, 0\njmp hold\n");
    // The main script stands still at each load until the loaded module is gone, yet its key
    // handler keeps running. A (30) loads "sub" over whatever runs; any other key calls
    // exitmodule.
    ASSERT_TRUE(startapp(std::string(R"(
        decl Module             ; 0
        decl Waiter             ; 1
        invokef setevent, 3, onkey
        invokef trace, 1
        invokem mod:0, 0, "sub"
        invokef trace, 2
        invokem mod:0, 0, "sub"
        invokef trace, 3
        invokem mod:0, 0, "slow"
        invokef trace, 4
        invokem mod:0, 0, "slow"
        invokef trace, 5
    )") + hold + R"(
onkey:  decl Number
        pop 0:0
        eqf 0:0, 30
        jz 0:0, other
        invokem mod:0, 0, "sub"
        end
other:  invokem mod:0, 1
        end
)"));
    tick(5);
    using timedlist = std::vector<std::pair<int, float>>;
    // Each pair is the tick and the value. In tick 2 "sub" ends with 11, main goes on with 2 and
    // the next load traces 10, all without losing a tick.
    EXPECT_EQ(timed(), (timedlist{{0, 1}, {0, 10}, {2, 11}, {2, 2}, {2, 10}, {4, 11}, {4, 3}, {4, 20}}));
    // A second load while "slow" runs ends it; the new module starts in the
    // run scene's second pass of the same tick, and main goes on when it
    // returns.
    plat::injectkey(plat::DIK_A, true);
    // This is tick 6, and "sub" needs 2 more, hence 11 at tick 8, followed by main's 4.
    tick();
    plat::injectkey(plat::DIK_A, false);
    tick(4);
    EXPECT_EQ(timed(), (timedlist{{0, 1}, {0, 10}, {2, 11}, {2, 2}, {2, 10}, {4, 11}, {4, 3}, {4, 20},
                                  {6, 10}, {8, 11}, {8, 4}, {8, 20}}));
    // exitmodule ends the running module; main goes on in the same tick.
    plat::injectkey(plat::DIK_S, true);
    tick();
    plat::injectkey(plat::DIK_S, false);
    tick(2);
    auto t = timed();
    // The twelve earlier traces plus one: "slow" adds nothing when it is ended. The check also
    // guards the call to back() below.
    ASSERT_EQ(t.size(), 13u);
    EXPECT_EQ(t.back(), (std::pair<int, float>{11, 5}));
    EXPECT_TRUE(boxes().empty());
}

TEST_F(AppTest, DisplayModeSaveDateAndKeyFunctions) {
    ASSERT_TRUE(startapp(std::string(R"(
        decl Number             ; 0
        decl Waiter             ; 1
        decl String             ; 2
        invokef setdisplaymode, 2
        pop mod:0
        invokef trace, mod:0
        invokef getdisplaymode
        pop mod:0
        invokef trace, mod:0
        invokef checkwindowmode
        pop mod:0
        invokef trace, mod:0
        invokef setdisplaymode, 0
        pop mod:0
        invokef trace, mod:0
        invokef getdisplaymode
        pop mod:0
        invokef trace, mod:0
        invokef setdisplaymode, 1.9
        pop mod:0
        invokef trace, mod:0
        invokef getkeystate, -1
        pop mod:0
        invokef trace, mod:0
        invokef getkeystate, 1000000
        pop mod:0
        invokef trace, mod:0
        sets mod:2, "unchanged"
        invokef getsavedate, 7, mod:2, "%Y"
        invokef tracetext, mod:2
        invokef load, 300
        pop mod:0
        invokef trace, mod:0
    )") + hold));
    // In order: mode 2 returns 2 while getdisplaymode answers 1, checkwindowmode gives 1, mode 0
    // is set and read back, 1.9 is cut to 1, both key codes out of range read as 0, and the load
    // returns 0.
    EXPECT_EQ(traces(), (std::vector<float>{2, 1, 1, 0, 0, 1, 0, 0, 0}));
    // The text was "unchanged" before the call, so asking for the date of slot 7, which was never
    // saved, empties it.
    EXPECT_EQ(texts(), (std::vector<std::string>{""}));
    // The slot outside 0-255 was refused by the engine's own message.
    auto b = boxes();
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].caption, "OK");
}

TEST_F(AppTest, GlobalFunctionsWithAWrongCountStopSilently) {
    ASSERT_TRUE(startapp(std::string(R"(
        decl Number             ; 0
        decl Waiter             ; 1
        invokem mod:1, 1, 1
        invokef rand, 5
        invokef trace, 1
        invokef strcmp, "a"
        invokef trace, 2
        invokem mod:0, 0
        invokef trace, 3
    )") + hold));
    // One tick for the wait and one for each of the three calls that stop the script; the trace
    // behind a stopped call runs on the following tick.
    tick(4);
    EXPECT_EQ(traces(), (std::vector<float>{1, 2, 3}));
    EXPECT_TRUE(boxes().empty());
    // The arguments were left where they were.
    StackNode* top = *process()->stuck;
    // An empty stack has a null top, which counts as 0 here instead of being followed.
    EXPECT_EQ(top ? top->count() : 0, 3);
}
