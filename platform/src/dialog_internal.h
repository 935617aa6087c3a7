// The dialog group's layout, painter and modal loop, shared by dialogs made
// from templates and the message boxes drawn in the game window.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/dialog.h"
#include "platform/gdi.h"

namespace plat::detail {

// Where a dialog lies in its owner's client area: the whole panel, its
// caption bar with the close box (empty when there is none), the client
// area the template's dialog units are measured from, and the status strip
// below it.
struct dialoglayout {
    std::unique_ptr<font, void (*)(font*)> f{nullptr, deletefont};
    int32_t basex = 0;  // average character width: 4 dialog units across
    int32_t basey = 0;  // character height: 8 dialog units down
    int32_t cell = 0;   // the font's cell height in pixels
    rect panel;
    rect caption;
    rect closebox;
    rect client;
    rect status;
};
bool makelayout(const dialogtemplate& tpl, hwnd owner, dialoglayout& out);
// A control's rectangle in the owner's client area.
rect itemrect(const dialoglayout& l, const dialogitem& it);

// A message box's layout: the panel as for a dialog (no status strip), the
// text's lines with their rectangles and the buttons' rectangles, left to
// right.
struct boxline {
    std::string text;
    rect r;
};
struct boxlayout {
    dialoglayout l;
    std::vector<boxline> lines;
    std::vector<rect> buttons;
};
bool makeboxlayout(hwnd owner, std::string_view caption, std::string_view text, size_t buttons, boxlayout& out);
// The text broken into lines at most maxwidth pixels wide: at its line
// ends, after the last space that fits, else between characters; closing
// punctuation stays at the end of its line.
std::vector<std::string> wraptext(const dialoglayout& l, std::string_view text, int32_t maxwidth);

// An edit's text area inside its border, and the x (inside that area) of the
// text's first pixel for the scroll offset and alignment.
rect editinner(const rect& r);
int32_t edittextorigin(const dialoglayout& l, uint32_t style, const rect& r, std::string_view text, int32_t scroll);
int32_t textwidth(const dialoglayout& l, std::string_view s);

enum class closeboxstate { none, enabled, disabled };

struct paintcontrol {
    controlkind kind = controlkind::statictext;
    uint32_t style = 0;
    rect r;
    std::string text;
    bool enabled = true;
    bool focused = false;
    bool pressed = false;
    bool isdefault = false;
    size_t caret = 0;
    size_t selstart = 0, selend = 0;  // the selection (empty when equal)
    bool overwrite = false;           // the caret covers the character it replaces
    int32_t scroll = 0;
};
struct dialogpaint {
    std::string_view caption;
    std::vector<paintcontrol> controls;
    std::string status;
    bool statusstrip = false;
    bool caretvisible = true;
    closeboxstate closebox = closeboxstate::none;
    bool closepressed = false;
};
// Draws the panel into 16-bit pixels of the given format (rows pitchpixels
// apart, width x height), clipped to them.
void paintdialog(const dialoglayout& l, const dialogpaint& p, uint16_t* pixels, int32_t pitchpixels, int32_t width,
                 int32_t height, int format);

// What the modal loop runs: a dialog laid out in pixels.
struct dialogitemspec {
    int id = -1;
    controlkind kind = controlkind::statictext;
    std::string text;
    rect r;
    uint32_t style = 0;
};
struct dialogspec {
    std::string name;
    std::string caption;
    uint32_t style = 0;
    dialoglayout layout;
    std::vector<dialogitemspec> items;
    // A message box: the answer Escape and the close box give (0: they do
    // nothing) and the one a close request gives.  Boxes are not recorded
    // as dialogs.
    bool box = false;
    int escapeanswer = 0;
    int closeanswer = 0;
};
intptr_t rundialog(dialogspec& spec, hwnd owner, dlgproc proc, lparam param, const dialogbackdrop* backdrop);

// The game window boxes are drawn in, when one is registered, still exists
// and can show a picture; its backdrop.
bool boxowner(hwnd* owner, dialogbackdrop* backdrop);
// Whether a dialog of the owner is ending because the program was asked to
// close: a box raised then is answered at once.
bool closing(hwnd owner);
// Shows the box in the game window; false when there is none to show it in.
bool windowmessagebox(std::string_view text, std::string_view caption, unsigned type, int* answer);

}  // namespace plat::detail
