// The SDL side of the window group: SDL windows for the layer's windows, and
// SDL's events turned into window messages.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/input.h"
#include "platform/msgbox.h"
#include "platform/strings.h"
#include "window_internal.h"

namespace plat::detail {
namespace {

bool videostarted = false;
bool eventlessdriver = false;  // a video driver that has no window system behind it
bool videofailed = false;
SDL_Window* boxowner = nullptr;  // the window message boxes are modal to
int desktopw = 1024;
int desktoph = 768;
int scalefactor = 1;

// Pixels per screen unit for windows: on a high-density desktop the window
// is shown larger so that 640 x 480 keeps a usable size.  The factor comes
// from the desktop's reported density (96 dots per inch is 1) and is kept
// small enough for the window to fit the usable desktop area.  Where the
// window system scales windows itself (Wayland) the factor stays 1.
int densityfactor() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && (std::string(driver) == "wayland" || std::string(driver) == "dummy" ||
                   std::string(driver) == "offscreen"))
        return 1;
    float ddpi = 0, hdpi = 0, vdpi = 0;
    if (SDL_GetDisplayDPI(0, &ddpi, &hdpi, &vdpi) != 0 || hdpi <= 0) return 1;
    int f = int(std::floor(hdpi / 96.0f + 0.25f));
    if (f < 1) f = 1;
    if (f > 4) f = 4;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
        while (f > 1 && (640 * f > usable.w || 480 * f > usable.h)) --f;
    }
    return f;
}

void readdesktop() {
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.w > 0 && mode.h > 0) {
        desktopw = mode.w;
        desktoph = mode.h;
    }
    scalefactor = densityfactor();
}

window* fromsdl(Uint32 windowid) {
    SDL_Window* s = SDL_GetWindowFromID(windowid);
    if (!s) return nullptr;
    for (window* w : windows())
        if (w->sdl == s) return w;
    return nullptr;
}

// The top-level window that keyboard messages go to.
window* keyboardtarget(Uint32 windowid) {
    if (window* w = fromsdl(windowid)) return w;
    SDL_Window* f = SDL_GetKeyboardFocus();
    for (window* w : windows())
        if (f && w->sdl == f) return w;
    return nullptr;
}

lparam keylparam(uint8_t dik, bool alt, bool repeat, bool up) {
    uint32_t v = 1u | (uint32_t(dik & 0x7F) << 16) | ((dik & 0x80) ? (1u << 24) : 0u);
    if (alt) v |= 1u << 29;
    if (repeat || up) v |= 1u << 30;
    if (up) v |= 1u << 31;
    return lparam(v);
}

// The character a key gives on its own, as the window system's key
// translation makes it: the control characters of Backspace, Tab, Enter and
// Escape, and the Ctrl combinations.  Printable text comes as text input.
int keychar(const SDL_Keysym& k, int vk) {
    bool ctrl = (k.mod & KMOD_CTRL) != 0;
    switch (k.scancode) {
    case SDL_SCANCODE_BACKSPACE: return ctrl ? 0x7F : 0x08;
    case SDL_SCANCODE_TAB: return ctrl ? 0 : 0x09;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return ctrl ? 0x0A : 0x0D;
    case SDL_SCANCODE_ESCAPE: return 0x1B;
    default: break;
    }
    if (ctrl && vk >= 'A' && vk <= 'Z') return vk - 'A' + 1;
    if (ctrl && k.scancode == SDL_SCANCODE_LEFTBRACKET) return 0x1B;
    return 0;
}

void translatekey(const SDL_KeyboardEvent& e) {
    window* w = keyboardtarget(e.windowID);
    if (!w) return;
    int vk = vkfromscancode(e.keysym.scancode);
    uint8_t dik = dikfromscancode(e.keysym.scancode);
    if (!vk) return;
    bool alt = (e.keysym.mod & KMOD_ALT) != 0;
    bool altkey = vk == VK_MENU;
    bool up = e.type == SDL_KEYUP;
    if (!up && !e.repeat) latchkeypress(int(e.keysym.scancode));
    // Keys with Alt held, Alt itself and F10 are system keys.
    bool sys = alt || altkey || vk == VK_F10;
    uint32_t message = up ? (sys ? WM_SYSKEYUP : WM_KEYUP) : (sys ? WM_SYSKEYDOWN : WM_KEYDOWN);
    postmsg(w, message, wparam(vk), keylparam(dik, alt, e.repeat != 0, up));
    if (!up && !sys) {
        int ch = keychar(e.keysym, vk);
        if (ch) postmsg(w, WM_CHAR, wparam(ch), keylparam(dik, false, e.repeat != 0, false));
    }
}

