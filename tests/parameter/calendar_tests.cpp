// The calendar in a running app: the page, label, countdown and check marks
// a start day gives, the timing of its fades and its close, the events of
// schedule.ini, month navigation, and hover with tooltips.
#include <algorithm>

#include "hstest.h"

using namespace hstest;

namespace {

class Calendar : public HSTest {};

const char* const pages[3] = {"Images\\schedule\\back9.cmp", "Images\\schedule\\back10.cmp",
                              "Images\\schedule\\back11.cmp"};
const char* const labels[4] = {"Images\\schedule\\day_festival.cmp", "Images\\schedule\\day_contest.cmp",
                               "Images\\schedule\\day_festival0.cmp", "Images\\schedule\\day_contest0.cmp"};
const char* const check = "Images\\schedule\\check.cmp";

std::string digitname(char c) { return std::string("Images\\schedule\\day") + c + ".cmp"; }

// The centre of grid cell l's check mark.
int cellx(int l) { return (l % 7) * 59 + 40 + 20; }
int celly(int l) { return (l / 7) * 62 + 74 + 20; }

struct startrow {
    int day;
    int month;
    int phase;
    std::string countdown;    // the digits shown, "" for none
    int firstcell, lastcell;  // cells marked (lastcell < firstcell: none)
};

void PrintTo(const startrow& r, std::ostream* os) { *os << "day " << r.day; }

class CalendarDays : public HSTest, public ::testing::WithParamInterface<startrow> {};

}  // namespace

// Month of the day, label of its phase, the countdown to day 20 or day 76,
// and a check mark on every day before the start day in its month's grid
// (month 0 starts in column 1, month 1 in column 3, month 2 in column 6).
TEST_P(CalendarDays, StartDayGivesPageLabelCountdownAndMarks) {
    const startrow& r = GetParam();
    ASSERT_TRUE(startcalendar(float(r.day)));
    ASSERT_GE(toinput(), 0);
    CHSObject* o = hsobject();
    EXPECT_EQ(o->schedule.month, r.month);
    EXPECT_EQ(o->schedule.phase, r.phase);

    EXPECT_EQ(pixel(5, 5), px("Images\\schedule\\back.cmp"));
    EXPECT_EQ(pixel(40, 35), px(pages[r.month]));
    EXPECT_EQ(pixel(300, 30), px(labels[r.phase]));
    // Digit l of n at x = 430 - 15 (n - l), y 37; where none stands, the page.
    const int n = int(r.countdown.size());
    for (int x : {370, 385, 400, 415}) {
        const int l = n - (430 - x) / 15;
        const uint16_t want = l >= 0 && l < n ? px(digitname(r.countdown[size_t(l)]).c_str()) : px(pages[r.month]);
        EXPECT_EQ(pixel(x + 7, 48), want) << "digit at " << x;
    }
    for (int l = 0; l < 35; ++l) {
        const bool marked = l >= r.firstcell && l <= r.lastcell;
        EXPECT_EQ(pixel(cellx(l), celly(l)), marked ? px(check) : px(pages[r.month])) << "cell " << l;
        // A mark not to be seen is moved below the screen, and still drawn.
        if (!marked) {
            EXPECT_EQ(o->schedule.checks[size_t(l)]->y, 1000.0f) << "cell " << l;
        }
    }
    EXPECT_TRUE(boxes().empty());
}

INSTANTIATE_TEST_SUITE_P(Days, CalendarDays,
                         ::testing::Values(startrow{0, 0, 0, "20", 0, -1}, startrow{9, 0, 0, "11", 1, 9},
                                           startrow{19, 0, 0, "1", 1, 19}, startrow{20, 0, 2, "", 1, 20},
                                           startrow{21, 0, 1, "55", 1, 21}, startrow{29, 0, 1, "47", 1, 29},
                                           startrow{30, 1, 1, "46", 0, -1}, startrow{45, 1, 1, "31", 3, 17},
                                           startrow{60, 1, 1, "16", 3, 32}, startrow{61, 2, 1, "15", 0, -1},
                                           startrow{75, 2, 1, "1", 6, 19}, startrow{76, 2, 3, "", 6, 20}));

