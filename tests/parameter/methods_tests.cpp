// The HS object's script methods in a running app: the parameter store's
// keys, the history update, the flag writes, the count messages and their
// log lines, failed calendar starts, saving and restoring, and an object
// destroyed while a panel slides.
#include <cstdlib>
#include <ctime>

#include "engine/bytes.h"
#include "platform/wallclock.h"
#include "hstest.h"

using namespace hstest;

namespace {

class HSMethods : public HSTest {};

}  // namespace

TEST_F(HSMethods, ParameterSetWritesTheMethodsKeyOfTheHeroinesSection) {
    putgame("data/hs.ini", "[N_STATUS]\r\nlevel=2\r\ncharm=1\r\n");
    // Methods 3 to 8 write acting, max_acting, charm, max_charm, love and max_love. The first
    // argument picks the section: 0 is [N_STATUS], while 2, 1 and -1 all land in [S_STATUS]. The
    // second is the value.
    ASSERT_TRUE(startapp(R"(
        decl HS                 ; 0
        decl Waiter             ; 1
        invokem mod:0, 5, 2, 57.9       ; charm of heroine 2: the right-hand one
        invokem mod:0, 5, 0, 12
        invokem mod:0, 3, 0, -3.5
        invokem mod:0, 4, 1, 100
        invokem mod:0, 6, 0, 1e12       ; saturates
        invokem mod:0, 7, -1, 5         ; any heroine but 0 is the right-hand one
        invokem mod:0, 8, 0, nan
        invokef trace, 1
    )" + hold(1)));
    tick(3);
    EXPECT_EQ(traces(), (std::vector<float>{1}));
    // Values are cut toward zero (57.9 gives 57, -3.5 gives -3), 1e12 stops at the largest 32-bit
    // integer and nan becomes 0. The existing charm changes in place and level is untouched; new
    // keys follow in call order, and the absent section is added at the end.
    EXPECT_EQ(getgame("data/hs.ini"),
              "[N_STATUS]\r\nlevel=2\r\ncharm=12\r\nacting=-3\r\nmax_charm=2147483647\r\nmax_love=0\r\n"
              "[S_STATUS]\r\ncharm=57\r\nmax_acting=100\r\nlove=5\r\n");
    EXPECT_TRUE(boxes().empty());
    EXPECT_TRUE(logged().empty());
}

TEST_F(HSMethods, ParameterUpdateCopiesValuesAndMaximaIntoTheHistory) {
    // No right-hand section yet: its history keys are written as 0.
    putgame("data/hs.ini", "[N_STATUS]\r\nacting=7\r\nmax_acting=9\r\ncharm=3\r\nhis_love=4\r\n");
    ASSERT_TRUE(startapp(R"(
        decl HS                 ; 0
        decl Waiter             ; 1
        invokem mod:0, 9
        invokef trace, 1
    )" + hold(1)));
    tick(3);
    EXPECT_EQ(traces(), (std::vector<float>{1}));
    // his_love keeps its old place in the section while the other history keys are appended.
    // Missing sources such as max_charm count as 0 in the history but are not themselves created.
    EXPECT_EQ(getgame("data/hs.ini"),
              "[N_STATUS]\r\nacting=7\r\nmax_acting=9\r\ncharm=3\r\nhis_love=0\r\n"
              "his_acting=7\r\nhis_max_acting=9\r\nhis_charm=3\r\nhis_max_charm=0\r\nhis_max_love=0\r\n"
              "[S_STATUS]\r\nhis_acting=0\r\nhis_max_acting=0\r\nhis_charm=0\r\nhis_max_charm=0\r\n"
              "his_love=0\r\nhis_max_love=0\r\n");
}

TEST_F(HSMethods, WrongArgumentCountsShowTheMessageNamingImageAndLogTheirLine) {
    // Every method with one argument too many.
    const std::string hsbefore = getgame("data/hs.ini"), schedulebefore = getgame("data/schedule.ini");
    ASSERT_TRUE(startapp(R"(
        decl HS                 ; 0
        decl Waiter             ; 1
        invokem mod:1, 1, 1
        invokem mod:0, 0, 1, 2
        invokem mod:0, 1, 1, 2, 3
        invokem mod:0, 2, 1, 2
        invokem mod:0, 3, 1, 2, 3
        invokem mod:0, 4, 1, 2, 3
        invokem mod:0, 5, 1, 2, 3
        invokem mod:0, 6, 1, 2, 3
        invokem mod:0, 7, 1, 2, 3
        invokem mod:0, 8, 1, 2, 3
        invokem mod:0, 9, 1
        invokem mod:0, 10, 1, 2
        invokef trace, 1
    )" + hold(1)));
    tick(20);
    EXPECT_EQ(traces(), (std::vector<float>{1}));
    // Indexed by method number: the script calls methods 0 to 10 in this order, so box i must
    // carry name i.
    const char* const methods[] = {"schedule_run",        "schedule_setFlag",      "schedule_getStatus",
                                   "parameter_setActing", "parameter_setMaxActing", "parameter_setCharm",
                                   "parameter_setMaxCharm", "parameter_setLove",   "parameter_setMaxLove",
                                   "parameter_update",    "render"};
    auto b = boxes();
    ASSERT_EQ(b.size(), 11u);
    std::vector<std::string> expectedlog;
    for (size_t i = 0; i < 11; ++i) {
        EXPECT_EQ(b[i].text, std::string("引数の数が違います(Image.") + methods[i] + ")");
        EXPECT_EQ(b[i].caption, methods[i]);
        // render shows the message only.
        if (i < 10) expectedlog.push_back(std::string(methods[i]) + " : 引数の数が異常です。");
    }
    EXPECT_EQ(logged(), expectedlog);
    // Nothing was written, the object is not on the display list, and the
    // failed schedule_run cleared the busy flag before its check.
    EXPECT_EQ(getgame("data/hs.ini"), hsbefore);
    EXPECT_EQ(getgame("data/schedule.ini"), schedulebefore);
    EXPECT_EQ(process()->display, nullptr);
    // A new object starts with busy at 1, so the 0 here has to come from the rejected
    // schedule_run.
    EXPECT_EQ(hsobject()->busy, 0);
}

namespace {
class HSBadDay : public HSTest, public ::testing::WithParamInterface<float> {};
}  // namespace

TEST_P(HSBadDay, ScheduleRunOutsideTheDaysFailsAndTheWaitingScriptGoesOn) {
    // std::to_string writes plain decimal notation, so even 1e30 reaches the script as a long row
    // of digits without an exponent. The script lists the object first and traces 1 just before
    // the bad start, which gives the tick to measure from.
    ASSERT_TRUE(startapp(R"(
        decl HS                 ; 0
        decl Waiter             ; 1
        decl Number             ; 2
        invokem mod:1, 1, 1
        invokem mod:0, 10, 0
        invokef trace, 1
        invokem mod:0, 0, )" + std::to_string(GetParam()) + R"(
        invokem mod:1, 2, mod:0
        invokef trace, 2
    )" + hold(1)));
    tick(4);
    ASSERT_EQ(timed().size(), 2u);
    // The failed call ends that tick's run; the wait that follows on the
    // next tick lets go at its first check, as the start left busy at 0.
    EXPECT_EQ(timed()[1].first - timed()[0].first, 2);
    CHSObject* o = hsobject();
    EXPECT_EQ(o->busy, 0);
    EXPECT_EQ(o->running, 0);
    EXPECT_EQ(o->schedule.active, 0);
    // Two layers report the same failure: the calendar's own init first, then the script method
    // that called it.
    EXPECT_EQ(logged(), (std::vector<std::string>{"CSchedule::init : 有効な日が設定されていません。",
                                                  "schedule_run : 初期化に失敗しました。"}));
}
// 77 and 80 lie past the last day, -1 before the first, and 1e30 does not fit an integer at all.
INSTANTIATE_TEST_SUITE_P(Days, HSBadDay, ::testing::Values(80.0f, 77.0f, -1.0f, 1e30f));

TEST_F(HSMethods, AFailedStartLeavesARunningCalendarAsItWas) {
    // Day 45 starts properly and gets 200 ticks to open before day 99 is refused. The trace comes
    // after the refusal, so the checks below see the state it left behind.
    ASSERT_TRUE(startapp(R"(
        decl HS                 ; 0
        decl Waiter             ; 1
        decl Number             ; 2
        invokem mod:0, 10, 0
        invokem mod:0, 0, 45
        invokem mod:1, 1, 200
        invokem mod:0, 0, 99
        invokef trace, 1
    )" + hold(1)));
    CHSObject* o = hsobject();
    ASSERT_GE(ticksuntil([&] { return !traces().empty(); }, 400), 0);
    // The day has to be refused before any calendar field is changed: all of them still describe
    // day 45, which lies in month 1, whose first day is 30.
    EXPECT_EQ(o->schedule.day, 45);
    EXPECT_EQ(o->schedule.month, 1);
    EXPECT_EQ(o->schedule.phase, 1);
    EXPECT_EQ(o->schedule.firstday, 30);
    EXPECT_EQ(o->schedule.active, 1);
    EXPECT_EQ(o->schedule.state, 4);
    // Busy and the calendar are separate states here: a script that waits on the object now would
    // go on at once, although the calendar is still open.
    EXPECT_EQ(o->busy, 0);  // the failed start cleared it
    // The calendar still runs and draws its page.
    tick(2);
    EXPECT_EQ(pixel(40, 35), px("Images\\schedule\\back10.cmp"));
}

TEST_F(HSMethods, GetStatusBeforeAnyStartGivesZero) {
    // The variable is set to 7 first, so the traced 0 can only come from the call and not from a
    // fresh Number.
    ASSERT_TRUE(startapp(R"(
        decl HS                 ; 0
        decl Waiter             ; 1
        decl Number             ; 2
        setf mod:2, 7
        invokem mod:0, 2, mod:2
        invokef trace, mod:2
    )" + hold(1)));
    tick(3);
    EXPECT_EQ(traces(), (std::vector<float>{0}));
    EXPECT_EQ(hsobject()->busy, 1);  // a new object is busy until a calendar closes
}

TEST_F(HSMethods, SetFlagWritesTheEventsFlagAndSucceedsEvenWhenTheWriteFails) {
    putgame("data/schedule.ini", "[EVENT:0]\r\nFlag=1\r\nImage=x.cmp\r\n\r\n[EVENT:1]\r\nFlag=0\r\n");
    // The event number is truncated, so 1.7 addresses EVENT:1. The flag is stored as given, -1
    // included. The Waiter then holds the script for a few ticks so that the test can remove the
    // folder before the last call.
    ASSERT_TRUE(startapp(R"(
        decl HS                 ; 0
        decl Waiter             ; 1
        decl Number             ; 2
        invokem mod:0, 1, 1.7, 1
        invokem mod:0, 1, 4, -1
        invokef trace, 1
        invokem mod:1, 1, 3
        invokem mod:0, 1, 2, 1
        invokef trace, 2
    )" + hold(1)));
    // Must stay short enough to end inside the script's wait; with more ticks the third write
    // would happen while the folder still exists.
    tick(2);
    EXPECT_EQ(traces(), (std::vector<float>{1}));
    // Only the Flag line of EVENT:1 changes and its neighbours keep their text. EVENT:4 had no
    // section, so one is appended.
    EXPECT_EQ(getgame("data/schedule.ini"),
              "[EVENT:0]\r\nFlag=1\r\nImage=x.cmp\r\n\r\n[EVENT:1]\r\nFlag=1\r\n[EVENT:4]\r\nFlag=-1\r\n");
    EXPECT_TRUE(logged().empty());
    // The folder goes: the write fails, is logged, and the script goes on.
    std::filesystem::remove_all(game / "data");
    tick(4);
    EXPECT_EQ(traces(), (std::vector<float>{1, 2}));
    EXPECT_EQ(logged(), (std::vector<std::string>{"schedule_setFlag : フラグ書き込みに失敗しました。"}));
    // A failed write must not bring the folder back.
    EXPECT_FALSE(std::filesystem::exists(game / "data"));
}

TEST_F(HSMethods, LogLinesAreStampedWithTheLocalTime) {
    // 1970-01-01 01:02:03 in UTC.
    const char* tz = std::getenv("TZ");
    // Copied now, because the setenv below may invalidate the text tz points to. Afterwards tz
    // serves only to tell whether the variable was set.
    const std::string oldtz = tz ? tz : "";
    setenv("TZ", "UTC", 1);
    tzset();
    // 3723 seconds are 1 * 3600 + 2 * 60 + 3, hence 01:02:03 in UTC.
    plat::setwalltime(3723);
    ASSERT_TRUE(startapp(R"(
        decl HS                 ; 0
        decl Waiter             ; 1
        invokem mod:0, 10, 0
        invokem mod:0, 10, 0
        invokef trace, 1
    )" + hold(1)));
    tick(2);
    // Reads the raw file, since logged() strips the stamp this test is about.
    EXPECT_EQ(getgame("log.txt"), "01:02:03 clear\r\n");
    // The time zone belongs to the whole process, so it is put back for later tests. An unset TZ
    // is removed rather than set to an empty string, which would mean something else.
    if (tz) setenv("TZ", oldtz.c_str(), 1);
    else unsetenv("TZ");
    tzset();
    plat::setwalltime(0);
}

TEST_F(HSMethods, ListingTheObjectAgainLogsClearAndDrawsNothingBeforeAStart) {
    ASSERT_TRUE(startapp(R"(
        decl HS                 ; 0
        decl Waiter             ; 1
        invokem mod:0, 10, 0
        invokem mod:0, 10, 1
        invokef trace, 1
    )" + hold(1)));
    tick(3);
    EXPECT_EQ(traces(), (std::vector<float>{1}));
    // Two render calls give one line: the first puts the object on the list silently, and the
    // second finds it there.
    EXPECT_EQ(logged(), (std::vector<std::string>{"clear"}));
    // Listed, but nothing is drawn while no calendar was started.
    ASSERT_NE(process()->display, nullptr);
    EXPECT_EQ(process()->display->object, hsobject());
    EXPECT_EQ(pixel(5, 5), 0);
    EXPECT_EQ(pixel(320, 240), 0);
}

namespace {

// A slot file's variable records of main's frame, after the header.
struct slotvars {
    ByteReader in;
    // Reads the header in file order and leaves the reader at the first variable record, so a test
    // can go on reading from there. Modules and calls are stepped over one by one because module
    // names vary in length. The checks are EXPECT, as a constructor cannot use the returning
    // ASSERT forms.
    explicit slotvars(const std::vector<uint8_t>& b) : in(b.data(), b.size()) {
        uint32_t u32 = 0;
        uint16_t frames = 0, modules = 0, calls = 0, u16 = 0;
        uint8_t len = 0;
        std::string s;
        EXPECT_TRUE(in.u32(u32) && in.u16(frames) && in.u16(modules));
        for (int m = 0; m < modules; ++m) EXPECT_TRUE(in.u8(len) && in.text(s, len) && in.u16(u16));
        EXPECT_TRUE(in.u16(calls));
        for (int c = 0; c < calls; ++c) EXPECT_TRUE(in.u32(u32) && in.u16(u16) && in.u32(u32));
        EXPECT_TRUE(in.u32(u32));  // main's variables
    }
};

// The test steers this script through variable 2: 1 loads the slot, 2 starts the calendar on day
// 30. Variable 3 is a scratch copy, because eqf replaces its operand with the result of the
// comparison. A load takes the script back to just after the save, so it traces 1 a second time.
const char* const savingapp = R"(
        decl HS                 ; 0
        decl Waiter             ; 1
        decl Number             ; 2  the test's signal
        decl Number             ; 3
        invokem mod:0, 10, 0
        invokem mod:0, 0, 5
        invokef save, 1
        invokef trace, 1
wait:   invokem mod:1, 1, 1
        assign mod:3, mod:2
        eqf mod:3, 1
        jz mod:3, noload
        invokef load, 1
noload: assign mod:3, mod:2
        eqf mod:3, 2
        jz mod:3, wait
        setf mod:2, 0
        invokem mod:0, 0, 30
        invokef trace, 2
        jmp wait
)";

}  // namespace

TEST_F(HSMethods, SavedAsTwoZeroBytesAndRestoredAsANewHSThatRuns) {
    ASSERT_TRUE(startapp(savingapp));
    ASSERT_GE(ticksuntil([&] { return !traces().empty(); }, 10), 0);
    ASSERT_TRUE(exists("data001.dat"));
    {
        const std::vector<uint8_t> slot = readfile("data001.dat");
        slotvars r(slot);
        // The start values are deliberately not the expected ones, so a field that was not read
        // cannot pass the checks below.
        uint16_t type = 0, empty = 0xFFFF;
        uint32_t isref = 1;
        ASSERT_TRUE(r.in.u16(type) && r.in.u32(isref) && r.in.u16(empty));
        EXPECT_EQ(type, hstype);
        EXPECT_EQ(isref, 0u);
        EXPECT_EQ(empty, 0);  // the empty Image record: nothing more
        uint16_t next = 0;
        ASSERT_TRUE(r.in.u16(next));
        EXPECT_EQ(next, 3);  // the Waiter's record follows at once
    }
    // hs.ini and schedule.ini are no part of the slot.
    const std::string hsbefore = getgame("data/hs.ini"), schedulebefore = getgame("data/schedule.ini");

    // Good only until the load, which puts a new object in the variable; the test fetches the
    // pointer again afterwards.
    CHSObject* before = hsobject();
    EXPECT_EQ(before->running, 1);
    EXPECT_EQ(before->schedule.active, 1);
    static_cast<Number*>(var(1, 2))->value = 1;
    // The second trace is the 1 repeated by the restored script, which proves that the load took
    // place.
    ASSERT_GE(ticksuntil([&] { return traces().size() == 2; }, 10), 0);
    tick();
    CHSObject* o = hsobject();
    EXPECT_STREQ(o->typename_, "HS");
    // These are the values of a fresh object: the slot holds nothing about the calendar, so a
    // calendar that ran at the save is closed after the load.
    EXPECT_EQ(o->busy, 1);
    EXPECT_EQ(o->running, 0);
    EXPECT_EQ(o->schedule.active, 0);
    EXPECT_EQ(getgame("data/hs.ini"), hsbefore);
    EXPECT_EQ(getgame("data/schedule.ini"), schedulebefore);
    EXPECT_TRUE(boxes().empty());

    // It is an HS again: a new start runs its calendar.
    static_cast<Number*>(var(1, 2))->value = 2;
    // tickof(2) rather than a count of traces, since the value 1 has already been traced twice.
    ASSERT_GE(ticksuntil([&] { return tickof(2) >= 0; }, 10), 0);
    EXPECT_EQ(o->running, 1);
    EXPECT_EQ(o->schedule.active, 1);
    // Day 30 is the first day of month 1.
    EXPECT_EQ(o->schedule.month, 1);
    ASSERT_GE(ticksuntil([&] { return o->schedule.state == 4; }, 400), 0);
    tick();
    EXPECT_EQ(pixel(40, 35), px("Images\\schedule\\back10.cmp"));
}

namespace {

// An app whose object list has no Image type: it can still save and load.
class HSWithoutImage : public HSTest {
protected:
    // Replaces the type list in the constructor, which runs before SetUp and before the script is
    // assembled. HS is saved as an empty Image record, and here the app has no Image type to go
    // with it.
    HSWithoutImage() {
        vocabulary.types = {"Number", "String", "Module", "Waiter", "HS"};
    }
};

}  // namespace

TEST_F(HSWithoutImage, SavesAndLoadsWithoutImageInItsObjectList) {
    // The signal is cleared before the load, and the saved state has it at 0 as well, so the
    // script loads once and then waits again.
    ASSERT_TRUE(startapp(R"(
        decl HS                 ; 0
        decl Waiter             ; 1
        decl Number             ; 2
        decl Number             ; 3
        invokem mod:0, 10, 0
        invokef save, 1
        invokef trace, 1
wait:   invokem mod:1, 1, 1
        assign mod:3, mod:2
        jz mod:3, wait
        setf mod:2, 0
        invokef load, 1
        jmp wait
    )"));
    ASSERT_GE(ticksuntil([&] { return !traces().empty(); }, 10), 0);
    static_cast<Number*>(var(1, 2))->value = 1;
    ASSERT_GE(ticksuntil([&] { return traces().size() == 2; }, 10), 0);
    EXPECT_TRUE(boxes().empty());
    // The app must still be running: a refused load could otherwise pass as a quiet end.
    ASSERT_NE(running(), nullptr);
    EXPECT_STREQ(hsobject()->typename_, "HS");
}

namespace {
// The calendar's button that opens the panel: 4 the scene panel, 3 the
// parameter screen.
class HSDestroyed : public HSTest, public ::testing::WithParamInterface<int> {};
}  // namespace

TEST_P(HSDestroyed, WhilePanelsSlideFreesEverything) {
    // The object lives in a called frame; the test ends the call while the
    // panel slides in.
    const int button = GetParam();
    // In the called part, 0: names its own frame and mod: names main's, so the signal in mod:1 is
    // visible to both. When the signal is set, the part reaches end and its frame goes, taking the
    // HS object with it.
    ASSERT_TRUE(startapp(R"(
        decl Waiter             ; 0
        decl Number             ; 1  the test's signal
        invoke panel
        invokef trace, 1
)" + hold(0) + R"(
panel:  decl HS                 ; 0:0
        decl Waiter             ; 0:1
        decl Number             ; 0:2
        invokem 0:0, 10, 0
        invokem 0:0, 0, 45
wait:   invokem 0:1, 1, 1
        assign 0:2, mod:1
        jz 0:2, wait
        end
    )"));
    tick();
    // Frame 2 is the called part and frame 1 is main. The tick before this line lets the script
    // make the call, without which the frame would not exist.
    auto* o = static_cast<CHSObject*>(process()->variable(2, 0));
    ASSERT_NE(o, nullptr);
    ASSERT_STREQ(o->typename_, "HS");
    ASSERT_GE(ticksuntil([&] { return o->schedule.state == 4; }, 400), 0);
    if (button == 4) click(550, 200);
    else click(550, 80);
    // State 1 means that the panel is sliding in. The few ticks after this keep it in motion, so
    // the object goes in the middle of the slide.
    ASSERT_GE(ticksuntil([&] { return button == 4 ? o->scene.slide.state == 1 : o->parameter.slide.state == 1; },
                         100), 0);
    tick(3);
    static_cast<Number*>(var(1, 1))->value = 1;
    // Main traces only after the call has returned, so by then the object is gone and o must not
    // be used any more. The ticks that follow draw without it.
    ASSERT_GE(ticksuntil([&] { return !traces().empty(); }, 10), 0);
    tick(3);
    EXPECT_TRUE(boxes().empty());
}
INSTANTIATE_TEST_SUITE_P(Panels, HSDestroyed, ::testing::Values(4, 3));

TEST_F(HSMethods, AScriptRestoredWhileWaitingOnTheCalendarWaitsOn) {
    // S saves and L loads from a key handler while main waits on the object.
    ASSERT_TRUE(startapp(R"(
        decl HS                 ; 0
        decl Waiter             ; 1
        decl Number             ; 2
        invokef setevent, 3, key
        invokem mod:0, 10, 0
        invokem mod:0, 0, 5
        invokef trace, 1
        invokem mod:1, 2, mod:0
        invokef trace, 2
)" + hold(1) + R"(
key:    decl Number
        pop 0:0
        assign mod:2, 0:0
        eqf mod:2, 31
        jz mod:2, notsave
        invokef save, 1
        invokef trace, 5
notsave:
        assign mod:2, 0:0
        eqf mod:2, 38
        jz mod:2, notload
        invokef load, 1
notload:
        end
    )"));
    ASSERT_GE(ticksuntil([&] { return tickof(1) >= 0; }, 5), 0);
    // Ticks once with the key down and once with it up, so the app sees both changes.
    auto press = [&](uint8_t key) {
        plat::injectkey(key, true);
        tick();
        plat::injectkey(key, false);
        tick();
    };
    press(plat::DIK_S);
    ASSERT_GE(tickof(5), 0);
    ASSERT_GE(toinput(), 0);  // the saved object's calendar runs on
    press(plat::DIK_L);
    tick(2);
    CHSObject* o = hsobject();
    // The restored object is busy but has no calendar that could ever close and clear the flag, so
    // main's wait has nothing to end it.
    EXPECT_EQ(o->busy, 1);
    EXPECT_EQ(o->running, 0);
    // Nothing draws, nothing closes: the restored wait goes on.
    tick(200);
    click(300, 447);
    tick(100);
    // -1 means that 2 was never traced: main is still held at its wait after 300 ticks and a
    // click.
    EXPECT_EQ(tickof(2), -1);
    EXPECT_EQ(pixel(5, 5), 0);
    EXPECT_TRUE(boxes().empty());
}
