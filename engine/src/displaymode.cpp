// Switching between full screen and window mode through the application.
#include "engine/process.h"
#include "jz3/app.h"

int Process::setdisplaymode(int mode) {
    if (mode == 0) {
        if (app) app->fullscreen();
        return 0;
    }
    if (mode == 1) {
        if (!app || !app->canwindowmode()) return 0;
        app->windowmode();
        return 1;
    }
    return mode;
}

int Process::getdisplaymode() { return app ? !app->isfullscreen() : 1; }

int Process::canwindowmode() { return app ? app->canwindowmode() : 0; }
