// Keyboard, mouse buttons and the first game controller.
#include "platform/input.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/init.h"
#include "window_internal.h"

namespace plat {

struct input {
    hinstance instance = nullptr;
    hwnd window = nullptr;
};

enum class devicekind { keyboard, mouse, joystick };

// One record serves all three kinds. joy, instanceid and lost carry meaning only for a joystick,
// and the readers check kind before using a device.
struct inputdevice {
    devicekind kind = devicekind::keyboard;
    input* owner = nullptr;
    bool acquired = false;
    SDL_Joystick* joy = nullptr;  // SDL: the opened controller
    // SDL's id for the opened controller, -1 until one is opened. joystickremoved matches on it,
    // and a headless joystick keeps -1.
    int instanceid = -1;
    bool lost = false;             // the controller was unplugged
};

namespace {

// Asked afresh at each call, so a later init() takes effect at once.
bool issdl() { return current() == backend::sdl; }

// One physical key: its SDL scancode, its DirectInput code (the scan code
// of the key on a PC keyboard, 0x80 added for the extended keys) and the
// virtual key its WM_KEYDOWN carries.  Letters, digits and punctuation are
// named by their place on the keyboard; on a Japanese keyboard the keys
// beside Enter and the top row report the same places, and the five
// Japanese keys have codes of their own.
struct keyrow {
    int scancode;
    uint8_t dik;
    int vk;
};

// The only source of key mappings, used both through the tables by scancode and by direct scans
// for a virtual key. Several scancodes may share a code, as the two backslash keys do, and several
// rows may share a virtual key, as left and right Shift do. A virtual key of 0 means the key has
// none.
constexpr keyrow keytable[] = {
    {SDL_SCANCODE_ESCAPE, DIK_ESCAPE, VK_ESCAPE},
    {SDL_SCANCODE_1, DIK_1, '1'}, {SDL_SCANCODE_2, DIK_2, '2'}, {SDL_SCANCODE_3, DIK_3, '3'},
    {SDL_SCANCODE_4, DIK_4, '4'}, {SDL_SCANCODE_5, DIK_5, '5'}, {SDL_SCANCODE_6, DIK_6, '6'},
    {SDL_SCANCODE_7, DIK_7, '7'}, {SDL_SCANCODE_8, DIK_8, '8'}, {SDL_SCANCODE_9, DIK_9, '9'},
    {SDL_SCANCODE_0, DIK_0, '0'},
    {SDL_SCANCODE_MINUS, DIK_MINUS, VK_OEM_MINUS},
    {SDL_SCANCODE_EQUALS, DIK_EQUALS, VK_OEM_PLUS},
    {SDL_SCANCODE_BACKSPACE, DIK_BACK, VK_BACK},
    {SDL_SCANCODE_TAB, DIK_TAB, VK_TAB},
    {SDL_SCANCODE_Q, DIK_Q, 'Q'}, {SDL_SCANCODE_W, DIK_W, 'W'}, {SDL_SCANCODE_E, DIK_E, 'E'},
    {SDL_SCANCODE_R, DIK_R, 'R'}, {SDL_SCANCODE_T, DIK_T, 'T'}, {SDL_SCANCODE_Y, DIK_Y, 'Y'},
    {SDL_SCANCODE_U, DIK_U, 'U'}, {SDL_SCANCODE_I, DIK_I, 'I'}, {SDL_SCANCODE_O, DIK_O, 'O'},
    {SDL_SCANCODE_P, DIK_P, 'P'},
    {SDL_SCANCODE_LEFTBRACKET, DIK_LBRACKET, VK_OEM_4},
    {SDL_SCANCODE_RIGHTBRACKET, DIK_RBRACKET, VK_OEM_6},
    {SDL_SCANCODE_RETURN, DIK_RETURN, VK_RETURN},
    {SDL_SCANCODE_LCTRL, DIK_LCONTROL, VK_CONTROL},
    {SDL_SCANCODE_A, DIK_A, 'A'}, {SDL_SCANCODE_S, DIK_S, 'S'}, {SDL_SCANCODE_D, DIK_D, 'D'},
    {SDL_SCANCODE_F, DIK_F, 'F'}, {SDL_SCANCODE_G, DIK_G, 'G'}, {SDL_SCANCODE_H, DIK_H, 'H'},
    {SDL_SCANCODE_J, DIK_J, 'J'}, {SDL_SCANCODE_K, DIK_K, 'K'}, {SDL_SCANCODE_L, DIK_L, 'L'},
    {SDL_SCANCODE_SEMICOLON, DIK_SEMICOLON, VK_OEM_1},
    {SDL_SCANCODE_APOSTROPHE, DIK_APOSTROPHE, VK_OEM_7},
    {SDL_SCANCODE_GRAVE, DIK_GRAVE, VK_OEM_3},
    {SDL_SCANCODE_LSHIFT, DIK_LSHIFT, VK_SHIFT},
    {SDL_SCANCODE_BACKSLASH, DIK_BACKSLASH, VK_OEM_5},
    {SDL_SCANCODE_NONUSHASH, DIK_BACKSLASH, VK_OEM_5},
    {SDL_SCANCODE_Z, DIK_Z, 'Z'}, {SDL_SCANCODE_X, DIK_X, 'X'}, {SDL_SCANCODE_C, DIK_C, 'C'},
    {SDL_SCANCODE_V, DIK_V, 'V'}, {SDL_SCANCODE_B, DIK_B, 'B'}, {SDL_SCANCODE_N, DIK_N, 'N'},
    {SDL_SCANCODE_M, DIK_M, 'M'},
    {SDL_SCANCODE_COMMA, DIK_COMMA, VK_OEM_COMMA},
    {SDL_SCANCODE_PERIOD, DIK_PERIOD, VK_OEM_PERIOD},
    {SDL_SCANCODE_SLASH, DIK_SLASH, VK_OEM_2},
    {SDL_SCANCODE_RSHIFT, DIK_RSHIFT, VK_SHIFT},
    {SDL_SCANCODE_KP_MULTIPLY, DIK_MULTIPLY, VK_MULTIPLY},
    {SDL_SCANCODE_LALT, DIK_LMENU, VK_MENU},
    {SDL_SCANCODE_SPACE, DIK_SPACE, VK_SPACE},
    {SDL_SCANCODE_CAPSLOCK, DIK_CAPITAL, VK_CAPITAL},
    {SDL_SCANCODE_F1, DIK_F1, VK_F1}, {SDL_SCANCODE_F2, DIK_F2, VK_F1 + 1},
    {SDL_SCANCODE_F3, DIK_F3, VK_F1 + 2}, {SDL_SCANCODE_F4, DIK_F4, VK_F1 + 3},
    {SDL_SCANCODE_F5, DIK_F5, VK_F1 + 4}, {SDL_SCANCODE_F6, DIK_F6, VK_F1 + 5},
    {SDL_SCANCODE_F7, DIK_F7, VK_F1 + 6}, {SDL_SCANCODE_F8, DIK_F8, VK_F1 + 7},
    {SDL_SCANCODE_F9, DIK_F9, VK_F1 + 8}, {SDL_SCANCODE_F10, DIK_F10, VK_F10},
    {SDL_SCANCODE_NUMLOCKCLEAR, DIK_NUMLOCK, VK_NUMLOCK},
    {SDL_SCANCODE_SCROLLLOCK, DIK_SCROLL, VK_SCROLL},
    {SDL_SCANCODE_KP_7, DIK_NUMPAD7, VK_NUMPAD0 + 7}, {SDL_SCANCODE_KP_8, DIK_NUMPAD8, VK_NUMPAD0 + 8},
    {SDL_SCANCODE_KP_9, DIK_NUMPAD9, VK_NUMPAD0 + 9},
    {SDL_SCANCODE_KP_MINUS, DIK_SUBTRACT, VK_SUBTRACT},
    {SDL_SCANCODE_KP_4, DIK_NUMPAD4, VK_NUMPAD0 + 4}, {SDL_SCANCODE_KP_5, DIK_NUMPAD5, VK_NUMPAD0 + 5},
    {SDL_SCANCODE_KP_6, DIK_NUMPAD6, VK_NUMPAD0 + 6},
    {SDL_SCANCODE_KP_PLUS, DIK_ADD, VK_ADD},
    {SDL_SCANCODE_KP_1, DIK_NUMPAD1, VK_NUMPAD0 + 1}, {SDL_SCANCODE_KP_2, DIK_NUMPAD2, VK_NUMPAD0 + 2},
    {SDL_SCANCODE_KP_3, DIK_NUMPAD3, VK_NUMPAD0 + 3}, {SDL_SCANCODE_KP_0, DIK_NUMPAD0, VK_NUMPAD0},
    {SDL_SCANCODE_KP_PERIOD, DIK_DECIMAL, VK_DECIMAL},
    {SDL_SCANCODE_NONUSBACKSLASH, DIK_OEM_102, VK_OEM_102},
    {SDL_SCANCODE_F11, DIK_F11, VK_F1 + 10}, {SDL_SCANCODE_F12, DIK_F12, VK_F12},
    {SDL_SCANCODE_F13, DIK_F13, VK_F1 + 12}, {SDL_SCANCODE_F14, DIK_F14, VK_F1 + 13},
    {SDL_SCANCODE_F15, DIK_F15, VK_F1 + 14},
    // Japanese keys.
    {SDL_SCANCODE_INTERNATIONAL2, DIK_KANA, VK_KANA},      // katakana/hiragana
    {SDL_SCANCODE_LANG3, DIK_KANA, VK_KANA},               // katakana
    {SDL_SCANCODE_LANG4, DIK_KANA, VK_KANA},               // hiragana
    {SDL_SCANCODE_INTERNATIONAL1, DIK_ABNT_C1, VK_OEM_102}, // ro (backslash, underscore)
    {SDL_SCANCODE_INTERNATIONAL4, DIK_CONVERT, VK_CONVERT},     // henkan
    {SDL_SCANCODE_INTERNATIONAL5, DIK_NOCONVERT, VK_NONCONVERT}, // muhenkan
    {SDL_SCANCODE_INTERNATIONAL3, DIK_YEN, VK_OEM_5},      // yen
    {SDL_SCANCODE_LANG5, DIK_GRAVE, VK_KANJI},             // zenkaku/hankaku, left of 1
    {SDL_SCANCODE_KP_EQUALS, DIK_NUMPADEQUALS, VK_OEM_PLUS},
    {SDL_SCANCODE_AUDIOPREV, DIK_PREVTRACK, 0xB1},
    {SDL_SCANCODE_AUDIONEXT, DIK_NEXTTRACK, 0xB0},
    {SDL_SCANCODE_KP_ENTER, DIK_NUMPADENTER, VK_RETURN},
    {SDL_SCANCODE_RCTRL, DIK_RCONTROL, VK_CONTROL},
    {SDL_SCANCODE_MUTE, DIK_MUTE, 0xAD}, {SDL_SCANCODE_AUDIOMUTE, DIK_MUTE, 0xAD},
    {SDL_SCANCODE_CALCULATOR, DIK_CALCULATOR, 0xB7},
    {SDL_SCANCODE_AUDIOPLAY, DIK_PLAYPAUSE, 0xB3},
    {SDL_SCANCODE_AUDIOSTOP, DIK_MEDIASTOP, 0xB2},
    {SDL_SCANCODE_VOLUMEDOWN, DIK_VOLUMEDOWN, 0xAE},
    {SDL_SCANCODE_VOLUMEUP, DIK_VOLUMEUP, 0xAF},
    {SDL_SCANCODE_AC_HOME, DIK_WEBHOME, 0xAC},
    {SDL_SCANCODE_KP_COMMA, DIK_NUMPADCOMMA, VK_SEPARATOR},
    {SDL_SCANCODE_KP_DIVIDE, DIK_DIVIDE, VK_DIVIDE},
    {SDL_SCANCODE_PRINTSCREEN, DIK_SYSRQ, VK_SNAPSHOT},
    {SDL_SCANCODE_RALT, DIK_RMENU, VK_MENU},
    {SDL_SCANCODE_PAUSE, DIK_PAUSE, VK_PAUSE},
    {SDL_SCANCODE_HOME, DIK_HOME, VK_HOME},
    {SDL_SCANCODE_UP, DIK_UP, VK_UP},
    {SDL_SCANCODE_PAGEUP, DIK_PRIOR, VK_PRIOR},
    {SDL_SCANCODE_LEFT, DIK_LEFT, VK_LEFT},
    {SDL_SCANCODE_RIGHT, DIK_RIGHT, VK_RIGHT},
    {SDL_SCANCODE_END, DIK_END, VK_END},
    {SDL_SCANCODE_DOWN, DIK_DOWN, VK_DOWN},
    {SDL_SCANCODE_PAGEDOWN, DIK_NEXT, VK_NEXT},
    {SDL_SCANCODE_INSERT, DIK_INSERT, VK_INSERT},
    {SDL_SCANCODE_DELETE, DIK_DELETE, VK_DELETE},
    {SDL_SCANCODE_LGUI, DIK_LWIN, VK_LWIN},
    {SDL_SCANCODE_RGUI, DIK_RWIN, VK_RWIN},
    {SDL_SCANCODE_APPLICATION, DIK_APPS, VK_APPS},
    {SDL_SCANCODE_POWER, DIK_POWER, 0},
    {SDL_SCANCODE_SLEEP, DIK_SLEEP, 0x5F},
    {SDL_SCANCODE_AC_SEARCH, DIK_WEBSEARCH, 0xAA},
    {SDL_SCANCODE_AC_BOOKMARKS, DIK_WEBFAVORITES, 0xAB},
    {SDL_SCANCODE_AC_REFRESH, DIK_WEBREFRESH, 0xA8},
    {SDL_SCANCODE_AC_STOP, DIK_WEBSTOP, 0xA9},
    {SDL_SCANCODE_STOP, DIK_STOP, 0xA9},
    {SDL_SCANCODE_AC_FORWARD, DIK_WEBFORWARD, 0xA7},
    {SDL_SCANCODE_AC_BACK, DIK_WEBBACK, 0xA6},
    {SDL_SCANCODE_COMPUTER, DIK_MYCOMPUTER, 0},
    {SDL_SCANCODE_MAIL, DIK_MAIL, 0xB4},
    {SDL_SCANCODE_MEDIASELECT, DIK_MEDIASELECT, 0xB5},
};

// Spreads keytable into two arrays indexed by scancode, so a lookup takes one step. Scancodes
// without a row keep 0, which the callers read as no mapping. Two rows with the same scancode
// would leave only the later one in effect here.
struct tables {
    std::array<uint8_t, SDL_NUM_SCANCODES> dik{};
    std::array<int, SDL_NUM_SCANCODES> vk{};
    tables() {
        for (const keyrow& r : keytable) {
            dik[size_t(r.scancode)] = r.dik;
            vk[size_t(r.scancode)] = r.vk;
        }
    }
};

// Built on the first call and constant afterwards.
const tables& keytables() {
    static const tables t;
    return t;
}

// Headless state.
struct injected {
    // Indexed by DirectInput code, with 0x80 for a key that is down. This is the layout
    // getkeyboardstate hands out, so it can copy the array whole.
    std::array<uint8_t, 256> keys{};
    bool lbutton = false;
    bool rbutton = false;
    bool mbutton = false;
    bool joyattached = false;
    joystate joy;
    bool keyboardfails = false;
};

// The single store that the inject functions write and the headless branches of the readers read.
injected& fed() {
    static injected s;
    return s;
}

// Joystick devices not yet released, so that joystickremoved can find them by instance id. The
// list does not own them: createjoystick adds a device and releasedevice takes it out before
// deleting it.
std::vector<inputdevice*>& joysticks() {
    static std::vector<inputdevice*> v;
    return v;
}

bool joystickstarted = false;

// Starts SDL's joystick subsystem at the first need. A failure leaves the flag false, so the next
// call tries again.
bool startjoysticks() {
    if (joystickstarted) return true;
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return false;
    joystickstarted = true;
    return true;
}

// Each sign has its own divisor because the range is one step longer below zero, so both ends
// reach exactly 1000 in size. Division drops the fraction towards zero: -16384 gives -500, 33
// gives 1 and 32 gives 0.
int32_t scaleaxis(Sint16 v) {
    // -32768..32767 onto -1000..1000, 0 staying 0.
    int32_t r = v < 0 ? int32_t(v) * 1000 / 32768 : int32_t(v) * 1000 / 32767;
    return r;
}

// Attaches the first controller that opens. When none does, d is left as it was, so createjoystick
// can delete it and polljoystick can try again later.
bool opensdljoystick(inputdevice* d) {
    if (!startjoysticks()) return false;
    int n = SDL_NumJoysticks();
    for (int i = 0; i < n; ++i) {
        SDL_Joystick* j = SDL_JoystickOpen(i);
        if (!j) continue;  // try the next controller
        d->joy = j;
        // The index i is only a position in SDL's present list and may shift as controllers come
        // and go. The instance id stays with this connection, so it is what gets stored.
        d->instanceid = SDL_JoystickInstanceID(j);
        d->lost = false;
        return true;
    }
    return false;
}

}  // namespace

// Returns 0 both for a scancode outside the table and for one without a mapping.
uint8_t dikfromscancode(int scancode) {
    if (scancode < 0 || scancode >= SDL_NUM_SCANCODES) return 0;
    return keytables().dik[size_t(scancode)];
}

int vkfromscancode(int scancode) {
    if (scancode < 0 || scancode >= SDL_NUM_SCANCODES) return 0;
    return keytables().vk[size_t(scancode)];
}

input* createinput(hinstance instance, hwnd w) {
    // A null window is accepted, but a non-null one must be a window the layer knows.
    if (w && !detail::iswindowrecord(w)) return nullptr;
    auto* in = new input;
    in->instance = instance;
    in->window = w;
    return in;
}

void releaseinput(input* in) { delete in; }

inputdevice* createkeyboard(input* in) {
    if (!in) return nullptr;
    // On SDL the keyboard depends on the video side being up. The headless backend has no such
    // condition.
    if (issdl() && !detail::sdlvideo()) return nullptr;
    auto* d = new inputdevice;
    d->kind = devicekind::keyboard;
    d->owner = in;
    return d;
}

inputdevice* createmouse(input* in) {
    if (!in) return nullptr;
    auto* d = new inputdevice;
    d->kind = devicekind::mouse;
    d->owner = in;
    return d;
}

inputdevice* createjoystick(input* in) {
    if (!in) return nullptr;
    if (issdl()) {
        auto* d = new inputdevice;
        d->kind = devicekind::joystick;
        d->owner = in;
        // The device enters the list only after a controller has opened, so on failure deleting it
        // is enough.
        if (!opensdljoystick(d)) {
            delete d;
            return nullptr;
        }
        joysticks().push_back(d);
        return d;
    }
    // Headless, a joystick can be created only while injectjoystick has one attached.
    if (!fed().joyattached) return nullptr;
    auto* d = new inputdevice;
    d->kind = devicekind::joystick;
    d->owner = in;
    joysticks().push_back(d);
    return d;
}

int getjoycaps(inputdevice* d, joycaps* caps) {
    if (!d || d->kind != devicekind::joystick || !caps) return 0;
    if (d->joy) {
        caps->axes = SDL_JoystickNumAxes(d->joy);
        caps->buttons = SDL_JoystickNumButtons(d->joy);
    } else {
        // With no SDL controller open, which is the case on the headless backend and after a lost
        // one was closed, fixed figures are given: two axes and the 32 buttons that polljoystick
        // reads at most.
        caps->axes = 2;
        caps->buttons = 32;
    }
    return 1;
}

int acquire(inputdevice* d) {
    if (!d) return 0;
    d->acquired = true;
    return 1;
}

void unacquire(inputdevice* d) {
    if (d) d->acquired = false;
}

// Accepts null and a device of any kind. For a keyboard or mouse the erase finds nothing and joy
// is null, so only the delete has an effect.
void releasedevice(inputdevice* d) {
    if (!d) return;
    auto& v = joysticks();
    // Must come before the delete, because joystickremoved reads every device in the list.
    v.erase(std::remove(v.begin(), v.end(), d), v.end());
    if (d->joy) SDL_JoystickClose(d->joy);
    delete d;
}

namespace {
// Presses latched from the event queue until the poll reads them.
std::array<bool, SDL_NUM_SCANCODES> latchedkeys{};
// Mouse presses kept until getkeystate asks for that button. A click that begins and ends between
// two polls is therefore still seen once.
bool latchedl = false, latchedr = false, latchedm = false;

// Reading a latch clears it, so one latched press is reported by one poll only.
bool takelatch(bool& latch) {
    bool was = latch;
    latch = false;
    return was;
}
}  // namespace

namespace detail {
// Virtual keys other than the three mouse buttons are ignored.
void latchmousepress(int vk) {
    if (vk == VK_LBUTTON) latchedl = true;
    else if (vk == VK_RBUTTON) latchedr = true;
    else if (vk == VK_MBUTTON) latchedm = true;
}
// Scancodes outside the array are dropped, which keeps the index in range.
void latchkeypress(int scancode) {
    if (scancode >= 0 && scancode < SDL_NUM_SCANCODES) latchedkeys[size_t(scancode)] = true;
}
}  // namespace detail

// Fills all 256 entries, indexed by DirectInput code, with 0x80 for down and 0 for up. On SDL it
// also uses up the key latches, so a second call straight after reports just the keys still held.
int getkeyboardstate(inputdevice* keyboard, uint8_t* state256) {
    if (!keyboard || keyboard->kind != devicekind::keyboard || !state256) return 0;
    if (!issdl()) {
        // The simulated failure returns before the copy and leaves the caller's buffer untouched.
        if (fed().keyboardfails) return 0;
        std::memcpy(state256, fed().keys.data(), 256);
        return 1;
    }
    // The loop below only ever sets entries, so the buffer has to start at zero for released keys
    // to read as up.
    std::memset(state256, 0, 256);
    int n = 0;
    const Uint8* keys = SDL_GetKeyboardState(&n);
    if (!keys) return 0;
    const tables& t = keytables();
    for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc) {
        // Taken for every scancode, mapped or not, so no old press lingers. For a key tapped and
        // let go between polls, SDL reports up, but the latch is true: this poll gives 0x80 and
        // the next gives 0.
        bool latched = takelatch(latchedkeys[size_t(sc)]);
        bool down = latched || (sc < n && keys[sc]);
        // The check for 0 keeps unmapped keys from marking entry 0. As nothing is cleared here,
        // two scancodes sharing a code combine: either backslash key sets DIK_BACKSLASH, and the
        // one that is up does not undo the other.
        if (down && t.dik[size_t(sc)]) state256[t.dik[size_t(sc)]] = 0x80;
    }
    return 1;
}

