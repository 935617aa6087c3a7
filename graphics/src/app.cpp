// The window classes, the message pump, the fixed-rate loop and the scene
// base.
#include "jz3/app.h"

#include <cmath>
#include <cstdio>

#include "jz3/renderlist.h"
#include "jz3/sound.h"
#include "jz3/sprite.h"
#include "platform/clock.h"
#include "platform/ime.h"
#include "platform/msgbox.h"


namespace {

const char* const caption = "jz3DXGDll";
// Null until jz3DXGApp::create has brought up input and graphics, so a caller of jz3getinstance
// before that point gets null.
plat::hinstance moduleinstance = nullptr;

}  // namespace

plat::hinstance jz3getinstance() { return moduleinstance; }

// ---- jz3Window --------------------------------------------------------------

jz3Window::jz3Window() { setname("jz3Window", "jz3Window class"); }

// The window itself is not destroyed here. Its user-data slot is cleared only if it still holds
// this object; after that wndproc finds a null pointer and leaves messages to the default
// procedure.
jz3Window::~jz3Window() {
    // Messages that still reach the window must not find this object.
    if (hwnd && plat::iswindow(hwnd) && plat::getwindowlongptr(hwnd, plat::GWL_USERDATA) == reinterpret_cast<intptr_t>(this))
        plat::setwindowlongptr(hwnd, plat::GWL_USERDATA, 0);
}

// Only the pointers are kept, so the strings must outlive this object. Set them before create: the
// class registration, the window title and the mutex name in checkinstance all read them.
void jz3Window::setname(const char* window, const char* cls) {
    windowname = window;
    classname = cls;
}

// The instance and the parent are stored first because initclass and initstruct read them from the
// members. The class must be registered before createwindow can name it.
int jz3Window::create(plat::hinstance instance, int iconid, int showcmd, plat::hwnd parent) {
    hinstance = instance;
    hwndparent = parent;
    plat::wndclass wc;
    initclass(wc, iconid);
    plat::createstruct cs;
    initstruct(cs);
    if (!plat::registerclass(wc)) return 0;
    return createwindow(cs, showcmd);
}

// Passes this as the creation parameter, which wndproc picks up in WM_CREATE. The member hwnd is
// set only after createwindowex returns, so a handler that runs during creation must use the
// handle it is given, not the member.
int jz3Window::createwindow(plat::createstruct& cs, int showcmd) {
    plat::hwnd w = plat::createwindowex(0, cs.lpszClass, cs.lpszName, uint32_t(cs.style), cs.x, cs.y, cs.cx, cs.cy,
                                        cs.hwndParent, cs.hMenu, cs.hInstance, this);
    if (!w) return 0;
    hwnd = w;
    plat::showwindow(hwnd, showcmd);
    return 1;
}

plat::lresult jz3Window::wmproc(plat::hwnd window, uint32_t message, plat::wparam wp, plat::lparam lp) {
    return plat::defwindowproc(window, message, wp, lp);
}

void jz3Window::initclass(plat::wndclass& wc, int iconid) {
    wc = plat::wndclass{};
    wc.style = plat::CS_HREDRAW | plat::CS_VREDRAW;
    wc.lpfnWndProc = &jz3Window::wndproc;
    wc.hInstance = hinstance;
    wc.hbrBackground = 5;
    wc.hIcon = plat::loadicon(hinstance, iconid);
    wc.hCursor = plat::loadcursor(hinstance, iconid);
    // No cursor resource shares the icon's id, so the system arrow is used.
    if (!wc.hCursor) wc.hCursor = plat::loadcursor(nullptr, plat::IDC_ARROW);
    wc.lpszClassName = classname;
}

void jz3Window::initstruct(plat::createstruct& cs) {
    cs = plat::createstruct{};
    cs.hInstance = hinstance;
    cs.hwndParent = hwndparent;
    cs.x = plat::CW_USEDEFAULT;
    cs.y = plat::CW_USEDEFAULT;
    cs.cx = plat::CW_USEDEFAULT;
    cs.cy = plat::CW_USEDEFAULT;
    uint32_t style = plat::WS_OVERLAPPEDWINDOW | plat::WS_CLIPSIBLINGS | plat::WS_CLIPCHILDREN;
    if (hwndparent) style |= plat::WS_CHILD;
    cs.style = int32_t(style);
    cs.lpszName = windowname;
    cs.lpszClass = classname;
}

