// The text window: typing, wrapping, ruby and reference regions.
#include "common/textwindow.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

#include "common/handlers.h"
#include "platform/strings.h"

namespace {

// The text layer: a plain sprite of this deliverable, so that deleting it
// frees it with the allocator that made it.
class TextLayerSprite : public jz3Sprite {};

// Positions and widths are 32-bit; sums of script-given spacing are taken
// in 64 bits and held at the ends of the 32-bit range.
int32_t sat(int64_t v) {
    if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}
int32_t add(int64_t a, int64_t b) { return sat(a + b); }

// A byte position from a typing position: truncated toward zero, NaN as 0,
// held inside the 64-bit range.
int64_t bytepos(double v) {
    if (std::isnan(v) || v <= 0) return 0;
    if (v >= 9.0e18) return int64_t(9000000000000000000);
    return static_cast<int64_t>(v);
}

// The window keeps a null text as "" (an Image's names stay null), so the
// typing and the saved font name never meet a null.
const char* orempty(const char* s) { return s ? s : ""; }

// Length in bytes of the character at p of a text of length len.  The
// window types a lead byte together with whatever byte follows it, a valid
// trail byte or not; only a lead byte at the very end is typed alone.
size_t charlen(const char* t, size_t p, size_t len) {
    return plat::iscp932lead(static_cast<uint8_t>(t[p])) && p + 1 < len ? 2 : 1;
}

}  // namespace

RefRegion::~RefRegion() = default;

RubyRun::~RubyRun() { delete[] text; }

TextWindowSprite::~TextWindowSprite() {
    releaselayerfont();
    delete textlayer;
    textlayer = nullptr;
    delete[] text;
    text = nullptr;
    delete font;
    font = nullptr;
    delete rubyfont;
    rubyfont = nullptr;
    delete ruby;
    ruby = nullptr;
    jz3listdeleteall(refs);
    // jz3Sprite's destructor frees fontfile.
}

int TextWindowSprite::makelayer(const char* name, int width, int height, int share) {
    setblend(jz3alphaop_translucent, 16);
    releaselayerfont();
    delete textlayer;
    textlayer = new TextLayerSprite;
    // The layer sits where the window is, also when the window is made
    // again after it was placed.
    textlayer->setposition(x, y);
    std::string layername = std::string(name ? name : "") + "_TEXT";
    if (!textlayer->create(layername.c_str(), width, height, 1, share)) return 0;
    textlayer->fill(0, 0, 0);
    settextcolor(255, 255, 255);
    textlayer->settextcolor(255, 255, 255);
    right = add(width, -int64_t(marginx));
    return 1;
}

int TextWindowSprite::create(const char* name, int width, int height, int, int share) {
    if (!jz3Sprite::create(name, width, height, 1, share)) return 0;
    if (!makelayer(name, width, height, share)) return 0;
    return jz3Sprite::fill(64, 64, 64) ? 1 : 0;
}

int TextWindowSprite::loadfile(const char* file, int colorkey, int share) {
    if (!file) return 0;
    // The image is read on a scratch sprite and handed over only when the
    // read succeeded, so a failed load keeps the old background.
    TextLayerSprite scratch;
    if (!scratch.load(file, colorkey, share)) return 0;
    std::swap(texture, scratch.texture);
    drawstate.colorkey = scratch.drawstate.colorkey;
    drawstate.fcolorkey = colorkey;
    fredraw = 1;
    updatealphachannel();
    return makelayer(file, getwidth(), getheight(), share);
}

int TextWindowSprite::render(const plat::rect*, int front) {
    if (!jz3Sprite::render(nullptr, front)) return 0;
    if (!textlayer) return 1;
    return textlayer->render(nullptr, front) ? 1 : 0;
}

void TextWindowSprite::setposition(float nx, float ny) {
    jz3Sprite::setposition(nx, ny);
    if (textlayer) textlayer->setposition(nx, ny);
}

void TextWindowSprite::releaselayerfont() {
    if (textlayer) textlayer->setfont(static_cast<plat::font*>(nullptr));
}

void TextWindowSprite::setfont(const char* file) {
    // The layer may hold the old font's handle: it lets go first and falls
    // back to the default font until the next character sets one again.
    releaselayerfont();
    delete font;
    font = nullptr;
    if (file && *file) {
        font = new jz3Font;
        font->loadfont(file);
    }
    if (keepfontfile) {
        setownedtext(fontfile, orempty(file));
    }
}

void TextWindowSprite::setrubyfont(const char* file) {
    releaselayerfont();
    delete rubyfont;
    rubyfont = nullptr;
    if (file && *file) {
        rubyfont = new jz3Font;
        rubyfont->loadfont(file);
    }
}

void TextWindowSprite::setspacing(int32_t cs, int32_t ls) {
    charspace = cs;
    linespace = ls;
}

void TextWindowSprite::settext(const char* t, int clear) {
    if (clear) cleartext();
    drawn = target = 0;
    setownedtext(text, orempty(t));
}

void TextWindowSprite::setruby(const char* base, const char* rubytext) {
    settext(base, 0);
    // A run still open is replaced without being drawn.
    delete ruby;
    ruby = new RubyRun;
    ruby->text = copytext(orempty(rubytext));
    ruby->x = cursorx;
    ruby->y = cursory;
}

void TextWindowSprite::setspeed(float s) { speed = s; }

