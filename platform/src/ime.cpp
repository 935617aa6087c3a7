// The input method: contexts, the composition window's placement, and
// committed text delivered as CP932 WM_CHAR bytes.
#include "platform/ime.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/init.h"
#include "platform/strings.h"
#include "window_internal.h"

namespace plat {
namespace {

std::vector<imecontext*>& contexts() {
    static std::vector<imecontext*> v;
    return v;
}

// Searches the list by pointer value and does not read through the handle, so a handle that is
// already destroyed is refused before its memory is touched. Null is refused as well.
bool live(himc c) {
    auto& v = contexts();
    return c && std::find(v.begin(), v.end(), c) != v.end();
}

// The composition point of the window in client coordinates.
point compositionpoint(const window* w) {
    // A window without a context, or with a form that sets neither a point nor a rectangle, gets
    // the client origin (0, 0).
    if (!w->context) return point{};
    const compositionform& f = w->context->form;
    if (f.dwStyle & (CFS_POINT | CFS_RECT)) return f.ptCurrentPos;
    return point{};
}

}  // namespace

namespace detail {

// Tells the window system where the composition is shown, so that its
// candidate list opens next to the caret.
void imeupdatewindow(window* w) {
    if (!w || !w->sdl || current() != backend::sdl) return;
    // SDL keeps one text input rectangle, not one for each window, so a window without the
    // keyboard focus must not overwrite the focused window's.
    if (SDL_GetKeyboardFocus() != w->sdl) return;
    point p = compositionpoint(w);
    point s = p;
    clienttoscreen(w, &s);
    int wx = 0, wy = 0, ww = 0, wh = 0;
    windowgeometry(w, &wx, &wy, &ww, &wh);
    int scale = windowscale();
    viewport v = windowviewport(w);
    SDL_Rect r;
    // The window's origin is taken off the screen point before scaling: with s.x = 130, wx = 100
    // and scale = 2, r.x is 60.
    r.x = (s.x - wx) * scale;
    r.y = (s.y - wy) * scale;
    r.w = 1;
    // A 16-unit line, rounded up before the window scale is applied: v.scale = 1.3 gives 20.8,
    // then 21, and a scale of 2 makes it 42.
    r.h = int(std::ceil(16 * v.scale)) * scale;
    SDL_SetTextInputRect(&r);
}

void imewindowgone(window* w) {
    if (w) w->context = nullptr;
}

}  // namespace detail

himc immcreatecontext() {
    auto* c = new imecontext;
    contexts().push_back(c);
    return c;
}

int immdestroycontext(himc c) {
    if (!live(c)) return 0;
    // Every window using the context is detached before the delete, so none keeps a dangling
    // pointer.
    for (window* w : detail::windows())
        if (w->context == c) w->context = nullptr;
    auto& v = contexts();
    v.erase(std::remove(v.begin(), v.end(), c), v.end());
    delete c;
    return 1;
}

himc immassociatecontext(hwnd w, himc c) {
    if (!detail::iswindowrecord(w)) return nullptr;
    // A handle that is not live counts as null, so the call detaches the window's present context.
    if (c && !live(c)) c = nullptr;
    himc old = w->context;
    w->context = c;
    if (!c) w->composition.clear();
    detail::imeupdatewindow(w);
    return old;
}

himc immgetcontext(hwnd w) { return detail::iswindowrecord(w) ? w->context : nullptr; }

int immsetcompositionwindow(himc c, const compositionform* form) {
    if (!live(c) || !form) return 0;
    c->form = *form;
    // Several windows may share one context. imeupdatewindow passes over those without the focus.
    for (window* w : detail::windows())
        if (w->context == c) detail::imeupdatewindow(w);
    return 1;
}

int immgetcompositionwindow(himc c, compositionform* form) {
    if (!live(c) || !form) return 0;
    *form = c->form;
    return 1;
}

compositionview currentcomposition(hwnd w) {
    compositionview v;
    if (!detail::iswindowrecord(w) || !w->context) return v;
    v.text = w->composition;
    v.at = compositionpoint(w);
    return v;
}

void injectcommittext(hwnd w, std::string_view utf8) {
    if (!detail::iswindowrecord(w)) return;
    std::string bytes = utf8tocp932(utf8);
    // Read as unsigned char so that bytes from 0x80 up do not become negative. A double-byte
    // character goes out as two messages, lead byte first: U+3042 is posted as 0x82, then 0xA0.
    for (unsigned char c : bytes) detail::postmsg(w, WM_CHAR, wparam(c), 1);
    w->composition.clear();
}

void injectcomposition(hwnd w, std::string_view utf8) {
    if (!detail::iswindowrecord(w)) return;
    w->composition = utf8tocp932(utf8);
}

}  // namespace plat