// Leads from the system's plain callback to the object. WM_CREATE brings the this pointer and
// stores it in the window's user data; later messages read it back from there. Messages that
// Windows sends before WM_CREATE find the slot empty and get default handling.
plat::lresult jz3Window::wndproc(plat::hwnd window, uint32_t message, plat::wparam wp, plat::lparam lp) {
    jz3Window* self = nullptr;
    if (message == plat::WM_CREATE) {
        auto* cs = reinterpret_cast<plat::createstruct*>(lp);
        self = cs ? static_cast<jz3Window*>(cs->lpCreateParams) : nullptr;
        plat::setwindowlongptr(window, plat::GWL_USERDATA, reinterpret_cast<intptr_t>(self));
    } else {
        self = reinterpret_cast<jz3Window*>(plat::getwindowlongptr(window, plat::GWL_USERDATA));
    }
    if (!self) return plat::defwindowproc(window, message, wp, lp);
    return self->wmproc(window, message, wp, lp);
}

// ---- jz3App -----------------------------------------------------------------

jz3App::jz3App() = default;

jz3App::~jz3App() {
    if (mutex) plat::closemutex(mutex);
    mutex = nullptr;
}

plat::lresult jz3App::wmproc(plat::hwnd window, uint32_t message, plat::wparam wp, plat::lparam lp) {
    switch (message) {
    case plat::WM_CREATE: return 0;
    case plat::WM_DESTROY: plat::postquitmessage(0); return 0;
    default: return plat::defwindowproc(window, message, wp, lp);
    }
}

// The mutex is created even when several instances are allowed, so a later instance that does not
// allow them can still detect this one. On refusal the running window, found by both class and
// title, is made topmost without being moved or resized. The handle is kept in either case and
// closed by the destructor.
int jz3App::checkinstance(int allowmulti) {
    int existed = 0;
    mutex = plat::createmutex(windowname ? windowname : "", &existed);
    if (allowmulti) return 1;
    if (existed) {
        if (plat::hwnd other = plat::findwindow(classname, windowname))
            plat::setwindowpos(other, plat::HWND_TOPMOST, 0, 0, 0, 0, plat::SWP_NOSIZE | plat::SWP_NOMOVE);
        return 0;
    }
    return 1;
}

int jz3App::create(plat::hinstance instance, char* commandline, int allowmulti, int iconid) {
    if (!checkinstance(allowmulti)) return 0;
    cmdline = commandline;
    return jz3Window::create(instance, iconid, plat::SW_SHOWNORMAL, nullptr);
}

// Messages come first: loop runs only when the queue is empty. WM_QUIT ends the pump with its exit
// code; a loop that returns 0 ends it with the wParam of the last dispatched message, or 0 if
// there was none.
int jz3App::run() {
    plat::msg m;
    plat::wparam lastwparam = 0;
    for (;;) {
        if (plat::peekmessage(&m, nullptr, 0, 0, plat::PM_REMOVE)) {
            if (m.message == plat::WM_QUIT) return int(m.wParam);
            lastwparam = m.wParam;
            plat::translatemessage(&m);
            plat::dispatchmessage(&m);
        } else if (!loop()) {
            return int(lastwparam);
        }
    }
}

int jz3App::loop() { return 1; }

// ---- jz3DXGApp --------------------------------------------------------------

jz3DXGApp::jz3DXGApp() {
    inputstate = jz3InputState{};
}

// The FPS sprite and the scene are deleted while sound and the s_app pointers are still set, so
// their destructors can still reach them. The active sprite is borrowed and only forgotten. Each
// s_app is cleared only if it points to this object.
jz3DXGApp::~jz3DXGApp() {
    delete fpssprite;
    fpssprite = nullptr;
    delete scene;
    scene = nullptr;
    delete sound;
    sound = nullptr;
    activesprite = nullptr;
    if (jz3DXGAppScene::s_app == this) jz3DXGAppScene::s_app = nullptr;
    if (jz3DXGObject::s_app == this) jz3DXGObject::s_app = nullptr;
}

