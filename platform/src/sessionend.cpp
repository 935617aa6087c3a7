// The end of the desktop session under the program: the display connection
// lost, and the terminal's hang-up.
//
// Xlib reports a broken connection to the process-wide I/O error handler and
// ends the process with exit() when the handler returns; the exit handlers
// would then run SDL's teardown, which waits for an answer on the dead
// connection for ever.  The layer's own handler never returns: the
// program's hook saves, then the process ends with _exit.  On Wayland the
// broken connection reaches the program as SDL's quit event; the display's
// error state tells it from a quit request.
#include "platform/sessionend.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <errno.h>  // program_invocation_short_name
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "window_internal.h"

namespace plat {
namespace {

displaylosthook losthook = nullptr;
void* lostcontext = nullptr;
pid_t watcher = 0;  // the process that watches; a child forked from it only ends
volatile sig_atomic_t lost = 0;
volatile sig_atomic_t hangup = 0;
bool hangupwatched = false;

void onhangup(int) { hangup = 1; }

int onxioerror(Display*) { detail::enddisplaylost(); }

bool isdriver(const char* name) {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::strcmp(driver, name) == 0;
}

// The error state of the Wayland connection SDL uses: the client library is
// the one SDL loaded, asked without loading it again.
bool waylandbroken() {
    SDL_Window* any = nullptr;
    for (window* w : detail::windows())
        if (w->sdl) any = w->sdl;
    if (!any) return false;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(any, &info) || info.subsystem != SDL_SYSWM_WAYLAND || !info.info.wl.display)
        return false;
    void* library = dlopen("libwayland-client.so.0", RTLD_LAZY | RTLD_NOLOAD);
    if (!library) return false;
    using geterror = int (*)(struct wl_display*);
    auto get = reinterpret_cast<geterror>(dlsym(library, "wl_display_get_error"));
    bool broken = get && get(info.info.wl.display) != 0;
    dlclose(library);
    return broken;
}

}  // namespace

void setdisplaylosthook(displaylosthook hook, void* context) {
    losthook = hook;
    lostcontext = context;
}

int displaylost() { return lost ? 1 : 0; }

namespace detail {

void watchsession() {
    // Installed after SDL's video start, so that nothing SDL sets up
    // replaces it.
    watcher = getpid();
    if (isdriver("x11")) XSetIOErrorHandler(onxioerror);
    // A hang-up that the parent chose to ignore (nohup) stays ignored.
    struct sigaction old {};
    if (!hangupwatched && sigaction(SIGHUP, nullptr, &old) == 0 && old.sa_handler == SIG_DFL) {
        struct sigaction sa {};
        sa.sa_handler = onhangup;
        sigemptyset(&sa.sa_mask);
        sigaction(SIGHUP, &sa, nullptr);
        hangupwatched = true;
    }
}

bool takehangup() {
    if (!hangup) return false;
    hangup = 0;
    return true;
}

bool displaybroken() { return isdriver("wayland") && waylandbroken(); }

void enddisplaylost() {
    // A second loss while the hook runs (the box of a failed save, say) ends
    // the process there; so does one in a child process that a library
    // forked to talk to the display (message boxes): the program itself
    // meets the loss on its own connection.
    if (lost || getpid() != watcher) _exit(displaylostexit);
    lost = 1;
    std::fprintf(stderr, "%s: the connection to the display was lost; the program ends\n",
                 program_invocation_short_name);
    if (losthook) losthook(lostcontext);
    std::fflush(nullptr);
    _exit(displaylostexit);
}

}  // namespace detail
}  // namespace plat