// Returns 0 and leaves *out unwritten when no controller can be read. On SDL it also does the
// reconnecting, so an unplugged device recovers just by being polled.
int polljoystick(inputdevice* joystick, joystate* out) {
    if (!joystick || joystick->kind != devicekind::joystick || !out) return 0;
    if (!issdl()) {
        if (!fed().joyattached) return 0;
        *out = fed().joy;
        return 1;
    }
    if (joystick->lost || !joystick->joy || !SDL_JoystickGetAttached(joystick->joy)) {
        // Pick up the controller again once one is plugged in.
        if (joystick->joy) {
            // The old handle is closed and cleared before another is opened, since opensdljoystick
            // overwrites joy and the handle would otherwise leak. The controller picked up need
            // not be the same one, as the first that opens is taken.
            SDL_JoystickClose(joystick->joy);
            joystick->joy = nullptr;
        }
        if (!opensdljoystick(joystick)) {
            // Keeps the device marked so that the next poll tries again. A successful open clears
            // the mark.
            joystick->lost = true;
            return 0;
        }
    }
    // Refreshes SDL's stored axis, hat and button values, so that the reads below do not depend on
    // events having been pumped just before.
    SDL_JoystickUpdate();
    // Built apart and copied out at the end. Axes and buttons the controller lacks keep the
    // defaults of joystate.
    joystate s;
    int axes = SDL_JoystickNumAxes(joystick->joy);
    if (axes > 0) s.x = scaleaxis(SDL_JoystickGetAxis(joystick->joy, 0));
    if (axes > 1) s.y = scaleaxis(SDL_JoystickGetAxis(joystick->joy, 1));
    // A hat counts as the stick where a controller has no axes for it.
    if (SDL_JoystickNumHats(joystick->joy) > 0) {
        // Applied after the axes, so a pushed hat overrides them even on a controller that has
        // both: a stick at x = 300 with the hat held left reports -1000. A centred hat changes
        // nothing, and a diagonal sets both x and y.
        Uint8 hat = SDL_JoystickGetHat(joystick->joy, 0);
        if (hat & SDL_HAT_LEFT) s.x = -1000;
        if (hat & SDL_HAT_RIGHT) s.x = 1000;
        if (hat & SDL_HAT_UP) s.y = -1000;
        if (hat & SDL_HAT_DOWN) s.y = 1000;
    }
    // Capped so that the loop does not write past button 31, however many the controller reports.
    int buttons = std::min(SDL_JoystickNumButtons(joystick->joy), 32);
    for (int b = 0; b < buttons; ++b) s.buttons[b] = SDL_JoystickGetButton(joystick->joy, b) ? 0x80 : 0;
    *out = s;
    return 1;
}

