// setcursorpos and getcursorpos, in client coordinates of the application
// window.  The plug-in's only state is the Process the host hands it.
#include <cstdint>

#include "common/handlers.h"
#include "engine/argstack.h"
#include "engine/export.h"
#include "engine/object.h"
#include "engine/process.h"
#include "jz3/app.h"
#include "jz3/inputstate.h"
#include "mouse/mouse.h"
#include "platform/window.h"

// Moves the cursor to a client point of the application window.  The point
// is passed on unclipped: negative values and values beyond the client area
// reach the layer as they are.
PLUGIN_EXPORT int setcursorpos() {
    if (!popexactcount(2)) return 0;
    int32_t y, x;
    if (!popint(y) || !popint(x)) return 0;
    plat::point p{x, y};
    Process* process = currentprocess;
    plat::hwnd window = process && process->app ? static_cast<jz3Window*>(process->app)->hwnd : nullptr;
    plat::clienttoscreen(window, &p);
    plat::setcursorpos(p.x, p.y);
    return 1;
}

// The cursor as the application sampled it for this tick, into two Number
// variables: a move made by setcursorpos shows from the next tick's poll.
PLUGIN_EXPORT int getcursorpos() {
    if (!popexactcount(2)) return 0;
    Number y, x;
    y.isref = 1;
    x.isref = 1;
    if (!pop(&y) || !pop(&x)) return 0;
    Process* process = currentprocess;
    const jz3InputState* input = process ? process->input : nullptr;
    float fx = input ? float(input->mousex) : 0.0f;
    float fy = input ? float(input->mousey) : 0.0f;
    x.resolve()->setvalue(&fx);
    y.resolve()->setvalue(&fy);
    return 1;
}
