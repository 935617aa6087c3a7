// Puts the headless layer and the library's statics back to a fresh state
// between the tests of one process: the message queue, the test clock,
// injected input, display facts, recorded presents, message boxes and shell
// requests, the render lists and the screen size.
#pragma once

#include "jz3/renderlist.h"
#include "jz3/screen.h"
#include "jz3/texture.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/msgbox.h"
#include "platform/present.h"
#include "platform/shell.h"
#include "platform/window.h"

inline void resetlayer() {
    plat::msg m;
    while (plat::peekmessage(&m, nullptr, 0, 0, plat::PM_REMOVE)) {
    }
    plat::setclock(100000);
    plat::resetinjectedinput();
    plat::resetdisplayfacts();
    plat::clearpresents();
    plat::clearmessageboxes();
    plat::clearshellrequests();
    jz3SpriteRender::freelists();
    jz3DXGClear::freelist();
    jz3DXGClear::setbackcolor(0, 0, 0);
    jz3DXGBase::s_screenwidth = 640;
    jz3DXGBase::s_screenheight = 480;
}