void translatetext(const SDL_TextInputEvent& e) {
    window* w = keyboardtarget(e.windowID);
    if (!w) return;
    std::string bytes = utf8tocp932(e.text);
    for (unsigned char c : bytes) postmsg(w, WM_CHAR, wparam(c), 1);
    if (!w->composition.empty()) w->composition.clear();
}

void translateediting(const SDL_TextEditingEvent& e) {
    window* w = keyboardtarget(e.windowID);
    if (!w) return;
    w->composition = utf8tocp932(e.text);
}

void translatewindow(const SDL_WindowEvent& e) {
    window* w = fromsdl(e.windowID);
    if (!w) return;
    switch (e.event) {
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_RESIZED:
    case SDL_WINDOWEVENT_SIZE_CHANGED: w->repaint = true; break;
    case SDL_WINDOWEVENT_FOCUS_GAINED: postmsg(w, WM_ACTIVATE, WA_ACTIVE, 0); break;
    case SDL_WINDOWEVENT_FOCUS_LOST: postmsg(w, WM_ACTIVATE, WA_INACTIVE, 0); break;
    case SDL_WINDOWEVENT_MINIMIZED:
        if (!w->minimized) {
            w->minimized = true;
            postmsg(w, WM_SIZE, SIZE_MINIMIZED, 0);
        }
        break;
    case SDL_WINDOWEVENT_RESTORED:
        w->repaint = true;
        if (w->minimized) {
            w->minimized = false;
            postmsg(w, WM_SIZE, SIZE_RESTORED, makelparam(w->width, w->height));
        }
        break;
    case SDL_WINDOWEVENT_MAXIMIZED:
        w->repaint = true;
        if (!w->fullscreen) postmsg(w, WM_SIZE, SIZE_MAXIMIZED, makelparam(w->width, w->height));
        break;
    case SDL_WINDOWEVENT_MOVED:
        if (!w->fullscreen) {
            w->x = e.data1 / scalefactor;
            w->y = e.data2 / scalefactor;
            postmsg(w, WM_MOVE, 0, makelparam(w->x, w->y));
        }
        break;
    case SDL_WINDOWEVENT_CLOSE: postmsg(w, WM_CLOSE, 0, 0); break;
    default: break;
    }
}

void translate(const SDL_Event& e) {
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: translatekey(e.key); break;
    case SDL_MOUSEBUTTONDOWN:
        if (e.button.button == SDL_BUTTON_LEFT) latchmousepress(VK_LBUTTON);
        else if (e.button.button == SDL_BUTTON_RIGHT) latchmousepress(VK_RBUTTON);
        else if (e.button.button == SDL_BUTTON_MIDDLE) latchmousepress(VK_MBUTTON);
        break;
    case SDL_TEXTINPUT: translatetext(e.text); break;
    case SDL_TEXTEDITING: translateediting(e.edit); break;
    case SDL_WINDOWEVENT: translatewindow(e.window); break;
    case SDL_QUIT:
        // A display that went away cannot wait for the close.
        if (displaybroken()) enddisplaylost();
        // Asked to quit from outside (the window system or a signal): every
        // top-level window is asked to close, as its close button would.
        for (window* w : windows())
            if (!w->parent) postmsg(w, WM_CLOSE, 0, 0);
        break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
        // The renderer lost what it showed: every window is drawn again.
        for (window* w : windows()) w->repaint = true;
        break;
    case SDL_JOYDEVICEADDED: joystickadded(); break;
    case SDL_JOYDEVICEREMOVED: joystickremoved(e.jdevice.which); break;
    default: break;
    }
}

}  // namespace

