// Windows, window classes, the message queue and its pump, titles, icons and
// the cursor.
//
// With SDL each window is an SDL window and SDL's events become window
// messages (WM_* numbers as the system's code expects them; WM_CHAR carries
// code-page-932 bytes, a lead byte and then a trail byte).  Headless, windows
// are records and the queue is fed by tests through postmessage.
//
// Coordinates: a window's client area is measured in its logical pixels (the
// size the program asked for, 640 x 480 for the application window), even
// when the layer shows it scaled on the desktop; screen coordinates are
// desktop pixels.  clienttoscreen and screentoclient map between the two.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include "platform/api.h"
#include "platform/surface.h"

namespace plat {

struct window;
using hwnd = window*;
using hinstance = void*;  // a module instance; the layer only passes it along
using wparam = uintptr_t;
using lparam = intptr_t;
using lresult = intptr_t;
using wndproc = lresult (*)(hwnd, uint32_t, wparam, lparam);

struct icon;
using hicon = icon*;
struct cursor;
using hcursor = cursor*;

// Window messages.
inline constexpr uint32_t WM_NULL = 0x0000;
inline constexpr uint32_t WM_CREATE = 0x0001;
inline constexpr uint32_t WM_DESTROY = 0x0002;
inline constexpr uint32_t WM_MOVE = 0x0003;
inline constexpr uint32_t WM_SIZE = 0x0005;
inline constexpr uint32_t WM_ACTIVATE = 0x0006;
inline constexpr uint32_t WM_SETFOCUS = 0x0007;
inline constexpr uint32_t WM_KILLFOCUS = 0x0008;
inline constexpr uint32_t WM_SETTEXT = 0x000C;
inline constexpr uint32_t WM_PAINT = 0x000F;
inline constexpr uint32_t WM_CLOSE = 0x0010;
inline constexpr uint32_t WM_QUIT = 0x0012;
inline constexpr uint32_t WM_KEYDOWN = 0x0100;
inline constexpr uint32_t WM_KEYUP = 0x0101;
inline constexpr uint32_t WM_CHAR = 0x0102;
inline constexpr uint32_t WM_SYSKEYDOWN = 0x0104;
inline constexpr uint32_t WM_SYSKEYUP = 0x0105;
inline constexpr uint32_t WM_SYSCHAR = 0x0106;
inline constexpr uint32_t WM_INITDIALOG = 0x0110;
inline constexpr uint32_t WM_COMMAND = 0x0111;
inline constexpr uint32_t WM_TIMER = 0x0113;
inline constexpr uint32_t WM_MOUSEMOVE = 0x0200;
inline constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
inline constexpr uint32_t WM_LBUTTONUP = 0x0202;
inline constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
inline constexpr uint32_t WM_RBUTTONUP = 0x0205;
inline constexpr uint32_t WM_ENTERMENULOOP = 0x0211;
inline constexpr uint32_t WM_EXITMENULOOP = 0x0212;
inline constexpr uint32_t WM_USER = 0x0400;

// WM_SIZE wParam.
inline constexpr wparam SIZE_RESTORED = 0;
inline constexpr wparam SIZE_MINIMIZED = 1;
inline constexpr wparam SIZE_MAXIMIZED = 2;
// WM_ACTIVATE, low word of wParam.
inline constexpr wparam WA_INACTIVE = 0;
inline constexpr wparam WA_ACTIVE = 1;
inline constexpr wparam WA_CLICKACTIVE = 2;

// Virtual-key codes (WM_KEYDOWN and friends, getkeystate).
inline constexpr int VK_LBUTTON = 0x01;
inline constexpr int VK_RBUTTON = 0x02;
inline constexpr int VK_MBUTTON = 0x04;
inline constexpr int VK_BACK = 0x08;
inline constexpr int VK_TAB = 0x09;
inline constexpr int VK_RETURN = 0x0D;
inline constexpr int VK_SHIFT = 0x10;
inline constexpr int VK_CONTROL = 0x11;
inline constexpr int VK_MENU = 0x12;
inline constexpr int VK_PAUSE = 0x13;
inline constexpr int VK_CAPITAL = 0x14;
inline constexpr int VK_KANA = 0x15;
inline constexpr int VK_KANJI = 0x19;
inline constexpr int VK_ESCAPE = 0x1B;
inline constexpr int VK_CONVERT = 0x1C;
inline constexpr int VK_NONCONVERT = 0x1D;
inline constexpr int VK_SPACE = 0x20;
inline constexpr int VK_PRIOR = 0x21;
inline constexpr int VK_NEXT = 0x22;
inline constexpr int VK_END = 0x23;
inline constexpr int VK_HOME = 0x24;
inline constexpr int VK_LEFT = 0x25;
inline constexpr int VK_UP = 0x26;
inline constexpr int VK_RIGHT = 0x27;
inline constexpr int VK_DOWN = 0x28;
inline constexpr int VK_SNAPSHOT = 0x2C;
inline constexpr int VK_INSERT = 0x2D;
inline constexpr int VK_DELETE = 0x2E;
// '0'-'9' and 'A'-'Z' are their ASCII codes.
inline constexpr int VK_LWIN = 0x5B;
inline constexpr int VK_RWIN = 0x5C;
inline constexpr int VK_APPS = 0x5D;
inline constexpr int VK_NUMPAD0 = 0x60;  // to VK_NUMPAD9 = 0x69
inline constexpr int VK_MULTIPLY = 0x6A;
inline constexpr int VK_ADD = 0x6B;
inline constexpr int VK_SEPARATOR = 0x6C;
inline constexpr int VK_SUBTRACT = 0x6D;
inline constexpr int VK_DECIMAL = 0x6E;
inline constexpr int VK_DIVIDE = 0x6F;
inline constexpr int VK_F1 = 0x70;  // to VK_F24 = 0x87
inline constexpr int VK_F10 = 0x79;
inline constexpr int VK_F12 = 0x7B;
inline constexpr int VK_NUMLOCK = 0x90;
inline constexpr int VK_SCROLL = 0x91;
inline constexpr int VK_LSHIFT = 0xA0;
inline constexpr int VK_RSHIFT = 0xA1;
inline constexpr int VK_LCONTROL = 0xA2;
inline constexpr int VK_RCONTROL = 0xA3;
inline constexpr int VK_LMENU = 0xA4;
inline constexpr int VK_RMENU = 0xA5;
inline constexpr int VK_OEM_1 = 0xBA;
inline constexpr int VK_OEM_PLUS = 0xBB;
inline constexpr int VK_OEM_COMMA = 0xBC;
inline constexpr int VK_OEM_MINUS = 0xBD;
inline constexpr int VK_OEM_PERIOD = 0xBE;
inline constexpr int VK_OEM_2 = 0xBF;
inline constexpr int VK_OEM_3 = 0xC0;
inline constexpr int VK_OEM_4 = 0xDB;
inline constexpr int VK_OEM_5 = 0xDC;
inline constexpr int VK_OEM_6 = 0xDD;
inline constexpr int VK_OEM_7 = 0xDE;
inline constexpr int VK_OEM_102 = 0xE2;

// Window styles.
inline constexpr uint32_t WS_OVERLAPPED = 0x00000000;
inline constexpr uint32_t WS_MAXIMIZEBOX = 0x00010000;
inline constexpr uint32_t WS_MINIMIZEBOX = 0x00020000;
inline constexpr uint32_t WS_THICKFRAME = 0x00040000;
inline constexpr uint32_t WS_SYSMENU = 0x00080000;
inline constexpr uint32_t WS_CAPTION = 0x00C00000;
inline constexpr uint32_t WS_CLIPCHILDREN = 0x02000000;
inline constexpr uint32_t WS_CLIPSIBLINGS = 0x04000000;
inline constexpr uint32_t WS_VISIBLE = 0x10000000;
inline constexpr uint32_t WS_CHILD = 0x40000000;
inline constexpr uint32_t WS_POPUP = 0x80000000;
inline constexpr uint32_t WS_OVERLAPPEDWINDOW = 0x00CF0000;
// Class styles.
inline constexpr uint32_t CS_VREDRAW = 0x0001;
inline constexpr uint32_t CS_HREDRAW = 0x0002;

inline constexpr int CW_USEDEFAULT = int(0x80000000u);

// showwindow commands.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOWMAXIMIZED = 3;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_RESTORE = 9;

// setwindowpos.
inline const hwnd HWND_TOP = nullptr;
inline const hwnd HWND_TOPMOST = reinterpret_cast<hwnd>(intptr_t(-1));
inline const hwnd HWND_NOTOPMOST = reinterpret_cast<hwnd>(intptr_t(-2));
inline constexpr uint32_t SWP_NOSIZE = 0x0001;
inline constexpr uint32_t SWP_NOMOVE = 0x0002;
inline constexpr uint32_t SWP_NOZORDER = 0x0004;
inline constexpr uint32_t SWP_NOREDRAW = 0x0008;
inline constexpr uint32_t SWP_NOACTIVATE = 0x0010;
inline constexpr uint32_t SWP_SHOWWINDOW = 0x0040;
inline constexpr uint32_t SWP_HIDEWINDOW = 0x0080;
inline constexpr uint32_t SWP_NOOWNERZORDER = 0x0200;

// getwindowlongptr / setwindowlongptr, setclasslongptr.
inline constexpr int GWL_STYLE = -16;
inline constexpr int GWL_EXSTYLE = -20;
inline constexpr int GWL_USERDATA = -21;
inline constexpr int GCL_HICON = -14;

// getsystemmetrics.  The desktop's window manager draws frames and captions
// outside the client area, so the frame and caption sizes are 0 and a
// window's size is its client size.
inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
inline constexpr int SM_CYCAPTION = 4;
inline constexpr int SM_CXFIXEDFRAME = 7;
inline constexpr int SM_CYFIXEDFRAME = 8;

// PeekMessage.
inline constexpr uint32_t PM_NOREMOVE = 0x0000;
inline constexpr uint32_t PM_REMOVE = 0x0001;

// loadcursor: the system arrow.
inline constexpr int IDC_ARROW = 32512;

// The window class record (WNDCLASSA) and the creation record
// (CREATESTRUCTA), members in their traditional order.
struct wndclass {
    uint32_t style = 0;
    wndproc lpfnWndProc = nullptr;
    int cbClsExtra = 0;
    int cbWndExtra = 0;
    hinstance hInstance = nullptr;
    hicon hIcon = nullptr;
    hcursor hCursor = nullptr;
    intptr_t hbrBackground = 0;
    const char* lpszMenuName = nullptr;
    const char* lpszClassName = nullptr;
};

struct createstruct {
    void* lpCreateParams = nullptr;
    hinstance hInstance = nullptr;
    void* hMenu = nullptr;
    hwnd hwndParent = nullptr;
    int cy = 0;
    int cx = 0;
    int y = 0;
    int x = 0;
    int32_t style = 0;
    const char* lpszName = nullptr;
    const char* lpszClass = nullptr;
    uint32_t dwExStyle = 0;
};

struct msg {
    hwnd window = nullptr;
    uint32_t message = 0;
    wparam wParam = 0;
    lparam lParam = 0;
    uint32_t time = 0;
    point pt;
};

// Low and high words of a 32-bit message parameter.
constexpr uint32_t loword(uintptr_t v) { return uint32_t(v & 0xFFFF); }
constexpr uint32_t hiword(uintptr_t v) { return uint32_t((v >> 16) & 0xFFFF); }
constexpr lparam makelparam(int lo, int hi) { return lparam((uint32_t(lo) & 0xFFFF) | ((uint32_t(hi) & 0xFFFF) << 16)); }

// Window classes.  registerclass returns 0 when the record has no name or
// procedure, or a class of that name is registered already.
PLAT_API int registerclass(const wndclass& wc);
PLAT_API int unregisterclass(const char* classname, hinstance instance);

// Makes a window of a registered class.  WM_CREATE is sent (to the class's
// procedure) before the call returns, with lParam the address of a
// createstruct whose lpCreateParams is param; a -1 from it destroys the
// window again and the result is none.  None also when the class is unknown
// or (SDL) the window cannot be opened; the reason is written to stderr.
// A top-level window whose style has WS_POPUP without WS_CAPTION is shown
// as borderless desktop full screen; its client area keeps the size asked
// for and is scaled to the desktop with its aspect ratio kept.
PLAT_API hwnd createwindowex(uint32_t exstyle, const char* classname, const char* windowname,
                             uint32_t style, int x, int y, int width, int height, hwnd parent,
                             void* menu, hinstance instance, void* param);
// Sends WM_DESTROY and removes the window.  1 when it existed.
PLAT_API int destroywindow(hwnd w);
PLAT_API int iswindow(hwnd w);
PLAT_API int showwindow(hwnd w, int cmd);
PLAT_API lresult defwindowproc(hwnd w, uint32_t message, wparam wp, lparam lp);

PLAT_API intptr_t getwindowlongptr(hwnd w, int index);
// GWL_STYLE restyles the window (caption or borderless); the new size and
// position take effect with the next setwindowpos.
PLAT_API intptr_t setwindowlongptr(hwnd w, int index, intptr_t value);
// Moves and sizes the window (outer size; equal to the client size here).
// A size change sends WM_SIZE (SIZE_RESTORED) before the call returns, as
// the system's code expects.
PLAT_API int setwindowpos(hwnd w, hwnd after, int x, int y, int cx, int cy, uint32_t flags);
PLAT_API int setwindowtext(hwnd w, std::string_view text);  // CP932
PLAT_API std::string getwindowtext(hwnd w);
// The window of that class and title (either may be null: any).
PLAT_API hwnd findwindow(const char* classname, const char* windowname);
PLAT_API int getclientrect(hwnd w, rect* r);
PLAT_API int getwindowrect(hwnd w, rect* r);
PLAT_API int clienttoscreen(hwnd w, point* p);
PLAT_API int screentoclient(hwnd w, point* p);
// Whether the window is shown minimised, and the topmost flag last set.
PLAT_API int isiconic(hwnd w);
PLAT_API int istopmost(hwnd w);
PLAT_API int getsystemmetrics(int index);

// The message queue.  Posted messages are taken in order; with SDL the
// window system's events are translated first.  A message taken for WM_QUIT
// ends a pump.
PLAT_API int peekmessage(msg* m, hwnd filter, uint32_t first, uint32_t last, uint32_t remove);
// Waits for a message (no timeout) and takes it; 0 for WM_QUIT, else 1.
PLAT_API int getmessage(msg* m, hwnd filter, uint32_t first, uint32_t last);
// Character messages are made by the layer when it translates key events,
// so this only reports whether m is a key message.
PLAT_API int translatemessage(const msg* m);
PLAT_API lresult dispatchmessage(const msg* m);
PLAT_API int postmessage(hwnd w, uint32_t message, wparam wp, lparam lp);
PLAT_API lresult sendmessage(hwnd w, uint32_t message, wparam wp, lparam lp);
PLAT_API void postquitmessage(int code);
// The idle wait: returns as soon as a message is queued (1), or after
// timeoutms milliseconds without one (0), never later.  With SDL the
// process sleeps meanwhile.  Headless there is nothing to wait for: the
// clock is moved on by the time waited (so a test's pump runs in simulated
// time) and the request is counted.
PLAT_API int waitmessage(uint32_t timeoutms);
// Headless: how many idle waits were made and how long the last one was.
PLAT_API uint32_t waitcount();
PLAT_API uint32_t lastwait();
// Messages queued now (not yet taken).
PLAT_API size_t queuedmessages();

// Icons and cursors.  loadicon finds the icon resource id (resources group,
// type "ICON", an .ico file's bytes); loadiconfile reads an .ico file and
// takes the image closest to cx x cy.  None when not found or not readable.
PLAT_API hicon loadicon(hinstance instance, int id);
PLAT_API hicon loadiconfile(std::string_view path, int cx, int cy);
PLAT_API int destroyicon(hicon i);
// The icon's size (0 x 0 for none).
PLAT_API point iconsize(hicon i);
// GCL_HICON: the icon of the window's class (shown by its windows); returns
// the previous one.
PLAT_API intptr_t setclasslongptr(hwnd w, int index, intptr_t value);
PLAT_API intptr_t getclasslongptr(hwnd w, int index);
// The system arrow for IDC_ARROW with no instance; otherwise none.
PLAT_API hcursor loadcursor(hinstance instance, int id);

// The mouse cursor, in screen coordinates.
PLAT_API int getcursorpos(point* p);
PLAT_API int setcursorpos(int x, int y);
PLAT_API int showcursor(int show);

// A named mutex of this process (the single-instance check).  *existed is
// set when one of that name already exists.
struct mutex;
PLAT_API mutex* createmutex(std::string_view name, int* existed);
PLAT_API void closemutex(mutex* m);

}  // namespace plat