// The window comes first because input, sound and graphics all need its handle. A failure of the
// window, keyboard, mouse or graphics returns 0; a missing joystick is ignored and failed sound
// only gives a warning.
int jz3DXGApp::create(plat::hinstance instance, char* commandline, int width, int height, int windowed, int iconid) {
    if (!jz3App::create(instance, commandline, 1, iconid)) return 0;
    if (!input.create(instance, hwnd)) {
        plat::messagebox("DirectInputの作成に失敗しました。", caption);
        return 0;
    }
    if (!input.createkeyboard()) {
        plat::messagebox("DirectInputの初期化に失敗しました。", caption);
        return 0;
    }
    if (!input.createmouse()) {
        plat::messagebox("DirectInputの初期化に失敗しました。", caption);
        return 0;
    }
    input.createjoystick();
    sound = new jz3Sound;
    if (!sound->create(hwnd)) plat::messagebox("DirectSoundの初期化に失敗しました。音声の再生が出来ません。", caption);
    if (!jz3DXG::create(hwnd, width, height, windowed)) return 0;
    moduleinstance = instance;
    // Both pointers are set before the first sprite is made below.
    jz3DXGAppScene::s_app = this;
    jz3DXGObject::s_app = this;
    fpssprite = new jz3Sprite;
    fpssprite->create("FPS", 28, 16, 0, 0);
    fpssprite->settextcolor(255, 255, 255);
    fpssprite->fill(uint16_t(0));
    fpssprite->setposition(0, 0);
    // Taken last, so that the time spent on set-up does not count as due ticks.
    lasttime = double(plat::timegettime());
    return 1;
}

void jz3DXGApp::initstruct(plat::createstruct& cs) {
    cs = plat::createstruct{};
    cs.hInstance = hinstance;
    cs.hwndParent = hwndparent;
    // The drawing area plus both frame edges and 2 pixels: 640 wide with a frame of 3 gives 640 +
    // 6 + 2 = 648. The position below needs this result: on a 1920-pixel screen x is (1920 - 648)
    // / 2 = 636.
    cs.cx = s_screenwidth + 2 * plat::getsystemmetrics(plat::SM_CXFIXEDFRAME) + 2;
    cs.cy = s_screenheight + plat::getsystemmetrics(plat::SM_CYCAPTION) + 2 * plat::getsystemmetrics(plat::SM_CYFIXEDFRAME) + 2;
    uint32_t style = plat::WS_CAPTION | plat::WS_SYSMENU | plat::WS_MINIMIZEBOX | plat::WS_MAXIMIZEBOX;
    if (hwndparent) style |= plat::WS_CHILD;
    cs.style = int32_t(style);
    cs.x = (plat::getsystemmetrics(plat::SM_CXSCREEN) - cs.cx) / 2;
    cs.y = (plat::getsystemmetrics(plat::SM_CYSCREEN) - cs.cy) / 2;
    cs.lpszName = windowname;
    cs.lpszClass = classname;
}

// Runs every tick that is due, then draws at most one frame. Returning 0 makes run end the
// program, so waiting and being minimized both return 1.
int jz3DXGApp::loop() {
    double now = double(plat::timegettime());
    if (now < lasttime) lasttime = double(plat::timegettime());  // the millisecond counter wrapped
    now = double(plat::timegettime());
    double elapsed = std::fabs(now - lasttime);
    if (elapsed < tickperiod) {
        // Nothing is due: sleep in the layer until a message arrives or the
        // next tick is due, instead of asking for messages again at once.
        double wait = std::ceil(lasttime + tickperiod - now);
        if (wait > 0) plat::waitmessage(uint32_t(std::fmin(wait, std::ceil(tickperiod))));
        return 1;
    }
    // Must be computed before the loop below uses up elapsed.
    rate = 1000 / elapsed;
    // Catches up one tick at a time and leaves the remainder for the next call. With a tickperiod
    // of 16 and 40 ms elapsed, two ticks run, lasttime moves on by 32 and 8 ms carry over. The
    // rate of 25 is added once per tick, so slow frames weigh more in the average.
    while (elapsed >= tickperiod) {
        ratesum += rate;
        tickcount += 1;
        elapsed -= tickperiod;
        getinputstate();
        renderinit();
        lasttime += tickperiod;
    }
    // Ticks go on while the window is minimized; only drawing stops.
    if (fminimized) return 1;
    if (tickcount >= 60 && fshowfps) {
        char text[32];
        std::snprintf(text, sizeof text, "%d", int(ratesum * (1.0 / 60)));
        tickcount = 0;
        ratesum = 0;
        if (fpssprite) {
            fpssprite->fill(uint16_t(0));
            fpssprite->textout(1, 1, text, 0, nullptr);
        }
    }
    jz3Sprite::s_texmanager.updateall();
    if (!render()) return 0;
    // Drawn after the scene, so the number lies on top of it.
    if (fshowfps && fpssprite) {
        if (!fpssprite->render(nullptr, 1)) return 0;
    }
    if (!screen || !screen->present()) return 0;
    return 1;
}

