// The calendar: its images, the start on a day with its events and
// countdown, the eleven states, the buttons with hover and tooltips, and the
// drawing order.
#include "parameter/schedule.h"

#include <cstdio>
#include <string>

#include "common/gamefolder.h"
#include "parameter/hsobject.h"
#include "parameter/hsstore.h"
#include "platform/profile.h"

namespace {

// Runs the calendar as a state machine, one step per update: a wait, then the background, the
// month page and the marks fade in one after another before clicks are taken. A click leads to
// another month through a fade-out, to the closing fade, or to one of two panels, whose shown flag
// update then waits on. init sets the day, month and phase and rewinds the fades. update and input
// change the fade and hover values; draw only reads them to place the sprites.
struct monthinfo {
    int32_t firstday, lastday, firstweekday;
    bool previous, next;
};
// The ranges join without a gap from day 0 to day 76. firstweekday is the grid column of the first
// day. previous must be false in the first entry and next in the last, because input moves the
// month by one without a range check.
constexpr monthinfo months[3] = {
    {0, 29, 1, false, true},
    {30, 60, 3, true, true},
    {61, 76, 6, true, false},
};

// Day 45 gives 1; a day outside 0 to 76 gives -1, which init refuses.
int32_t monthof(int32_t day) {
    for (int32_t m = 0; m < 3; ++m)
        if (day >= months[m].firstday && day <= months[m].lastday) return m;
    return -1;
}

// The result is an index into labelnames: days up to 19 give 0, day 20 gives 2, days 21 to 75 give
// 1, and day 76 gives 3.
int32_t phaseof(int32_t day) {
    if (day < 20) return 0;
    if (day == 20) return 2;
    if (day < 76) return 1;
    return 3;
}

// Buttons in the order they are tested; the month arrows only count while
// they are enabled.
enum : int32_t { buttonprevious = 0, buttonnext = 1, buttonclose = 2, buttonparameter = 3, buttonscene = 4,
                 buttonexplain = 5 };
constexpr region closeregion{23, 430, 593, 34};
constexpr region parameterregion{493, 35, 130, 107};
constexpr region sceneregion{498, 154, 119, 87};
constexpr region explainregion{484, 267, 129, 136};
constexpr region previousregion{143, 52, 13, 8};
constexpr region nextregion{159, 52, 13, 8};

const char* const tooltipnames[6] = {
    "Images\\schedule\\ex_before.cmp", "Images\\schedule\\ex_next.cmp",  "Images\\schedule\\ex_end.cmp",
    "Images\\schedule\\ex_para.cmp",   "Images\\schedule\\ex_satuei.cmp", "Images\\schedule\\ex_setumei.cmp",
};
const char* const pagenames[3] = {"Images\\schedule\\back9.cmp", "Images\\schedule\\back10.cmp",
                                  "Images\\schedule\\back11.cmp"};
const char* const labelnames[4] = {"Images\\schedule\\day_festival.cmp", "Images\\schedule\\day_contest.cmp",
                                   "Images\\schedule\\day_festival0.cmp", "Images\\schedule\\day_contest0.cmp"};

// Shown at (x, y) with a fade value, or hidden.
void fadeshow(jz3Sprite* s, bool visible, double x, double y, int32_t alpha, int param) {
    if (!visible) {
        hidesprite(s, param);
        return;
    }
    setfade(s, alpha);
    showsprite(s, x, y, param);
}

}  // namespace

// These images do not depend on the day and are loaded once; init loads the event and digit
// sprites anew at each start.
CSchedule::CSchedule() {
    back = loadsprite("Images\\schedule\\back.cmp");
    for (int i = 0; i < 3; ++i) pages[i] = loadsprite(pagenames[i]);
    closelight = loadsprite("Images\\schedule\\ok_r.cmp");
    for (int i = 0; i < 6; ++i) tooltips[i] = loadsprite(tooltipnames[i]);
    before = loadsprite("Images\\schedule\\beforem.cmp");
    beforelit = loadsprite("Images\\schedule\\beforem_r.cmp");
    nextarrow = loadsprite("Images\\schedule\\nextm.cmp");
    nextlit = loadsprite("Images\\schedule\\nextm_r.cmp");
    for (int i = 0; i < 4; ++i) labels[i] = loadsprite(labelnames[i]);
    fadescreen = std::make_unique<jz3Sprite>();
    fadescreen->create("fadeScreen", 640, 480, 0, 0);
    fadescreen->fill(uint16_t(0));
    for (auto& c : checks) c = loadsprite("Images\\schedule\\check.cmp");
}

