// Modal dialogs drawn inside their owner's window: the template laid out in
// dialog units, the modal loop with its keyboard, mouse and input-method
// handling, edits with a selection and the clipboard, the headless action
// queue and the record of dialogs.  Message boxes run in the same loop.
#include "platform/dialog.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <thread>

#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/gdi.h"
#include "platform/ime.h"
#include "platform/init.h"
#include "platform/input.h"
#include "platform/strings.h"
#include "dialog_internal.h"
#include "window_internal.h"

namespace plat {

namespace {

constexpr const char* dialogclass = "#32770";
constexpr const char* controlclass = "#dialogcontrol";
constexpr uint32_t idlebudgetms = 10;
constexpr uint32_t blinkms = 500;
constexpr uint32_t repaintms = 250;      // the window is shown again at least this often (SDL)
constexpr uint32_t doubleclickms = 500;  // the desktop's double-click time
constexpr int32_t doubleclickslop = 4;   // pixels the second click of a double click may be away
constexpr int closeboxhit = -2;          // the close box, as the control the mouse holds

bool issdl() { return current() == backend::sdl; }

std::deque<dialogaction>& actions() {
    static std::deque<dialogaction> q;
    return q;
}

std::vector<dialogrecord>& records() {
    static std::vector<dialogrecord> v;
    return v;
}

// The game window boxes are drawn in.
struct registration {
    hwnd owner = nullptr;
    dialogbackdrop backdrop;
    std::thread::id thread;
};
registration& registered() {
    static registration r;
    return r;
}

struct control {
    int id = -1;
    controlkind kind = controlkind::statictext;
    uint32_t style = 0;
    hwnd w = nullptr;
    rect r;             // in the owner's client area
    size_t caret = 0;   // edit: byte offset, on a character boundary
    size_t anchor = 0;  // edit: the selection's other end (the caret's when nothing is selected)
    int32_t scroll = 0;

