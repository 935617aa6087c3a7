// Modal dialogs drawn inside their owner's window: the template laid out in
// dialog units, the modal loop with its keyboard, mouse and input-method
// handling, the headless action queue and the record of dialogs.
#include "platform/dialog.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>

#include "platform/clock.h"
#include "platform/gdi.h"
#include "platform/ime.h"
#include "platform/init.h"
#include "platform/input.h"
#include "platform/strings.h"
#include "dialog_internal.h"

namespace plat {

namespace {

// Runs a modal dialog inside its owner's window: dialogboxparam creates the control windows, sends
// WM_INITDIALOG and loops until enddialog marks the dialog as ended. A pass of the loop drains the
// messages, polls the mouse, applies a queued action when not on SDL, gives the procedure idle
// time if it asked for it and redraws on a visible change. Text and the disabled bit live in the
// control windows, while focus, caret and scroll live in the dialog's own structures. Functions
// that take a dialog's window look it up in running(), so they work only between its listing there
// and its teardown.
constexpr const char* dialogclass = "#32770";
constexpr const char* controlclass = "#dialogcontrol";
constexpr size_t editlimit = 30000;  // bytes an edit takes, as a standard edit control
// Handed to the procedure as the wParam of WM_ENTERIDLE; the loop does not measure or enforce it.
constexpr uint32_t idlebudgetms = 10;
constexpr uint32_t blinkms = 500;
constexpr uint32_t repaintms = 250;  // the window is shown again at least this often (SDL)

bool issdl() { return current() == backend::sdl; }

std::deque<dialogaction>& actions() {
    static std::deque<dialogaction> q;
    return q;
}

std::vector<dialogrecord>& records() {
    static std::vector<dialogrecord> v;
    return v;
}

// Neither the text nor the enabled state is cached here: both are read from the window at each
// use, so a change made directly on the window takes effect without telling the dialog.
struct control {
    int id = -1;
    controlkind kind = controlkind::statictext;
    uint32_t style = 0;
    hwnd w = nullptr;
    rect r;            // in the owner's client area
    size_t caret = 0;  // edit: byte offset, on a character boundary
    // Pixels of text scrolled out to the left in an edit; scrolltocaret keeps it between 0 and
    // what the text needs.
    int32_t scroll = 0;

