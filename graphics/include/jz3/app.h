// The application framework: a small window class hierarchy, the message
// pump, the fixed-rate loop that runs whenever the queue is empty, and the
// scene base class that programs derive their scenes from.
//
// jz3Window wraps one window and routes its messages to the virtual wmproc;
// jz3App adds the command line, the single-instance mutex and the pump;
// jz3DXGApp adds the screen, the input devices and block, the sound device,
// the current scene and the loop.  There is one application object per
// process.  Field and virtual-function order is part of the library's
// interface: other deliverables read fields directly and derive from these.
#pragma once
#include <cstdint>

#include "jz3/api.h"
#include "jz3/inputstate.h"
#include "jz3/screen.h"
#include "platform/window.h"

class jz3Sprite;
class jz3Sound;
class jz3DXGAppScene;

class JZ3_API jz3Window {
public:
    plat::hinstance hinstance = nullptr;
    plat::hwnd hwnd = nullptr;        // the created window
    plat::hwnd hwndparent = nullptr;  // set: child window
    const char* windowname = nullptr; // not owned; also the name of the single-instance mutex
    const char* classname = nullptr;  // not owned

    jz3Window();
    jz3Window(const jz3Window&) = delete;
    jz3Window& operator=(const jz3Window&) = delete;
    virtual ~jz3Window();
    virtual int create(plat::hinstance instance, int iconid, int showcmd, plat::hwnd parent);
    virtual plat::lresult wmproc(plat::hwnd window, uint32_t message, plat::wparam wp, plat::lparam lp);
    virtual void initclass(plat::wndclass& wc, int iconid);
    virtual void initstruct(plat::createstruct& cs);

    void setname(const char* window, const char* cls);
    int createwindow(plat::createstruct& cs, int showcmd);
    // The procedure of every jz3Window class: finds the object of the window
    // and hands the message to its wmproc.
    static plat::lresult wndproc(plat::hwnd window, uint32_t message, plat::wparam wp, plat::lparam lp);
};

class JZ3_API jz3App : public jz3Window {
public:
    char* cmdline = nullptr;          // the command line given to create; the host reads and clears it
    plat::mutex* mutex = nullptr;

    jz3App();
    ~jz3App() override;
    plat::lresult wmproc(plat::hwnd window, uint32_t message, plat::wparam wp, plat::lparam lp) override;
    // The message pump: messages while there are any, the idle pass when
    // there are none.  Ends with WM_QUIT (its code is the result) or when
    // the idle pass returns 0.
    virtual int run();
    virtual int loop();
    using jz3Window::create;
    virtual int create(plat::hinstance instance, char* commandline, int allowmulti, int iconid);

    int checkinstance(int allowmulti);
};

class JZ3_API jz3DXGApp : public jz3App, public jz3DXG {
public:
    jz3InputState inputstate;         // published to the plug-ins
    jz3Sound* sound = nullptr;        // owned
    jz3DXGAppScene* scene = nullptr;  // owned; the host writes it to switch scenes
    jz3DXGInput input;
    double lasttime = 0;              // milliseconds: time of the last tick
    int fminimized = 0;
    int factive = 1;                  // input is read only while active
    jz3Sprite* activesprite = nullptr;  // keyboard focus: receives WM_CHAR
    double rate = 0;                  // 1000 / milliseconds of the last pass that ran ticks
    double ratesum = 0;               // sum of rate over the ticks counted in tickcount
    int tickcount = 0;                // ticks since the frame counter was last drawn
    jz3Sprite* fpssprite = nullptr;   // owned: the frame counter
    int fshowfps = 1;

    // The tick period in milliseconds.
    static constexpr double tickperiod = 16.66646640625;

    jz3DXGApp();
    ~jz3DXGApp() override;

    plat::lresult wmproc(plat::hwnd window, uint32_t message, plat::wparam wp, plat::lparam lp) override;
    void initstruct(plat::createstruct& cs) override;
    int loop() override;
    virtual int initscene(int kind, void* data);
    virtual int renderinit();
    virtual int render();

    using jz3App::create;
    int create(plat::hinstance instance, char* commandline, int width, int height, int windowed, int iconid);
    void getinputstate();
    void setactivesprite(jz3Sprite* sprite);
    int showfps(int flag);
    void setbackcolor(uint8_t r, uint8_t g, uint8_t b);
    void shake(int dx, int dy);
    void flip();
    int changescreensize(int width, int height);
    int fullscreen();
    int windowmode();
    int isfullscreen();
    int canwindowmode();
};

class JZ3_API jz3DXGAppScene {
public:
    jz3DXGAppScene* child = nullptr;  // owned; deleted only by deletechild

    // Polls input once when an application exists, so a press of the tick
    // that built the scene is already held in the scene's first tick.
    jz3DXGAppScene();
    jz3DXGAppScene(const jz3DXGAppScene&) = delete;
    jz3DXGAppScene& operator=(const jz3DXGAppScene&) = delete;
    virtual ~jz3DXGAppScene();
    virtual int render();
    virtual int renderinit();

    void deletechild();

    static jz3DXGApp* s_app;
};

// The module instance given to jz3DXGApp::create: bitmap resources and the
// movie window use it.
JZ3_API plat::hinstance jz3getinstance();