bool sdlvideo() {
    if (videostarted) return true;
    if (videofailed) return false;
    SDL_SetHint(SDL_HINT_IME_SHOW_UI, "1");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "video cannot start: %s\n", SDL_GetError());
        videofailed = true;
        return false;
    }
    videostarted = true;
    watchsession();
    // Drivers without a window system deliver no window events, and SDL can
    // only wait on them by asking again every millisecond: the layer sleeps
    // the whole wait instead.
    const char* driver = SDL_GetCurrentVideoDriver();
    eventlessdriver = driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0);
    // SDL is shut down with the process, after everything that used it.
    std::atexit([] { SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_JOYSTICK); });
    readdesktop();
    // Text input stays on: typed characters reach the window as WM_CHAR
    // whether or not an input context is attached.
    SDL_StartTextInput();
    return true;
}

void sdldesktop(int* w, int* h, int* scale) {
    if (!sdlvideo()) {
        *w = desktopw;
        *h = desktoph;
        *scale = 1;
        return;
    }
    *w = desktopw;
    *h = desktoph;
    *scale = scalefactor;
}

bool sdlcreatewindow(window* w) {
    if (!sdlvideo()) return false;
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI;
    if (w->fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    int s = scalefactor;
    std::string title = cp932toutf8(w->title);
    w->sdl = SDL_CreateWindow(title.c_str(), w->x * s, w->y * s, std::max(w->width, 1) * s,
                              std::max(w->height, 1) * s, flags);
    if (!w->sdl) {
        std::fprintf(stderr, "window cannot be opened: %s\n", SDL_GetError());
        return false;
    }
    // Message boxes belong to the first top-level window.
    if (!boxowner && !w->parent) {
        boxowner = w->sdl;
        setmessageboxwindow(w->sdl);
    }
    return true;
}

void sdldestroywindow(window* w) {
    if (w->sdl && w->sdl == boxowner) {
        boxowner = nullptr;
        setmessageboxwindow(nullptr);
    }
    if (w->sdl) SDL_DestroyWindow(w->sdl);
    w->sdl = nullptr;
}

void sdlapplyplacement(window* w) {
    if (!w->sdl) return;
    int s = scalefactor;
    if (w->fullscreen) {
        if (!(SDL_GetWindowFlags(w->sdl) & SDL_WINDOW_FULLSCREEN_DESKTOP))
            SDL_SetWindowFullscreen(w->sdl, SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else {
        if (SDL_GetWindowFlags(w->sdl) & SDL_WINDOW_FULLSCREEN) SDL_SetWindowFullscreen(w->sdl, 0);
        if (SDL_GetWindowFlags(w->sdl) & SDL_WINDOW_MAXIMIZED) SDL_RestoreWindow(w->sdl);
        SDL_SetWindowBordered(w->sdl, (w->style & WS_CAPTION) ? SDL_TRUE : SDL_FALSE);
        SDL_SetWindowSize(w->sdl, std::max(w->width, 1) * s, std::max(w->height, 1) * s);
        SDL_SetWindowPosition(w->sdl, w->x * s, w->y * s);
    }
    SDL_SetWindowAlwaysOnTop(w->sdl, w->topmost ? SDL_TRUE : SDL_FALSE);
    if (w->visible) SDL_ShowWindow(w->sdl);
    else SDL_HideWindow(w->sdl);
}

void sdlwindowgeometry(const window* w, int* x, int* y, int* width, int* height) {
    int s = scalefactor;
    int px = 0, py = 0, pw = 0, ph = 0;
    SDL_GetWindowPosition(w->sdl, &px, &py);
    SDL_GetWindowSize(w->sdl, &pw, &ph);
    *x = px / s;
    *y = py / s;
    *width = pw / s;
    *height = ph / s;
}

void sdlsettitle(window* w) {
    std::string title = cp932toutf8(w->title);
    SDL_SetWindowTitle(w->sdl, title.c_str());
}

void sdlseticon(window* w, const icon* i) {
    if (!w->sdl || !i || i->rgba.empty()) return;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(i->rgba.data()), i->width, i->height,
                                                        32, i->width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return;
    SDL_SetWindowIcon(w->sdl, s);
    SDL_FreeSurface(s);
}

void sdlshow(window* w, int cmd) {
    switch (cmd) {
    case SW_HIDE: SDL_HideWindow(w->sdl); break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
        SDL_ShowWindow(w->sdl);
        SDL_MinimizeWindow(w->sdl);
        break;
    case SW_RESTORE:
        SDL_ShowWindow(w->sdl);
        SDL_RestoreWindow(w->sdl);
        break;
    default:
        SDL_ShowWindow(w->sdl);
        SDL_RaiseWindow(w->sdl);
        break;
    }
}

namespace {
// When the window system was last asked for events.  Asking is a round trip
// to it (the X server, for one), and the pump asks several times per pass of
// the loop within microseconds: an ask that soon after the last one finds
// nothing the last did not, so it is left out.  Events already in SDL's
// queue (pushed, or taken in by the wait) are always delivered.
Uint64 lastpump = 0;
constexpr Uint64 pumpinterval = 500;  // microseconds

Uint64 microseconds() { return SDL_GetPerformanceCounter() * 1000000 / SDL_GetPerformanceFrequency(); }
}  // namespace

void sdlpump() {
    if (!videostarted) return;
    const Uint64 now = microseconds();
    if (lastpump == 0 || now - lastpump >= pumpinterval) {
        SDL_PumpEvents();
        lastpump = now;
    }
    SDL_Event e;
    if (takehangup()) {
        // A hang-up asks to quit as SIGTERM does.
        SDL_zero(e);
        e.type = SDL_QUIT;
        SDL_PushEvent(&e);
    }
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) translate(e);
}

bool sdlwait(uint32_t ms) {
    if (!videostarted) {
        SDL_Delay(ms);
        return false;
    }
    if (eventlessdriver) {
        // Only pushed events and device changes can come; both wait for the
        // end of the sleep, which is never longer than a tick.
        if (!SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) SDL_Delay(ms);
        SDL_PumpEvents();
        lastpump = microseconds();
        return SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE;
    }
    const bool got = SDL_WaitEventTimeout(nullptr, int(std::min<uint32_t>(ms, 0x7FFFFFFF))) != 0;
    lastpump = microseconds();  // the wait asked the window system itself
    return got;
}

namespace {
// Where SDL says the pointer is, in screen units.
void readcursor(int* x, int* y) {
    int s = scalefactor;
    // Relative to the window under the mouse where there is one: global
    // positions are not available on every window system.
    if (SDL_Window* f = SDL_GetMouseFocus()) {
        int mx = 0, my = 0, wx = 0, wy = 0;
        SDL_GetMouseState(&mx, &my);
        SDL_GetWindowPosition(f, &wx, &wy);
        *x = (wx + mx) / s;
        *y = (wy + my) / s;
        return;
    }
    int gx = 0, gy = 0;
    SDL_GetGlobalMouseState(&gx, &gy);
    *x = gx / s;
    *y = gy / s;
}

// The position the pointer was last put at, and what SDL reported right
// after.  Drivers without pointer focus (dummy, offscreen) report a position
// relative to the window as the global one, and cannot put the pointer
// outside the window at all; a window system may also move the pointer a
// little later than asked.  Until SDL reports something else, the pointer
// is where it was put.
struct putcursor {
    bool valid = false;
    int x = 0, y = 0;
    int readx = 0, ready = 0;
} put;
}  // namespace

bool sdlgetcursor(int* x, int* y) {
    if (!sdlvideo()) return false;
    int rx = 0, ry = 0;
    readcursor(&rx, &ry);
    if (put.valid && rx == put.readx && ry == put.ready) {
        *x = put.x;
        *y = put.y;
        return true;
    }
    put.valid = false;  // the pointer moved since
    *x = rx;
    *y = ry;
    return true;
}

void sdlsetcursor(int x, int y) {
    if (!sdlvideo()) return;
    int s = scalefactor;
    bool warped = false;
    for (window* w : windows()) {
        if (!w->sdl || w->parent) continue;
        int wx = 0, wy = 0, ww = 0, wh = 0;
        SDL_GetWindowPosition(w->sdl, &wx, &wy);
        SDL_GetWindowSize(w->sdl, &ww, &wh);
        int px = x * s - wx, py = y * s - wy;
        if (px >= 0 && py >= 0 && px < ww && py < wh) {
            SDL_WarpMouseInWindow(w->sdl, px, py);
            warped = true;
            break;
        }
    }
    if (!warped) SDL_WarpMouseGlobal(x * s, y * s);
    put.valid = true;
    put.x = x;
    put.y = y;
    readcursor(&put.readx, &put.ready);
}

void sdlshowcursor(bool show) {
    if (sdlvideo()) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

}  // namespace plat::detail
