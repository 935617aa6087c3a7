// The screen device: back buffer, presenting device and the display modes.
#include "jz3/screen.h"

#include "jz3/blitters.h"
#include "jz3/renderlist.h"
#include "jz3/sprite.h"
#include "platform/cpu.h"
#include "platform/dialog.h"
#include "platform/msgbox.h"

namespace {

const char* const caption = "jz3DXGDll";

// The two formats a back buffer may take. initdisplay puts both the desktop's format and the
// adapter's modes through this test.
bool is16bit(int format) { return format == plat::fmt_r5g6b5 || format == plat::fmt_x1r5g5b5; }

// Marks a reset or mode switch as under way for as long as it lives.
struct resetscope {
    // A count, not a yes/no flag, because scopes nest: fullscreen holds one while resetdevice and
    // then createdevice add theirs. The destructor steps it back on early returns too.
    int& flag;
    explicit resetscope(int& f) : flag(f) { ++flag; }
    ~resetscope() { --flag; }
};

}  // namespace

// ---- display modes ----------------------------------------------------------

jz3DXGDisplayMode::jz3DXGDisplayMode() {
    // Window size around the drawing area: a frame on both sides, a caption only on top. With a
    // width of 640 and a frame of 3 this gives 646.
    outerwidth = jz3DXGBase::s_screenwidth + 2 * plat::getsystemmetrics(plat::SM_CXFIXEDFRAME);
    outerheight = jz3DXGBase::s_screenheight + plat::getsystemmetrics(plat::SM_CYCAPTION) +
                  2 * plat::getsystemmetrics(plat::SM_CYFIXEDFRAME);
}

// A non-null savedmode means the display is switched. Its contents are not used for the way back:
// a null mode asks for the desktop's registered settings.
jz3DXGDisplayMode::~jz3DXGDisplayMode() {
    if (savedmode) {
        plat::changedisplaysettings(nullptr, 0);
        delete savedmode;
        savedmode = nullptr;
    }
}

// Settles the back buffer format and whether window mode is possible. A 16-bit desktop lends its
// own format and allows both modes; any other desktop forces full screen in a 16-bit mode of the
// adapter.
int jz3DXGDisplayMode::initdisplay(plat::hwnd w, int width, int height, int windowed) {
    window = w;
    setscreensize(width, height);
    plat::displaymode desktop;
    if (!plat::getadapterdisplaymode(&desktop)) {
        plat::messagebox("ディスプレイモードの取得に失敗しました。", caption);
        return 0;
    }
    // Clears what setscreensize does not touch: the size lives in the two statics and is copied
    // back in below.
    jz3DXGBase::s_d3dpp = jz3PresentParams{};
    if (is16bit(desktop.format)) {
        // Must be set before tofullscreen, since changedisplay asks the display for this format
        // and falls back to r5g6b5 while it is 0.
        jz3DXGBase::s_d3dpp.backbufferformat = desktop.format;
        fcanwindow = 1;
        if (windowed) jz3DXGBase::s_fwindowed = windowed;
        else tofullscreen();
    } else {
        int found = 0;
        // The first 16-bit mode listed decides the format; its width and height are not looked at.
        for (const plat::displaymode& m : plat::enumadaptermodes()) {
            if (is16bit(m.format)) {
                found = m.format;
                break;
            }
        }
        if (!found) {
            plat::messagebox("この機種では、16ビットカラーモードをサポートしていません。\nアプリケーションは実行できません。",
                             "jz3DXGDll.dll");
            return 0;
        }
        jz3DXGBase::s_d3dpp.backbufferformat = found;
        fcanwindow = 0;
        tofullscreen();  // window mode is impossible here
    }
    jz3DXGBase::s_d3dpp.backbufferwidth = jz3DXGBase::s_screenwidth;
    jz3DXGBase::s_d3dpp.backbufferheight = jz3DXGBase::s_screenheight;
    jz3DXGBase::s_d3dpp.backbuffercount = 1;
    jz3DXGBase::s_d3dpp.windowed = 1;  // the device always runs windowed; full screen is the window's
    return 1;
}