// Tells whether a virtual key is down by the top bit of the result, so a caller may test for a
// negative value or for 0x8000. The low bit, which in Windows is the toggle state, is never set
// here. An unknown key reads as up.
int16_t getkeystate(int vk) {
    bool down = false;
    if (!issdl()) {
        const injected& f = fed();
        if (vk == VK_LBUTTON) down = f.lbutton;
        else if (vk == VK_RBUTTON) down = f.rbutton;
        else if (vk == VK_MBUTTON) down = f.mbutton;
        else {
            // The whole table is scanned because one virtual key can belong to several physical
            // ones: VK_SHIFT is down when either Shift is, and VK_RETURN answers to Enter and to
            // keypad Enter.
            for (const keyrow& r : keytable)
                if (r.vk == vk && f.keys[r.dik] & 0x80) down = true;
        }
    } else {
        if (vk == VK_LBUTTON || vk == VK_RBUTTON || vk == VK_MBUTTON) {
            Uint32 b = SDL_GetMouseState(nullptr, nullptr);
            // The latch stands first so that it is taken even while the button is held. With the
            // operands swapped, a held button would skip takelatch, and the old press would be
            // reported again after release. Only the button asked for loses its latch.
            if (vk == VK_LBUTTON) down = takelatch(latchedl) || (b & SDL_BUTTON_LMASK) != 0;
            else if (vk == VK_RBUTTON) down = takelatch(latchedr) || (b & SDL_BUTTON_RMASK) != 0;
            else down = takelatch(latchedm) || (b & SDL_BUTTON_MMASK) != 0;
        } else {
            int n = 0;
            // Keys are read live here without touching their latches, which stay for
            // getkeyboardstate to take. A tap shorter than the polling interval may therefore show
            // there and not here.
            const Uint8* keys = SDL_GetKeyboardState(&n);
            for (const keyrow& r : keytable)
                if (r.vk == vk && r.scancode < n && keys && keys[r.scancode]) down = true;
        }
    }
    // -32768 is the bit pattern 0x8000 in 16 bits.
    return down ? int16_t(-32768) : int16_t(0);
}