plat::lresult jz3DXGApp::wmproc(plat::hwnd window, uint32_t message, plat::wparam wp, plat::lparam lp) {
    switch (message) {
    case plat::WM_DESTROY: plat::postquitmessage(0); return 0;
    case plat::WM_MOVE: return 0;
    // Windows also sends this when the window is first shown, which happens before jz3DXG::create
    // runs; hence the tests of screen.
    case plat::WM_SIZE:
        if (wp == plat::SIZE_MINIMIZED) {
            input.unacquire();
            fminimized = 1;
        } else if (wp == plat::SIZE_MAXIMIZED) {
            fullscreen();
            if (screen) screen->resetdevicesafe();
        } else if (wp == plat::SIZE_RESTORED) {
            input.acquire();
            fminimized = 0;
            if (screen) screen->resetdevicesafe();
        }
        return 0;
    case plat::WM_ACTIVATE:
        // The high word carries the minimized state, so only the low word tells whether the window
        // is active.
        if (plat::loword(wp) != plat::WA_INACTIVE) {
            factive = 1;
            input.acquire();
        } else {
            factive = 0;
            input.unacquire();
        }
        return 0;
    case plat::WM_KEYDOWN:
        // Destroying the window brings WM_DESTROY, which posts the quit message that ends run.
        if (wp == plat::wparam(plat::VK_ESCAPE) || wp == plat::wparam(plat::VK_F12)) plat::destroywindow(window);
        return 0;
    case plat::WM_CHAR:
        if (activesprite) activesprite->onchar(int(wp));
        return 0;
    case plat::WM_SYSKEYUP:
        // Alt+Enter arrives as a system key. If the display mode cannot be switched, the program
        // quits.
        if (wp == plat::wparam(plat::VK_RETURN)) {
            if (!screen || !screen->togglemode()) plat::postquitmessage(0);
        }
        return 0;
    // A menu runs its own message loop, so run does not get to call loop until the menu closes.
    case plat::WM_ENTERMENULOOP: input.unacquire(); return 0;
    case plat::WM_EXITMENULOOP: input.acquire(); return 0;
    default: return plat::defwindowproc(window, message, wp, lp);
    }
}

int jz3DXGApp::initscene(int, void*) { return 1; }
int jz3DXGApp::renderinit() { return scene ? scene->renderinit() : 1; }
int jz3DXGApp::render() { return scene ? scene->render() : 1; }

// Later WM_CHAR messages go to this sprite; null stops the forwarding. The app does not own the
// sprite.
void jz3DXGApp::setactivesprite(jz3Sprite* sprite) {
    activesprite = sprite;
    if (hwnd) plat::immassociatecontext(hwnd, nullptr);
    if (sprite) sprite->setactive(1);
}

// Clears the sprite so that an old number does not show before the next count is written.
int jz3DXGApp::showfps(int flag) {
    fshowfps = flag;
    if (fpssprite) fpssprite->clear(1);
    return 1;
}

void jz3DXGApp::setbackcolor(uint8_t r, uint8_t g, uint8_t b) {
    jz3DXGClear::setbackcolor(r, g, b);
    if (screen) screen->fullredraw = 1;
}

void jz3DXGApp::shake(int dx, int dy) {
    if (screen) screen->shake(dx, dy);
}

void jz3DXGApp::flip() {
    if (screen) screen->present();
}

// Without a screen this reports success, unlike fullscreen and windowmode, which return 0.
int jz3DXGApp::changescreensize(int width, int height) {
    if (!screen) return 1;
    return screen->changescreensize(width, height);
}

int jz3DXGApp::fullscreen() { return screen ? screen->fullscreen() : 0; }
int jz3DXGApp::windowmode() { return screen ? screen->windowmode() : 0; }
int jz3DXGApp::isfullscreen() { return s_fwindowed ? 0 : 1; }
int jz3DXGApp::canwindowmode() { return screen && screen->displaymode ? screen->displaymode->fcanwindow : 0; }

// ---- scenes -----------------------------------------------------------------

jz3DXGApp* jz3DXGAppScene::s_app = nullptr;

// Refreshes the app's input as the scene is built, so that it does not start with the state left
// from the last tick.
jz3DXGAppScene::jz3DXGAppScene() {
    if (s_app) s_app->getinputstate();
}

jz3DXGAppScene::~jz3DXGAppScene() = default;

// By default a scene just passes the call to its child, and so on down the chain; without a child
// it returns 1, which keeps the main loop running.
int jz3DXGAppScene::render() { return child ? child->render() : 1; }
int jz3DXGAppScene::renderinit() { return child ? child->renderinit() : 1; }

// The pointer is reset so that render and renderinit stop forwarding. Without a child the call
// does nothing.
void jz3DXGAppScene::deletechild() {
    delete child;
    child = nullptr;
}