// Keeps the outer size in step with the drawing area, and switches the display again if it is
// already switched.
void jz3DXGDisplayMode::setscreensize(int width, int height) {
    jz3DXGBase::s_screenwidth = width;
    jz3DXGBase::s_screenheight = height;
    outerwidth = width + 2 * plat::getsystemmetrics(plat::SM_CXFIXEDFRAME);
    outerheight = height + plat::getsystemmetrics(plat::SM_CYCAPTION) + 2 * plat::getsystemmetrics(plat::SM_CYFIXEDFRAME);
    // The record has to go first: changedisplay returns at once while savedmode is set, so the new
    // size would never reach the display.
    if (savedmode) {
        plat::changedisplaysettings(nullptr, 0);
        delete savedmode;
        savedmode = nullptr;
        tofullscreen();
    }
}

// Clears s_fwindowed before the switch and leaves it cleared on failure; a caller that wants to
// stay in window mode has to put it back, as jz3DXGScreen::fullscreen does.
int jz3DXGDisplayMode::tofullscreen() {
    jz3DXGBase::s_fwindowed = 0;
    return changedisplay();
}

int jz3DXGDisplayMode::changedisplay() {
    // Already switched, so repeated calls are harmless and the first record is kept.
    if (savedmode) return 1;
    savedmode = new plat::displaymode{plat::getsystemmetrics(plat::SM_CXSCREEN),
                                      plat::getsystemmetrics(plat::SM_CYSCREEN), plat::fmt_unknown};
    plat::displaymode mode{jz3DXGBase::s_screenwidth, jz3DXGBase::s_screenheight,
                           jz3DXGBase::s_d3dpp.backbufferformat ? jz3DXGBase::s_d3dpp.backbufferformat
                                                                : int(plat::fmt_r5g6b5)};
    int r = plat::changedisplaysettings(&mode, plat::CDS_FULLSCREEN);
    if (r == plat::DISP_CHANGE_SUCCESSFUL) return 1;
    // A switch that did not happen leaves no record, so the next attempt
    // really tries again instead of reporting success at once.
    delete savedmode;
    savedmode = nullptr;
    if (r == plat::DISP_CHANGE_RESTART)
        plat::messagebox("解像度を変更するには再起動が必要です。\nディスプレイの設定で、カラーモードを16bit(ハイカラー）に設定し、再起動してください。",
                         caption);
    else
        plat::messagebox("ディスプレイモードの変更に失敗しました。", caption);
    return 0;
}

// Refuses without changing anything when the desktop cannot hold a window of this format.
// jz3DXGScreen::windowmode tests the same flag before it lets the textures go.
int jz3DXGDisplayMode::towindow() {
    if (!fcanwindow) return 0;
    jz3DXGBase::s_fwindowed = 1;
    if (savedmode) {
        plat::changedisplaysettings(nullptr, 0);
        delete savedmode;
        savedmode = nullptr;
    }
    return 1;
}

// For a screen 1024 wide and an outer width of 646 this is (1024 - 646) / 2 = 189. It turns
// negative when the window is larger than the screen.
int jz3DXGDisplayMode::centredx() const { return (plat::getsystemmetrics(plat::SM_CXSCREEN) - outerwidth) / 2; }
int jz3DXGDisplayMode::centredy() const { return (plat::getsystemmetrics(plat::SM_CYSCREEN) - outerheight) / 2; }

// A popup has no border, so full screen uses the plain screen size at 0, 0; a captioned window
// needs the outer size to leave the same drawing area.
void jz3DXGDisplayMode::setwindowstyle() {
    if (!jz3DXGBase::s_fwindowed) {
        plat::setwindowlongptr(window, plat::GWL_STYLE, intptr_t(plat::WS_POPUP | plat::WS_VISIBLE));
        plat::setwindowpos(window, nullptr, 0, 0, jz3DXGBase::s_screenwidth, jz3DXGBase::s_screenheight,
                           plat::SWP_NOZORDER | plat::SWP_NOREDRAW | plat::SWP_SHOWWINDOW);
    } else {
        plat::setwindowlongptr(window, plat::GWL_STYLE,
                               intptr_t(plat::WS_VISIBLE | plat::WS_CAPTION | plat::WS_SYSMENU | plat::WS_MINIMIZEBOX |
                                        plat::WS_MAXIMIZEBOX));
        plat::setwindowpos(window, nullptr, centredx(), centredy(), outerwidth, outerheight,
                           plat::SWP_NOZORDER | plat::SWP_SHOWWINDOW);
    }
}

