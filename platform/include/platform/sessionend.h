// The desktop session ending under the program: the connection to the
// display lost (the window system ended, a logout, a dropped remote session)
// or the terminal hung up.
//
// A hang-up (SIGHUP) is a request to quit from outside, as SIGTERM is: every
// top-level window is asked to close.  A lost display cannot wait for that:
// the layer calls the program's hook, which saves what a close would have
// saved, writes one line on stderr and ends the process at once with a
// non-zero status, without the window system's teardown (which would wait
// on the dead connection for ever).
#pragma once
#include "platform/api.h"

namespace plat {

// The status the process ends with when its display was lost.
inline constexpr int displaylostexit = 1;

// Called once when the display is lost, just before the process ends.  The
// display is gone by then: nothing may be drawn or shown (message boxes go
// to stderr).  None by default; setting none removes the hook.
using displaylosthook = void (*)(void* context);
PLAT_API void setdisplaylosthook(displaylosthook hook, void* context);

// 1 once the display connection was lost.
PLAT_API int displaylost();

}  // namespace plat