void TextWindowSprite::cleartext() {
    if (textlayer) textlayer->fill(0, 0, 0);
    drawn = target = 0;
    delete[] text;
    text = nullptr;
    cursorx = marginx;
    cursory = marginy;
    right = add(getwidth(), -int64_t(marginx));
    jz3listdeleteall(refs);
}

void TextWindowSprite::showall() {
    if (!text) return;
    target = static_cast<double>(std::strlen(text));
    renderinit();
    // Typed to its end before (drawn past the target by a last pair), or
    // nothing reached beyond what was typed: finished all the same.
    if (text) finishtext();
}

void TextWindowSprite::renderinit() {
    if (!text) return;
    // A speed that is not a positive finite number types nothing: the
    // target stays where it is (showall still types to the end).  An empty
    // text has nothing to wait for then, and is finished at once.
    if (std::isfinite(speed) && speed > 0) {
        target += speed;
    } else if (!text[0]) {
        finishtext();
        return;
    }
    drawtext();
}

int TextWindowSprite::openref(uint32_t id, uint16_t flags) {
    jz3listappend(refs, new RefRegion(id, flags, cursorx, cursory));
    return 1;
}

int TextWindowSprite::closerefs() {
    for (RefRegion* r = refs; r; r = static_cast<RefRegion*>(r->next)) r->closed = 1;
    return 1;
}

void TextWindowSprite::continuerefs() {
    for (RefRegion* r = refs; r; r = static_cast<RefRegion*>(r->next)) {
        if (r->closed) continue;
        auto* more = new RefRegion(r->id, r->flags, cursorx, cursory);
        r->closed = 1;
        more->next = r->next;
        r->next = more;
        r = more;
    }
}

void TextWindowSprite::drawtext() {
    if (!text) return;
    const size_t len = std::strlen(text);
    const int64_t t = bytepos(target), d = bytepos(drawn);
    const int64_t n = t - d;
    // Nothing new in reach: the text waits, also when its end has been
    // reached already (it finishes with the next tick that reaches on).
    if (n == 0) return;
    // A pair is typed when both of its bytes are in reach.
    if (n == 1 && size_t(d) < len && charlen(text, size_t(d), len) == 2) return;
    if (textlayer) textlayer->textcolor = textcolor;

    if (n > 0) {
        size_t p = size_t(d);
        int64_t i = 0;
        while (p < len && i < n) {
            const size_t c = charlen(text, p, len);
            if (text[p] == '\n') {
                cursorx = marginx;
                if (textlayer) {
                    plat::textsize a;
                    textlayer->gettextsize("a", &a, 1);
                    cursory = add(add(cursory, a.cy), linespace);
                }
                continuerefs();
            } else if (textlayer) {
                // Measured in the font the layer holds now: the font of the
                // character before, or the ruby font right after a ruby.
                plat::textsize m;
                textlayer->gettextsize(text + p, &m, int(c));
                if (int64_t(cursorx) + m.cx >= right) {
                    cursorx = marginx;
                    cursory = add(add(cursory, linespace), m.cy);
                    continuerefs();
                }
                textlayer->setfont(font ? font->hfont : nullptr);
                plat::textsize out;
                textlayer->textout(cursorx, cursory, text + p, int(c), &out);
                const int64_t advance = int64_t(out.cx) + charspace;
                cursorx = add(cursorx, advance);
                if (ruby) ruby->width = add(ruby->width, advance);
                const int32_t bottom = add(cursory, out.cy);
                for (RefRegion* r = refs; r; r = static_cast<RefRegion*>(r->next)) {
                    if (r->closed) continue;
                    r->right = cursorx;
                    if (bottom > r->bottom) r->bottom = bottom;
                }
            }
            drawn += double(c);
            p += c;
            i += int64_t(c);
        }
    }

    if (t >= int64_t(len)) finishtext();
}

void TextWindowSprite::finishtext() {
    delete[] text;
    text = nullptr;
    if (ruby) {
        drawruby();
        delete ruby;
        ruby = nullptr;
    }
}

void TextWindowSprite::drawruby() {
    if (!textlayer || !ruby || !ruby->text) return;
    textlayer->setfont(rubyfont ? rubyfont->hfont : nullptr);
    const char* r = ruby->text;
    const size_t len = std::strlen(r);
    size_t k = 0;
    for (size_t p = 0; p < len; p += charlen(r, p, len)) ++k;
    if (k == 0) return;
    plat::textsize whole;
    textlayer->gettextsize(r, &whole, int(len));
    int32_t h = whole.cy;
    const int64_t pitch = int64_t(ruby->width) / int64_t(k);
    int64_t x = ruby->x;
    for (size_t p = 0; p < len;) {
        const size_t c = charlen(r, p, len);
        plat::textsize out;
        textlayer->textout(sat(x), add(add(ruby->y, -int64_t(h)), -1), r + p, int(c), &out);
        h = out.cy;
        x = sat(x + pitch);
        p += c;
    }
}

void TextWindowSprite::passtext(const char* t) {
    // Typing draws every character but a line feed in the text font, and a
    // finished text's ruby in the ruby font: the layer holds the last one.
    bool drawable = false;
    for (const char* p = t; p && *p && !drawable; ++p) drawable = *p != '\n';
    if (textlayer && drawable) textlayer->setfont(font ? font->hfont : nullptr);
    if (ruby) {
        if (textlayer) textlayer->setfont(rubyfont ? rubyfont->hfont : nullptr);
        delete ruby;
        ruby = nullptr;
    }
    delete[] text;
    text = nullptr;
    drawn = target = 0;
}