int CSchedule::init(int32_t startday) {
    retvalue = 0;
    if (!owner) {
        writelog("CSchedule::init : 初期化に失敗（親クラスの定義がされていません）\n");
        return 0;
    }
    // Nothing changes until the day is known to be valid: a running
    // calendar goes on as it was.
    const int32_t m = monthof(startday);
    if (m < 0) {
        writelog("CSchedule::init : 有効な日が設定されていません。\n");
        return 0;
    }
    day = startday;
    month = m;
    phase = phaseof(day);

    const std::string ini = gamepath("data\\schedule.ini");
    events.clear();
    for (int32_t n = 0; n < maxevents; ++n) {
        char section[32];
        std::snprintf(section, sizeof section, "EVENT:%d", n);
        const int flag = plat::getprivateprofileint(section, "Flag", -1, ini);
        // A missing section reads as -1 and ends the list, so the numbering must have no gaps. A
        // section with a Flag other than 1 is merely passed over.
        if (flag == -1) break;
        if (flag != 1) continue;
        const std::string image = plat::getprivateprofilestring(section, "Image", "", ini, 259);
        if (image.empty()) continue;
        ScheduleEvent e;
        e.sprite = loadsprite(image.c_str());
        e.x = plat::getprivateprofileint(section, "X", 0, ini);
        e.y = plat::getprivateprofileint(section, "Y", 0, ini);
        e.day = plat::getprivateprofileint(section, "Day", 0, ini);
        // A later event of the same day overrides an earlier one.
        if (e.day == day) retvalue = plat::getprivateprofileint(section, "RetValue", 0, ini);
        events.push_back(std::move(e));
    }

    digits.clear();
    // -1 means no countdown, which is the case on days 20 and 76. Day 15 counts 5 to day 20, and
    // day 21 counts 55 to day 76.
    int32_t left = -1;
    if (day < 20) left = 20 - day;
    else if (day > 20 && day < 76) left = 76 - day;
    if (left >= 0) {
        // One sprite per decimal digit, leftmost first; draw relies on that order.
        for (char c : std::to_string(left)) {
            char name[64];
            std::snprintf(name, sizeof name, "Images\\schedule\\day%d.cmp", c - '0');
            digits.push_back(loadsprite(name, 1));
        }
    }

    backalpha = 0;
    closehover = 0;
    resethover();
    pageshown = 0;
    marksshown = 0;
    fadealpha = 0;
    state = 0;
    counter = 0;
    active = 1;
    return 1;
}

// Used for the first page and after a month change; month must already hold the new index. The day
// range and weekday copied here decide which events and check marks draw shows.
void CSchedule::openpage() {
    state = 2;
    pageshown = 1;
    pagealpha = 0;
    prevhover = 0;
    const monthinfo& mi = months[month];
    prevenabled = mi.previous;
    nextenabled = mi.next;
    firstday = mi.firstday;
    lastday = mi.lastday;
    firstweekday = mi.firstweekday;
}

void CSchedule::update() {
    mouse = mousestate::current();
    switch (state) {
    case 0:
        // The counter starts at 0, so the wait ends on the 46th update.
        if (++counter > 45) {
            state = 1;
            backalpha = 0;
        }
        break;
    case 1:
        backalpha += 6;
        // Steps of 6 reach 258 on the 43rd update; the value is cut to 255 before the page starts.
        if (backalpha >= 255) {
            backalpha = 255;
            openpage();
        }
        break;
    case 2:
        pagealpha += 8;
        if (pagealpha >= 255) {
            pagealpha = 255;
            state = 3;
            marksshown = 1;
            marksalpha = 0;
        }
        break;
    case 3:
        marksalpha += 6;
        if (marksalpha >= 255) {
            marksalpha = 255;
            state = 4;
            resethover();
        }
        break;
    case 4:
        input();
        break;
    case 5:
        pagealpha = pagealpha > 8 ? pagealpha - 8 : 0;
        marksalpha = marksalpha > 8 ? marksalpha - 8 : 0;
        // The month changes only when page and marks are both at 0, so the swap of images is not
        // seen. From 255 that takes 32 updates.
        if (pagealpha == 0 && marksalpha == 0) {
            month = targetmonth;
            openpage();
        }
        break;
    case 6:
        fadealpha += 4;
        // Steps of 4 pass 255 on the 64th update. Only then does the calendar go inactive and
        // clear the owner's busy flag.
        if (fadealpha > 255) {
            fadealpha = 255;
            active = 0;
            if (owner) owner->busy = 0;
        }
        break;
    case 7:
    case 9:
        // The panel being opened; the calendar hides once it is fully in.
        if (owner && (state == 7 ? owner->parameter.shown : owner->scene.shown)) {
            hide();
            ++state;
        }
        break;
    case 8:
    case 10:
        // Run again by the panel's closing click; input once it is out.
        if (owner && !(state == 8 ? owner->parameter.shown : owner->scene.shown)) {
            state = 4;
            resethover();
        }
        break;
    default:
        break;
    }
}

