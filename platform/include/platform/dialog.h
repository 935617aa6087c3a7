// Modal dialogs made from a template table.
//
// A dialog is drawn by the layer itself as a panel inside its owner (the
// game window): the last frame of the game, dimmed, with the panel centred
// over it, presented through the owner's display and so scaled with it and
// shown full screen as well as in a window.  The dialog and its controls are
// child windows of the owner (hwnd values that window calls such as
// setwindowtext and getwindowtext accept); the dialog procedure receives
// WM_INITDIALOG before the dialog is first shown and WM_COMMAND with the
// control id in the low word of wParam when a button is pressed (IDCANCEL
// for Escape).
//
// Keyboard: Tab and Shift+Tab move the focus between the enabled controls
// with a tab stop; Enter presses the focused button, or the default button
// when an edit has the focus; Space presses the focused button; Escape is
// IDCANCEL.  In an edit: typed characters (CP932, double-byte characters as
// a lead and a trail byte) replace the selection, or in overwrite mode
// (Insert toggles it) the character at the caret; Backspace, Delete, Left,
// Right, Home and End, with Shift extending the selection; Ctrl+A selects
// everything, Ctrl+C copies the selection to the clipboard, Ctrl+X cuts it
// and Ctrl+V pastes the clipboard's first line over it.  An edit holds at
// most editlimit bytes: what does not fit is left out on whole characters.
// Japanese text is composed in place through the input-method group, at the
// caret of the focused edit.  The mouse presses buttons and puts the focus
// and the caret into edits; dragging selects, a double click selects a word.
// A template with a caption and the system-menu style has a close box in
// its caption; a click on it is IDCANCEL, as Escape is.
//
// A dialog opened while another one of the same owner runs (a message box
// from the procedure) is drawn over that one.
//
// While the dialog runs, keyboard messages of the owner go to the dialog;
// every other message is dispatched as usual.  A close request (WM_CLOSE to
// the owner, or WM_QUIT) is given to the procedure as IDCANCEL and queued
// again once the dialog has ended, so the program still closes as asked.
//
// Work that must go on while the dialog is open (a network request) asks for
// idle calls with setdialogidle: the procedure then receives WM_ENTERIDLE
// with wParam the milliseconds it may wait for its own work, on every pass
// of the modal loop, between which the loop takes messages and redraws.
//
// Headless, nothing is shown and nobody types: a queue of actions (set a
// control's text, click a control, press a key, Escape) drives each dialog,
// one action per pass of the modal loop, and every dialog is recorded with
// its texts.  When the queue is empty and no idle calls are asked for, the
// dialog is given Escape, so a test can never hang in one.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>
#include "platform/api.h"
#include "platform/msgbox.h"
#include "platform/present.h"
#include "platform/surface.h"
#include "platform/window.h"

