// The dialog group's layout and painter, shared by the modal loop and the
// drawing code.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/dialog.h"
#include "platform/gdi.h"

namespace plat::detail {

// Where a dialog lies in its owner's client area: the whole panel, its
// caption bar, the client area the template's dialog units are measured
// from, and the status strip below it.
struct dialoglayout {
    std::unique_ptr<font, void (*)(font*)> f{nullptr, deletefont};
    int32_t basex = 0;  // average character width: 4 dialog units across
    int32_t basey = 0;  // character height: 8 dialog units down
    int32_t cell = 0;   // the font's cell height in pixels
    rect panel;
    rect caption;
    rect client;
    rect status;
};
bool makelayout(const dialogtemplate& tpl, hwnd owner, dialoglayout& out);
// A control's rectangle in the owner's client area.
rect itemrect(const dialoglayout& l, const dialogitem& it);

// An edit's text area inside its border, and the x (inside that area) of the
// text's first pixel for the scroll offset and alignment.
rect editinner(const rect& r);
int32_t edittextorigin(const dialoglayout& l, uint32_t style, const rect& r, std::string_view text, int32_t scroll);
int32_t textwidth(const dialoglayout& l, std::string_view s);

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
    int32_t scroll = 0;
};
struct dialogpaint {
    std::string_view caption;
    std::vector<paintcontrol> controls;
    std::string status;
    bool statusstrip = false;
    bool caretvisible = true;
};
// Draws the panel into 16-bit pixels of the given format (rows pitchpixels
// apart, width x height), clipped to them.
void paintdialog(const dialoglayout& l, const dialogpaint& p, uint16_t* pixels, int32_t pitchpixels, int32_t width,
                 int32_t height, int format);

}  // namespace plat::detail
