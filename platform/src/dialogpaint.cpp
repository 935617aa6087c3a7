// Laying a dialog template or a message box out in pixels and drawing its
// panel: a raised frame with a caption bar and its close box, static texts,
// push buttons and sunken edits with their selection in the classic desktop
// colours, drawn with the layer's own text drawing.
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
constexpr colour highlight{10, 36, 106};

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

    // Every pixel of r in its complementary colour (the block caret).
    void invert(const rect& r) {
        for (int32_t y = r.top; y < r.bottom; ++y)
            for (int32_t x = r.left; x < r.right; ++x)
                if (uint8_t* p = at(x, y))
                    for (int i = 0; i < 3; ++i) p[i] = uint8_t(255 - p[i]);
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

rect intersect(const rect& a, const rect& b) {
    return rect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
}

void paintedit(canvas& c, const dialoglayout& l, const paintcontrol& p, bool caretvisible) {
    c.fill(p.r, p.enabled ? white : face);
    c.frame(p.r, shadow, light);
    c.frame(inset(p.r, 1), dark, face);
    rect in = editinner(p.r);
    int32_t origin = edittextorigin(l, p.style, p.r, p.text, p.scroll);
    int32_t y = (p.r.top + p.r.bottom - l.cell) / 2;
    std::string_view text = p.text;
    c.text(l.f.get(), in, in.left + origin, y, text, p.enabled ? black : greytext);
    auto xat = [&](size_t pos) { return in.left + origin + textwidth(l, text.substr(0, std::min(pos, text.size()))); };
    // The selection shows while the edit has the focus: white on the
    // highlight colour.
    size_t s0 = std::min(p.selstart, text.size()), s1 = std::min(p.selend, text.size());
    if (p.focused && p.enabled && s1 > s0) {
        rect band = intersect(rect{xat(s0), std::max(y, in.top), xat(s1), std::min(y + l.cell, in.bottom)}, in);
        if (band.right > band.left) {
            c.fill(band, highlight);
            c.text(l.f.get(), band, xat(s0), y, text.substr(s0, s1 - s0), white);
        }
    }
    if (p.focused && p.enabled && caretvisible) {
        int32_t cx = xat(p.caret);
        if (p.overwrite) {
            // Overwrite mode: a block over the character that typing replaces.
            size_t at = std::min(p.caret, text.size());
            int32_t w = at < text.size() ? xat(at + cp932charlen(text, at)) - cx : l.basex;
            c.invert(intersect(rect{cx, std::max(y, in.top), cx + std::max(w, 1), std::min(y + l.cell, in.bottom)}, in));
        } else if (cx >= in.left && cx < in.right) {
            c.vline(cx, std::max(y, in.top), std::min(y + l.cell, in.bottom), black);
        }
    }
}

// The close box: a small raised button with a cross, greyed when the box
// cannot be closed that way, sunken while pressed.
void paintclosebox(canvas& c, const rect& r, closeboxstate state, bool pressed) {
    c.fill(r, face);
    if (pressed) {
        c.frame(r, dark, light);
        c.frame(inset(r, 1), shadow, face);
    } else {
        c.frame(r, light, dark);
        c.frame(inset(r, 1), face, shadow);
    }
    int32_t size = std::min(r.right - r.left, r.bottom - r.top) - 7;
    if (size < 2) return;
    int32_t x0 = (r.left + r.right - size) / 2 + (pressed ? 1 : 0);
    int32_t y0 = (r.top + r.bottom - size) / 2 + (pressed ? 1 : 0);
    auto cross = [&](int32_t dx, int32_t dy, colour col) {
        for (int32_t i = 0; i < size; ++i)
            for (int32_t t = 0; t < 2; ++t) {
                c.pixel(x0 + dx + i + t, y0 + dy + i, col);
                c.pixel(x0 + dx + size - 1 - i + t, y0 + dy + i, col);
            }
    };
    if (state == closeboxstate::disabled) {
        cross(1, 1, light);
        cross(0, 0, greytext);
    } else {
        cross(0, 0, black);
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

namespace {

// The font of a dialog and the base units measured from it.
bool makefont(int pointsize, std::string_view face, dialoglayout& out) {
    // Points at the desktop's 96 pixels an inch, as the system sizes dialog
    // fonts.
    int32_t height = -(std::max(pointsize, 1) * 96 + 36) / 72;
    out.f.reset(createfont(height, 0, 0, 0, fw_normal, 0, 0, 0, shiftjis_charset, 0, 0, default_quality, 0, face));
    if (!out.f) return false;
    textmetrics tm;
    gettextmetrics(out.f.get(), tm);
    // The average width of the Latin letters, rounded, as dialog base units
    // are measured.
    textsize letters;
    gettextextent(out.f.get(), "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", letters);
    out.basex = std::max((letters.cx / 26 + 1) / 2, 1);
    out.basey = std::max(tm.height, 1);
    out.cell = std::max(tm.height, 1);
    return true;
}

// The panel of a client area cw x ch centred in the owner's client area,
// with its caption bar, its close box when it has one, and a status strip
// when it has one.
void placepanel(const rect& owner, int32_t cw, int32_t ch, bool closebox, bool statusstrip, dialoglayout& out) {
    int32_t caph = out.cell + 6;
    int32_t stath = statusstrip ? out.cell + 6 : 0;
    int32_t pw = cw + 2 * border;
    int32_t ph = border + caph + ch + stath + border;
    int32_t left = std::max((owner.right - pw) / 2, 0);
    int32_t top = std::max((owner.bottom - ph) / 2, 0);
    out.panel = rect{left, top, left + pw, top + ph};
    out.caption = rect{left + border, top + border, left + pw - border, top + border + caph};
    out.closebox = rect{};
    if (closebox) {
        int32_t h = caph - 4;
        out.closebox = rect{out.caption.right - 2 - (h + 2), out.caption.top + 2, out.caption.right - 2,
                            out.caption.top + 2 + h};
    }
    out.client = rect{left + border, out.caption.bottom, left + border + cw, out.caption.bottom + ch};
    out.status = rect{left + border, out.client.bottom, left + pw - border, out.client.bottom + stath};
}

// Characters that do not begin a line: closing brackets and punctuation.
bool nobreakbefore(char32_t c) {
    static constexpr std::u32string_view set = U"、。，．・：；？！゛゜ヽヾゝゞ々ー）］｝」』】〕〉》’”…‥ぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮヵヶ,.:;?!)]}";
    return set.find(c) != std::u32string_view::npos;
}

}  // namespace

bool makelayout(const dialogtemplate& tpl, hwnd owner, dialoglayout& out) {
    rect client;
    if (!getclientrect(owner, &client)) return false;
    if (!makefont(tpl.pointsize, tpl.face, out)) return false;
    int32_t cw = tpl.cx * out.basex / 4;
    int32_t ch = tpl.cy * out.basey / 8;
    placepanel(client, cw, ch, (tpl.style & WS_SYSMENU) != 0, true, out);
    return true;
}

std::vector<std::string> wraptext(const dialoglayout& l, std::string_view text, int32_t maxwidth) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view para = text.substr(start, end - start);
        if (!para.empty() && para.back() == '\r') para.remove_suffix(1);
        // One paragraph: as many characters per line as fit.
        size_t from = 0;
        do {
            size_t fit = from, lastspace = std::string_view::npos;
            while (fit < para.size()) {
                size_t n = cp932charlen(para, fit);
                if (fit > from && textwidth(l, para.substr(from, fit + n - from)) > maxwidth) break;
                if (n == 1 && para[fit] == ' ') lastspace = fit;
                fit += n;
            }
            size_t next = fit;
            bool atspace = false;
            if (fit < para.size()) {
                if (para[fit] == ' ' || (lastspace != std::string_view::npos && lastspace > from)) {
                    // Between words: the line ends before the space.
                    if (para[fit] != ' ') fit = lastspace;
                    next = fit + 1;
                    atspace = true;
                } else {
                    // Closing punctuation hangs at the line's end.
                    while (next < para.size()) {
                        size_t n = 0;
                        char32_t c = cp932at(para, next, &n);
                        if (!nobreakbefore(c)) break;
                        next += n;
                    }
                    fit = next;
                }
            }
            lines.emplace_back(para.substr(from, fit - from));
            from = next;
            if (atspace)
                while (from < para.size() && para[from] == ' ') ++from;
        } while (from < para.size());
        if (end >= text.size()) break;
        start = end + 1;
    }
    return lines;
}

bool makeboxlayout(hwnd owner, std::string_view caption, std::string_view text, size_t buttons, boxlayout& out) {
    rect client;
    if (!getclientrect(owner, &client)) return false;
    // The message font of the desktop.
    if (!makefont(9, "ＭＳ Ｐゴシック", out.l)) return false;
    const dialoglayout& l = out.l;
    int32_t margin = 7 * l.basex / 4, marginy = 7 * l.basey / 8;
    int32_t bw = 50 * l.basex / 4, bh = 14 * l.basey / 8, gap = 4 * l.basex / 4;
    int32_t maxtext = std::max(client.right * 5 / 8 - 2 * margin, 8 * l.basex);
    std::vector<std::string> lines = wraptext(l, text, maxtext);
    int32_t textw = 0;
    for (const std::string& s : lines) textw = std::max(textw, textwidth(l, s));
    int32_t row = int32_t(buttons) * bw + (buttons > 1 ? int32_t(buttons - 1) * gap : 0);
    // Wide enough for the caption beside the close box, too.
    int32_t capw = textwidth(l, caption) + 4 + (l.cell + 6) + 8;
    int32_t cw = std::max({textw, row, capw - 2 * margin}) + 2 * margin;
    int32_t ch = marginy + int32_t(lines.size()) * l.cell + marginy + bh + marginy;
    placepanel(client, cw, ch, true, false, out.l);
    int32_t x = l.client.left + margin, y = l.client.top + marginy;
    out.lines.clear();
    for (std::string& s : lines) {
        out.lines.push_back({std::move(s), rect{x, y, l.client.right - margin, y + l.cell}});
        y += l.cell;
    }
    int32_t bx = l.client.left + (cw - row) / 2, by = y + marginy;
    out.buttons.clear();
    for (size_t i = 0; i < buttons; ++i) out.buttons.push_back(rect{bx + int32_t(i) * (bw + gap), by, bx + int32_t(i) * (bw + gap) + bw, by + bh});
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
    if (!p.statusstrip) panel.bottom = l.status.top + border;
    canvas c(panel);
    c.fill(panel, face);
    c.frame(panel, face, dark);
    c.frame(inset(panel, 1), light, shadow);
    c.fill(l.caption, captionbar);
    rect captext = l.caption;
    if (p.closebox != closeboxstate::none) captext.right = l.closebox.left - 2;
    c.text(l.f.get(), captext, l.caption.left + 4, (l.caption.top + l.caption.bottom - l.cell) / 2, p.caption, white);
    if (p.closebox != closeboxstate::none) paintclosebox(c, l.closebox, p.closebox, p.closepressed);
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
        c.hline(s.left, s.right, s.top, shadow);
        c.hline(s.left, s.right, s.top + 1, light);
        c.text(l.f.get(), rect{s.left + 2, s.top + 2, s.right - 2, s.bottom}, s.left + 6,
               (s.top + 2 + s.bottom - l.cell) / 2, p.status, black);
    }
    for (int32_t y = 0; y < c.dib.height; ++y) {
        int32_t fy = c.oy + y;
        if (fy < 0 || fy >= height) continue;
        const uint8_t* row = c.dib.bits + size_t(c.dib.height - 1 - y) * c.dib.pitch;
        for (int32_t x = 0; x < c.dib.width; ++x) {
            int32_t fx = c.ox + x;
            if (fx < 0 || fx >= width) continue;
            pixels[size_t(fy) * pitchpixels + fx] = pack(format, row + size_t(x) * 3);
        }
    }
}

}  // namespace plat::detail