// Runs once the device and back buffer exist. In full screen SWP_NOMOVE makes the zero position
// ignored; in window mode the window is also taken out of the topmost group.
void jz3DXGDisplayMode::placewindow() {
    if (!jz3DXGBase::s_fwindowed) {
        plat::setwindowpos(window, nullptr, 0, 0, jz3DXGBase::s_screenwidth, jz3DXGBase::s_screenheight,
                           plat::SWP_NOMOVE | plat::SWP_NOREDRAW | plat::SWP_SHOWWINDOW | plat::SWP_NOOWNERZORDER);
    } else {
        plat::setwindowpos(window, plat::HWND_NOTOPMOST, centredx(), centredy(), outerwidth, outerheight,
                           plat::SWP_SHOWWINDOW);
    }
}

// ---- screen -----------------------------------------------------------------

jz3DXGScreen::~jz3DXGScreen() {
    // The backdrop was given addresses of this object's members, so it is detached before they go.
    // displaymode is deleted last: its window is needed here, and its destructor puts the
    // desktop's mode back.
    if (displaymode) plat::setmessageboxbackdrop(displaymode->window, nullptr);
    jz3listdeleteall(lastframe);
    jz3Sprite::s_texmanager.freeall();
    delete blitters;
    blitters = nullptr;
    releasedevice();
    delete displaymode;
    displaymode = nullptr;
}

void jz3DXGScreen::releasedevice() {
    delete jz3DXGBase::s_backbuffer;
    jz3DXGBase::s_backbuffer = nullptr;
    plat::destroydisplay(device);
    device = nullptr;
}

int jz3DXGScreen::create(plat::hwnd window, int width, int height, int windowed) {
    resetscope busy(fresetting);
    // Set ahead of the display mode object, whose constructor computes the outer size from them.
    jz3DXGBase::s_screenwidth = width;
    jz3DXGBase::s_screenheight = height;
    // Reads s_fcanmmx, so checkmmx must have run before.
    blitters = new jz3SpriteRender(jz3DXGBase::s_fcanmmx ? jz3blitselect() : jz3blitplain());
    displaymode = new jz3DXGDisplayMode;
    if (!displaymode->initdisplay(window, width, height, windowed)) return 0;
    // Message boxes are drawn in this window over its frame, once it has
    // one.
    plat::dialogbackdrop boxes;
    // These are addresses of the pointers, not of the device and surface themselves, which
    // resetdevice replaces.
    boxes.device = &device;
    boxes.frame = &jz3DXGBase::s_backbuffer;
    boxes.src = &srcrect;
    boxes.dest = &destrect;
    plat::setmessageboxbackdrop(window, &boxes);
    return createdevice();
}

// Overwrites device and s_backbuffer without freeing them, so releasedevice must come first when
// they exist. displaymode must be set up already.
int jz3DXGScreen::createdevice() {
    resetscope busy(fresetting);
    int w = jz3DXGBase::s_screenwidth;
    int h = jz3DXGBase::s_screenheight;
    int format = jz3DXGBase::s_d3dpp.backbufferformat;
    plat::hwnd window = displaymode->window;
    srcrect = plat::rect{0, 0, w, h};
    destrect = srcrect;  // a device creation drops any shake offset
    jz3DXGBase::s_d3dpp.backbufferwidth = w;
    jz3DXGBase::s_d3dpp.backbufferheight = h;
    displaymode->setwindowstyle();

    // Both attempts make the same call; devicetype records which one gave the device.
    devicetype = 1;
    device = plat::createdisplay(window, w, h, format);
    if (!device) {
        devicetype = 2;
        device = plat::createdisplay(window, w, h, format);
    }
    if (!device) {
        // Last resort: full screen only.
        displaymode->changedisplay();
        devicetype = 1;
        device = plat::createdisplay(window, w, h, format);
        if (!device) {
            devicetype = 2;
            device = plat::createdisplay(window, w, h, format);
        }
        // Only a device gained this way gives up window mode. The style is applied again because
        // the first call may have made a captioned window.
        if (device) {
            displaymode->fcanwindow = 0;
            jz3DXGBase::s_fwindowed = 0;
            displaymode->setwindowstyle();
        }
    }
    if (!device) {
        plat::messagebox("Direct3DDeviceの作成に失敗しました。", caption);
        return 0;
    }
    jz3DXGBase::s_backbuffer = plat::surface::create(w, h, format);
    if (!jz3DXGBase::s_backbuffer) {
        plat::messagebox("BackBufferの取得に失敗しました。", caption);
        return 0;
    }
    displaymode->placewindow();
    return 1;
}