// Takes a DirectInput code, not a virtual key. Any uint8_t value is a valid index into the 256
// entries.
void injectkey(uint8_t dik, bool down) { fed().keys[dik] = down ? 0x80 : 0; }

// Other virtual keys are ignored. The state holds until the next call for the same button or a
// reset, unlike a latch, which is used up by reading.
void injectmousebutton(int vk, bool down) {
    if (vk == VK_LBUTTON) fed().lbutton = down;
    else if (vk == VK_RBUTTON) fed().rbutton = down;
    else if (vk == VK_MBUTTON) fed().mbutton = down;
}

void injectcursorpos(int x, int y) { detail::setheadlesscursor(x, y); }

// The state is stored even when attached is false, but polljoystick does not hand it out until a
// joystick is attached. Devices already created follow the change at their next poll.
void injectjoystick(bool attached, const joystate& state) {
    fed().joyattached = attached;
    fed().joy = state;
}

void setkeyboardfailure(bool fail) { fed().keyboardfails = fail; }

// Replacing the whole record also detaches the joystick and ends a simulated keyboard failure.
// Devices already created stay valid, and the press latches are not part of it.
void resetinjectedinput() {
    fed() = injected{};
    detail::setheadlesscursor(0, 0);
}

namespace detail {

void joystickadded() {
    // An open controller that was unplugged is picked up again at its next poll.
}

// Only marks the device. The handle stays open until the next polljoystick, which closes it and
// looks for another controller, or until releasedevice. An id that matches no device is ignored.
void joystickremoved(int instanceid) {
    for (inputdevice* d : joysticks())
        if (d->instanceid == instanceid) d->lost = true;
}

}  // namespace detail
}  // namespace plat
