// Laying a dialog template out in pixels and drawing its panel: a raised
// frame with a caption bar, static texts, push buttons and sunken edits in
// the classic desktop colours, drawn with the layer's own text drawing.
#include <algorithm>
#include <cstring>

#include "dialog_internal.h"
#include "platform/strings.h"

namespace plat::detail {
namespace {

constexpr int32_t border = 3;  // the panel's raised frame

struct colour {
    uint8_t r, g, b;
};
constexpr colour face{212, 208, 200};
constexpr colour light{255, 255, 255};
constexpr colour shadow{128, 128, 128};
constexpr colour dark{64, 64, 64};
constexpr colour black{0, 0, 0};
constexpr colour white{255, 255, 255};
constexpr colour captionbar{10, 36, 106};
constexpr colour greytext{128, 128, 128};

// The panel is drawn into a 24-bit block the size of the panel, then packed
// into the frame.
struct canvas {
    // Its bits pointer aims into the vector below, so a copied canvas would go on drawing into the
    // original's block.
    dib24 dib;
    std::vector<uint8_t> bits;
    int32_t ox = 0, oy = 0;  // the block's position in the owner's client area

    // An empty or inverted panel still gets a block of one pixel, so the vector is never empty.
    // Rows are stepped by pitch, not by width * 3.
    canvas(const rect& panel) {
        ox = panel.left;
        oy = panel.top;
        dib.width = std::max(panel.right - panel.left, 1);
        dib.height = std::max(panel.bottom - panel.top, 1);
        dib.pitch = dibpitch(dib.width);
        bits.assign(size_t(dib.pitch) * dib.height, 0);
        dib.bits = bits.data();
    }

    // Takes coordinates of the owner's client area and drops anything outside the block, so the
    // shapes built on it need no clipping of their own.
    void pixel(int32_t x, int32_t y, colour c) {
        x -= ox;
        y -= oy;
        if (x < 0 || y < 0 || x >= dib.width || y >= dib.height) return;
        // Rows are stored bottom-up: in a block 100 pixels high, y 0 is stored row 99. The bytes
        // of a pixel run blue, green, red.
        uint8_t* p = dib.bits + size_t(dib.height - 1 - y) * dib.pitch + size_t(x) * 3;
        p[0] = c.b;
        p[1] = c.g;
        p[2] = c.r;
    }

    // Right and bottom are exclusive, so an empty or inverted rectangle draws nothing.
    void fill(const rect& r, colour c) {
        for (int32_t y = r.top; y < r.bottom; ++y)
            for (int32_t x = r.left; x < r.right; ++x) pixel(x, y, c);
    }

    void hline(int32_t x0, int32_t x1, int32_t y, colour c) {
        for (int32_t x = x0; x < x1; ++x) pixel(x, y, c);
    }
    void vline(int32_t x, int32_t y0, int32_t y1, colour c) {
        for (int32_t y = y0; y < y1; ++y) pixel(x, y, c);
    }

    // A one-pixel frame: top and left in one colour, bottom and right in
    // the other.
    void frame(const rect& r, colour topleft, colour bottomright) {
        hline(r.left, r.right, r.top, topleft);
        vline(r.left, r.top, r.bottom, topleft);
        // Drawn after the top and left lines, so the shared corners at bottom left and top right
        // take the second colour.
        hline(r.left, r.right, r.bottom - 1, bottomright);
        vline(r.right - 1, r.top, r.bottom, bottomright);
    }