    bool enabled() const { return (getwindowlongptr(w, GWL_STYLE) & WS_DISABLED) == 0; }
    bool tabstop() const { return kind != controlkind::statictext && (style & WS_TABSTOP) && enabled(); }
};

struct dialog {
    hwnd dlg = nullptr;
    hwnd owner = nullptr;
    std::string caption;
    dlgproc proc = nullptr;
    detail::dialoglayout layout;
    std::vector<control> controls;
    int focus = -1;    // index into controls
    int pressed = -1;  // button (or closeboxhit) held down by the mouse
    bool mousedown = false;
    int selecting = -1;  // edit whose selection the held button drags
    uint32_t lastclick = 0;
    point lastclickat;
    int lastclickon = -1;   // the edit of the last click, for a double click
    bool overwrite = false;  // typing replaces the character at the caret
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
    dialog* below = nullptr;  // the dialog of the same owner this one is drawn over
    std::vector<uint16_t> snapshot;  // what the dialog is drawn over: the owner's frame dimmed, or the dialog below
    int32_t snapw = 0, snaph = 0;
    int snapformat = fmt_unknown;
    std::unique_ptr<surface, void (*)(surface*)> canvas{nullptr, [](surface* s) { delete s; }};
    std::string drawn;  // what the last present showed, to redraw only on change
    uint32_t lastpresent = 0;
    dialogrecord rec;
    size_t boxesbefore = 0;
    bool closerequested = false;
    bool quitrequested = false;
    int quitcode = 0;
    bool box = false;
    int escapeanswer = 0;
    int closeanswer = 0;
    bool endedbykey = false;  // ended by a key press, whose character and release are still queued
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

size_t selstart(const control& c) { return std::min(c.caret, c.anchor); }
size_t selend(const control& c) { return std::max(c.caret, c.anchor); }
void collapse(control& c, size_t pos) { c.caret = c.anchor = pos; }

// Replaces the selection (in overwrite mode with nothing selected, the
// character at the caret) with as much of bytes as fits the edit, on whole
// characters, and puts the caret after it.  Text that does not fit at all
// changes nothing.
void replace(control& c, std::string_view bytes, bool overwrite) {
    std::string t = textof(c);
    size_t s0 = boundary(t, selstart(c)), s1 = boundary(t, selend(c));
    if (s0 == s1 && overwrite && !bytes.empty()) s1 = nextchar(t, s1);
    size_t kept = t.size() - (s1 - s0);
    // The longest run of whole characters that fits.
    size_t n = boundary(bytes, editlimit - std::min(editlimit, kept));
    if (n == 0 && (!bytes.empty() || s0 == s1)) return;
    t.replace(s0, s1 - s0, bytes.substr(0, n));
    collapse(c, s0 + n);
    setwindowtext(c.w, t);
}

// What a one-line edit takes of pasted text: up to its first line break,
// without control characters.
std::string pastable(std::string_view s) {
    std::string out;
    for (size_t p = 0; p < s.size();) {
        size_t n = cp932charlen(s, p);
        uint8_t b = uint8_t(s[p]);
        if (n == 1 && (b == '\r' || b == '\n')) break;
        if (n != 1 || (b >= 0x20 && b != 0x7F)) out.append(s.substr(p, n));
        p += n;
    }
    return out;
}

// Characters of one kind make a word for a double click: spaces, letters
// and digits, hiragana, katakana, kanji, and the rest.
int charclass(std::string_view s, size_t pos) {
    size_t n = 0;
    char32_t c = cp932at(s, pos, &n);
    if (c == U' ' || c == U'\t' || c == 0x3000) return 0;
    if ((c >= U'0' && c <= U'9') || (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') || c == U'_' ||
        (c >= 0xFF10 && c <= 0xFF19) || (c >= 0xFF21 && c <= 0xFF3A) || (c >= 0xFF41 && c <= 0xFF5A))
        return 1;
    if (c >= 0x3041 && c <= 0x309F) return 2;
    if ((c >= 0x30A1 && c <= 0x30FF) || (c >= 0xFF66 && c <= 0xFF9F)) return 3;
    if ((c >= 0x4E00 && c <= 0x9FFF) || c == 0x3005) return 4;
    return 5;
}

// Selects the word at pos (the one before it at the end of the text).
void selectword(control& c, size_t pos) {
    std::string t = textof(c);
    if (t.empty()) return;
    pos = boundary(t, pos);
    if (pos >= t.size()) pos = previouschar(t, t.size());
    int kind = charclass(t, pos);
    size_t start = pos, end = nextchar(t, pos);
    while (start > 0) {
        size_t p = previouschar(t, start);
        if (charclass(t, p) != kind) break;
        start = p;
    }
    while (end < t.size() && charclass(t, end) == kind) end = nextchar(t, end);
    c.anchor = start;
    c.caret = end;
}

using detail::textwidth;

rect innerrect(const control& c) { return detail::editinner(c.r); }

// The result is relative to the left edge of the inner rectangle, so updateime adds that edge and
// mousepress subtracts it from the mouse position.
int32_t textorigin(const detail::dialoglayout& l, const control& c) {
    return detail::edittextorigin(l, c.style, c.r, textof(c), c.scroll);
}

void scrolltocaret(const detail::dialoglayout& l, control& c) {
    std::string t = textof(c);
    c.caret = boundary(t, c.caret);
    c.anchor = boundary(t, c.anchor);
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

void setfocus(dialog* d, int index) {
    if (index == d->focus) return;
    d->focus = index;
    d->lead = 0;
    if (index >= 0) {
        control& c = d->controls[size_t(index)];
        if (c.kind == controlkind::edit) collapse(c, textof(c).size());
    }
    updateime(d);
}

// A focused control that became disabled gives the focus up.
void checkfocus(dialog* d) {
    if (d->focus >= 0 && !d->controls[size_t(d->focus)].enabled()) setfocus(d, -1);
}

void command(dialog* d, int id) {
    if (d->ended) return;
    if (d->box) {
        // A box's buttons answer with their ids; Escape and the close box
        // with the box's own answer, if it has one.
        if (id != idcancel) enddialog(d->dlg, id);
        else if (d->escapeanswer) enddialog(d->dlg, d->escapeanswer);
        return;
    }
    d->proc(d->dlg, WM_COMMAND, wparam(uint32_t(id) & 0xFFFF), 0);
    checkfocus(d);
}

// A close request (or WM_QUIT) cancels what is open: a box with the
// answer it gives then, a dialog as Escape does.
void cancelforclose(dialog* d) {
    if (d->box) enddialog(d->dlg, d->closeanswer);
    else command(d, idcancel);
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

bool shiftdown() { return getkeystate(VK_SHIFT) < 0; }

void editkey(dialog* d, control& c, int vk) {
    std::string t = textof(c);
    c.caret = boundary(t, c.caret);
    c.anchor = boundary(t, c.anchor);
    bool shift = shiftdown();
    bool selected = c.caret != c.anchor;
    // Moving with Shift keeps the selection's other end; without, it
    // collapses the selection.
    auto move = [&](size_t to) {
        c.caret = to;
        if (!shift) c.anchor = to;
    };
    switch (vk) {
    case VK_LEFT:
        if (selected && !shift) collapse(c, selstart(c));
        else move(previouschar(t, c.caret));
        break;
    case VK_RIGHT:
        if (selected && !shift) collapse(c, selend(c));
        else move(nextchar(t, c.caret));
        break;
    case VK_HOME: move(0); break;
    case VK_END: move(t.size()); break;
    case VK_BACK:
        if (!selected) c.anchor = previouschar(t, c.caret);
        replace(c, {}, false);
        break;
    case VK_DELETE:
        if (!selected) c.anchor = nextchar(t, c.caret);
        replace(c, {}, false);
        break;
    case VK_INSERT: d->overwrite = !d->overwrite; break;
    default: return;
    }
    d->lead = 0;
    updateime(d);
}

// The Ctrl combinations of an edit, as their control characters arrive:
// Ctrl+A selects everything, Ctrl+C copies, Ctrl+X cuts, Ctrl+V pastes.
void clipboardkey(dialog* d, control& c, uint8_t code) {
    std::string t = textof(c);
    size_t s0 = boundary(t, selstart(c)), s1 = boundary(t, selend(c));
    switch (code) {
    case 0x01:
        c.anchor = 0;
        c.caret = t.size();
        break;
    case 0x03:
        if (s1 > s0) setclipboardtext(std::string_view(t).substr(s0, s1 - s0));
        break;
    case 0x18:
        if (s1 > s0 && setclipboardtext(std::string_view(t).substr(s0, s1 - s0))) replace(c, {}, false);
        break;
    case 0x16: {
        std::string text = pastable(getclipboardtext());
        if (!text.empty()) replace(c, text, false);
        break;
    }
    default: return;
    }
    d->lead = 0;
    updateime(d);
}

void keydown(dialog* d, int vk, lparam lp) {
    control* f = d->focus >= 0 ? &d->controls[size_t(d->focus)] : nullptr;
    if (d->box) {
        // A key held down since before the box opened repeats: only a new
        // press answers it.
        bool repeat = (uintptr_t(lp) >> 30) & 1;
        switch (vk) {
        case VK_TAB: tabfocus(d, shiftdown()); break;
        case VK_LEFT:
        case VK_UP: tabfocus(d, true); break;
        case VK_RIGHT:
        case VK_DOWN: tabfocus(d, false); break;
        case VK_RETURN:
        case VK_SPACE:
            if (!repeat) enter(d);
            break;
        case VK_ESCAPE:
            if (!repeat) command(d, idcancel);
            break;
        default: break;
        }
        return;
    }
    switch (vk) {
    case VK_TAB: tabfocus(d, shiftdown()); return;
    case VK_RETURN: enter(d); return;
    case VK_ESCAPE: command(d, idcancel); return;
    case VK_SPACE:
        if (f && f->kind == controlkind::button) command(d, f->id);
        return;
    default: break;
    }
    if (f && f->kind == controlkind::edit && f->enabled()) editkey(d, *f, vk);
}

void character(dialog* d, unsigned ch) {
    control* f = d->focus >= 0 ? &d->controls[size_t(d->focus)] : nullptr;
    if (!f || f->kind != controlkind::edit || !f->enabled()) return;
    uint8_t b = uint8_t(ch);
    if (d->lead) {
        char pair[2] = {char(d->lead), char(b)};
        d->lead = 0;
        if (iscp932trail(b)) replace(*f, std::string_view(pair, 2), d->overwrite);
    } else if (iscp932lead(b)) {
        d->lead = b;
        return;
    } else if (b >= 0x20 && b != 0x7F) {
        char one = char(b);
        replace(*f, std::string_view(&one, 1), d->overwrite);
    } else {
        clipboardkey(d, *f, b);  // the other control characters' keys are handled as keys
        return;
    }
    updateime(d);
}

// ---- mouse ---------------------------------------------------------------

bool inside(const rect& r, point p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

bool hascloseb(const dialog* d) { return d->layout.closebox.right > d->layout.closebox.left; }
detail::closeboxstate closeboxof(const dialog* d) {
    if (!hascloseb(d)) return detail::closeboxstate::none;
    return d->box && !d->escapeanswer ? detail::closeboxstate::disabled : detail::closeboxstate::enabled;
}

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
    d->pressed = -1;
    d->selecting = -1;
    if (closeboxof(d) == detail::closeboxstate::enabled && inside(d->layout.closebox, p)) {
        d->pressed = closeboxhit;
        return;
    }
    int i = hit(d, p);
    if (i < 0) return;
    control& c = d->controls[size_t(i)];
    setfocus(d, i);
    if (c.kind == controlkind::button) {
        d->pressed = i;
        return;
    }
    size_t at = caretat(d->layout, c, p.x - innerrect(c).left);
    uint32_t now = timegettime();
    bool twice = d->lastclickon == i && now - d->lastclick <= doubleclickms &&
                 std::abs(p.x - d->lastclickat.x) <= doubleclickslop && std::abs(p.y - d->lastclickat.y) <= doubleclickslop;
    if (twice) {
        selectword(c, at);
        d->lastclickon = -1;
    } else {
        // Shift with a click extends the selection to it.
        c.caret = at;
        if (!shiftdown()) c.anchor = at;
        d->selecting = i;
        d->lastclickon = i;
        d->lastclick = now;
        d->lastclickat = p;
    }
    updateime(d);
}

void mouserelease(dialog* d, point p) {
    int i = d->pressed;
    d->pressed = -1;
    d->selecting = -1;
    if (i == closeboxhit) {
        if (inside(d->layout.closebox, p)) command(d, idcancel);
        return;
    }
    if (i >= 0 && size_t(i) < d->controls.size() && inside(d->controls[size_t(i)].r, p) &&
        d->controls[size_t(i)].enabled())
        command(d, d->controls[size_t(i)].id);
}

// The held button drags the selection's moving end along.
void drag(dialog* d, point p) {
    if (d->selecting < 0 || size_t(d->selecting) >= d->controls.size()) return;
    control& c = d->controls[size_t(d->selecting)];
    size_t at = caretat(d->layout, c, p.x - innerrect(c).left);
    if (at == c.caret) return;
    c.caret = at;
    updateime(d);
}

void pollmouse(dialog* d) {
    bool down = getkeystate(VK_LBUTTON) < 0;
    if (down == d->mousedown && !(down && d->selecting >= 0)) return;
    point p;
    bool where = getcursorpos(&p) && screentoclient(d->owner, &p);
    if (down == d->mousedown) {
        if (where) drag(d, p);
        return;
    }
    d->mousedown = down;
    if (!where) return;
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
    if (issdl() || d->box) return;  // the record is of dialogs, for tests
    dialogstate s = visiblestate(d);
    if (d->rec.states.empty() || !samestate(d->rec.states.back(), s)) d->rec.states.push_back(std::move(s));
}

// What the dialog is shown through and over: the owner's display and frame,
// or for a dialog over another one, that one's display and picture.
const dialog* bottom(const dialog* d) {
    while (d->below) d = d->below;
    return d;
}
display* currentdevice(const dialog* d) {
    const dialog* b = bottom(d);
    return b->backdrop.device ? *b->backdrop.device : nullptr;
}
const surface* currentframe(const dialog* d) {
    if (d->below) return d->below->canvas.get();
    return d->backdrop.frame ? *d->backdrop.frame : nullptr;
}

// Keeps a copy of what the dialog is drawn over (the owner's frame dimmed,
// or the dialog below as it is), taken again when it changed its size or
// format under the dialog.
bool takesnapshot(dialog* d) {
    const surface* f = currentframe(d);
    if (!f) return false;
    if (f->width() == d->snapw && f->height() == d->snaph && f->format() == d->snapformat) return true;
    d->snapw = f->width();
    d->snaph = f->height();
    d->snapformat = f->format();
    d->snapshot.resize(size_t(d->snapw) * d->snaph);
    int32_t pp = f->pitch() / 2;
    uint16_t mask = f->format() == fmt_r5g6b5 ? 0x7BEF : 0x3DEF;
    for (int32_t y = 0; y < d->snaph; ++y) {
        const uint16_t* src = f->pixels() + size_t(y) * pp;
        uint16_t* dst = d->snapshot.data() + size_t(y) * d->snapw;
        if (d->below) std::memcpy(dst, src, size_t(d->snapw) * 2);
        else
            for (int32_t x = 0; x < d->snapw; ++x) dst[x] = uint16_t((src[x] >> 1) & mask);
    }
    d->canvas.reset(surface::create(d->snapw, d->snaph, d->snapformat));
    return d->canvas != nullptr;
}

void present(dialog* d) {
    display* dev = currentdevice(d);
    if (!dev || !takesnapshot(d)) return;
    detail::dialogpaint paint;
    paint.caption = d->caption;
    paint.status = d->statusshown ? d->status : std::string();
    paint.statusstrip = d->statusshown;
    paint.caretvisible = (timegettime() / blinkms) % 2 == 0;
    paint.closebox = closeboxof(d);
    paint.closepressed = d->pressed == closeboxhit;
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
        p.selstart = selstart(c);
        p.selend = selend(c);
        p.overwrite = d->overwrite;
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
    const dialog* b = bottom(d);
    presentframe(dev, d->canvas.get(), b->backdrop.src, b->backdrop.dest);
    d->lastpresent = timegettime();
}

// What the window shows, as a string: a redraw is due when it changes.
std::string looks(const dialog* d) {
    std::string s = d->status + '\x01' + (d->waitcursor ? "w" : "") + '\x01' + std::to_string(d->focus) + '\x01' +
                    std::to_string(d->pressed) + '\x01' + (d->overwrite ? "o" : "") + '\x01';
    for (const control& c : d->controls)
        s += textof(c) + '\x02' + (c.enabled() ? "1" : "0") + std::to_string(c.caret) + ':' +
             std::to_string(c.anchor) + '\x02';
    bool caretshown = d->focus >= 0 && d->controls[size_t(d->focus)].kind == controlkind::edit;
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
    if (m.message == WM_QUIT) {
        d->quitrequested = true;
        d->quitcode = int(m.wParam);
        cancelforclose(d);
        return;
    }
    if (ours(d, m.window) && keyboardmessage(m.message)) {
        if (m.message == WM_KEYDOWN) {
            keydown(d, int(m.wParam), m.lParam);
            if (d->ended) d->endedbykey = true;
        } else if (m.message == WM_CHAR) {
            character(d, unsigned(m.wParam));
        }
        return;
    }
    if (m.window == d->owner && m.message == WM_CLOSE) {
        d->closerequested = true;
        cancelforclose(d);
        return;
    }
    dispatchmessage(&m);
}

// A key as the window system delivers it: the key, its character (the
// control characters of Tab, Enter, Escape and Backspace, and of a letter
// with Ctrl held), its release.
void postkey(dialog* d, int vk) {
    postmessage(d->owner, WM_KEYDOWN, wparam(vk), 1);
    int ch = vk == VK_TAB ? 9 : vk == VK_RETURN ? 13 : vk == VK_ESCAPE ? 27 : vk == VK_BACK ? 8 : 0;
    if (vk >= 'A' && vk <= 'Z' && getkeystate(VK_CONTROL) < 0) ch = vk - 'A' + 1;
    if (ch) postmessage(d->owner, WM_CHAR, wparam(ch), 1);
    postmessage(d->owner, WM_KEYUP, wparam(vk), lparam(0xC0000001u));
}

// The modifier keys a key action holds (headless), let go of at the next
// action and when the dialog ends.
int heldmods = 0;
void holdmods(int mods) {
    if (issdl() || mods == heldmods) return;
    injectkey(DIK_LSHIFT, (mods & mod_shift) != 0);
    injectkey(DIK_LCONTROL, (mods & mod_control) != 0);
    heldmods = mods;
}

// Applies the next queued action; false when there is none to apply now.
bool nextaction(dialog* d) {
    auto& q = actions();
    if (q.empty()) return false;
    if (q.front().kind != dialogactionkind::wait) holdmods(q.front().kind == dialogactionkind::key ? q.front().mods : 0);
    dialogaction a = q.front();
    if (a.kind == dialogactionkind::wait) {
        if (d->idle) return true;  // held until the work under way is done
        q.pop_front();
        return true;
    }
    q.pop_front();
    switch (a.kind) {
    case dialogactionkind::settext:
        if (control* c = item(d, a.id)) {
            setwindowtext(c->w, a.text);
            collapse(*c, a.text.size());
            c->scroll = 0;
            updateime(d);
        }
        break;
    case dialogactionkind::click:
        if (a.id == SC_CLOSE) {
            const rect& r = d->layout.closebox;
            point p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
            mousepress(d, p);
            mouserelease(d, p);
        } else if (control* c = item(d, a.id)) {
            point p{(c->r.left + c->r.right) / 2, (c->r.top + c->r.bottom) / 2};
            mousepress(d, p);
            mouserelease(d, p);
        }
        break;
    case dialogactionkind::key: postkey(d, a.id); break;
    case dialogactionkind::escape: postkey(d, VK_ESCAPE); break;
    case dialogactionkind::type: injectcommittext(d->owner, a.text); break;
    case dialogactionkind::mouse:
        if (!issdl()) {
            point p{a.x, a.y};
            clienttoscreen(d->owner, &p);
            injectcursorpos(p.x, p.y);
            injectmousebutton(VK_LBUTTON, a.id != 0);
        }
        break;
    case dialogactionkind::wait: break;
    }
    return true;
}

control makecontrol(dialog* d, const detail::dialogitemspec& it) {
    control c;
    c.id = it.id;
    c.kind = it.kind;
    c.style = it.style;
    c.r = it.r;
    c.w = createwindowex(0, controlclass, it.text.c_str(), (it.style & ~WS_DISABLED) | WS_CHILD | WS_VISIBLE,
                         c.r.left, c.r.top, c.r.right - c.r.left, c.r.bottom - c.r.top, d->dlg, nullptr, nullptr,
                         nullptr);
    if (c.w && (it.style & WS_DISABLED)) setwindowlongptr(c.w, GWL_STYLE, getwindowlongptr(c.w, GWL_STYLE) | WS_DISABLED);
    collapse(c, it.text.size());
    return c;
}

// The character and the release of the key that ended a dialog belong to
// it: they are taken from the front of the queue rather than reaching the
// program (Enter's carriage return in an edit of the game).
void forgetendkey(hwnd owner) {
    msg m;
    while (peekmessage(&m, nullptr, 0, 0, PM_NOREMOVE) && m.window == owner &&
           (m.message == WM_CHAR || m.message == WM_KEYUP || m.message == WM_SYSCHAR))
        peekmessage(&m, nullptr, 0, 0, PM_REMOVE);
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

namespace detail {

intptr_t rundialog(dialogspec& spec, hwnd owner, dlgproc proc, lparam param, const dialogbackdrop* backdrop) {
    registerclasses();
    auto d = std::make_unique<dialog>();
    d->owner = owner;
    d->caption = spec.caption;
    d->proc = proc;
    d->layout = std::move(spec.layout);
    d->box = spec.box;
    d->escapeanswer = spec.escapeanswer;
    d->closeanswer = spec.closeanswer;
    if (backdrop) d->backdrop = *backdrop;
    else if (registered().owner == owner) d->backdrop = registered().backdrop;
    for (auto it = running().rbegin(); it != running().rend(); ++it)
        if ((*it)->owner == owner) {
            d->below = *it;
            break;
        }
    rect pr = d->layout.panel;
    d->dlg = createwindowex(0, dialogclass, d->caption.c_str(), WS_CHILD | WS_VISIBLE | spec.style, pr.left, pr.top,
                            pr.right - pr.left, pr.bottom - pr.top, owner, nullptr, nullptr, nullptr);
    if (!d->dlg) return -1;
    for (const dialogitemspec& it : spec.items) d->controls.push_back(makecontrol(d.get(), it));
    d->rec.name = spec.name;
    d->rec.caption = spec.caption;
    d->boxesbefore = messageboxes().size();
    d->oldime = immgetcontext(owner);
    d->ime = immcreatecontext();
    if (d->oldime) immassociatecontext(owner, nullptr);
    int firsttab = -1;
    for (size_t i = 0; i < d->controls.size() && firsttab < 0; ++i)
        if (d->controls[i].tabstop()) firsttab = int(i);
    // A button already held when the dialog opens (the click that asked for
    // it) is not a press on the dialog.
    d->mousedown = getkeystate(VK_LBUTTON) < 0;
    int shown = issdl() ? SDL_ShowCursor(SDL_QUERY) : 1;
    if (issdl()) SDL_ShowCursor(SDL_ENABLE);
    running().push_back(d.get());

    hwnd firstw = firsttab >= 0 ? d->controls[size_t(firsttab)].w : nullptr;
    if (d->proc(d->dlg, WM_INITDIALOG, reinterpret_cast<wparam>(firstw), param) && d->focus < 0 && firsttab >= 0)
        setfocus(d.get(), firsttab);
    checkfocus(d.get());
    redraw(d.get(), true);

    while (!d->ended) {
        // A dialog whose window went away has nothing left to show.
        if (!iswindow(owner) || !iswindow(d->dlg)) {
            d->result = d->box ? d->closeanswer : idcancel;
            break;
        }
        msg m;
        while (!d->ended && peekmessage(&m, nullptr, 0, 0, PM_REMOVE)) route(d.get(), m);
        if (d->ended) break;
        pollmouse(d.get());
        if (d->ended) break;
        // Queued actions drive the dialog (tests); headless, nobody else
        // does, so an empty queue cancels it.
        if (!nextaction(d.get()) && !issdl() && !d->idle) {
            d->rec.ranout = true;
            if (d->box) {
                enddialog(d->dlg, d->closeanswer);
            } else {
                command(d.get(), idcancel);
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
        if (!d->idle && queuedmessages() == 0 && (!issdl() || actions().empty())) {
            uint32_t phase = timegettime() % blinkms;
            waitmessage(std::min<uint32_t>(blinkms - phase, repaintms));
        }
    }

    holdmods(0);
    recordstate(d.get());
    d->rec.result = d->result;
    std::vector<messageboxrecord> boxes = messageboxes();
    if (boxes.size() >= d->boxesbefore)
        d->rec.messageboxes.assign(boxes.begin() + long(d->boxesbefore), boxes.end());
    if (!issdl() && !d->box) records().push_back(d->rec);

    running().erase(std::remove(running().begin(), running().end(), d.get()), running().end());
    if (d->waitcursor) showwaitcursor(d.get(), false);
    if (issdl()) SDL_ShowCursor(shown);
    if (immgetcontext(owner) == d->ime) immassociatecontext(owner, nullptr);
    immdestroycontext(d->ime);
    if (d->oldime && iswindow(owner)) immassociatecontext(owner, d->oldime);
    if (iswindow(d->dlg)) destroywindow(d->dlg);
    if (d->endedbykey) forgetendkey(owner);
    forgetkeypresses(owner);
    // What lies under the panel is shown again: the dialog below at its next
    // pass, the game's frame at its next present even when it did not change.
    if (d->below) d->below->drawn.clear();
    else if (detail::iswindowrecord(owner)) owner->repaint = true;
    if (d->closerequested && iswindow(owner)) postmessage(owner, WM_CLOSE, 0, 0);
    if (d->quitrequested) postquitmessage(d->quitcode);
    return d->result;
}

bool closing(hwnd owner) {
    for (const dialog* d : running())
        if (d->owner == owner && (d->closerequested || d->quitrequested)) return true;
    return false;
}

bool boxowner(hwnd* owner, dialogbackdrop* backdrop) {
    const registration& r = registered();
    // A minimised window shows nothing: SDL's own box is seen instead.
    if (!r.owner || !iswindow(r.owner) || isiconic(r.owner) || std::this_thread::get_id() != r.thread) return false;
    if (!r.backdrop.device || !*r.backdrop.device || !r.backdrop.frame || !*r.backdrop.frame) return false;
    *owner = r.owner;
    *backdrop = r.backdrop;
    return true;
}

}  // namespace detail

intptr_t dialogboxparam(hinstance, const dialogtemplate& tpl, hwnd owner, dlgproc proc, lparam param,
                        const dialogbackdrop* backdrop) {
    if (!iswindow(owner) || !proc) {
        std::fprintf(stderr, "dialog %.*s: %s\n", int(tpl.name.size()), tpl.name.data(),
                     proc ? "no owner window" : "no procedure");
        return -1;
    }
    detail::dialogspec spec;
    if (!detail::makelayout(tpl, owner, spec.layout)) {
        std::fprintf(stderr, "dialog %.*s: its font cannot be made\n", int(tpl.name.size()), tpl.name.data());
        return -1;
    }
    spec.name = tpl.name;
    spec.caption = tpl.caption;
    spec.style = tpl.style;
    for (const dialogitem& it : tpl.items)
        spec.items.push_back({it.id, it.kind, std::string(it.text), detail::itemrect(spec.layout, it), it.style});
    return detail::rundialog(spec, owner, proc, param, backdrop);
}

void setmessageboxbackdrop(hwnd owner, const dialogbackdrop* backdrop) {
    registration& r = registered();
    if (!backdrop) {
        if (r.owner == owner) r = registration{};
        return;
    }
    r.owner = owner;
    r.backdrop = *backdrop;
    r.thread = std::this_thread::get_id();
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
    collapse(*c, text.size());
    c->scroll = 0;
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

rect dialogitemrect(const dialogtemplate& tpl, hwnd owner, int id) {
    detail::dialoglayout l;
    if (!detail::makelayout(tpl, owner, l)) return rect{};
    if (id == SC_CLOSE) return l.closebox;
    for (const dialogitem& it : tpl.items)
        if (it.id == id) return detail::itemrect(l, it);
    return rect{};
}

}  // namespace plat
