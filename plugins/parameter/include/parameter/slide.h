// The slide of a full-screen panel (the scene panel and the parameter
// screen): it waits, slides in from the right slowing down near the left
// edge, stays until its close region is clicked, and slides out to the right
// speeding up.
#pragma once
#include <cstdint>

class CSchedule;

struct panelslide {
    int32_t counter = 0, speed = 0, outspeed = 0;
    int32_t state = 0;  // 0 wait, 1 sliding in, 2 shown, 3 sliding out
    int32_t x = 0, y = 0;

    // From x 640, waiting first.
    void start() {
        x = 640, y = 0, state = 0, counter = 0;
    }
    enum class step { none, shown, closing, closed };
    // One frame; clicked: the close region was clicked this frame.
    step advance(bool clicked);
    // One frame of a panel over the calendar: shown is set once the panel is
    // fully in, the calendar runs again from the click that closes it, and
    // the result is true once the panel is fully out (shown is cleared then).
    bool run(bool clicked, int32_t& shown, CSchedule* calendar);
};

// Frames the same region has been hovered, up to max; a new region starts
// again from 0.
inline void counthover(int32_t hover, int32_t& previous, int32_t& count, int32_t max) {
    if (hover == previous) {
        if (count < max) ++count;
    } else {
        previous = hover;
        count = 0;
    }
}