namespace plat {

// Dialog procedure: nonzero for a message it handled.
using dlgproc = intptr_t (*)(hwnd, uint32_t, wparam, lparam);

inline constexpr uint32_t WM_ENTERIDLE = 0x0121;

// An edit's capacity in bytes, as a standard edit control's.
inline constexpr size_t editlimit = 30000;

// The close box's id for dialogitemrect and messageboxrect (the system
// command that closes a window).
inline constexpr int SC_CLOSE = 0xF060;

// Styles of a dialog and of its controls.
inline constexpr uint32_t DS_SYSMODAL = 0x0002;
inline constexpr uint32_t DS_SETFONT = 0x0040;
inline constexpr uint32_t DS_MODALFRAME = 0x0080;
inline constexpr uint32_t WS_TABSTOP = 0x00010000;
inline constexpr uint32_t WS_BORDER = 0x00800000;
inline constexpr uint32_t WS_DISABLED = 0x08000000;
inline constexpr uint32_t BS_PUSHBUTTON = 0x0000;
inline constexpr uint32_t BS_DEFPUSHBUTTON = 0x0001;
inline constexpr uint32_t ES_LEFT = 0x0000;
inline constexpr uint32_t ES_RIGHT = 0x0002;
inline constexpr uint32_t ES_AUTOHSCROLL = 0x0080;
inline constexpr uint32_t SS_LEFT = 0x0000;

enum class controlkind { statictext, button, edit };

// One control of a template: id (-1 for a static text nobody addresses),
// kind, initial text (CP932), rectangle in dialog units, styles.
struct dialogitem {
    int id = -1;
    controlkind kind = controlkind::statictext;
    std::string_view text;
    int x = 0, y = 0, cx = 0, cy = 0;
    uint32_t style = 0;
};

// A dialog template: its resource name, caption (CP932), font (size in
// points and face, CP932), client size in dialog units, styles, and the
// controls in tab order.  Dialog units are a quarter of the font's average
// character width across and an eighth of its height down.
struct dialogtemplate {
    std::string_view name;
    std::string_view caption;
    int pointsize = 9;
    std::string_view face;
    int cx = 0, cy = 0;
    uint32_t style = 0;
    std::span<const dialogitem> items;
};

// What the dialog is drawn over: where the owner's display and its current
// frame are kept, read at every redraw (the owner may make a new display or
// back buffer while the dialog is open, after a size change), and the
// frame's shown part and its place.  Without a backdrop, or when the display
// is none, the dialog runs without being shown.
struct dialogbackdrop {
    display* const* device = nullptr;
    surface* const* frame = nullptr;
    const rect* src = nullptr;   // none: the whole frame
    const rect* dest = nullptr;  // none: src
};

// Runs the dialog modally and returns the value given to enddialog; -1 when
// the owner is not a window, the template has no controls with a valid
// kind, or the procedure is none (the reason on stderr).
PLAT_API intptr_t dialogboxparam(hinstance instance, const dialogtemplate& tpl, hwnd owner, dlgproc proc,
                                 lparam param, const dialogbackdrop* backdrop = nullptr);
// Ends the dialog once the procedure returns.  1 when dlg is a running dialog.
PLAT_API int enddialog(hwnd dlg, intptr_t result);

// The control with that id; none when there is none.
PLAT_API hwnd getdlgitem(hwnd dlg, int id);
PLAT_API int setdlgitemtext(hwnd dlg, int id, std::string_view text);
// The control's whole text (CP932); empty when there is no such control.
PLAT_API std::string getdlgitemtext(hwnd dlg, int id);
// Enables or disables the control (a disabled control is greyed, takes no
// focus and no clicks).  Returns 1 when it was disabled before.
PLAT_API int enabledlgitem(hwnd dlg, int id, int enable);
PLAT_API int isdlgitemenabled(hwnd dlg, int id);
// The control with the keyboard focus, and giving it to a control (an
// enabled edit or button; 0 for any other).  The focus goes to the first
// control with a tab stop when the procedure answers WM_INITDIALOG with
// nonzero and has not given it to one.
PLAT_API hwnd getfocusitem(hwnd dlg);
PLAT_API int setdlgfocus(hwnd dlg, int id);

// A status line under the controls (empty: none), the wait cursor over the
// dialog's window, and the idle calls (see above).
PLAT_API int setdialogstatus(hwnd dlg, std::string_view text);
PLAT_API int setdialogwaitcursor(hwnd dlg, int on);
PLAT_API int setdialogidle(hwnd dlg, int on);

// Actions, used in queue order, one per pass of a dialog's (or a drawn
// message box's) modal loop; headless they are the only input, with SDL
// they are taken while any are queued.  settext replaces a control's text
// (CP932) as if typed; click presses a button or focuses an edit (SC_CLOSE:
// the close box); key presses a virtual key (with the character it gives,
// for Tab, Enter, Escape and Backspace, and for a letter with Ctrl), with
// the modifier keys of mods held until the next action (headless); type
// hands UTF-8 text to the input method, committed into the focused control;
// escape is key(VK_ESCAPE); wait holds the queue until the dialog asks for
// no more idle calls (a request under way has ended); mouse puts the cursor
// at (x, y) of the owner's client area with the left button down (id 1) or
// up (id 0), as the player's mouse does between two passes (headless).
enum class dialogactionkind { settext, click, key, type, escape, wait, mouse };
inline constexpr int mod_shift = 1;
inline constexpr int mod_control = 2;
struct dialogaction {
    dialogactionkind kind = dialogactionkind::escape;
    int id = 0;  // control id, or the virtual key for key
    std::string text = {};
    int mods = 0;  // key: mod_shift, mod_control
    int x = 0, y = 0;  // mouse
};
PLAT_API void queuedialogaction(const dialogaction& a);
PLAT_API size_t queueddialogactions();

// Headless record of every dialog, oldest first.
struct dialogcontrolrecord {
    int id = -1;
    controlkind kind = controlkind::statictext;
    std::string text;  // CP932
    bool enabled = true;
};
// One visible state of a dialog: its controls, the focused id (0: none),
// the status line and whether the wait cursor showed.
struct dialogstate {
    std::vector<dialogcontrolrecord> controls;
    int focus = 0;
    std::string status;
    bool waitcursor = false;
};
struct dialogrecord {
    std::string name;
    std::string caption;
    std::vector<dialogstate> states;             // the first is the state after WM_INITDIALOG
    std::vector<messageboxrecord> messageboxes;  // boxes shown while it was open
    intptr_t result = 0;
    bool ranout = false;  // ended by the Escape of an empty action queue
    // The control in the first or the last state; none when there is none.
    const dialogcontrolrecord* opened(int id) const { return control(states.empty() ? nullptr : &states.front(), id); }
    const dialogcontrolrecord* closed(int id) const { return control(states.empty() ? nullptr : &states.back(), id); }

    static const dialogcontrolrecord* control(const dialogstate* s, int id) {
        if (!s) return nullptr;
        for (const dialogcontrolrecord& c : s->controls)
            if (c.id == id) return &c;
        return nullptr;
    }
};
PLAT_API std::vector<dialogrecord> dialogs();
// Forgets the record and the queued actions.
PLAT_API void cleardialogs();

// The panel's rectangle in the owner's client area for a template, and a
// control's rectangle there, or the close box's for SC_CLOSE (tests aim
// clicks with them).  Empty rectangles when the template's font cannot be
// made or there is no such control.
PLAT_API rect dialogpanelrect(const dialogtemplate& tpl, hwnd owner);
PLAT_API rect dialogitemrect(const dialogtemplate& tpl, hwnd owner, int id);

// The game window that message boxes are drawn in (see msgbox.h) and what
// they are drawn over; the backdrop's pointers are read at every redraw and
// must stay valid until the window's registration is taken back with a
// null backdrop.  A dialog of that window that is given no backdrop of its
// own uses this one.
PLAT_API void setmessageboxbackdrop(hwnd owner, const dialogbackdrop* backdrop);
// Where a message box lies in the owner's client area: the panel for id 0,
// a button by its answer (idok, idcancel, idyes, idno), the close box for
// SC_CLOSE; empty for what the box does not have.
PLAT_API rect messageboxrect(std::string_view text, std::string_view caption, unsigned type, hwnd owner, int id = 0);

}  // namespace plat
