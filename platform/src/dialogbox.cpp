// Message boxes drawn inside the game window: a panel laid out from the
// box's text and type, run in the dialog group's modal loop.
#include <vector>

#include "dialog_internal.h"
#include "platform/msgbox.h"

namespace plat {
namespace {

struct boxbutton {
    int id;
    const char* label;
};

// The buttons of a box's type, left to right, and what Escape (and the
// close box) and a close request answer; 0: Escape does nothing.
struct boxkind {
    std::vector<boxbutton> buttons;
    int escape = 0;
    int close = 0;
};

boxkind kindof(unsigned type) {
    switch (type & 0xF) {
    case mb_okcancel: return {{{idok, "OK"}, {idcancel, "キャンセル"}}, idcancel, idcancel};
    case mb_yesno: return {{{idyes, "はい"}, {idno, "いいえ"}}, 0, idno};
    default: return {{{idok, "OK"}}, idok, idok};
    }
}

// The box's own answers are given by the modal loop.
intptr_t boxproc(hwnd, uint32_t message, wparam, lparam) { return message == WM_INITDIALOG ? 1 : 0; }

}  // namespace

namespace detail {

bool windowmessagebox(std::string_view text, std::string_view caption, unsigned type, int* answer) {
    hwnd owner = nullptr;
    dialogbackdrop backdrop;
    if (!boxowner(&owner, &backdrop)) return false;
    boxkind k = kindof(type);
    // The program is closing: nobody is asked anything more.
    if (closing(owner)) {
        *answer = k.close;
        return true;
    }
    boxlayout bl;
    if (!makeboxlayout(owner, caption, text, k.buttons.size(), bl)) return false;
    dialogspec spec;
    spec.name = "#messagebox";
    spec.caption = caption;
    spec.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    for (const boxline& line : bl.lines) spec.items.push_back({-1, controlkind::statictext, line.text, line.r, SS_LEFT});
    for (size_t i = 0; i < k.buttons.size(); ++i)
        spec.items.push_back({k.buttons[i].id, controlkind::button, k.buttons[i].label, bl.buttons[i],
                              (i == 0 ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | WS_TABSTOP});
    spec.layout = std::move(bl.l);
    spec.box = true;
    spec.escapeanswer = k.escape;
    spec.closeanswer = k.close;
    intptr_t r = rundialog(spec, owner, boxproc, 0, &backdrop);
    *answer = r < 0 ? k.close : int(r);
    return true;
}

}  // namespace detail

rect messageboxrect(std::string_view text, std::string_view caption, unsigned type, hwnd owner, int id) {
    boxkind k = kindof(type);
    detail::boxlayout bl;
    if (!detail::makeboxlayout(owner, caption, text, k.buttons.size(), bl)) return rect{};
    if (id == 0) return bl.l.panel;
    if (id == SC_CLOSE) return bl.l.closebox;
    for (size_t i = 0; i < k.buttons.size(); ++i)
        if (k.buttons[i].id == id) return bl.buttons[i];
    return rect{};
}

}  // namespace plat
