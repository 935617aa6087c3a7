// The input devices and the per-tick poll into the input block.
#include "jz3/inputstate.h"

#include <cstring>

#include "jz3/app.h"
#include "jz3/renderlist.h"
#include "jz3/sprite.h"

// ---- devices ----------------------------------------------------------------

jz3DXGInput::jz3DXGInput()
    : di(nullptr), hinstance(nullptr), hwnd(nullptr), keyboard(nullptr), keystate(nullptr), mouse(nullptr),
      joystick(nullptr) {}

jz3DXGInput::~jz3DXGInput() {
    delete[] keystate;
    keystate = nullptr;
    releasedevices();
}

void jz3DXGInput::releasedevices() {
    for (plat::inputdevice** d : {&keyboard, &mouse, &joystick}) {
        if (!*d) continue;
        plat::unacquire(*d);
        plat::releasedevice(*d);
        *d = nullptr;
    }
    if (di) plat::releaseinput(di);
    di = nullptr;
}

int jz3DXGInput::create(plat::hinstance instance, plat::hwnd window) {
    releasedevices();
    hinstance = instance;
    hwnd = window;
    di = plat::createinput(instance, window);
    return di ? 1 : 0;
}

int jz3DXGInput::createkeyboard() {
    if (!di) return 0;
    if (keyboard) {
        plat::unacquire(keyboard);
        plat::releasedevice(keyboard);
        keyboard = nullptr;
    }
    delete[] keystate;
    keystate = new uint8_t[256]();
    keyboard = plat::createkeyboard(di);
    if (!keyboard) return 0;
    return plat::acquire(keyboard) ? 1 : 0;
}

int jz3DXGInput::createmouse() {
    if (!di) return 0;
    if (mouse) {
        plat::unacquire(mouse);
        plat::releasedevice(mouse);
        mouse = nullptr;
    }
    mouse = plat::createmouse(di);
    if (!mouse) return 0;
    return plat::acquire(mouse) ? 1 : 0;
}

int jz3DXGInput::createjoystick() {
    if (!di) return 0;
    joystick = plat::createjoystick(di);
    if (!joystick) return 1;  // no controller attached is not an error
    joycaps = plat::joycaps{};
    if (!plat::getjoycaps(joystick, &joycaps)) return 0;
    joystate = plat::joystate{};
    plat::acquire(joystick);
    return 1;
}

void jz3DXGInput::acquire() {
    if (keyboard) plat::acquire(keyboard);
    if (joystick) plat::acquire(joystick);
}

void jz3DXGInput::unacquire() {
    if (keyboard) plat::unacquire(keyboard);
    if (joystick) plat::unacquire(joystick);
}

uint8_t* jz3DXGInput::readkeyboard() {
    if (keyboard && keystate && plat::getkeyboardstate(keyboard, keystate)) return keystate;
    // The keyboard was lost: rebuild the input object and read once more.
    // The mouse and the controller are made again too, so that a lost
    // keyboard does not stop the controller from being read.
    if (!create(hinstance, hwnd) || !createkeyboard()) return nullptr;
    createmouse();
    createjoystick();
    if (!plat::getkeyboardstate(keyboard, keystate)) return nullptr;
    return keystate;
}

int jz3DXGInput::polljoystick() {
    if (!joystick) return 1;
    if (!plat::polljoystick(joystick, &joystate)) {
        // An unplugged controller reads as centred with every button up,
        // so nothing stays held down for ever.
        joystate = plat::joystate{};
    }
    return 1;
}

// ---- the poll ---------------------------------------------------------------

void jz3DXGApp::getinputstate() {
    plat::point p;
    plat::getcursorpos(&p);
    plat::screentoclient(hwnd, &p);
    inputstate.mousex = p.x;
    inputstate.mousey = p.y;

    if (factive) {
        jz3buttonstep(inputstate.lbutton, (plat::getkeystate(plat::VK_LBUTTON) & 0x8000) != 0);
        jz3buttonstep(inputstate.rbutton, (plat::getkeystate(plat::VK_RBUTTON) & 0x8000) != 0);
        const uint8_t* keys = input.readkeyboard();
        // A keyboard that cannot be read even after the rebuild counts as
        // every key up, so no key stays held.
        for (int i = 0; i < inputstate.keycount && inputstate.keys; ++i) {
            jz3KeyState& k = inputstate.keys[i];
            bool down = keys && k.code >= 0 && k.code < 256 && (keys[k.code] & 0x80);
            jz3buttonstep(k.state, down);
        }
        input.polljoystick();
        if (input.joystick) {
            int32_t x = input.joystate.x;
            int32_t y = input.joystate.y;
            if (x < -100) {
                jz3buttonup(inputstate.joyright);
                jz3buttondown(inputstate.joyleft);
            } else if (x > 100) {
                jz3buttonup(inputstate.joyleft);
                jz3buttondown(inputstate.joyright);
            } else {
                jz3buttonup(inputstate.joyleft);
                jz3buttonup(inputstate.joyright);
            }
            if (y < -100) {
                jz3buttonup(inputstate.joydown);
                jz3buttondown(inputstate.joyup);
            } else if (y > 100) {
                jz3buttonup(inputstate.joyup);
                jz3buttondown(inputstate.joydown);
            } else {
                jz3buttonup(inputstate.joyup);
                jz3buttonup(inputstate.joydown);
            }
            for (int b = 0; b < 9; ++b) jz3buttonstep(inputstate.joybutton[b], (input.joystate.buttons[b] & 0x80) != 0);
        }
    } else {
        inputstate.joyleft = BUTTON_UP;
        inputstate.joyright = BUTTON_UP;
        inputstate.joyup = BUTTON_UP;
        inputstate.joydown = BUTTON_UP;
        for (jz3ButtonState& b : inputstate.joybutton) b = BUTTON_UP;
        inputstate.lbutton = BUTTON_UP;
        inputstate.rbutton = BUTTON_UP;
        for (int i = 0; i < inputstate.keycount && inputstate.keys; ++i) inputstate.keys[i].state = BUTTON_UP;
    }

    // A left press gives the keyboard focus to the sprite drawn on top under
    // the cursor in the last frame, or to none.
    if (inputstate.lbutton == BUTTON_PRESSED) {
        setactivesprite(nullptr);
        jz3Sprite* hit = nullptr;
        if (screen) {
            for (RenderNode* n = screen->lastframe; n; n = n->nextnode()) {
                jz3Sprite* s = n->sprite;
                if (!s) continue;  // destroyed since it was drawn
                s->setactive(0);
                if (s->texture && s->hittest(inputstate.mousex, inputstate.mousey)) hit = s;
            }
        }
        if (hit) {
            activesprite = hit;
            hit->setactive(1);
        }
    }
}