TEST_F(Calendar, FirstAndLastCellsOfMonthZero) {
    // From day 30, month 0 is all past: leaf back to it.
    ASSERT_TRUE(startcalendar(30));
    ASSERT_GE(toinput(), 0);
    click(149, 55);
    ASSERT_GE(toinput(), 0);
    tick();
    // Day 0 is cell 1 (x 99, y 74), day 29 cell 30 (x 158, y 322).
    EXPECT_EQ(pixel(99, 74), px(check));
    EXPECT_EQ(pixel(99 + 39, 74 + 39), px(check));
    EXPECT_EQ(pixel(158, 322), px(check));
    EXPECT_EQ(pixel(98, 74), px(pages[0]));
    EXPECT_EQ(pixel(158 + 40, 322), px(pages[0]));
    EXPECT_EQ(pixel(cellx(0), celly(0)), px(pages[0]));
    EXPECT_EQ(pixel(cellx(31), celly(31)), px(pages[0]));
}

TEST_F(Calendar, FadesTakeTheirFramesAndTheCloseIsTakenFromTheFirstInputFrame) {
    putgame("data/schedule.ini",
            "[EVENT:0]\r\nFlag=1\r\nImage=Images\\schedule\\ev_lesson.cmp\r\nDay=12\r\nRetValue=42\r\n");
    ASSERT_TRUE(startcalendar(12));
    ASSERT_GE(ticksuntil([&] { return tickof(-1) >= 0; }, 5), 0);
    const int t0 = tickof(-1);
    CHSObject* o = hsobject();
    EXPECT_EQ(o->busy, 1);
    EXPECT_EQ(o->running, 1);
    // The first update is the tick after the start: 46 frames of waiting,
    // 43 of background fade (by 6), 32 of page fade (by 8), 43 of mark fade.
    std::vector<std::pair<int, int>> changes;  // (ticks after the start, new state)
    int last = o->schedule.state;
    while (ticks - t0 < 163) {
        tick();
        if (o->schedule.state != last) changes.push_back({ticks - t0, last = o->schedule.state});
    }
    EXPECT_EQ(changes, (std::vector<std::pair<int, int>>{{46, 1}, {89, 2}, {121, 3}}));
    EXPECT_EQ(o->schedule.backalpha, 255);
    EXPECT_EQ(o->schedule.pagealpha, 255);
    EXPECT_EQ(o->schedule.marksalpha, 252);
    // A press that arrives with the last fade frame is not taken...
    moveto(300, 447);
    mouse(true);
    tick();
    EXPECT_EQ(ticks - t0, 164);
    EXPECT_EQ(o->schedule.state, 4);
    mouse(false);
    tick();
    EXPECT_EQ(o->schedule.state, 4);
    // ...the next one is, and the closing fade runs 64 frames.
    mouse(true);
    tick();
    const int closed = ticks;
    EXPECT_EQ(o->schedule.state, 6);
    mouse(false);
    EXPECT_EQ(ticksuntil([&] { return o->schedule.active == 0; }, 100), 64);
    EXPECT_EQ(o->busy, 0);
    EXPECT_EQ(o->schedule.fadealpha, 255);
    // The waiting script goes on in that tick with the day's RetValue.
    EXPECT_EQ(timed(), (std::vector<std::pair<int, float>>{{t0, -1}, {closed + 64, 42}}));
    // The calendar and its fade screen are no longer drawn.
    tick(2);
    EXPECT_EQ(pixel(320, 240), 0);
    EXPECT_EQ(o->running, 1);
}

