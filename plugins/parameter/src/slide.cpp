// A full-screen panel's slide: the wait, the slide in, the close click, the slide out.
#include "parameter/slide.h"

#include "parameter/schedule.h"

// Moves a panel through wait, slide in, open and slide out, one step per call. advance reports the
// turning points, and run turns them into the shown flag, the calendar's activation at the closing
// click, and true once the panel is out.
panelslide::step panelslide::advance(bool clicked) {
    switch (state) {
    case 0:
        if (++counter > 30) {
            state = 1;
            speed = -20;
            x = 640;
            y = 0;
        }
        return step::none;
    case 1:
        x += speed;
        if (x <= 210) {
            ++speed;
            // From x = 210 the panel slows by 1 per step, but speed stops at -1; at 0 it would
            // never arrive.
            if (speed >= 0) speed = -1;
        }
        if (x <= 0) {
            x = 0;
            state = 2;
            return step::shown;
        }
        return step::none;
    case 2:
        if (!clicked) return step::none;
        state = 3;
        outspeed = 0;
        return step::closing;
    case 3:
        if (outspeed < 20) ++outspeed;
        x += outspeed;
        return x > 640 ? step::closed : step::none;
    default:
        return step::none;
    }
}

bool panelslide::run(bool clicked, int32_t& shown, CSchedule* calendar) {
    switch (advance(clicked)) {
    case step::shown:
        shown = 1;
        return false;
    case step::closing:
        if (calendar) calendar->activate();
        return false;
    case step::closed:
        shown = 0;
        return true;
    case step::none:
        break;
    }
    return false;
}
