// The watch over script runs that do not wait: close requests, ESC and a
// time limit looked at while a run goes on.
#include "engine/watchdog.h"

#include <vector>

#include "engine/process.h"
#include "platform/clock.h"
#include "platform/msgbox.h"
#include "platform/window.h"

const char* const textnotresponding = "スクリプトが応答しません。";

int32_t watchcountdown = watchinterval;

namespace {

const char* const captionwatch = "ソラン言語";

enum asked { asknothing, askescape, askclose };

// What the queued messages ask for.  The queue is taken whole and put back
// in the same order, less the ESC key presses (they end the app here and
// must not go on to close the menu that follows); a close request stays
// queued, so the pump ends the program once the run is over.
asked lookatqueue() {
    std::vector<plat::msg> kept;
    plat::msg m;
    asked found = asknothing;
    bool quit = false;
    int quitcode = 0;
    while (plat::peekmessage(&m, nullptr, 0, 0, plat::PM_REMOVE)) {
        if (m.message == plat::WM_QUIT) {
            // Comes only once the queue is empty.
            quit = true;
            quitcode = int(m.wParam);
            break;
        }
        if (m.message == plat::WM_KEYDOWN && m.wParam == plat::wparam(plat::VK_ESCAPE)) {
            if (found == asknothing) found = askescape;
            continue;
        }
        if (m.message == plat::WM_CLOSE) found = askclose;
        kept.push_back(m);
    }
    for (const plat::msg& k : kept) plat::postmessage(k.window, k.message, k.wParam, k.lParam);
    if (quit) {
        plat::postquitmessage(quitcode);
        found = askclose;
    }
    return found;
}

// The look itself, at the clock's time now.
int lookat(Process* p, uint32_t now) {
    watchcountdown = watchinterval;
    p->watchlooked = now;
    if (lookatqueue() == asknothing) {
        if (uint32_t(now - p->watchbegan) <= watchlimitms) return 1;
        plat::messagebox(textnotresponding, captionwatch);
    }
    p->exit();
    return 0;
}

// After a call out of the interpreter once Process::watchcalls is used up:
// reads the clock, sets the next stride, and looks when a look is due.
int watchpace(Process* p) {
    // An app that is ending leaves the run through the checks after the
    // call, as it always does.
    if (!p || p->exitflag) return 1;
    if (!p->watching) {
        // Nobody watches: there is nothing to read the clock for.
        p->watchcalls = watchmaxstride;
        return 1;
    }
    const uint32_t now = plat::timegettime();
    const uint32_t took = now - p->watchread;
    p->watchread = now;
    int32_t stride = p->watchstride;
    if (took > watchslicems) {
        const uint64_t fitting = uint64_t(stride) * watchslicems / took;
        stride = fitting < 1 ? 1 : int32_t(fitting);
    } else if (took * 2 < watchslicems && stride < watchmaxstride) {
        stride = stride * 2 < watchmaxstride ? stride * 2 : watchmaxstride;
    }
    p->watchstride = stride;
    p->watchcalls = stride;
    if (uint32_t(now - p->watchlooked) < watchlookms) return 1;
    return lookat(p, now);
}

}  // namespace

int watchlook(Process* p) {
    watchcountdown = watchinterval;
    if (!p || !p->watching) return 1;
    // A run that goes on while the app is ending stops here.
    if (p->exitflag) return 0;
    return lookat(p, plat::timegettime());
}

int watchcall(Process* p) { return --p->watchcalls > 0 || watchpace(p); }

WatchedRun::WatchedRun(Process* p) : process(p), watching(p ? p->watching : 0), began(p ? p->watchbegan : 0) {
    if (!p) return;
    p->watching = 1;
    p->watchbegan = plat::timegettime();
    watchcountdown = watchinterval;
    // A run starts at the closest pace: the calls of the run before tell
    // nothing about the calls of this one.
    p->watchcalls = 1;
    p->watchstride = 1;
    p->watchread = p->watchlooked = p->watchbegan;
}

WatchedRun::~WatchedRun() {
    if (!process) return;
    process->watching = watching;
    process->watchbegan = began;
}