    bool enabled() const { return (getwindowlongptr(w, GWL_STYLE) & WS_DISABLED) == 0; }
    bool tabstop() const { return kind != controlkind::statictext && (style & WS_TABSTOP) && enabled(); }
};

struct dialog {
    hwnd dlg = nullptr;
    hwnd owner = nullptr;
    const dialogtemplate* tpl = nullptr;
    dlgproc proc = nullptr;
    detail::dialoglayout layout;
    std::vector<control> controls;
    int focus = -1;    // index into controls
    int pressed = -1;  // button held down by the mouse
    bool mousedown = false;
    bool ended = false;
    intptr_t result = 0;
    std::string status;
    bool statusshown = false;  // the status strip, once shown, stays for the dialog's life
    bool waitcursor = false;
    bool idle = false;
    uint8_t lead = 0;  // a double-byte character's lead byte waiting for its trail byte
    himc ime = nullptr;
    himc oldime = nullptr;
    dialogbackdrop backdrop;
    std::vector<uint16_t> snapshot;  // the owner's frame when the dialog opened, dimmed
    int32_t snapw = 0, snaph = 0;
    int snapformat = fmt_unknown;
    std::unique_ptr<surface, void (*)(surface*)> canvas{nullptr, [](surface* s) { delete s; }};
    std::string drawn;  // what the last present showed, to redraw only on change
    uint32_t lastpresent = 0;
    dialogrecord rec;
    size_t boxesbefore = 0;
    // A close or quit that arrives during the dialog only cancels it; these fields remember the
    // request so that dialogboxparam can post it again after teardown, for the program's own loop
    // to see.
    bool closerequested = false;
    bool quitrequested = false;
    int quitcode = 0;
};

// Holds borrowed pointers: each dialog is owned by its dialogboxparam call, which lists it before
// WM_INITDIALOG and removes it before destroying its window. Nested dialogs are listed together.
std::vector<dialog*>& running() {
    static std::vector<dialog*> v;
    return v;
}

dialog* find(hwnd dlg) {
    for (dialog* d : running())
        if (d->dlg == dlg) return d;
    return nullptr;
}

// An id of -1 never matches, so items sharing it cannot be addressed, and the first of duplicate
// ids wins. The pointer stays valid for the dialog's life because controls is filled before the
// dialog is listed and not resized afterwards.
control* item(dialog* d, int id) {
    if (!d) return nullptr;
    for (control& c : d->controls)
        if (c.id == id && id != -1) return &c;
    return nullptr;
}

// Messages sent while the dialog window is being created or destroyed find no listed dialog and
// get 0, so the procedure sees nothing before WM_INITDIALOG or after the loop's teardown. WM_CLOSE
// is turned into the cancel command.
lresult dialogwndproc(hwnd w, uint32_t message, wparam wp, lparam lp) {
    // Messages posted to the dialog itself go to its procedure.
    if (dialog* d = find(w)) {
        if (message == WM_CLOSE) {
            d->proc(w, WM_COMMAND, wparam(idcancel), 0);
            return 0;
        }
        return d->proc(w, message, wp, lp);
    }
    return 0;
}

lresult controlwndproc(hwnd, uint32_t, wparam, lparam) { return 0; }

bool registerclasses() {
    static bool done = false;
    if (done) return true;
    wndclass wc;
    wc.lpfnWndProc = dialogwndproc;
    wc.lpszClassName = dialogclass;
    registerclass(wc);
    wc.lpfnWndProc = controlwndproc;
    wc.lpszClassName = controlclass;
    registerclass(wc);
    done = true;
    return true;
}

// ---- text of edits -----------------------------------------------------

std::string textof(const control& c) { return getwindowtext(c.w); }

// The start of the character before pos (walking from the start, since a
// trail byte may look like a character of its own).
size_t previouschar(std::string_view s, size_t pos) {
    // For the bytes 83 41 42, pos 2 gives 0, because 83 41 is one character; stepping back a
    // single byte would land on 41, its trail byte.
    size_t last = 0;
    for (size_t p = 0; p < pos && p < s.size();) {
        last = p;
        size_t n = cp932charlen(s, p);
        // A zero length still advances by one byte, or the walk would never end.
        p += n ? n : 1;
    }
    return last;
}

size_t nextchar(std::string_view s, size_t pos) {
    if (pos >= s.size()) return s.size();
    size_t n = cp932charlen(s, pos);
    return pos + (n ? n : 1);
}

// The character boundary at or before pos.
size_t boundary(std::string_view s, size_t pos) {
    // With the bytes 83 41 42, pos 1 falls inside the first character and gives 0, while pos 2 is
    // already a boundary and stays. Positions past the end give the size.
    if (pos >= s.size()) return s.size();
    size_t p = 0;
    while (p < pos) {
        size_t q = nextchar(s, p);
        if (q > pos) break;
        p = q;
    }
    return p;
}

// Inserts everything or nothing: with 29999 bytes present, a two-byte character would make 30001
// and is dropped whole instead of being cut in half. The caret is snapped to a boundary first,
// since the window's text may have been replaced after the caret was set.
void insert(control& c, std::string_view bytes) {
    std::string t = textof(c);
    if (t.size() + bytes.size() > editlimit) return;
    c.caret = boundary(t, c.caret);
    t.insert(c.caret, bytes);
    c.caret += bytes.size();
    setwindowtext(c.w, t);
}

using detail::textwidth;

rect innerrect(const control& c) { return detail::editinner(c.r); }

// The result is relative to the left edge of the inner rectangle, so updateime adds that edge and
// mousepress subtracts it from the mouse position.
int32_t textorigin(const detail::dialoglayout& l, const control& c) {
    return detail::edittextorigin(l, c.style, c.r, textof(c), c.scroll);
}

// Scrolls just far enough to show the caret. With a width of 100 and the caret at 150, scroll
// becomes 51 and puts the caret at 99, the last visible column. The final clamp pulls the text
// back to the right when it has become shorter, so deleting does not leave the view scrolled past
// its end.
void scrolltocaret(const detail::dialoglayout& l, control& c) {
    std::string t = textof(c);
    c.caret = boundary(t, c.caret);
    rect in = innerrect(c);
    int32_t width = std::max(in.right - in.left, 1);
    int32_t x = textwidth(l, std::string_view(t).substr(0, c.caret));
    if (x - c.scroll < 0) c.scroll = x;
    if (x - c.scroll > width - 1) c.scroll = x - width + 1;
    int32_t total = textwidth(l, t);
    c.scroll = std::clamp(c.scroll, 0, std::max(total - width + 1, 0));
}

// The caret position nearest to an x inside the inner area.
size_t caretat(const detail::dialoglayout& l, const control& c, int32_t x) {
    std::string t = textof(c);
    int32_t origin = textorigin(l, c);
    size_t best = 0;
    int32_t bestd = INT32_MAX;
    // Tries each character boundary including the end, so empty text gives 0. A tie goes to the
    // earlier one: with characters 8 pixels wide and the origin at 0, x = 4 gives the first
    // boundary and x = 5 the second.
    for (size_t p = 0;; p = nextchar(t, p)) {
        int32_t px = origin + textwidth(l, std::string_view(t).substr(0, p));
        int32_t dist = std::abs(px - x);
        if (dist < bestd) {
            bestd = dist;
            best = p;
        }
        if (p >= t.size()) break;
    }
    return best;
}

// ---- focus, commands ---------------------------------------------------

void updateime(dialog* d) {
    // Attaches the dialog's input context to the owner only while an enabled edit has the focus,
    // and places the composition at its caret. It also scrolls the caret into view, so it has to
    // run after any change of focus, caret or text in the focused edit.
    if (!d->ime) return;
    control* c = d->focus >= 0 ? &d->controls[size_t(d->focus)] : nullptr;
    if (!c || c->kind != controlkind::edit || !c->enabled()) {
        if (immgetcontext(d->owner) == d->ime) immassociatecontext(d->owner, nullptr);
        return;
    }
    scrolltocaret(d->layout, *c);
    std::string t = textof(*c);
    rect in = innerrect(*c);
    compositionform f;
    f.dwStyle = CFS_POINT;
    f.ptCurrentPos.x = in.left + textorigin(d->layout, *c) + textwidth(d->layout, std::string_view(t).substr(0, c->caret));
    f.ptCurrentPos.y = in.top;
    f.rcArea = in;
    immsetcompositionwindow(d->ime, &f);
    if (immgetcontext(d->owner) != d->ime) immassociatecontext(d->owner, d->ime);
}

// An index of -1 means no focus. Focusing the same control again changes nothing, so its caret
// stays; an edit newly focused gets its caret at the end. A pending lead byte is dropped, or it
// would combine with a byte typed into another control.
void setfocus(dialog* d, int index) {
    if (index == d->focus) return;
    d->focus = index;
    d->lead = 0;
    if (index >= 0) {
        control& c = d->controls[size_t(index)];
        if (c.kind == controlkind::edit) c.caret = textof(c).size();
    }
    updateime(d);
}

// A focused control that became disabled gives the focus up.
void checkfocus(dialog* d) {
    if (d->focus >= 0 && !d->controls[size_t(d->focus)].enabled()) setfocus(d, -1);
}

// Calls the procedure directly, so the dialog may be ended when this returns. The id is cut to the
// low 16 bits, leaving the notification code 0: an id of -1 arrives as 65535. The procedure may
// have disabled the focused control, hence the check afterwards.
void command(dialog* d, int id) {
    if (d->ended) return;
    d->proc(d->dlg, WM_COMMAND, wparam(uint32_t(id) & 0xFFFF), 0);
    checkfocus(d);
}

void tabfocus(dialog* d, bool back) {
    int n = int(d->controls.size());
    if (n == 0) return;
    // With no focus, the start is chosen so that the first step lands on the first control going
    // forward, or on the last going back.
    int start = d->focus >= 0 ? d->focus : (back ? 0 : n - 1);
    for (int step = 1; step <= n; ++step) {
        // Adding n makes a negative remainder valid: with 4 controls, going back from 0 gives -1,
        // then 3. The loop takes n steps and so returns to the start last, which lets a single tab
        // stop keep the focus.
        int i = ((start + (back ? -step : step)) % n + n) % n;
        if (d->controls[size_t(i)].tabstop()) {
            setfocus(d, i);
            return;
        }
    }
}

// Enter: the focused button, else the default button (IDOK when the
// template has none); nothing when that button is disabled.
void enter(dialog* d) {
    if (d->focus >= 0) {
        control& f = d->controls[size_t(d->focus)];
        if (f.kind == controlkind::button) {
            command(d, f.id);
            return;
        }
    }
    for (control& c : d->controls) {
        if (c.kind == controlkind::button && (c.style & 0xF) == BS_DEFPUSHBUTTON) {
            if (c.enabled()) command(d, c.id);
            return;
        }
    }
    command(d, idok);
}

// Works on a copy of the text and writes it back only when something was deleted. A key not
// handled here returns before the lead byte is cleared, so it does not break up a double-byte
// character whose trail byte is still to come.
void editkey(dialog* d, control& c, int vk) {
    std::string t = textof(c);
    c.caret = boundary(t, c.caret);
    switch (vk) {
    case VK_LEFT: c.caret = previouschar(t, c.caret); break;
    case VK_RIGHT: c.caret = nextchar(t, c.caret); break;
    case VK_HOME: c.caret = 0; break;
    case VK_END: c.caret = t.size(); break;
    case VK_BACK:
        if (c.caret > 0) {
            size_t p = previouschar(t, c.caret);
            t.erase(p, c.caret - p);
            c.caret = p;
            setwindowtext(c.w, t);
        }
        break;
    case VK_DELETE:
        if (c.caret < t.size()) {
            t.erase(c.caret, nextchar(t, c.caret) - c.caret);
            setwindowtext(c.w, t);
        }
        break;
    default: return;
    }
    d->lead = 0;
    updateime(d);
}

void keydown(dialog* d, int vk) {
    control* f = d->focus >= 0 ? &d->controls[size_t(d->focus)] : nullptr;
    switch (vk) {
    case VK_TAB: tabfocus(d, getkeystate(VK_SHIFT) < 0); return;
    case VK_RETURN: enter(d); return;
    case VK_ESCAPE: command(d, idcancel); return;
    case VK_SPACE:
        if (f && f->kind == controlkind::button) command(d, f->id);
        // For an edit the space arrives separately as WM_CHAR and is inserted by character().
        return;
    default: break;
    }
    if (f && f->kind == controlkind::edit && f->enabled()) editkey(d, *f, vk);
}

// Characters arrive one byte per WM_CHAR. A lead byte such as 83 is held, and a following 41
// completes the pair, which is inserted in one call so that the text never holds half a character.
// If the second byte is not a valid trail, both are dropped.
void character(dialog* d, unsigned ch) {
    control* f = d->focus >= 0 ? &d->controls[size_t(d->focus)] : nullptr;
    if (!f || f->kind != controlkind::edit || !f->enabled()) return;
    uint8_t b = uint8_t(ch);
    if (d->lead) {
        char pair[2] = {char(d->lead), char(b)};
        d->lead = 0;
        if (iscp932trail(b)) insert(*f, std::string_view(pair, 2));
    } else if (iscp932lead(b)) {
        d->lead = b;
        return;
    } else if (b >= 0x20 && b != 0x7F) {
        char one = char(b);
        insert(*f, std::string_view(&one, 1));
    } else {
        return;  // control characters: their keys are handled as keys
    }
    updateime(d);
}

// ---- mouse ---------------------------------------------------------------

bool inside(const rect& r, point p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// Static text and disabled controls let the point through to later controls, and where controls
// overlap the first in template order wins.
int hit(dialog* d, point p) {
    for (size_t i = 0; i < d->controls.size(); ++i) {
        const control& c = d->controls[i];
        if (c.kind != controlkind::statictext && c.enabled() && inside(c.r, p)) return int(i);
    }
    return -1;
}

void mousepress(dialog* d, point p) {
    int i = hit(d, p);
    d->pressed = -1;
    if (i < 0) return;
    control& c = d->controls[size_t(i)];
    // The focus has to move before the caret is placed, because setfocus puts the caret of a newly
    // focused edit at the end of its text.
    setfocus(d, i);
    if (c.kind == controlkind::button) {
        d->pressed = i;
    } else {
        c.caret = caretat(d->layout, c, p.x - innerrect(c).left);
        updateime(d);
    }
}

// A button acts on release, and only if the pointer is still over the button that was pressed and
// that button is still enabled; dragging off it cancels the click. The index is cleared before the
// command runs, so the procedure does not run with the button still held.
void mouserelease(dialog* d, point p) {
    int i = d->pressed;
    d->pressed = -1;
    if (i >= 0 && size_t(i) < d->controls.size() && inside(d->controls[size_t(i)].r, p) &&
        d->controls[size_t(i)].enabled())
        command(d, d->controls[size_t(i)].id);
}

// Compares the button with its state at the last poll, so holding it down gives one press and not
// one per pass.
void pollmouse(dialog* d) {
    bool down = getkeystate(VK_LBUTTON) < 0;
    if (down == d->mousedown) return;
    d->mousedown = down;
    point p;
    if (!getcursorpos(&p) || !screentoclient(d->owner, &p)) return;
    if (down) mousepress(d, p);
    else mouserelease(d, p);
}

// ---- the visible state, drawing ------------------------------------------

dialogstate visiblestate(const dialog* d) {
    dialogstate s;
    for (const control& c : d->controls)
        s.controls.push_back({c.id, c.kind, textof(c), c.enabled()});
    // Recorded as the control's id, not its index, with 0 for no focus.
    s.focus = d->focus >= 0 ? d->controls[size_t(d->focus)].id : 0;
    s.status = d->status;
    s.waitcursor = d->waitcursor;
    return s;
}

// Ids and kinds are not compared, since they stay fixed while a dialog is open.
bool samestate(const dialogstate& a, const dialogstate& b) {
    if (a.focus != b.focus || a.status != b.status || a.waitcursor != b.waitcursor) return false;
    if (a.controls.size() != b.controls.size()) return false;
    for (size_t i = 0; i < a.controls.size(); ++i)
        if (a.controls[i].text != b.controls[i].text || a.controls[i].enabled != b.controls[i].enabled) return false;
    return true;
}

void recordstate(dialog* d) {
    if (issdl()) return;  // the record is for tests
    dialogstate s = visiblestate(d);
    // Only consecutive repeats are dropped: states A, A, B, A are recorded as A, B, A.
    if (d->rec.states.empty() || !samestate(d->rec.states.back(), s)) d->rec.states.push_back(std::move(s));
}

// The backdrop points at the program's own pointers, so a device or frame replaced while the
// dialog is open is picked up at the next use. A null at either level means there is nothing to
// draw with.
display* currentdevice(const dialog* d) { return d->backdrop.device ? *d->backdrop.device : nullptr; }
const surface* currentframe(const dialog* d) { return d->backdrop.frame ? *d->backdrop.frame : nullptr; }

// Keeps a dimmed copy of the owner's frame, taken again when the frame
// changed its size or format under the dialog.
bool takesnapshot(dialog* d) {
    const surface* f = currentframe(d);
    if (!f) return false;
    if (f->width() == d->snapw && f->height() == d->snaph && f->format() == d->snapformat) return true;
    d->snapw = f->width();
    d->snaph = f->height();
    d->snapformat = f->format();
    d->snapshot.resize(size_t(d->snapw) * d->snaph);
    // The pitch is in bytes and may include padding, so source rows are stepped by it while the
    // snapshot is packed at the frame's width.
    int32_t pp = f->pitch() / 2;
    // Shifting a pixel right halves its channels but moves the low bit of one into the top of the
    // next; the mask clears those bits. In 5-6-5 format, FFFF becomes 7FFF and then 7BEF, which is
    // 15, 31, 15.
    uint16_t mask = f->format() == fmt_r5g6b5 ? 0x7BEF : 0x3DEF;
    for (int32_t y = 0; y < d->snaph; ++y) {
        const uint16_t* src = f->pixels() + size_t(y) * pp;
        uint16_t* dst = d->snapshot.data() + size_t(y) * d->snapw;
        for (int32_t x = 0; x < d->snapw; ++x) dst[x] = uint16_t((src[x] >> 1) & mask);
    }
    d->canvas.reset(surface::create(d->snapw, d->snaph, d->snapformat));
    return d->canvas != nullptr;
}

// Starts each time from the dimmed snapshot, so nothing of the previous drawing remains under
// changed text or a moved caret. Without a device or a frame it does nothing.
void present(dialog* d) {
    display* dev = currentdevice(d);
    if (!dev || !takesnapshot(d)) return;
    detail::dialogpaint paint;
    paint.caption = d->tpl->caption;
    paint.status = d->statusshown ? d->status : std::string();
    paint.statusstrip = d->statusshown;
    // The caret shows in even half-seconds: at 1200 ms the quotient is 2 and it is visible, at
    // 1700 ms it is 3 and it is hidden. looks() uses the same division, so a redraw falls due when
    // the caret flips.
    paint.caretvisible = (timegettime() / blinkms) % 2 == 0;
    for (size_t i = 0; i < d->controls.size(); ++i) {
        const control& c = d->controls[i];
        detail::paintcontrol p;
        p.kind = c.kind;
        p.style = c.style;
        p.r = c.r;
        p.text = textof(c);
        p.enabled = c.enabled();
        p.focused = int(i) == d->focus;
        p.pressed = int(i) == d->pressed;
        p.caret = c.caret;
        p.scroll = c.scroll;
        paint.controls.push_back(std::move(p));
    }
    // A button with the focus is the one Enter presses: it shows the
    // default frame instead of the template's default button.
    bool focusbutton = d->focus >= 0 && d->controls[size_t(d->focus)].kind == controlkind::button;
    for (detail::paintcontrol& p : paint.controls)
        p.isdefault = p.kind == controlkind::button && (focusbutton ? p.focused : (p.style & 0xF) == BS_DEFPUSHBUTTON);
    lockedrect lr;
    if (!d->canvas->lock(&lr)) return;
    auto* px = static_cast<uint16_t*>(lr.bits);
    int32_t pp = lr.pitch / 2;
    for (int32_t y = 0; y < d->snaph; ++y)
        std::memcpy(px + size_t(y) * pp, d->snapshot.data() + size_t(y) * d->snapw, size_t(d->snapw) * 2);
    detail::paintdialog(d->layout, paint, px, pp, d->snapw, d->snaph, d->snapformat);
    d->canvas->unlock();
    presentframe(dev, d->canvas.get(), d->backdrop.src, d->backdrop.dest);
    d->lastpresent = timegettime();
}

// What the window shows, as a string: a redraw is due when it changes.
std::string looks(const dialog* d) {
    // The separator bytes keep neighbouring fields apart: without them, focus 1 with pressed 12
    // and focus 11 with pressed 2 would both read as 112 and a needed redraw would be missed.
    std::string s = d->status + '\x01' + (d->waitcursor ? "w" : "") + '\x01' + std::to_string(d->focus) + '\x01' +
                    std::to_string(d->pressed) + '\x01';
    for (const control& c : d->controls)
        s += textof(c) + '\x02' + (c.enabled() ? "1" : "0") + std::to_string(c.caret) + '\x02';
    bool caretshown = d->focus >= 0 && d->controls[size_t(d->focus)].kind == controlkind::edit;
    // The blink phase counts only with an edit focused, so a dialog resting on a button is not
    // redrawn for a caret it does not show.
    if (caretshown) s += (timegettime() / blinkms) % 2 ? "c" : "C";
    s += currentcomposition(d->owner).text;
    return s;
}

void redraw(dialog* d, bool force) {
    // Recorded before the device check, so a dialog without a backdrop still leaves its states in
    // the record.
    recordstate(d);
    if (!currentdevice(d)) return;
    std::string now = looks(d);
    // The unsigned difference survives the wrap of the clock: from FFFFFFF0 to 250 it gives 266,
    // which counts as stale.
    bool stale = issdl() && timegettime() - d->lastpresent >= repaintms;
    if (!force && !stale && now == d->drawn) return;
    d->drawn = std::move(now);
    present(d);
}

// ---- the wait cursor -------------------------------------------------------

void showwaitcursor(dialog* d, bool on) {
    if (!issdl()) return;
    static SDL_Cursor* wait = nullptr;
    if (on) {
        // Created on first use and kept for later dialogs.
        if (!wait) wait = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_WAIT);
        if (wait) SDL_SetCursor(wait);
    } else {
        SDL_SetCursor(SDL_GetDefaultCursor());
    }
    (void)d;
}

// ---- messages and actions ------------------------------------------------

bool keyboardmessage(uint32_t m) {
    return m == WM_KEYDOWN || m == WM_KEYUP || m == WM_CHAR || m == WM_SYSKEYDOWN || m == WM_SYSKEYUP ||
           m == WM_SYSCHAR;
}

bool ours(const dialog* d, hwnd w) {
    if (w == d->owner || w == d->dlg) return true;
    for (const control& c : d->controls)
        if (c.w == w) return true;
    return false;
}

void route(dialog* d, const msg& m) {
    // Handled as a cancel, which the procedure may decline; the dialog then goes on and the quit
    // is still posted again once it ends.
    if (m.message == WM_QUIT) {
        d->quitrequested = true;
        d->quitcode = int(m.wParam);
        command(d, idcancel);
        return;
    }
    if (ours(d, m.window) && keyboardmessage(m.message)) {
        if (m.message == WM_KEYDOWN) keydown(d, int(m.wParam));
        else if (m.message == WM_CHAR) character(d, unsigned(m.wParam));
        // Key-up and system key messages are swallowed too, so the owner's window procedure sees
        // no keyboard input meant for the dialog.
        return;
    }
    if (m.window == d->owner && m.message == WM_CLOSE) {
        d->closerequested = true;
        command(d, idcancel);
        return;
    }
    dispatchmessage(&m);
}

// Posts the messages a real key press would produce, so that a queued key passes through route()
// on a later pass like any other. The WM_CHAR is ignored by character(), since these codes are
// control characters.
void postkey(dialog* d, int vk) {
    postmessage(d->owner, WM_KEYDOWN, wparam(vk), 1);
    int ch = vk == VK_TAB ? 9 : vk == VK_RETURN ? 13 : vk == VK_ESCAPE ? 27 : vk == VK_BACK ? 8 : 0;
    if (ch) postmessage(d->owner, WM_CHAR, wparam(ch), 1);
    postmessage(d->owner, WM_KEYUP, wparam(vk), lparam(0xC0000001u));
}

// Applies the next headless action; false when there is none to apply now.
bool nextaction(dialog* d) {
    auto& q = actions();
    if (q.empty()) return false;
    // Copied because the pop below destroys the queued element.
    dialogaction a = q.front();
    if (a.kind == dialogactionkind::wait) {
        // Returning true without removing the action matters: false would make the loop believe
        // the queue had run out. The wait is removed on the first pass that finds the dialog no
        // longer idle.
        if (d->idle) return true;  // held until the work under way is done
        q.pop_front();
        return true;
    }
    q.pop_front();
    switch (a.kind) {
    case dialogactionkind::settext:
        if (control* c = item(d, a.id)) {
            setwindowtext(c->w, a.text);
            c->caret = a.text.size();
            c->scroll = 0;
            updateime(d);
        }
        break;
    case dialogactionkind::click:
        if (control* c = item(d, a.id)) {
            // Aims at the middle of the control and goes through the normal hit test, so a click
            // on a disabled control has no effect on it, just as with a real mouse.
            point p{(c->r.left + c->r.right) / 2, (c->r.top + c->r.bottom) / 2};
            mousepress(d, p);
            mouserelease(d, p);
        }
        break;
    case dialogactionkind::key: postkey(d, a.id); break;
    case dialogactionkind::escape: postkey(d, VK_ESCAPE); break;
    case dialogactionkind::type: injectcommittext(d->owner, a.text); break;
    case dialogactionkind::wait: break;
    }
    return true;
}

control makecontrol(dialog* d, const dialogitem& it) {
    control c;
    c.id = it.id;
    c.kind = it.kind;
    // Keeps the template's bits and does not follow later changes; enabled() asks the window for
    // the current state.
    c.style = it.style;
    c.r = detail::itemrect(d->layout, it);
    std::string text(it.text);
    c.w = createwindowex(0, controlclass, text.c_str(), (it.style & ~WS_DISABLED) | WS_CHILD | WS_VISIBLE, c.r.left,
                         c.r.top, c.r.right - c.r.left, c.r.bottom - c.r.top, d->dlg, nullptr, nullptr, nullptr);
    if (c.w && (it.style & WS_DISABLED)) setwindowlongptr(c.w, GWL_STYLE, getwindowlongptr(c.w, GWL_STYLE) | WS_DISABLED);
    c.caret = text.size();
    return c;
}

// Key presses the dialog took must not reach the program's next keyboard
// poll as presses of its own.
void forgetkeypresses(hwnd owner) {
    input* in = createinput(nullptr, owner);
    if (!in) return;
    if (inputdevice* k = createkeyboard(in)) {
        uint8_t state[256];
        // The state read is thrown away; the call is made for its effect on the next poll.
        getkeyboardstate(k, state);
        releasedevice(k);
    }
    releaseinput(in);
}

}  // namespace

// Blocks until the dialog ends, so the template needs to live only as long as the call. Returns -1
// if setup fails, before the procedure has been called; otherwise the result given to enddialog,
// or idcancel when a window has gone.
intptr_t dialogboxparam(hinstance, const dialogtemplate& tpl, hwnd owner, dlgproc proc, lparam param,
                        const dialogbackdrop* backdrop) {
    if (!iswindow(owner) || !proc) {
        std::fprintf(stderr, "dialog %.*s: %s\n", int(tpl.name.size()), tpl.name.data(),
                     proc ? "no owner window" : "no procedure");
        return -1;
    }
    registerclasses();
    auto d = std::make_unique<dialog>();
    d->owner = owner;
    d->tpl = &tpl;
    d->proc = proc;
    if (!detail::makelayout(tpl, owner, d->layout)) {
        std::fprintf(stderr, "dialog %.*s: its font cannot be made\n", int(tpl.name.size()), tpl.name.data());
        return -1;
    }
    if (backdrop) d->backdrop = *backdrop;
    std::string caption(tpl.caption);
    rect pr = d->layout.panel;
    d->dlg = createwindowex(0, dialogclass, caption.c_str(), WS_CHILD | WS_VISIBLE | tpl.style, pr.left, pr.top,
                            pr.right - pr.left, pr.bottom - pr.top, owner, nullptr, nullptr, nullptr);
    if (!d->dlg) return -1;
    for (const dialogitem& it : tpl.items) d->controls.push_back(makecontrol(d.get(), it));
    d->rec.name = tpl.name;
    d->rec.caption = caption;
    d->boxesbefore = messageboxes().size();
    d->oldime = immgetcontext(owner);
    d->ime = immcreatecontext();
    // The program's own input context is taken off the owner for the dialog's life, so typing here
    // does not feed it; it is put back during teardown.
    if (d->oldime) immassociatecontext(owner, nullptr);
    int firsttab = -1;
    for (size_t i = 0; i < d->controls.size() && firsttab < 0; ++i)
        if (d->controls[i].tabstop()) firsttab = int(i);
    // A button already held when the dialog opens (the click that asked for
    // it) is not a press on the dialog.
    d->mousedown = getkeystate(VK_LBUTTON) < 0;
    int shown = issdl() ? SDL_ShowCursor(SDL_QUERY) : 1;
    if (issdl()) SDL_ShowCursor(SDL_ENABLE);
    // Must come before WM_INITDIALOG, or calls such as setdlgitemtext made by the procedure while
    // it handles that message would not find the dialog.
    running().push_back(d.get());

    hwnd firstw = firsttab >= 0 ? d->controls[size_t(firsttab)].w : nullptr;
    // The first tab stop gets the focus only if the procedure returns nonzero and has not already
    // set a focus itself.
    if (d->proc(d->dlg, WM_INITDIALOG, reinterpret_cast<wparam>(firstw), param) && d->focus < 0 && firsttab >= 0)
        setfocus(d.get(), firsttab);
    // The procedure may have disabled the first tab stop while initialising, and then it must not
    // keep the focus.
    checkfocus(d.get());
    redraw(d.get(), true);

    while (!d->ended) {
        // A dialog whose window went away has nothing left to show.
        if (!iswindow(owner) || !iswindow(d->dlg)) {
            d->result = idcancel;
            break;
        }
        // The end is tested before each message is taken, so messages queued behind the one that
        // ended the dialog stay there for the program.
        msg m;
        while (!d->ended && peekmessage(&m, nullptr, 0, 0, PM_REMOVE)) route(d.get(), m);
        if (d->ended) break;
        pollmouse(d.get());
        if (d->ended) break;
        if (!issdl()) {
            if (!nextaction(d.get()) && !d->idle) {
                // Nothing left to do in a test: the dialog is cancelled.
                d->rec.ranout = true;
                command(d.get(), idcancel);
                // The procedure may ignore the cancel. Unless it has started idle work in
                // response, the dialog is ended by force, so a run with no actions left cannot
                // loop forever.
                if (!d->ended && !d->idle) enddialog(d->dlg, idcancel);
            }
        }
        if (d->ended) break;
        if (d->idle) {
            d->proc(d->dlg, WM_ENTERIDLE, wparam(idlebudgetms), 0);
            checkfocus(d.get());
        }
        if (d->ended) break;
        redraw(d.get(), false);
        if (!d->idle && queuedmessages() == 0) {
            uint32_t phase = timegettime() % blinkms;
            // Sleeps until the caret flips or a repaint falls due, whichever is sooner: at 1300
            // ms, 200 ms remain of the blink and it waits 200; at 1100 ms, 400 remain and it waits
            // 250. Idle work or a queued message skips the wait.
            waitmessage(std::min<uint32_t>(blinkms - phase, repaintms));
        }
    }

    // Taken before the windows are destroyed, because the text and enabled states are read from
    // them.
    recordstate(d.get());
    d->rec.result = d->result;
    std::vector<messageboxrecord> boxes = messageboxes();
    // With 3 boxes before and 5 now, the last two belong to this dialog. A list that became
    // shorter in the meantime contributes none.
    if (boxes.size() >= d->boxesbefore)
        d->rec.messageboxes.assign(boxes.begin() + long(d->boxesbefore), boxes.end());
    if (!issdl()) records().push_back(d->rec);

    // Unlisted before its window is destroyed, so messages caused by the destruction no longer
    // reach the procedure.
    running().erase(std::remove(running().begin(), running().end(), d.get()), running().end());
    if (d->waitcursor) showwaitcursor(d.get(), false);
    if (issdl()) SDL_ShowCursor(shown);
    // The context is detached from the owner before it is destroyed, and the previous one goes
    // back only if the owner still exists.
    if (immgetcontext(owner) == d->ime) immassociatecontext(owner, nullptr);
    immdestroycontext(d->ime);
    if (d->oldime && iswindow(owner)) immassociatecontext(owner, d->oldime);
    if (iswindow(d->dlg)) destroywindow(d->dlg);
    forgetkeypresses(owner);
    if (d->closerequested && iswindow(owner)) postmessage(owner, WM_CLOSE, 0, 0);
    if (d->quitrequested) postquitmessage(d->quitcode);
    return d->result;
}

// Only marks the dialog; the loop tears it down later, so the procedure can still read its
// controls after this call. A second call replaces the result.
int enddialog(hwnd dlg, intptr_t result) {
    dialog* d = find(dlg);
    if (!d) return 0;
    d->ended = true;
    d->result = result;
    return 1;
}

hwnd getdlgitem(hwnd dlg, int id) {
    control* c = item(find(dlg), id);
    return c ? c->w : nullptr;
}

int setdlgitemtext(hwnd dlg, int id, std::string_view text) {
    dialog* d = find(dlg);
    control* c = item(d, id);
    if (!c) return 0;
    setwindowtext(c->w, text);
    c->caret = text.size();
    c->scroll = 0;
    // updateime scrolls to the caret at the end of the text; an edit without the focus keeps
    // scroll 0 and shows its beginning.
    if (d->focus >= 0 && &d->controls[size_t(d->focus)] == c) updateime(d);
    return 1;
}

std::string getdlgitemtext(hwnd dlg, int id) {
    control* c = item(find(dlg), id);
    return c ? textof(*c) : std::string();
}

// Returns 1 if the control was disabled before the call and 0 if it was enabled; an unknown id
// also gives 0. Disabling the focused control leaves the dialog without focus.
int enabledlgitem(hwnd dlg, int id, int enable) {
    dialog* d = find(dlg);
    control* c = item(d, id);
    if (!c) return 0;
    intptr_t style = getwindowlongptr(c->w, GWL_STYLE);
    int was = (style & WS_DISABLED) ? 1 : 0;
    setwindowlongptr(c->w, GWL_STYLE, enable ? (style & ~intptr_t(WS_DISABLED)) : (style | WS_DISABLED));
    checkfocus(d);
    return was;
}

int isdlgitemenabled(hwnd dlg, int id) {
    control* c = item(find(dlg), id);
    return c && c->enabled() ? 1 : 0;
}

hwnd getfocusitem(hwnd dlg) {
    dialog* d = find(dlg);
    if (!d || d->focus < 0) return nullptr;
    return d->controls[size_t(d->focus)].w;
}

// Accepts a control without WS_TABSTOP, which the Tab key would skip.
int setdlgfocus(hwnd dlg, int id) {
    dialog* d = find(dlg);
    control* c = item(d, id);
    if (!c || c->kind == controlkind::statictext || !c->enabled()) return 0;
    setfocus(d, int(c - d->controls.data()));
    return 1;
}

int setdialogstatus(hwnd dlg, std::string_view text) {
    dialog* d = find(dlg);
    if (!d) return 0;
    d->status.assign(text.data(), text.size());
    // Clearing the text later leaves an empty strip, because nothing resets statusshown.
    if (!d->status.empty()) d->statusshown = true;
    return 1;
}

int setdialogwaitcursor(hwnd dlg, int on) {
    dialog* d = find(dlg);
    if (!d) return 0;
    if (d->waitcursor != (on != 0)) {
        d->waitcursor = on != 0;
        showwaitcursor(d, d->waitcursor);
    }
    return 1;
}

int setdialogidle(hwnd dlg, int on) {
    dialog* d = find(dlg);
    if (!d) return 0;
    d->idle = on != 0;
    return 1;
}

// The queue is shared and outlives dialogs: actions can be added before one opens, a nested dialog
// takes from the same queue, and those left over go to the next dialog.
void queuedialogaction(const dialogaction& a) { actions().push_back(a); }
size_t queueddialogactions() { return actions().size(); }

std::vector<dialogrecord> dialogs() { return records(); }

void cleardialogs() {
    records().clear();
    actions().clear();
}

// Computes the layout afresh without opening the dialog, and gives an empty rectangle when the
// layout cannot be made.
rect dialogpanelrect(const dialogtemplate& tpl, hwnd owner) {
    detail::dialoglayout l;
    if (!detail::makelayout(tpl, owner, l)) return rect{};
    return l.panel;
}

// Searches the template and not a running dialog, so here an id of -1 does match, giving the first
// item that has it.
rect dialogitemrect(const dialogtemplate& tpl, hwnd owner, int id) {
    detail::dialoglayout l;
    if (!detail::makelayout(tpl, owner, l)) return rect{};
    for (const dialogitem& it : tpl.items)
        if (it.id == id) return detail::itemrect(l, it);
    return rect{};
}

}  // namespace plat
