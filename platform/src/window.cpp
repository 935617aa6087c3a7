// Windows, window classes and the message queue.
#include "platform/window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <deque>
#include <map>
#include <memory>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/init.h"
#include "platform/resources.h"
#include "platform/strings.h"
#include "window_internal.h"

namespace plat {
namespace {

// Keeps the window classes by name, the live windows in creation order and one message queue for
// them all, on top of either SDL or a headless desktop. createwindowex takes its procedure from a
// registered class and lists the window before sending it WM_CREATE. Posted messages and
// translated SDL events wait in the queue until peekmessage or getmessage takes them and
// dispatchmessage hands them to the procedure, while sendmessage calls it directly. Handles are
// plain pointers, so the public calls look them up in the live list before using them. Nothing
// locks this state, so calls must come from one thread.
struct classrecord {
    wndclass wc;
    std::string name;
    std::string menuname;
};

// Built on first use, so it is ready even for a call made during static initialisation. Map nodes
// stay put, so a pointer from findclass holds until that class is unregistered.
std::map<std::string, classrecord>& classes() {
    static std::map<std::string, classrecord> m;
    return m;
}

// Owns the windows: createwindowex adds them, destroywindow removes and deletes them. Child
// windows are listed beside top-level ones.
std::vector<window*>& livewindows() {
    static std::vector<window*> v;
    return v;
}

std::deque<msg>& queue() {
    static std::deque<msg> q;
    return q;
}

// A quit request is a flag and not a queue entry, which lets peekmessage hold it back behind the
// posted messages. A second request only replaces the code.
bool quitposted = false;
int quitcode = 0;
uint32_t waits = 0;
uint32_t lastwaitms = 0;

// Headless desktop, in screen units.
constexpr int headlessdesktopw = 1920;
constexpr int headlessdesktoph = 1080;

bool issdl() { return current() == backend::sdl; }

classrecord* findclass(const char* name) {
    if (!name) return nullptr;
    auto it = classes().find(name);
    return it == classes().end() ? nullptr : &it->second;
}

// A top-level popup without a caption is what the system's code makes for
// full screen: it is shown as borderless desktop full screen.
bool wantsfullscreen(const window* w) {
    // WS_CAPTION is a mask of more than one bit, so the whole mask is compared: a popup with a
    // border bit alone still counts as having no caption.
    return !w->parent && (w->style & WS_POPUP) && (w->style & WS_CAPTION) != WS_CAPTION;
}

// A null filter accepts messages for every window, 0 and 0 accept every message, and otherwise
// both ends of the range are included. A filter does not cover the window's children.
bool matches(const msg& m, hwnd filter, uint32_t first, uint32_t last) {
    if (filter && m.window != filter) return false;
    if (first == 0 && last == 0) return true;
    return m.message >= first && m.message <= last;
}

void pumpbackend() {
    if (issdl()) detail::sdlpump();
}

}  // namespace

namespace detail {

// Compares addresses and never reads through w, so a handle whose window has been deleted can be
// asked about.
bool iswindowrecord(hwnd w) {
    if (!w) return false;
    auto& v = livewindows();
    return std::find(v.begin(), v.end(), w) != v.end();
}

const std::vector<window*>& windows() { return livewindows(); }

void postmsg(hwnd w, uint32_t message, wparam wp, lparam lp) {
    msg m;
    m.window = w;
    m.message = message;
    m.wParam = wp;
    m.lParam = lp;
    m.time = timegettime();
    queue().push_back(m);
}

// Desktop pixels over the scale factor: 3840 pixels at scale 2 give 1920 screen units.
int desktopwidth() {
    if (!issdl()) return headlessdesktopw;
    int w = 0, h = 0, s = 1;
    sdldesktop(&w, &h, &s);
    return w / s;
}

int desktopheight() {
    if (!issdl()) return headlessdesktoph;
    int w = 0, h = 0, s = 1;
    sdldesktop(&w, &h, &s);
    return h / s;
}

int windowscale() {
    if (!issdl()) return 1;
    int w = 0, h = 0, s = 1;
    sdldesktop(&w, &h, &s);
    return s;
}

// The smaller ratio wins, so the whole client fits, and the spare room is split evenly. A 640x480
// client in 1920x1080 has ratios 3 and 2.25: scale 2.25, width 1440, x = (1920 - 1440) / 2 = 240,
// y = 0. An empty client or output gives the default viewport with scale 1, which keeps the
// division in screentoclient defined.
viewport fitviewport(int clientw, int clienth, int outw, int outh) {
    viewport v;
    if (clientw <= 0 || clienth <= 0 || outw <= 0 || outh <= 0) return v;
    double sx = double(outw) / clientw;
    double sy = double(outh) / clienth;
    v.scale = std::min(sx, sy);
    v.x = (outw - clientw * v.scale) / 2;
    v.y = (outh - clienth * v.scale) / 2;
    return v;
}

// An SDL window is asked for its real area; other windows answer from their record. Full screen
// covers the desktop here, while width and height in the record keep the logical client size.
void windowgeometry(const window* w, int* x, int* y, int* width, int* height) {
    if (w->sdl) {
        sdlwindowgeometry(w, x, y, width, height);
        return;
    }
    if (w->fullscreen) {
        *x = 0;
        *y = 0;
        *width = desktopwidth();
        *height = desktopheight();
    } else {
        *x = w->x;
        *y = w->y;
        *width = w->width;
        *height = w->height;
    }
}

viewport windowviewport(const window* w) {
    int x = 0, y = 0, width = 0, height = 0;
    windowgeometry(w, &x, &y, &width, &height);
    viewport v = fitviewport(w->width, w->height, width, height);
    v.x += x;
    v.y += y;
    return v;
}

}  // namespace detail

// Returns 0 for a missing name or procedure and for a name already taken, in which case the first
// registration stays as it was.
int registerclass(const wndclass& wc) {
    if (!wc.lpszClassName || !*wc.lpszClassName || !wc.lpfnWndProc) return 0;
    if (findclass(wc.lpszClassName)) return 0;
    classrecord r;
    r.wc = wc;
    r.name = wc.lpszClassName;
    r.wc.lpszClassName = nullptr;  // the name lives in the record
    r.wc.lpszMenuName = nullptr;
    classes().emplace(r.name, std::move(r));
    return 1;
}

// A class must outlive its windows, because the class icon calls look it up again by the window's
// class name.
int unregisterclass(const char* classname, hinstance) {
    if (!classname) return 0;
    for (window* w : livewindows())
        if (w->classname == classname) return 0;  // still in use
    return classes().erase(classname) ? 1 : 0;
}

// Returns null for an unknown class, a parent that is not live, a failed SDL window or a WM_CREATE
// answered with -1.
hwnd createwindowex(uint32_t exstyle, const char* classname, const char* windowname, uint32_t style, int x,
                    int y, int width, int height, hwnd parent, void* menu, hinstance instance, void* param) {
    classrecord* c = findclass(classname);
    if (!c) return nullptr;
    if (parent && !detail::iswindowrecord(parent)) return nullptr;
    auto* w = new window;
    w->classname = c->name;
    w->title = windowname ? windowname : "";
    w->proc = c->wc.lpfnWndProc;
    w->style = style;
    w->exstyle = exstyle;
    w->parent = parent;
    // Size is settled before position, since centring needs it. A default 640x480 window on the
    // headless desktop lands at (1920 - 640) / 2 = 640 and (1080 - 480) / 2 = 300. A width or
    // height of 0 is kept.
    w->width = (width == CW_USEDEFAULT || width < 0) ? 640 : width;
    w->height = (height == CW_USEDEFAULT || height < 0) ? 480 : height;
    w->x = x == CW_USEDEFAULT ? (detail::desktopwidth() - w->width) / 2 : x;
    w->y = y == CW_USEDEFAULT ? (detail::desktopheight() - w->height) / 2 : y;
    w->fullscreen = wantsfullscreen(w);
    if (w->fullscreen) {
        w->x = 0;
        w->y = 0;
    }
    // Only top-level windows get an SDL window. On failure the record is not yet listed and its
    // procedure has seen nothing, so deleting it is enough.
    if (issdl() && !parent) {
        if (!detail::sdlcreatewindow(w)) {
            delete w;
            return nullptr;
        }
    }
    // Must come before WM_CREATE: the handler may already call functions that reject a handle
    // missing from the list.
    livewindows().push_back(w);

    // Lives on the stack and points into the window's own strings, so it is valid only during the
    // WM_CREATE call.
    createstruct cs;
    cs.lpCreateParams = param;
    cs.hInstance = instance;
    cs.hMenu = menu;
    cs.hwndParent = parent;
    cs.cx = w->width;
    cs.cy = w->height;
    cs.x = w->x;
    cs.y = w->y;
    cs.style = int32_t(style);
    cs.lpszName = w->title.c_str();
    cs.lpszClass = w->classname.c_str();
    cs.dwExStyle = exstyle;
    lresult r = w->proc(w, WM_CREATE, 0, reinterpret_cast<lparam>(&cs));
    // Goes through destroywindow, so a procedure that refuses creation still receives WM_DESTROY.
    if (r == -1) {
        destroywindow(w);
        return nullptr;
    }
    if (style & WS_VISIBLE) showwindow(w, SW_SHOW);
    return w;
}

int destroywindow(hwnd w) {
    if (!detail::iswindowrecord(w) || w->destroying) return 0;
    // Set before any procedure runs, so a handler that destroys the same window again gets 0
    // instead of a second deletion.
    w->destroying = true;
    // Children go first, as their parent's destruction takes them along.
    std::vector<window*> children;
    // Collected first, because each recursive call erases from the live list and would upset a
    // loop over it.
    for (window* c : livewindows())
        if (c->parent == w) children.push_back(c);
    for (window* c : children) destroywindow(c);
    // Sent while the window is still listed, so the handler can go on using the handle; its
    // children are already gone.
    if (w->proc) w->proc(w, WM_DESTROY, 0, 0);
    detail::imewindowgone(w);
    // Displays give up their renderer while the SDL window still exists, hence before
    // sdldestroywindow.
    detail::presentwindowgone(w);
    if (w->sdl) detail::sdldestroywindow(w);
    auto& v = livewindows();
    v.erase(std::remove(v.begin(), v.end(), w), v.end());
    auto& q = queue();
    // Drops what is still queued for the window, including anything its WM_DESTROY handler posted
    // to it. A quit posted there is a flag and survives.
    q.erase(std::remove_if(q.begin(), q.end(), [w](const msg& m) { return m.window == w; }), q.end());
    delete w;
    return 1;
}

int iswindow(hwnd w) { return detail::iswindowrecord(w) ? 1 : 0; }

// Returns whether the window was visible before, not whether the call worked; a dead handle also
// gives 0.
int showwindow(hwnd w, int cmd) {
    if (!detail::iswindowrecord(w)) return 0;
    int was = w->visible ? 1 : 0;
    bool wasminimized = w->minimized;
    switch (cmd) {
    case SW_HIDE:
        w->visible = false;
        w->style &= ~WS_VISIBLE;
        break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
        w->visible = true;
        w->style |= WS_VISIBLE;
        w->minimized = true;
        break;
    default:
        w->visible = true;
        w->style |= WS_VISIBLE;
        // Other show commands, SW_SHOW among them, make a minimized window visible but leave it
        // minimized.
        if (cmd == SW_RESTORE || cmd == SW_SHOWNORMAL) w->minimized = false;
        break;
    }
    if (cmd != SW_HIDE) w->repaint = true;
    if (w->sdl) {
        detail::sdlshow(w, cmd);
    } else if (!w->parent) {
        // Headless windows change state at once; the messages the window
        // system would send are sent here.
        if (w->minimized && !wasminimized) sendmessage(w, WM_SIZE, SIZE_MINIMIZED, 0);
        else if (!w->minimized && wasminimized)
            sendmessage(w, WM_SIZE, SIZE_RESTORED, makelparam(w->width, w->height));
    }
    return was;
}

// WM_CLOSE destroys the window, so w may be gone when this returns.
lresult defwindowproc(hwnd w, uint32_t message, wparam, lparam) {
    if (message == WM_CLOSE) destroywindow(w);
    return 0;
}

intptr_t getwindowlongptr(hwnd w, int index) {
    if (!detail::iswindowrecord(w)) return 0;
    switch (index) {
    case GWL_STYLE: return intptr_t(w->style);
    case GWL_EXSTYLE: return intptr_t(w->exstyle);
    case GWL_USERDATA: return w->userdata;
    default: return 0;
    }
}

// Returns the old value, so 0 can mean a bad handle, an unknown index or a value that was 0. A new
// style does not recompute full screen; setwindowpos does that.
intptr_t setwindowlongptr(hwnd w, int index, intptr_t value) {
    if (!detail::iswindowrecord(w)) return 0;
    intptr_t old = getwindowlongptr(w, index);
    switch (index) {
    case GWL_STYLE:
        w->style = uint32_t(value);
        w->visible = (w->style & WS_VISIBLE) != 0;
        break;
    case GWL_EXSTYLE: w->exstyle = uint32_t(value); break;
    case GWL_USERDATA: w->userdata = value; break;
    default: return 0;
    }
    return old;
}

int setwindowpos(hwnd w, hwnd after, int x, int y, int cx, int cy, uint32_t flags) {
    if (!detail::iswindowrecord(w)) return 0;
    bool resized = false;
    if (!(flags & SWP_NOMOVE)) {
        w->x = x;
        w->y = y;
    }
    if (!(flags & SWP_NOSIZE)) {
        cx = std::max(cx, 0);
        cy = std::max(cy, 0);
        // Compared before the new size is stored, so WM_SIZE is sent only for a real change.
        resized = cx != w->width || cy != w->height;
        w->width = cx;
        w->height = cy;
    }
    if (!(flags & SWP_NOZORDER)) {
        if (after == HWND_TOPMOST) w->topmost = true;
        else if (after == HWND_NOTOPMOST) w->topmost = false;
    }
    if (flags & SWP_SHOWWINDOW) {
        w->visible = true;
        w->style |= WS_VISIBLE;
    }
    if (flags & SWP_HIDEWINDOW) {
        w->visible = false;
        w->style &= ~WS_VISIBLE;
    }
    // Worked out again from the current style. Only the position is reset: the logical size stays
    // and is scaled up to the desktop.
    w->fullscreen = wantsfullscreen(w);
    if (w->fullscreen) {
        w->x = 0;
        w->y = 0;
    }
    w->repaint = true;  // placed, sized or shown anew: its picture is drawn again
    if (w->sdl) detail::sdlapplyplacement(w);
    detail::imeupdatewindow(w);
    // Comes last because the handler may destroy w; nothing reads the window afterwards.
    if (resized && !w->minimized) sendmessage(w, WM_SIZE, SIZE_RESTORED, makelparam(w->width, w->height));
    return 1;
}

int setwindowtext(hwnd w, std::string_view text) {
    if (!detail::iswindowrecord(w)) return 0;
    w->title.assign(text.data(), text.size());
    if (w->sdl) detail::sdlsettitle(w);
    return 1;
}

std::string getwindowtext(hwnd w) { return detail::iswindowrecord(w) ? w->title : std::string(); }

// A null argument matches anything. Only top-level windows are considered, and the oldest match
// wins.
hwnd findwindow(const char* classname, const char* windowname) {
    for (window* w : livewindows()) {
        if (w->parent) continue;
        if (classname && w->classname != classname) continue;
        if (windowname && w->title != windowname) continue;
        return w;
    }
    return nullptr;
}

int getclientrect(hwnd w, rect* r) {
    if (!detail::iswindowrecord(w) || !r) return 0;
    *r = rect{0, 0, w->width, w->height};
    return 1;
}

// Gives the area on the desktop, which differs from the logical size in getclientrect when the
// window is scaled.
int getwindowrect(hwnd w, rect* r) {
    if (!detail::iswindowrecord(w) || !r) return 0;
    int x = 0, y = 0, width = 0, height = 0;
    detail::windowgeometry(w, &x, &y, &width, &height);
    *r = rect{x, y, x + width, y + height};
    return 1;
}

// For a 640x480 client full screen on 1920x1080, client point (100, 100) becomes 240 + 225 = 465
// and 0 + 225 = 225.
int clienttoscreen(hwnd w, point* p) {
    if (!detail::iswindowrecord(w) || !p) return 0;
    detail::viewport v = detail::windowviewport(w);
    double sx = v.x + p->x * v.scale;
    double sy = v.y + p->y * v.scale;
    p->x = int32_t(std::floor(sx));
    p->y = int32_t(std::floor(sy));
    return 1;
}

int screentoclient(hwnd w, point* p) {
    if (!detail::iswindowrecord(w) || !p) return 0;
    detail::viewport v = detail::windowviewport(w);
    double cx = (p->x - v.x) / v.scale;
    double cy = (p->y - v.y) / v.scale;
    // Floor, not truncation, keeps points left of or above the client negative: at scale 2.25 and
    // origin 240, screen x 239 gives -0.44 and so -1, where a cast would give 0, inside the
    // client.
    p->x = int32_t(std::floor(cx));
    p->y = int32_t(std::floor(cy));
    return 1;
}

int isiconic(hwnd w) { return detail::iswindowrecord(w) && w->minimized ? 1 : 0; }
int istopmost(hwnd w) { return detail::iswindowrecord(w) && w->topmost ? 1 : 0; }

int getsystemmetrics(int index) {
    switch (index) {
    case SM_CXSCREEN: return detail::desktopwidth();
    case SM_CYSCREEN: return detail::desktopheight();
    default: return 0;  // frames and captions are drawn outside the client area
    }
}

// Takes the oldest match, which need not be at the front. Without PM_REMOVE it stays queued. The
// pending quit ignores the message range but is held back from calls with a window filter.
int peekmessage(msg* m, hwnd filter, uint32_t first, uint32_t last, uint32_t remove) {
    pumpbackend();
    auto& q = queue();
    for (auto it = q.begin(); it != q.end(); ++it) {
        if (!matches(*it, filter, first, last)) continue;
        if (m) *m = *it;
        if (remove & PM_REMOVE) q.erase(it);
        return 1;
    }
    // WM_QUIT comes once everything posted before it was taken.
    if (quitposted && !filter) {
        if (m) {
            *m = msg{};
            m->message = WM_QUIT;
            m->wParam = wparam(quitcode);
            m->time = timegettime();
        }
        // Clearing the flag makes the quit arrive once; a mere look leaves it pending.
        if (remove & PM_REMOVE) quitposted = false;
        return 1;
    }
    return 0;
}

int getmessage(msg* m, hwnd filter, uint32_t first, uint32_t last) {
    msg local;
    // The result depends on the message taken, so one is needed even when the caller wants none.
    if (!m) m = &local;
    while (!peekmessage(m, filter, first, last, PM_REMOVE)) {
        if (!issdl()) {
            // Headless there is nothing else that could post: an empty queue
            // would wait for ever, so it reads as the end of the pump.
            *m = msg{};
            m->message = WM_QUIT;
            return 0;
        }
        // Waits in slices of at most 100 ms; the next peekmessage turns the events into messages
        // and tests the filter again.
        detail::sdlwait(100);
    }
    return m->message == WM_QUIT ? 0 : 1;
}

// Only reports whether the message is a key press; no character message is posted.
int translatemessage(const msg* m) {
    if (!m) return 0;
    return (m->message == WM_KEYDOWN || m->message == WM_SYSKEYDOWN) ? 1 : 0;
}

// A message without a window, or for one no longer live, is dropped with 0.
lresult dispatchmessage(const msg* m) {
    if (!m || !detail::iswindowrecord(m->window) || !m->window->proc) return 0;
    return m->window->proc(m->window, m->message, m->wParam, m->lParam);
}

int postmessage(hwnd w, uint32_t message, wparam wp, lparam lp) {
    if (w && !detail::iswindowrecord(w)) return 0;
    // Only a WM_QUIT without a window becomes the quit flag; one addressed to a window is queued
    // like any other message.
    if (message == WM_QUIT && !w) {
        postquitmessage(int(wp));
        return 1;
    }
    detail::postmsg(w, message, wp, lp);
    return 1;
}

lresult sendmessage(hwnd w, uint32_t message, wparam wp, lparam lp) {
    if (!detail::iswindowrecord(w) || !w->proc) return 0;
    return w->proc(w, message, wp, lp);
}

void postquitmessage(int code) {
    quitposted = true;
    quitcode = code;
}

// Returns 1 when a message or quit is pending. Only calls that find nothing at first are counted.
// Headless, the clock jumps ahead by the whole timeout without sleeping.
int waitmessage(uint32_t timeoutms) {
    pumpbackend();
    if (!queue().empty() || quitposted) return 1;
    ++waits;
    lastwaitms = timeoutms;
    if (!issdl()) {
        advanceclock(timeoutms);
        return 0;
    }
    if (timeoutms == 0) return 0;
    // sdlwait only tells that an event is there. Pumping may yield no message at all, so the queue
    // is checked again.
    if (detail::sdlwait(timeoutms)) detail::sdlpump();
    return (!queue().empty() || quitposted) ? 1 : 0;
}

uint32_t waitcount() { return waits; }
uint32_t lastwait() { return lastwaitms; }
size_t queuedmessages() { return queue().size() + (quitposted ? 1 : 0); }

// ---- class icons (icons themselves are read in icon.cpp) -----------------

intptr_t getclasslongptr(hwnd w, int index) {
    if (!detail::iswindowrecord(w) || index != GCL_HICON) return 0;
    classrecord* c = findclass(w->classname.c_str());
    return c ? reinterpret_cast<intptr_t>(c->wc.hIcon) : 0;
}

intptr_t setclasslongptr(hwnd w, int index, intptr_t value) {
    if (!detail::iswindowrecord(w) || index != GCL_HICON) return 0;
    classrecord* c = findclass(w->classname.c_str());
    if (!c) return 0;
    intptr_t old = reinterpret_cast<intptr_t>(c->wc.hIcon);
    c->wc.hIcon = reinterpret_cast<hicon>(value);
    // The icon belongs to the class, so every existing SDL window of that class is updated too.
    for (window* x : livewindows())
        if (x->sdl && x->classname == c->name) detail::sdlseticon(x, c->wc.hIcon);
    return old;
}

hcursor loadcursor(hinstance instance, int id) {
    // One shared object, so every call returns the same pointer and the caller must not delete it.
    static cursor arrow{IDC_ARROW};
    if (!instance && id == IDC_ARROW) return &arrow;
    return nullptr;
}

// ---- cursor ----------------------------------------------------------------

namespace {
int headlesscursorx = 0;
int headlesscursory = 0;
}  // namespace

void detail::setheadlesscursor(int x, int y) {
    headlesscursorx = x;
    headlesscursory = y;
}

int getcursorpos(point* p) {
    if (!p) return 0;
    if (issdl()) {
        int x = 0, y = 0;
        if (!detail::sdlgetcursor(&x, &y)) return 0;
        p->x = x;
        p->y = y;
        return 1;
    }
    p->x = headlesscursorx;
    p->y = headlesscursory;
    return 1;
}

int setcursorpos(int x, int y) {
    if (issdl()) detail::sdlsetcursor(x, y);
    else detail::setheadlesscursor(x, y);
    return 1;
}

// Calls nest: after two hides the count is -2, and it takes two shows to reach 0 and bring the
// cursor back.
int showcursor(int show) {
    static int count = 0;
    count += show ? 1 : -1;
    if (issdl()) detail::sdlshowcursor(count >= 0);
    return count;
}

// ---- mutex -----------------------------------------------------------------

struct mutex {
    std::string name;
};

namespace {
std::vector<mutex*>& mutexes() {
    static std::vector<mutex*> v;
    return v;
}
}  // namespace

// Always makes a new object, even for a name in use, and existed tells the two cases apart. Each
// result needs its own closemutex, and the name counts as taken until the last one is closed. An
// empty name never matches.
mutex* createmutex(std::string_view name, int* existed) {
    bool found = false;
    for (mutex* m : mutexes())
        if (!name.empty() && m->name == name) found = true;
    if (existed) *existed = found ? 1 : 0;
    auto* m = new mutex{std::string(name)};
    mutexes().push_back(m);
    return m;
}

void closemutex(mutex* m) {
    if (!m) return;
    auto& v = mutexes();
    v.erase(std::remove(v.begin(), v.end(), m), v.end());
    delete m;
}

}  // namespace plat