    // Text with its cell's top-left corner at (x, y), clipped to clip.
    void text(const font* f, const rect& clip, int32_t x, int32_t y, std::string_view s, colour c) {
        if (s.empty() || clip.right <= clip.left || clip.bottom <= clip.top) return;
        int32_t w = clip.right - clip.left, h = clip.bottom - clip.top;
        // Drawn on a block of the clip's size filled with what lies under
        // it, so anti-aliased edges blend with the background.
        dib24 sub;
        // Starts zeroed. Where the clip reaches beyond the panel's block, at() gives null and the
        // pixel is neither fetched nor written back.
        std::vector<uint8_t> subbits(size_t(dibpitch(w)) * h);
        sub.bits = subbits.data();
        sub.width = w;
        sub.height = h;
        sub.pitch = dibpitch(w);
        for (int32_t yy = 0; yy < h; ++yy)
            for (int32_t xx = 0; xx < w; ++xx) {
                const uint8_t* src = at(clip.left + xx, clip.top + yy);
                uint8_t* dst = sub.bits + size_t(h - 1 - yy) * sub.pitch + size_t(xx) * 3;
                if (src) std::memcpy(dst, src, 3);
            }
        // Coordinates become relative to the small block, so textout's clipping at the block's
        // edges does the work of clip.
        textout(sub, f, x - clip.left, y - clip.top, s, rgb(c.r, c.g, c.b), bk_transparent);
        // The whole block goes back. Pixels the text did not touch return unchanged because the
        // background was drawn transparent.
        for (int32_t yy = 0; yy < h; ++yy)
            for (int32_t xx = 0; xx < w; ++xx) {
                uint8_t* dst = at(clip.left + xx, clip.top + yy);
                const uint8_t* src = sub.bits + size_t(h - 1 - yy) * sub.pitch + size_t(xx) * 3;
                if (dst) std::memcpy(dst, src, 3);
            }
    }

