// The application's input block and the devices it is read from.
//
// Once per tick the application polls the mouse, the keyboard and the first
// game controller and turns every button, key and stick direction into one
// of four states.  The block's layout is shared with every plug-in (the host
// publishes its address to them), so its field order and widths are fixed.
#pragma once
#include <cstdint>
#include "jz3/api.h"
#include "platform/input.h"
#include "platform/window.h"

enum jz3ButtonState : int32_t {
    BUTTON_UP = 0,        // not pressed
    BUTTON_PRESSED = 1,   // went down in this poll
    BUTTON_HELD = 2,      // still down
    BUTTON_RELEASED = 3,  // went up in this poll
};

// One poll's step of a state, from whether the input is down now.  Values
// other than the four states are left as they are.
inline void jz3buttondown(jz3ButtonState& s) {
    if (s == BUTTON_UP || s == BUTTON_RELEASED) s = BUTTON_PRESSED;
    else if (s == BUTTON_PRESSED) s = BUTTON_HELD;
}
inline void jz3buttonup(jz3ButtonState& s) {
    if (s == BUTTON_PRESSED || s == BUTTON_HELD) s = BUTTON_RELEASED;
    else if (s == BUTTON_RELEASED) s = BUTTON_UP;
}
inline void jz3buttonstep(jz3ButtonState& s, bool down) {
    if (down) jz3buttondown(s);
    else jz3buttonup(s);
}

// One entry of the registered-key table: a DirectInput key code (0-255, the
// index into the keyboard state) and its state.  The table belongs to the
// host; the library only updates the states.
struct jz3KeyState {
    int32_t code;
    jz3ButtonState state;
};

struct jz3InputState {
    int32_t mousex;             // cursor in client coordinates of the application window
    int32_t mousey;
    int32_t keycount;           // entries in keys
    jz3KeyState* keys;          // registered-key table, owned by the host
    jz3ButtonState lbutton;
    jz3ButtonState rbutton;
    jz3ButtonState joyleft;     // stick x below -100
    jz3ButtonState joyright;    // stick x above 100
    jz3ButtonState joyup;       // stick y below -100
    jz3ButtonState joydown;     // stick y above 100
    jz3ButtonState joybutton[9];
};

// The input devices of the application object.
class JZ3_API jz3DXGInput {
public:
    plat::input* di;
    plat::hinstance hinstance;
    plat::hwnd hwnd;
    plat::inputdevice* keyboard;
    uint8_t* keystate;            // 256 bytes, owned: the last keyboard state read
    plat::inputdevice* mouse;     // made and kept, never read
    plat::inputdevice* joystick;  // first game controller, or none
    plat::joycaps joycaps;
    plat::joystate joystate;      // last controller state read

    jz3DXGInput();
    ~jz3DXGInput();
    jz3DXGInput(const jz3DXGInput&) = delete;
    jz3DXGInput& operator=(const jz3DXGInput&) = delete;

    int create(plat::hinstance instance, plat::hwnd window);
    int createkeyboard();
    int createmouse();
    int createjoystick();
    void acquire();
    void unacquire();
    // The keyboard state, or none when it cannot be read even after the
    // devices were rebuilt.
    uint8_t* readkeyboard();
    int polljoystick();

private:
    void releasedevices();
};