TEST_F(Calendar, EventsByFlagImageAndDayAndTheListEndsAtTheFirstGap) {
    // Events 0 and 3 show on day 3 (3 overrides 0's RetValue); 1 is off, 2
    // has no image, 4 has another flag value, 5 is in month 1; the list ends
    // at 6 (no Flag), so 7 is never read.
    auto event = [](int n, const char* flag, const char* image, int x, int y, int day, int ret) {
        std::string s = "[EVENT:" + std::to_string(n) + "]\r\n";
        if (flag) s += std::string("Flag=") + flag + "\r\n";
        return s + "Image=" + image + "\r\nX=" + std::to_string(x) + "\r\nY=" + std::to_string(y) +
               "\r\nDay=" + std::to_string(day) + "\r\nRetValue=" + std::to_string(ret) + "\r\n";
    };
    const std::string ini = event(0, "1", "Images\\schedule\\ev_lesson.cmp", 100, 410, 3, 7) +
                            event(1, "0", "Images\\schedule\\ev_audition.cmp", 160, 410, 3, 8) +
                            event(2, "1", "", 220, 410, 3, 9) +
                            event(3, "1", "Images\\schedule\\ev_festival.cmp", 280, 410, 3, 10) +
                            event(4, "2", "Images\\schedule\\ev_contest.cmp", 340, 410, 3, 11) +
                            event(5, "1", "Images\\schedule\\ev_audition.cmp", 400, 410, 40, 12) +
                            event(6, nullptr, "Images\\schedule\\ev_lesson.cmp", 40, 300, 3, 14) +
                            event(7, "1", "Images\\schedule\\ev_contest.cmp", 460, 410, 3, 13);
    putgame("data/schedule.ini", ini);
    ASSERT_TRUE(startcalendar(3));
    ASSERT_GE(toinput(), 0);
    CHSObject* o = hsobject();
    EXPECT_EQ(o->schedule.retvalue, 10);
    ASSERT_EQ(o->schedule.events.size(), 3u);
    EXPECT_EQ(pixel(105, 415), px("Images\\schedule\\ev_lesson.cmp"));
    EXPECT_EQ(pixel(285, 415), px("Images\\schedule\\ev_festival.cmp"));
    for (int x : {165, 225, 345, 405, 465}) EXPECT_EQ(pixel(x, 415), px("Images\\schedule\\back.cmp")) << x;
    EXPECT_EQ(pixel(45, 305), px(pages[0]));
}