int jz3DXGScreen::resetdevice() {
    resetscope busy(fresetting);
    releasedevice();
    if (!createdevice()) return 0;
    // Pixels are saved before the surfaces are released and then made anew. When createdevice
    // fails, the textures are left alone.
    jz3Sprite::s_texmanager.backupall();
    jz3Sprite::s_texmanager.releaseall();
    jz3Sprite::s_texmanager.restoreall();
    jz3DXGClear::clearall();
    // The new back buffer holds nothing of the last frame, so a partial redraw would not fill it.
    fullredraw = 1;
    return 1;
}

// While a reset is under way this does nothing and reports success, so a call from inside one
// cannot start a second.
int jz3DXGScreen::resetdevicesafe() {
    if (fresetting) return 1;
    return resetdevice();
}

int jz3DXGScreen::present() {
    if (!blitters) return 0;
    // Counts as changed unless the flush says otherwise.
    int changed = 1;
    if (!blitters->flush(lastframe, fullredraw, &changed)) return 0;
    // A frame the flush left as it was is shown again only when the layer
    // needs it (a new offset, an exposed or resized window).
    if (device && jz3DXGBase::s_backbuffer)
        plat::presentframe(device, jz3DXGBase::s_backbuffer, &srcrect, &destrect, changed != 0);
    // Reached only after a successful flush; a failed one leaves the modified marks for the next
    // try.
    jz3Sprite::s_texmanager.clearmodified();
    return 1;
}

int jz3DXGScreen::fullscreen() {
    if (!jz3DXGBase::s_fwindowed) return 1;
    resetscope busy(fresetting);
    // tofullscreen clears the flag even when it fails, so the old value is kept for the way back.
    int was = jz3DXGBase::s_fwindowed;
    jz3Sprite::s_texmanager.backupall();
    jz3Sprite::s_texmanager.releaseall();
    if (!displaymode->tofullscreen()) {
        // The display did not change: stay in window mode with every
        // texture back, rather than run on with none.
        jz3DXGBase::s_fwindowed = was;
        jz3Sprite::s_texmanager.restoreall();
        fullredraw = 1;
        return 0;
    }
    // Called directly because resetdevicesafe would return at once with this scope's count raised.
    resetdevice();
    return 1;
}

// Returns 1 also where a window is impossible, so success does not prove that the mode changed.
int jz3DXGScreen::windowmode() {
    if (jz3DXGBase::s_fwindowed || !displaymode->fcanwindow) return 1;
    resetscope busy(fresetting);
    jz3Sprite::s_texmanager.backupall();
    jz3Sprite::s_texmanager.releaseall();
    if (!displaymode->towindow()) return 0;
    resetdevice();
    return 1;
}

int jz3DXGScreen::togglemode() { return jz3DXGBase::s_fwindowed ? fullscreen() : windowmode(); }

int jz3DXGScreen::changescreensize(int width, int height) {
    resetscope busy(fresetting);
    // Comes before the reset, which takes the size of the new back buffer from the statics set
    // here.
    displaymode->setscreensize(width, height);
    resetdevice();
    return 1;
}

// Moves only the destination: shake(4, -2) at 640 x 480 gives 4, -2, 644, 478. Offsets do not add
// up, and shake(0, 0) puts the picture back.
void jz3DXGScreen::shake(int dx, int dy) {
    destrect = plat::rect{dx, dy, jz3DXGBase::s_screenwidth + dx, jz3DXGBase::s_screenheight + dy};
}

// ---- the screen part of the application -------------------------------------

jz3DXG::jz3DXG() = default;

jz3DXG::~jz3DXG() {
    delete screen;
    screen = nullptr;
}

void jz3DXG::checkmmx() { jz3DXGBase::s_fcanmmx = plat::hascpufeature(plat::cpu_mmx) ? 1 : 0; }

// The MMX check comes first because the screen chooses its blitters by it. On failure the screen
// object stays and is freed by the destructor.
int jz3DXG::create(plat::hwnd window, int width, int height, int windowed) {
    checkmmx();
    screen = new jz3DXGScreen;
    return screen->create(window, width, height, windowed);
}