    // The address of a pixel's three bytes, or null outside the block. Callers test for null
    // before copying.
    uint8_t* at(int32_t x, int32_t y) {
        x -= ox;
        y -= oy;
        if (x < 0 || y < 0 || x >= dib.width || y >= dib.height) return nullptr;
        return dib.bits + size_t(dib.height - 1 - y) * dib.pitch + size_t(x) * 3;
    }
};

rect inset(const rect& r, int32_t n) { return rect{r.left + n, r.top + n, r.right - n, r.bottom - n}; }

// Marks every second pixel along each side, counted from the left and top edges.
void dotted(canvas& c, const rect& r) {
    for (int32_t x = r.left; x < r.right; x += 2) {
        c.pixel(x, r.top, black);
        c.pixel(x, r.bottom - 1, black);
    }
    for (int32_t y = r.top; y < r.bottom; y += 2) {
        c.pixel(r.left, y, black);
        c.pixel(r.right - 1, y, black);
    }
}

// Built from the outside inwards. Label and focus dots are placed from p.r, not from the shrunken
// r, so they stay put when the button becomes the default one.
void paintbutton(canvas& c, const dialoglayout& l, const paintcontrol& p) {
    rect r = p.r;
    c.fill(r, face);
    // The black frame takes the outermost pixel and pushes the bevel one pixel in.
    if (p.isdefault) {
        c.frame(r, black, black);
        r = inset(r, 1);
    }
    if (p.pressed) {
        c.frame(r, shadow, shadow);
    } else {
        c.frame(r, light, dark);
        c.frame(inset(r, 1), face, shadow);
    }
    int32_t tw = textwidth(l, p.text);
    // Centred from the sum of the edges: with left 10, right 90 and a label 30 wide, x is (100 -
    // 30) / 2 = 35, or 36 while pressed. A label wider than the button is cut on both sides by
    // clip.
    int32_t x = (p.r.left + p.r.right - tw) / 2 + (p.pressed ? 1 : 0);
    int32_t y = (p.r.top + p.r.bottom - l.cell) / 2 + (p.pressed ? 1 : 0);
    rect clip = inset(p.r, 2);
    if (p.enabled) {
        c.text(l.f.get(), clip, x, y, p.text, black);
    } else {
        // The light copy, one pixel down and right, must come first so that the grey text covers
        // it and leaves only an engraved edge.
        c.text(l.f.get(), clip, x + 1, y + 1, p.text, light);
        c.text(l.f.get(), clip, x, y, p.text, greytext);
    }
    if (p.focused) dotted(c, inset(p.r, 4));
}

void paintedit(canvas& c, const dialoglayout& l, const paintcontrol& p, bool caretvisible) {
    c.fill(p.r, p.enabled ? white : face);
    // Dark lines at top and left, lighter ones at bottom and right: the reverse of the button's
    // bevel, which makes the edit look sunken.
    c.frame(p.r, shadow, light);
    c.frame(inset(p.r, 1), dark, face);
    rect in = editinner(p.r);
    int32_t origin = edittextorigin(l, p.style, p.r, p.text, p.scroll);
    int32_t y = (p.r.top + p.r.bottom - l.cell) / 2;
    c.text(l.f.get(), in, in.left + origin, y, p.text, p.enabled ? black : greytext);
    if (p.focused && p.enabled && caretvisible) {
        // The caret is a byte offset into the text, so after two double-byte characters it is 4.
        // Its x is the width of the text before it.
        int32_t cx = in.left + origin + textwidth(l, std::string_view(p.text).substr(0, std::min(p.caret, p.text.size())));
        // A caret scrolled out of the text area is not drawn, and its ends are held inside the
        // area so that a tall font does not overwrite the border.
        if (cx >= in.left && cx < in.right) c.vline(cx, std::max(y, in.top), std::min(y + l.cell, in.bottom), black);
    }
}

// Any format other than fmt_r5g6b5 is packed as 5-5-5. The face colour 212, 208, 200 becomes 26,
// 52, 25 or 0xD699 in 5-6-5, and 26, 26, 25 or 0x6B59 in 5-5-5.
uint16_t pack(int format, const uint8_t* bgr) {
    if (format == fmt_r5g6b5) return uint16_t((bgr[2] >> 3) << 11 | (bgr[1] >> 2) << 5 | (bgr[0] >> 3));
    return uint16_t((bgr[2] >> 3) << 10 | (bgr[1] >> 3) << 5 | (bgr[0] >> 3));
}

}  // namespace

// Gives 0 for empty text and also when the extent cannot be measured.
int32_t textwidth(const dialoglayout& l, std::string_view s) {
    textsize size;
    if (s.empty() || !gettextextent(l.f.get(), s, size)) return 0;
    return size.cx;
}

// Returns false when the owner has no client rectangle or no font can be made. The rectangles in
// out are set only on success.
bool makelayout(const dialogtemplate& tpl, hwnd owner, dialoglayout& out) {
    rect client;
    if (!getclientrect(owner, &client)) return false;
    // Points at the desktop's 96 pixels an inch, as the system sizes dialog
    // fonts.
    int32_t height = -(std::max(tpl.pointsize, 1) * 96 + 36) / 72;
    // The negative height asks for an em size, not a cell height. Nine points give (864 + 36) / 72
    // = 12 pixels. Any font already held in out is released here.
    out.f.reset(createfont(height, 0, 0, 0, fw_normal, 0, 0, 0, shiftjis_charset, 0, 0, default_quality, 0,
                           tpl.face));
    if (!out.f) return false;
    textmetrics tm;
    gettextmetrics(out.f.get(), tm);
    // The average width of the Latin letters, rounded, as dialog base units
    // are measured.
    textsize letters;
    gettextextent(out.f.get(), "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", letters);
    // The string has 52 letters, so cx / 26 is twice the average width, and adding 1 before
    // halving rounds it: 338 pixels give 13, then 14 / 2 = 7.
    out.basex = std::max((letters.cx / 26 + 1) / 2, 1);
    out.basey = std::max(tm.height, 1);
    out.cell = std::max(tm.height, 1);
    // With basex 6, a template 200 units wide becomes 200 * 6 / 4 = 300 pixels.
    int32_t cw = tpl.cx * out.basex / 4;
    int32_t ch = tpl.cy * out.basey / 8;
    int32_t caph = out.cell + 6;
    int32_t stath = out.cell + 6;
    int32_t pw = cw + 2 * border;
    // The status strip is counted in even when it is not shown, so the panel keeps its place when
    // the strip appears.
    int32_t ph = border + caph + ch + stath + border;
    // Centred, but never left of or above the owner's origin. A panel too large for the owner runs
    // off at the right and bottom, where paintdialog clips it.
    int32_t left = std::max((client.right - pw) / 2, 0);
    int32_t top = std::max((client.bottom - ph) / 2, 0);
    out.panel = rect{left, top, left + pw, top + ph};
    out.caption = rect{left + border, top + border, left + pw - border, top + border + caph};
    out.client = rect{left + border, out.caption.bottom, left + border + cw, out.caption.bottom + ch};
    out.status = rect{left + border, out.client.bottom, left + pw - border, out.client.bottom + stath};
    return true;
}

// Position and size are truncated separately. With basex 6, x 5 and cx 5 each give 7, so the right
// edge is at 14, though 10 units convert to 15.
rect itemrect(const dialoglayout& l, const dialogitem& it) {
    int32_t x = l.client.left + it.x * l.basex / 4;
    int32_t y = l.client.top + it.y * l.basey / 8;
    return rect{x, y, x + it.cx * l.basex / 4, y + it.cy * l.basey / 8};
}

// Leaves out the two frame lines paintedit draws, plus one more pixel at the left and right.
rect editinner(const rect& r) { return rect{r.left + 3, r.top + 2, r.right - 3, r.bottom - 2}; }

// Right alignment holds only while the text fits, and scroll is then ignored. In an area 100 wide,
// text of 40 starts at 60, while text of 130 starts at -scroll like left-aligned text.
int32_t edittextorigin(const dialoglayout& l, uint32_t style, const rect& r, std::string_view text, int32_t scroll) {
    if (!(style & ES_RIGHT)) return -scroll;
    rect in = editinner(r);
    int32_t width = in.right - in.left;
    int32_t total = textwidth(l, text);
    return total < width ? width - total : -scroll;
}

void paintdialog(const dialoglayout& l, const dialogpaint& p, uint16_t* pixels, int32_t pitchpixels, int32_t width,
                 int32_t height, int format) {
    rect panel = l.panel;
    // Without the strip the panel ends one border below the client area, at the line where the
    // strip would begin.
    if (!p.statusstrip) panel.bottom = l.status.top + border;
    canvas c(panel);
    c.fill(panel, face);
    c.frame(panel, face, dark);
    c.frame(inset(panel, 1), light, shadow);
    c.fill(l.caption, captionbar);
    c.text(l.f.get(), l.caption, l.caption.left + 4, (l.caption.top + l.caption.bottom - l.cell) / 2, p.caption, white);
    // Controls are painted in list order, so a later one covers an earlier one where they overlap.
    for (const paintcontrol& pc : p.controls) {
        switch (pc.kind) {
        case controlkind::statictext:
            c.text(l.f.get(), pc.r, pc.r.left, pc.r.top, pc.text, pc.enabled ? black : greytext);
            break;
        case controlkind::button: paintbutton(c, l, pc); break;
        case controlkind::edit: paintedit(c, l, pc, p.caretvisible); break;
        }
    }
    if (p.statusstrip) {
        rect s = l.status;
        // A shadow line above a light one makes an etched groove between client area and strip.
        // The strip's text is clipped to start below it.
        c.hline(s.left, s.right, s.top, shadow);
        c.hline(s.left, s.right, s.top + 1, light);
        c.text(l.f.get(), rect{s.left + 2, s.top + 2, s.right - 2, s.bottom}, s.left + 6,
               (s.top + 2 + s.bottom - l.cell) / 2, p.status, black);
    }
    // Turns the bottom-up block into the frame's top-down rows and skips pixels outside the frame,
    // which a panel larger than its owner can have.
    for (int32_t y = 0; y < c.dib.height; ++y) {
        int32_t fy = c.oy + y;
        if (fy < 0 || fy >= height) continue;
        const uint8_t* row = c.dib.bits + size_t(c.dib.height - 1 - y) * c.dib.pitch;
        for (int32_t x = 0; x < c.dib.width; ++x) {
            int32_t fx = c.ox + x;
            if (fx < 0 || fx >= width) continue;
            // pitchpixels counts 16-bit pixels, not bytes.
            pixels[size_t(fy) * pitchpixels + fx] = pack(format, row + size_t(x) * 3);
        }
    }
}

}  // namespace plat::detail
