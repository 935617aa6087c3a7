// The screen device and the two display modes.
//
// All drawing happens in software into one 16-bit back buffer (the render
// lists and blitters); the screen owns that buffer and the device that shows
// it in the application window, chooses the pixel format, and switches
// between window mode and full screen.  A shake offset moves the presented
// frame inside the window.
#pragma once
#include <cstdint>

#include "jz3/api.h"
#include "jz3/texture.h"
#include "platform/present.h"
#include "platform/surface.h"
#include "platform/window.h"

class RenderNode;
class jz3SpriteRender;

// Window sizes and the desktop switch for the two display modes.
class JZ3_API jz3DXGDisplayMode {
public:
    int fcanwindow = 0;                    // the desktop's own format is 16-bit: window mode possible
    plat::displaymode* savedmode = nullptr;  // owned; present while the display is switched
    int outerwidth = 0;                    // window size in window mode
    int outerheight = 0;
    plat::hwnd window = nullptr;           // the application window, given to initdisplay

    jz3DXGDisplayMode();
    ~jz3DXGDisplayMode();
    jz3DXGDisplayMode(const jz3DXGDisplayMode&) = delete;
    jz3DXGDisplayMode& operator=(const jz3DXGDisplayMode&) = delete;

    // Pixel format and present parameters for the window.
    int initdisplay(plat::hwnd window, int width, int height, int windowed);
    void setscreensize(int width, int height);
    int tofullscreen();
    int changedisplay();
    int towindow();
    // Window style and placement for the current mode, before and after the
    // device is made.
    void setwindowstyle();
    void placewindow();
    // The window-mode position: centred on the desktop.
    int centredx() const;
    int centredy() const;
};

class JZ3_API jz3DXGScreen {
public:
    jz3DXGDisplayMode* displaymode = nullptr;  // owned
    int devicetype = 0;                        // 1 for the first choice, 2 for the fallback
    int fullredraw = 0;                        // next present redraws everything
    RenderNode* lastframe = nullptr;           // owned nodes: what the last present drew
    jz3SpriteRender* blitters = nullptr;       // owned: pixel loops of the flushes
    plat::rect srcrect;                        // (0, 0, width, height)
    plat::rect destrect;                       // srcrect moved by the shake offset
    plat::display* device = nullptr;           // owned: shows the back buffer in the window
    int fresetting = 0;                        // a device reset or mode switch is under way

    jz3DXGScreen() = default;
    ~jz3DXGScreen();
    jz3DXGScreen(const jz3DXGScreen&) = delete;
    jz3DXGScreen& operator=(const jz3DXGScreen&) = delete;

    int create(plat::hwnd window, int width, int height, int windowed);
    int createdevice();
    int resetdevice();
    // Recreates the device unless a reset or mode switch is already under
    // way: a size message that arrives in the middle of one must not start
    // a second.
    int resetdevicesafe();
    // Flushes the render lists into the back buffer and shows it.
    int present();
    int fullscreen();
    int windowmode();
    int togglemode();
    int changescreensize(int width, int height);
    void shake(int dx, int dy);

private:
    void releasedevice();
};

// The part of the application object that holds the screen.
class JZ3_API jz3DXG : public jz3DXGBase {
public:
    jz3DXGScreen* screen = nullptr;  // owned

    jz3DXG();
    virtual ~jz3DXG();
    jz3DXG(const jz3DXG&) = delete;
    jz3DXG& operator=(const jz3DXG&) = delete;

    int create(plat::hwnd window, int width, int height, int windowed);
    static void checkmmx();
};