TEST_F(Calendar, FlagsWrittenByTheScriptChangeTheNextStart) {
    putgame("data/schedule.ini",
            "[EVENT:0]\r\nFlag=1\r\nImage=Images\\schedule\\ev_lesson.cmp\r\nDay=5\r\nRetValue=1\r\n"
            "[EVENT:1]\r\nFlag=0\r\nImage=Images\\schedule\\ev_audition.cmp\r\nDay=5\r\nRetValue=2\r\n"
            "[EVENT:2]\r\nImage=Images\\schedule\\ev_festival.cmp\r\nDay=5\r\nRetValue=3\r\n");
    // Start, switch events on and off, start again: the results in turn.
    ASSERT_TRUE(startapp(R"(
        decl HS                 ; 0
        decl Waiter             ; 1
        decl Number             ; 2
        invokem mod:0, 0, 5
        invokem mod:0, 2, mod:2
        invokef trace, mod:2
        invokem mod:0, 1, 1, 1
        invokem mod:0, 1, 2, 1
        invokem mod:0, 0, 5
        invokem mod:0, 2, mod:2
        invokef trace, mod:2
        invokem mod:0, 1, 1, -1
        invokem mod:0, 0, 5
        invokem mod:0, 2, mod:2
        invokef trace, mod:2
        invokem mod:0, 1, 0, -1
        invokem mod:0, 0, 5
        invokem mod:0, 2, mod:2
        invokef trace, mod:2
    )" + hold(1)));
    tick(3);
    // Event 2 had no Flag: the list ended there until the script wrote one;
    // a Flag of -1 cuts the list at its event.
    EXPECT_EQ(traces(), (std::vector<float>{1, 3, 1, 0}));
    EXPECT_EQ(hsobject()->schedule.events.size(), 0u);
}

TEST_F(Calendar, MonthNavigationWithTheArrows) {
    ASSERT_TRUE(startcalendar(45));
    ASSERT_GE(toinput(), 0);
    CHSObject* o = hsobject();
    moveto(300, 300);
    tick();
    // Month 1: both arrows, neither lit.
    EXPECT_EQ(pixel(40, 35), px(pages[1]));
    EXPECT_EQ(pixel(149, 55), px("Images\\schedule\\beforem.cmp"));
    EXPECT_EQ(pixel(165, 55), px("Images\\schedule\\nextm.cmp"));
    moveto(165, 55);
    tick();
    EXPECT_EQ(pixel(165, 55), px("Images\\schedule\\nextm_r.cmp"));
    EXPECT_EQ(pixel(149, 55), px("Images\\schedule\\beforem.cmp"));
    moveto(149, 55);
    tick();
    EXPECT_EQ(pixel(149, 55), px("Images\\schedule\\beforem_r.cmp"));
    EXPECT_EQ(o->schedule.hoverbutton, 0);

    // Previous: page and marks fade out together (32 frames by 8), then month
    // 0 fades in as at the start.
    click(149, 55);
    EXPECT_EQ(o->schedule.targetmonth, 0);
    EXPECT_EQ(ticksuntil([&] { return o->schedule.month == 0; }, 100), 31);  // the release tick was the first
    EXPECT_EQ(toinput(), 32 + 43);
    tick();
    EXPECT_EQ(pixel(40, 35), px(pages[0]));
    // Month 0: no previous arrow (the page shows there), the next one.
    EXPECT_EQ(pixel(149, 55), px(pages[0]));
    EXPECT_EQ(pixel(165, 55), px("Images\\schedule\\nextm.cmp"));
    // The previous region is no button in month 0.
    click(149, 55);
    tick();
    EXPECT_EQ(o->schedule.state, 4);
    EXPECT_EQ(o->schedule.month, 0);
    EXPECT_EQ(o->schedule.hoverbutton, -1);

    // Next twice: month 2 has no next arrow.
    click(165, 55);
    ASSERT_GE(toinput(), 0);
    click(165, 55);
    ASSERT_GE(toinput(), 0);
    moveto(300, 300);
    tick();
    EXPECT_EQ(o->schedule.month, 2);
    EXPECT_EQ(pixel(40, 35), px(pages[2]));
    EXPECT_EQ(pixel(149, 55), px("Images\\schedule\\beforem.cmp"));
    EXPECT_EQ(pixel(165, 55), px(pages[2]));
}

TEST_F(Calendar, HoverRaisesTheButtonsTooltipAndLightsTheCloseBar) {
    ASSERT_TRUE(startcalendar(10));
    ASSERT_GE(toinput(), 0);
    const uint16_t back = px("Images\\schedule\\back.cmp");
    struct row {
        int x, y;
        const char* tooltip;
    };
    const row rows[] = {
        {550, 80, "Images\\schedule\\ex_para.cmp"},      // parameter screen
        {550, 200, "Images\\schedule\\ex_satuei.cmp"},   // scene panel
        {550, 300, "Images\\schedule\\ex_setumei.cmp"},  // explanation
        {149, 55, nullptr},                              // previous: no button in month 0
        {165, 55, "Images\\schedule\\ex_next.cmp"},
        {300, 447, "Images\\schedule\\ex_end.cmp"},      // close
    };
    for (const row& r : rows) {
        moveto(r.x, r.y);
        // The first frame over a button starts the count at 0 (the tooltip
        // at y 480, out of sight); then it rises a pixel a frame, 13 at most.
        for (int frame = 1; frame <= 16; ++frame) {
            tick();
            const int count = std::min(frame - 1, 13);
            if (!r.tooltip) {
                EXPECT_EQ(pixel(400, 470), back);
                continue;
            }
            if (count > 0) {
                EXPECT_EQ(pixel(400, 480 - count), px(r.tooltip)) << r.tooltip << " " << frame;
            }
            EXPECT_EQ(pixel(400, 479 - count), back) << r.tooltip << " " << frame;
        }
        // The close bar is lit only while the mouse is over it.
        const bool onclose = r.y == 447;
        EXPECT_EQ(pixel(30, 435), onclose ? px("Images\\schedule\\ok_r.cmp") : px("Images\\schedule\\back.cmp", 1));
        // Clicking the explanation does nothing.
        if (r.y == 300) {
            click(r.x, r.y);
            EXPECT_EQ(hsobject()->schedule.state, 4);
        }
    }
    moveto(5, 5);
    tick(2);
    EXPECT_EQ(pixel(400, 470), back);
    EXPECT_EQ(hsobject()->schedule.hoverbutton, -1);
    EXPECT_EQ(hsobject()->schedule.hovercount, 0);
}
