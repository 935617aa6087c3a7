// Keyboard, mouse and game controller.
//
// The keyboard is read as 256 bytes indexed by DirectInput key code (the
// numbers scripts use for registered keys; 0x80 set while the key is down),
// mapped from the physical key through a full scan-code table, Japanese keys
// included.  The mouse buttons are read through getkeystate.  The first game
// controller gives two axes scaled to -1000..1000 and its buttons.  With SDL
// the states come from SDL; headless they are what a test injected.
#pragma once
#include <cstdint>
#include "platform/api.h"
#include "platform/window.h"

namespace plat {

// DirectInput key codes.
enum : uint8_t {
    DIK_ESCAPE = 0x01, DIK_1 = 0x02, DIK_2 = 0x03, DIK_3 = 0x04, DIK_4 = 0x05, DIK_5 = 0x06,
    DIK_6 = 0x07, DIK_7 = 0x08, DIK_8 = 0x09, DIK_9 = 0x0A, DIK_0 = 0x0B, DIK_MINUS = 0x0C,
    DIK_EQUALS = 0x0D, DIK_BACK = 0x0E, DIK_TAB = 0x0F,
    DIK_Q = 0x10, DIK_W = 0x11, DIK_E = 0x12, DIK_R = 0x13, DIK_T = 0x14, DIK_Y = 0x15,
    DIK_U = 0x16, DIK_I = 0x17, DIK_O = 0x18, DIK_P = 0x19, DIK_LBRACKET = 0x1A,
    DIK_RBRACKET = 0x1B, DIK_RETURN = 0x1C, DIK_LCONTROL = 0x1D,
    DIK_A = 0x1E, DIK_S = 0x1F, DIK_D = 0x20, DIK_F = 0x21, DIK_G = 0x22, DIK_H = 0x23,
    DIK_J = 0x24, DIK_K = 0x25, DIK_L = 0x26, DIK_SEMICOLON = 0x27, DIK_APOSTROPHE = 0x28,
    DIK_GRAVE = 0x29, DIK_LSHIFT = 0x2A, DIK_BACKSLASH = 0x2B,
    DIK_Z = 0x2C, DIK_X = 0x2D, DIK_C = 0x2E, DIK_V = 0x2F, DIK_B = 0x30, DIK_N = 0x31,
    DIK_M = 0x32, DIK_COMMA = 0x33, DIK_PERIOD = 0x34, DIK_SLASH = 0x35, DIK_RSHIFT = 0x36,
    DIK_MULTIPLY = 0x37, DIK_LMENU = 0x38, DIK_SPACE = 0x39, DIK_CAPITAL = 0x3A,
    DIK_F1 = 0x3B, DIK_F2 = 0x3C, DIK_F3 = 0x3D, DIK_F4 = 0x3E, DIK_F5 = 0x3F, DIK_F6 = 0x40,
    DIK_F7 = 0x41, DIK_F8 = 0x42, DIK_F9 = 0x43, DIK_F10 = 0x44, DIK_NUMLOCK = 0x45,
    DIK_SCROLL = 0x46, DIK_NUMPAD7 = 0x47, DIK_NUMPAD8 = 0x48, DIK_NUMPAD9 = 0x49,
    DIK_SUBTRACT = 0x4A, DIK_NUMPAD4 = 0x4B, DIK_NUMPAD5 = 0x4C, DIK_NUMPAD6 = 0x4D,
    DIK_ADD = 0x4E, DIK_NUMPAD1 = 0x4F, DIK_NUMPAD2 = 0x50, DIK_NUMPAD3 = 0x51,
    DIK_NUMPAD0 = 0x52, DIK_DECIMAL = 0x53, DIK_OEM_102 = 0x56, DIK_F11 = 0x57, DIK_F12 = 0x58,
    DIK_F13 = 0x64, DIK_F14 = 0x65, DIK_F15 = 0x66,
    DIK_KANA = 0x70, DIK_ABNT_C1 = 0x73, DIK_CONVERT = 0x79, DIK_NOCONVERT = 0x7B,
    DIK_YEN = 0x7D, DIK_ABNT_C2 = 0x7E, DIK_NUMPADEQUALS = 0x8D, DIK_PREVTRACK = 0x90,
    DIK_CIRCUMFLEX = 0x90, DIK_AT = 0x91, DIK_COLON = 0x92, DIK_UNDERLINE = 0x93,
    DIK_KANJI = 0x94, DIK_STOP = 0x95, DIK_AX = 0x96, DIK_UNLABELED = 0x97,
    DIK_NEXTTRACK = 0x99, DIK_NUMPADENTER = 0x9C, DIK_RCONTROL = 0x9D, DIK_MUTE = 0xA0,
    DIK_CALCULATOR = 0xA1, DIK_PLAYPAUSE = 0xA2, DIK_MEDIASTOP = 0xA4, DIK_VOLUMEDOWN = 0xAE,
    DIK_VOLUMEUP = 0xB0, DIK_WEBHOME = 0xB2, DIK_NUMPADCOMMA = 0xB3, DIK_DIVIDE = 0xB5,
    DIK_SYSRQ = 0xB7, DIK_RMENU = 0xB8, DIK_PAUSE = 0xC5, DIK_HOME = 0xC7, DIK_UP = 0xC8,
    DIK_PRIOR = 0xC9, DIK_LEFT = 0xCB, DIK_RIGHT = 0xCD, DIK_END = 0xCF, DIK_DOWN = 0xD0,
    DIK_NEXT = 0xD1, DIK_INSERT = 0xD2, DIK_DELETE = 0xD3, DIK_LWIN = 0xDB, DIK_RWIN = 0xDC,
    DIK_APPS = 0xDD, DIK_POWER = 0xDE, DIK_SLEEP = 0xDF, DIK_WAKE = 0xE3,
    DIK_WEBSEARCH = 0xE5, DIK_WEBFAVORITES = 0xE6, DIK_WEBREFRESH = 0xE7, DIK_WEBSTOP = 0xE8,
    DIK_WEBFORWARD = 0xE9, DIK_WEBBACK = 0xEA, DIK_MYCOMPUTER = 0xEB, DIK_MAIL = 0xEC,
    DIK_MEDIASELECT = 0xED,
};

// The DirectInput key code of an SDL scancode (SDL_Scancode value), 0 for
// keys that have none; and the virtual-key code of the same key.
PLAT_API uint8_t dikfromscancode(int scancode);
PLAT_API int vkfromscancode(int scancode);

// The input object and its devices (the DirectInput object, the keyboard,
// mouse and controller devices of the system's code).
struct input;
struct inputdevice;

// Controller capabilities and one reading.
struct joycaps {
    int32_t axes = 0;
    int32_t buttons = 0;
};
struct joystate {
    int32_t x = 0;             // -1000 (left) .. 1000 (right)
    int32_t y = 0;             // -1000 (up) .. 1000 (down)
    uint8_t buttons[32] = {};  // 0x80 while down
};

// None when input cannot be opened for the window.
PLAT_API input* createinput(hinstance instance, hwnd w);
PLAT_API void releaseinput(input* in);
PLAT_API inputdevice* createkeyboard(input* in);
PLAT_API inputdevice* createmouse(input* in);
// The first attached game controller; none when there is none (not an
// error).
PLAT_API inputdevice* createjoystick(input* in);
PLAT_API int getjoycaps(inputdevice* d, joycaps* caps);
PLAT_API int acquire(inputdevice* d);
PLAT_API void unacquire(inputdevice* d);
PLAT_API void releasedevice(inputdevice* d);
// The 256-byte keyboard state.  0 when the device cannot be read.
PLAT_API int getkeyboardstate(inputdevice* keyboard, uint8_t* state256);
// One controller reading.  0 when the controller is no longer attached:
// the caller treats it as centred with every button up.
PLAT_API int polljoystick(inputdevice* joystick, joystate* out);

// GetKeyState: the high bit (0x8000, so the short is negative) is set while
// the key or mouse button is down.
PLAT_API int16_t getkeystate(int vk);

// Headless injection.  Keys by DirectInput code; mouse buttons by VK_LBUTTON,
// VK_RBUTTON, VK_MBUTTON; the cursor in screen coordinates; the controller
// attached or not with its reading; a keyboard whose reads fail.
PLAT_API void injectkey(uint8_t dik, bool down);
PLAT_API void injectmousebutton(int vk, bool down);
PLAT_API void injectcursorpos(int x, int y);
PLAT_API void injectjoystick(bool attached, const joystate& state);
PLAT_API void setkeyboardfailure(bool fail);
// Everything up, cursor at (0, 0), no controller, reads succeed.
PLAT_API void resetinjectedinput();

}  // namespace plat
