// The parameter plug-in's data: the calendar, scene panel and parameter
// screen pictures at the sizes their screens place them, the two fonts, the
// four animations, the calendar's events and a parameter store to start from.
#include <cstdio>
#include <string>

#include "gameart.h"

namespace gameart {
namespace {

// The screen position of an event picture on its day's cell: under the
// cell's check mark.
struct eventspec {
    // The day counts on through all the months from 0 and does not restart at each; flag and
    // retvalue go into the ini unchanged.
    int day, flag, retvalue;
    // Also the path of a picture that make adds; four such pictures serve the six events.
    const char* image;
};
// The order here sets the EVENT numbers, counted from 0, so a new entry in the middle renumbers
// those after it.
const eventspec events[] = {
    {3, 1, 1, "Images\\schedule\\ev_lesson.cmp"},
    {12, 1, 2, "Images\\schedule\\ev_audition.cmp"},
    {20, 1, 3, "Images\\schedule\\ev_festival.cmp"},
    {33, 0, 4, "Images\\schedule\\ev_lesson.cmp"},  // switched on by the script
    {45, 1, 5, "Images\\schedule\\ev_audition.cmp"},
    {76, 1, 6, "Images\\schedule\\ev_contest.cmp"},
};

std::string scheduleini() {
    struct month {
        // Both first and last belong to the month; weekday is the column, 0 to 6, in which its
        // first day stands.
        int first, last, weekday;
    };
    // The months join without a gap and their weekdays follow from each other: 30 days from column
    // 1 lead to column 3, and 31 days from there to column 6. A change of length has to be carried
    // through the later rows.
    const month months[] = {{0, 29, 1}, {30, 60, 3}, {61, 76, 6}};
    std::string out;
    int n = 0;
    for (const eventspec& e : events) {
        // A day outside all ranges would keep this first month.
        const month* m = &months[0];
        for (const month& mm : months)
            if (e.day >= mm.first && e.day <= mm.last) m = &mm;
        // Counts cells from the top left of the month's grid, seven to a row. Day 45 is 45 - 30 +
        // 3 = 18, so column 4 and row 2, which gives X 276 and Y 240.
        const int cell = e.day - m->first + m->weekday;
        char buf[256];
        std::snprintf(buf, sizeof buf, "[EVENT:%d]\r\nFlag=%d\r\nImage=%s\r\nX=%d\r\nY=%d\r\nDay=%d\r\nRetValue=%d\r\n\r\n",
                      n++, e.flag, e.image, (cell % 7) * 59 + 40, (cell / 7) * 62 + 74 + 42, e.day, e.retvalue);
        out += buf;
    }
    return out;
}

// An animation of cells side by side in its picture, each shown for its wait.
std::string anifile(const char* image, int cells, int width, int height, const int* waits) {
    std::string out = std::string("[COMMON]\r\nImage=") + image + "\r\nPatternNumber=" + std::to_string(cells) + "\r\n";
    for (int i = 0; i < cells; ++i) {
        char buf[256];
        // The remainder sends the last cell back to 0, so the animation loops. Three cells of
        // width 24 have x 0, 24 and 48 and next 1, 2 and 0.
        std::snprintf(buf, sizeof buf,
                      "[No%d]\r\nx=%d\r\ny=0\r\nwidth=%d\r\nheight=%d\r\noffsetx=0\r\noffsety=0\r\nnext=%d\r\nwait=%d\r\n", i,
                      i * width, width, height, (i + 1) % cells, waits[i]);
        out += buf;
    }
    return out;
}

// Neighbouring literals join into one text, so each needs its own CR LF. Both sections hold the
// same keys, and each value starts below its max_ partner.
const char* const hsini =
    "[N_STATUS]\r\nlevel=3\r\n"
    "acting=72\r\nmax_acting=100\r\nhis_acting=60\r\nhis_max_acting=100\r\n"
    "charm=40\r\nmax_charm=80\r\nhis_charm=45\r\nhis_max_charm=80\r\n"
    "love=55\r\nmax_love=130\r\nhis_love=55\r\nhis_max_love=120\r\n"
    "\r\n"
    "[S_STATUS]\r\nlevel=5\r\n"
    "acting=90\r\nmax_acting=120\r\nhis_acting=90\r\nhis_max_acting=110\r\n"
    "charm=65\r\nmax_charm=130\r\nhis_charm=50\r\nhis_max_charm=130\r\n"
    "love=30\r\nmax_love=90\r\nhis_love=42\r\nhis_max_love=90\r\n";

table make() {
    // Colour numbers start at 0 here and at 9000 in the mini-game's table, so the parts of this
    // one must stay fewer than 9000.
    table t{"parameter", 0, {}, {}, {}};
    auto add = [&](const char* path, int w, int h, int cells = 1, bool keyed = false, std::vector<box> boxes = {}) {
        // The record keeps the path pointer and not its text, so callers pass string literals,
        // which live as long as the program.
        t.pictures.push_back(picture{path, w, h, cells, keyed, std::move(boxes)});
    };
    // The calendar: its buttons are boxes of the background.
    add("Images\\schedule\\back.cmp", 640, 480, 1, false,
        {{23, 430, 593, 34}, {493, 35, 130, 107}, {498, 154, 119, 87}, {484, 267, 129, 136}});
    // The background above takes numbers 0 to 4 for its cell and four boxes, so this picture
    // starts at 5. The order of the calls fixes the colours in this way all through the table.
    add("Images\\schedule\\back9.cmp", 420, 370);
    add("Images\\schedule\\back10.cmp", 420, 370);
    add("Images\\schedule\\back11.cmp", 420, 370);
    // As large as the first box of the calendar background.
    add("Images\\schedule\\ok_r.cmp", 593, 34);
    for (const char* tip : {"Images\\schedule\\ex_before.cmp", "Images\\schedule\\ex_next.cmp",
                            "Images\\schedule\\ex_end.cmp", "Images\\schedule\\ex_para.cmp",
                            "Images\\schedule\\ex_satuei.cmp", "Images\\schedule\\ex_setumei.cmp"})
        add(tip, 240, 20);
    for (const char* arrow : {"Images\\schedule\\beforem.cmp", "Images\\schedule\\beforem_r.cmp",
                              "Images\\schedule\\nextm.cmp", "Images\\schedule\\nextm_r.cmp"})
        add(arrow, 13, 8);
    for (const char* label : {"Images\\schedule\\day_festival.cmp", "Images\\schedule\\day_contest.cmp",
                              "Images\\schedule\\day_festival0.cmp", "Images\\schedule\\day_contest0.cmp"})
        add(label, 180, 24);
    add("Images\\schedule\\check.cmp", 40, 40);
    static const char* const digitnames[10] = {
        "Images\\schedule\\day0.cmp", "Images\\schedule\\day1.cmp", "Images\\schedule\\day2.cmp",
        "Images\\schedule\\day3.cmp", "Images\\schedule\\day4.cmp", "Images\\schedule\\day5.cmp",
        "Images\\schedule\\day6.cmp", "Images\\schedule\\day7.cmp", "Images\\schedule\\day8.cmp",
        "Images\\schedule\\day9.cmp"};
    // Being keyed, each digit keeps 12 x 18 pixels of its own colour inside the frame.
    for (const char* d : digitnames) add(d, 14, 20, 1, true);
    for (const char* ev : {"Images\\schedule\\ev_lesson.cmp", "Images\\schedule\\ev_audition.cmp",
                           "Images\\schedule\\ev_festival.cmp", "Images\\schedule\\ev_contest.cmp"})
        add(ev, 50, 16);

    // The scene panel: the notices show their closing bar as a box.
    add("Images\\scene\\s_sche_fes.cmp", 640, 480, 1, false, {{23, 431, 599, 38}});
    add("Images\\scene\\s_sche_cont.cmp", 640, 480, 1, false, {{23, 431, 599, 38}});
    // The size of the closing bar's box in both notices.
    add("Images\\scene\\s_sche_r.cmp", 599, 38);
    add("Images\\scene\\s_ex_sche_r.cmp", 180, 20);

    // The parameter screen.
    add("Images\\parameter\\back.cmp", 640, 480, 1, false,
        {{20, 427, 601, 39}, {233, 211, 60, 21}, {346, 211, 60, 21}});
    // This picture and the next two have the sizes of the background's three boxes, in the same
    // order.
    add("Images\\parameter\\ok_r.cmp", 601, 39);
    add("Images\\parameter\\detail_n_r.cmp", 60, 21);
    add("Images\\parameter\\detail_s_r.cmp", 60, 21);
    for (const char* tip : {"Images\\parameter\\ex_end.cmp", "Images\\parameter\\ex_para_n.cmp",
                            "Images\\parameter\\ex_para_s.cmp"})
        add(tip, 230, 20);
    add("Images\\parameter\\detail_n.cmp", 250, 110);
    add("Images\\parameter\\detail_s.cmp", 250, 110);
    static const char* const levelnames[20] = {
        "Images\\parameter\\Lv01.cmp",   "Images\\parameter\\Lv02.cmp",   "Images\\parameter\\Lv03.cmp",
        "Images\\parameter\\Lv04.cmp",   "Images\\parameter\\Lv05.cmp",   "Images\\parameter\\Lv06.cmp",
        "Images\\parameter\\Lv07.cmp",   "Images\\parameter\\Lv08.cmp",   "Images\\parameter\\Lv09.cmp",
        "Images\\parameter\\Lv10.cmp",   "Images\\parameter\\Lv01_s.cmp", "Images\\parameter\\Lv02_s.cmp",
        "Images\\parameter\\Lv03_s.cmp", "Images\\parameter\\Lv04_s.cmp", "Images\\parameter\\Lv05_s.cmp",
        "Images\\parameter\\Lv06_s.cmp", "Images\\parameter\\Lv07_s.cmp", "Images\\parameter\\Lv08_s.cmp",
        "Images\\parameter\\Lv09_s.cmp", "Images\\parameter\\Lv10_s.cmp"};
    // The first ten names are the large labels, the ten ending in _s the small ones; the two loops
    // rely on that order in the array.
    for (int i = 0; i < 10; ++i) add(levelnames[i], 64, 24);
    for (int i = 10; i < 20; ++i) add(levelnames[i], 48, 16);
    add("Images\\parameter\\param_under.cmp", 195, 12);
    add("Images\\parameter\\param_n_upper.cmp", 195, 12);
    add("Images\\parameter\\param_s_upper.cmp", 195, 12);
    // Cell count and size are repeated in the anifile calls below and have to agree with them, or
    // the animation would show parts of the wrong cells.
    add("Images\\parameter\\face_nalume.cmp", 24, 24, 3, true);
    add("Images\\parameter\\face_sufela.cmp", 24, 24, 3, true);
    add("Images\\parameter\\dot_nalume.cmp", 16, 16, 2, true);
    add("Images\\parameter\\dot_sufela.cmp", 16, 16, 2, true);

    // One wait for each cell, shared by both faces; a further cell needs a further entry here.
    static const int facewaits[3] = {40, 8, 20};
    static const int dotwaits[2] = {15, 15};
    // The assignment replaces the whole list, so texts added to t before this point would be lost.
    t.texts = {
        {"data\\schedule.ini", scheduleini()},
        {"data\\hs.ini", hsini},
        {"data\\param_face_nalume.ani", anifile("Images\\parameter\\face_nalume.cmp", 3, 24, 24, facewaits)},
        {"data\\param_face_sufela.ani", anifile("Images\\parameter\\face_sufela.cmp", 3, 24, 24, facewaits)},
        {"data\\param_dot_nalume.ani", anifile("Images\\parameter\\dot_nalume.cmp", 2, 16, 16, dotwaits)},
        {"data\\param_dot_sufela.ani", anifile("Images\\parameter\\dot_sufela.cmp", 2, 16, 16, dotwaits)},
    };
    t.fonts = {
        {"font\\parameter_s.fnt", 12, 400, "ＭＳ ゴシック"},
        {"font\\parameter_l.fnt", 16, 700, "ＭＳ ゴシック"},
    };
    return t;
}

}  // namespace

const table& parametertable() {
    // Built on the first call and kept until the program ends, so references to the table and
    // pointers to its pictures stay valid.
    static const table t = make();
    return t;
}

}  // namespace gameart
