// The message queue as tests drive it, and a reset that puts the headless
// layer and the library's statics back to a fresh state between the tests of
// one process: the message queue, the test clock, injected input, display
// facts, recorded presents, message boxes and shell requests, the render
// lists and the screen size.
#pragma once

#include "jz3/renderlist.h"
#include "jz3/screen.h"
#include "jz3/texture.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/msgbox.h"
#include "platform/present.h"
#include "platform/shell.h"
#include "platform/window.h"

// Takes every queued message, WM_QUIT included, without dispatching.
inline int drainqueue() {
    plat::msg m;
    int n = 0;
    while (plat::peekmessage(&m, nullptr, 0, 0, plat::PM_REMOVE)) ++n;
    return n;
}

// Dispatches every queued message; true when WM_QUIT was among them.
inline bool pumpqueue() {
    plat::msg m;
    bool quit = false;
    while (plat::peekmessage(&m, nullptr, 0, 0, plat::PM_REMOVE)) {
        if (m.message == plat::WM_QUIT) {
            quit = true;
            continue;
        }
        plat::translatemessage(&m);
        plat::dispatchmessage(&m);
    }
    return quit;
}

inline void resetlayer() {
    drainqueue();
    plat::setclock(100000);
    plat::resetinjectedinput();
    plat::resetdisplayfacts();
    plat::clearpresents();
    plat::clearmessageboxes();
    plat::clearshellrequests();
    plat::resetaudio();
    jz3SpriteRender::freelists();
    jz3DXGClear::freelist();
    jz3DXGClear::setbackcolor(0, 0, 0);
    jz3DXGBase::s_screenwidth = 640;
    jz3DXGBase::s_screenheight = 480;
}