void CSchedule::input() {
    closehover = closeregion.contains(mouse.x, mouse.y);
    int32_t button = -1;
    if (closeregion.contains(mouse.x, mouse.y)) button = buttonclose;
    else if (parameterregion.contains(mouse.x, mouse.y)) button = buttonparameter;
    else if (sceneregion.contains(mouse.x, mouse.y)) button = buttonscene;
    else if (explainregion.contains(mouse.x, mouse.y)) button = buttonexplain;
    else if (prevenabled && previousregion.contains(mouse.x, mouse.y)) button = buttonprevious;
    else if (nextenabled && nextregion.contains(mouse.x, mouse.y)) button = buttonnext;

    // Staying on one button raises the count to at most 13, and moving to another starts again at
    // 0, so the tooltip climbs from y = 480 to 467.
    if (button == hoverbutton) {
        if (button == -1) hovercount = 0;
        else if (hovercount < 13) ++hovercount;
    } else {
        hoverbutton = button;
        hovercount = 0;
    }
    // Taken even when an arrow is disabled; draw combines these with prevenabled and nextenabled.
    prevhover = previousregion.contains(mouse.x, mouse.y);
    nexthover = nextregion.contains(mouse.x, mouse.y);

    // Hover is already up to date here, so it follows the mouse without a click. The explain
    // button has no case below and only shows its tooltip.
    if (mouse.left != 1) return;
    switch (button) {
    case buttonprevious:
        targetmonth = month - 1;
        state = 5;
        break;
    case buttonnext:
        targetmonth = month + 1;
        state = 5;
        break;
    case buttonclose:
        state = 6;
        fadealpha = 0;
        break;
    case buttonparameter:
        state = 7;
        if (owner) owner->parameter.open();
        break;
    case buttonscene:
        state = 9;
        // The kind is 1 from day 21 on; day 20 itself still passes 0.
        if (owner) owner->scene.open(day > 20 ? 1 : 0);
        break;
    default:
        break;
    }
}

// draw returns at once when active is 0, so every sprite is moved off the screen here, in a last
// render of its own.
void CSchedule::hide() {
    active = 0;
    hidesprite(back.get(), 0);
    hidesprite(closelight.get(), 0);
    for (auto& s : tooltips) hidesprite(s.get(), 0);
    for (auto& s : pages) hidesprite(s.get(), 0);
    for (jz3Sprite* s : {before.get(), beforelit.get(), nextarrow.get(), nextlit.get()}) hidesprite(s, 0);
    for (auto& s : labels) hidesprite(s.get(), 0);
    for (auto& s : digits) hidesprite(s.get(), 0);
    for (auto& e : events) hidesprite(e.sprite.get(), 0);
    for (auto& s : checks) hidesprite(s.get(), 0);
    hidesprite(fadescreen.get(), 0);
}

int CSchedule::draw(int param) {
    if (!active) return 1;
    fadeshow(back.get(), backalpha != 0, 0, 0, backalpha, param);
    if (closehover) showsprite(closelight.get(), 23, 430, param);
    else hidesprite(closelight.get(), param);
    for (int32_t i = 0; i < 6; ++i)
        fadeshow(tooltips[i].get(), i == hoverbutton, 355, 480 - hovercount, backalpha, param);
    for (int32_t i = 0; i < 3; ++i) fadeshow(pages[i].get(), pageshown && i == month, 34, 30, pagealpha, param);

    // Each arrow shows its lit form while the mouse is over it; every
    // arrow sprite is rendered once a frame, the unused ones hidden.
    const bool showprev = pageshown && prevenabled, shownext = pageshown && nextenabled;
    fadeshow(before.get(), showprev && !prevhover, 143, 52, pagealpha, param);
    fadeshow(beforelit.get(), showprev && prevhover, 143, 52, pagealpha, param);
    fadeshow(nextarrow.get(), shownext && !nexthover, 159, 52, pagealpha, param);
    fadeshow(nextlit.get(), shownext && nexthover, 159, 52, pagealpha, param);

    for (int32_t i = 0; i < 4; ++i) fadeshow(labels[i].get(), pageshown && i == phase, 236, 23, pagealpha, param);
    const int32_t n = static_cast<int32_t>(digits.size());
    // The number is right-aligned with 15 pixels per digit: two digits stand at 400 and 415, a
    // single one at 415.
    for (int32_t l = 0; l < n; ++l) fadeshow(digits[l].get(), pageshown, 430 - 15 * (n - l), 37, pagealpha, param);
    for (auto& e : events)
        fadeshow(e.sprite.get(), marksshown && e.day >= firstday && e.day <= lastday, e.x, e.y, marksalpha, param);
    for (int32_t l = 0; l < 35; ++l) {
        // l is a cell in a grid of five weeks and d the day in it. In the second month cell 3 is
        // day 30, drawn at 217, 74, and cell 33 is day 60. Only days before the current one are
        // checked.
        const int32_t d = firstday + l - firstweekday;
        const bool marked =
            marksshown && l >= firstweekday && l <= lastday - firstday + firstweekday && d < day;
        fadeshow(checks[l].get(), marked, (l % 7) * 59 + 40, (l / 7) * 62 + 74, marksalpha, param);
    }
    // Rendered after all the others so that the closing fade covers the whole calendar.
    fadeshow(fadescreen.get(), fadealpha != 0, 0, 0, fadealpha, param);
    return 1;
}
