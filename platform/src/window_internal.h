// Shared state of the window, input, input-method and present groups.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ime.h"
#include "platform/surface.h"
#include "platform/window.h"

struct SDL_Window;
union SDL_Event;

namespace plat {

struct icon {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> rgba;  // width * height pixels, 0xAARRGGBB
};

struct cursor {
    int id = 0;
};

struct imecontext {
    compositionform form;
};

struct window {
    std::string classname;
    std::string title;  // CP932
    wndproc proc = nullptr;
    uint32_t style = 0;
    uint32_t exstyle = 0;
    // Position of the client area's top-left corner in screen coordinates,
    // and the logical client size.
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    hwnd parent = nullptr;
    intptr_t userdata = 0;
    bool visible = false;
    bool minimized = false;
    bool topmost = false;
    bool fullscreen = false;  // shown as borderless desktop full screen
    bool destroying = false;
    himc context = nullptr;
    std::string composition;  // CP932 text being composed
    SDL_Window* sdl = nullptr;
    // The window's picture must be shown again even when the frame did not
    // change: it is new, or was exposed, resized, restored or shown.
    bool repaint = true;
};

namespace detail {

bool iswindowrecord(hwnd w);
// Every live window, in creation order.
const std::vector<window*>& windows();
void postmsg(hwnd w, uint32_t message, wparam wp, lparam lp);

// The desktop as the layer reports it, in screen coordinates (desktop pixels
// divided by the scale factor).
int desktopwidth();
int desktopheight();
// Desktop pixels per screen unit for windows: 1, or the high-density factor.
int windowscale();

// Where the logical client area lies in the window's output (pixels of
// size outw x outh): the largest area of the client's aspect ratio, centred.
struct viewport {
    double x = 0;
    double y = 0;
    double scale = 1;
};
viewport fitviewport(int clientw, int clienth, int outw, int outh);
// The window's area on the desktop in screen units, and the viewport of its
// client area there (origin in screen coordinates).
void windowgeometry(const window* w, int* x, int* y, int* width, int* height);
viewport windowviewport(const window* w);
void setheadlesscursor(int x, int y);

// SDL side.
bool sdlvideo();  // video started (started on first use)
bool sdlcreatewindow(window* w);
void sdldestroywindow(window* w);
void sdlapplyplacement(window* w);
void sdlsettitle(window* w);
void sdlseticon(window* w, const icon* i);
void sdlshow(window* w, int cmd);
// Translates every pending SDL event into queued messages.
void sdlpump();
// Waits up to ms for an SDL event; true when one is pending.
bool sdlwait(uint32_t ms);
void sdldesktop(int* w, int* h, int* scale);
void sdlwindowgeometry(const window* w, int* x, int* y, int* width, int* height);
bool sdlgetcursor(int* x, int* y);
void sdlsetcursor(int x, int y);
void sdlshowcursor(bool show);

// The session's end, watched from SDL's video start on: the display's I/O
// errors and the terminal's hang-up.
void watchsession();
// True once per hang-up received.
bool takehangup();
// True when a quit event came from a broken display connection rather than
// from a request.
bool displaybroken();
// The display is gone: the program's hook, one line on stderr, the end of
// the process.
[[noreturn]] void enddisplaylost();

// Input hooks from the event translation.
void joystickadded();
void joystickremoved(int instanceid);
// Input method: the text input area follows the composition point.
void imeupdatewindow(window* w);
void imewindowgone(window* w);
// Displays of a window that is going away give up their SDL renderer.
void presentwindowgone(window* w);

// Presses seen in the event queue since the input poll last read them.  A
// press and its release can both arrive between two polls (a quick tap of a
// touchpad or a key); the poll still sees the press once.
void latchmousepress(int vk);
void latchkeypress(int scancode);

}  // namespace detail
}  // namespace plat
