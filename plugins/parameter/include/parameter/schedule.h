// The calendar: 77 game days on three month pages, check marks on the days
// already past, the events the scripts switched on, a countdown to the next
// big date, and buttons that leaf through the months, open the parameter
// screen or the scene panel, and close the calendar.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "parameter/panelsprite.h"

class CHSObject;

// One event shown on its day's page.
struct ScheduleEvent {
    int32_t x = 0, y = 0, day = 0;
    spriteptr sprite;
};

// More event sections than this are not read: the list stops there.
inline constexpr int32_t maxevents = 10000;

class CSchedule {
public:
    CHSObject* owner = nullptr;
    int32_t active = 0;
    int32_t retvalue = 0;  // RetValue of the start day's event, 0 without one
    int32_t state = 0;     // 0 to 10
    int32_t day = 0;
    int32_t firstday = 0, lastday = 0, firstweekday = 0;
    mousestate mouse;
    int32_t backalpha = 0, closehover = 0;
    int32_t counter = 0;
    int32_t pageshown = 0, month = 0, pagealpha = 0;
    int32_t prevenabled = 0, prevhover = 0, nextenabled = 0, nexthover = 0;
    int32_t phase = 0, targetmonth = 0;
    int32_t marksshown = 0, marksalpha = 0;
    std::vector<ScheduleEvent> events;
    int32_t hoverbutton = -1, hovercount = 0;
    int32_t fadealpha = 0;

    spriteptr back;
    std::array<spriteptr, 3> pages;
    spriteptr closelight;
    std::array<spriteptr, 6> tooltips;  // in button order
    spriteptr before, beforelit, nextarrow, nextlit;
    std::array<spriteptr, 4> labels;    // by phase
    spriteptr fadescreen;
    std::array<spriteptr, 35> checks;
    std::vector<spriteptr> digits;

    // Loads the calendar's images and makes the fade screen.
    CSchedule();
    CSchedule(const CSchedule&) = delete;
    CSchedule& operator=(const CSchedule&) = delete;

    // Starts the calendar on a day; 1, or 0 after a logged message, and then
    // the calendar is as it was.
    int init(int32_t startday);
    void update();
    int draw(int param);
    void activate() { active = 1; }

private:
    void openpage();
    void input();
    void hide();
    void resethover() {
        hoverbutton = -1;
        hovercount = 0;
    }
};
