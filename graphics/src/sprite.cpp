// Sprites: texture, drawing state, fonts, pixel operations, render and hits.
#include "jz3/sprite.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

#include "jz3/app.h"
#include "jz3/imagefile.h"
#include "jz3/renderlist.h"

jz3DXGApp* jz3DXGObject::s_app = nullptr;

jz3DXGClear jz3Sprite::s_clear;
jz3SpriteRender jz3Sprite::s_render;
jz3DXGTextureManager jz3Sprite::s_texmanager;

namespace {
// Screen coordinates from a float position, truncated toward zero.  Far-off
// positions (and NaN) are held to a range in which the clipping arithmetic
// cannot overflow.
int toscreen(float v) {
    constexpr float limit = float(1 << 28);
    if (!(v == v)) return 0;
    if (v >= limit) return 1 << 28;
    if (v <= -limit) return -(1 << 28);
    return int(v);
}

int clampint(int64_t v) {
    return int(std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

char* copystring(const char* s) {
    size_t n = std::strlen(s);
    char* p = new char[n + 1];
    std::memcpy(p, s, n + 1);
    return p;
}
}  // namespace

// ---------------------------------------------------------------------------
// jz3DXGObject

int jz3DXGObject::render() { return 1; }
void jz3DXGObject::renderinit() {}
jz3DXGObject::~jz3DXGObject() = default;

// ---------------------------------------------------------------------------
// Construction, destruction and texture

void jz3Sprite::renderinit() {}

jz3Sprite::~jz3Sprite() {
    // The keyboard focus must not point at a dead sprite.  It is dropped when
    // this sprite holds it, whatever its own flag says (a sprite that lost
    // the focus to another is not told, so its flag may be stale).
    if (s_app && s_app->activesprite == this) s_app->setactivesprite(nullptr);
    if (lastdrawn) {
        clear(1);
        delete lastdrawn;
        lastdrawn = nullptr;
    }
    // Nothing may draw or hit-test this sprite after it is gone.
    jz3SpriteRender::forget(this);
    if (texture) s_texmanager.release(texture);
    texture = nullptr;
    delete font;
    font = nullptr;
    delete[] fontfile;
    fontfile = nullptr;
    delete alphamap;
    alphamap = nullptr;
}

int jz3Sprite::create(const char* name, int width, int height, int colorkey, int share) {
    if (texture) s_texmanager.release(texture);
    texture = s_texmanager.create(name, width, height, 1, share);
    if (!texture) return 0;
    drawstate.fcolorkey = colorkey;
    return fill(uint16_t(0));
}

int jz3Sprite::load(const char* file, int colorkey, int share) {
    if (texture) s_texmanager.release(texture);
    texture = s_texmanager.load(file, 1, share);
    if (!texture) return 0;
    // The top-left pixel is the key whether or not the key is used, so the
    // flag alone can be turned on later without reading the image again.
    plat::lockedrect lr;
    plat::rect first{0, 0, 1, 1};
    if (texture->width > 0 && texture->height > 0 && texture->lock(&lr, plat::lock_readonly, &first)) {
        drawstate.colorkey = *static_cast<const uint16_t*>(lr.bits);
        texture->unlock();
    }
    drawstate.fcolorkey = colorkey;
    fredraw = 1;
    updatealphachannel();
    return 1;
}

void jz3Sprite::updatealphachannel() {
    if (!texture || !texture->alphamap) return;
    if (!alphamap) alphamap = new jz3AlphaMap();
    jz3AlphaMap* src = texture->alphamap;
    if (src->map && src->width > 0 && src->height > 0) {
        alphamap->set(src->width, src->height, src->map);
    } else {
        alphamap->free();
    }
}

int jz3Sprite::loadalphachannel(const char* file) {
    if (!alphamap) alphamap = new jz3AlphaMap();
    return alphamap->load(file);
}

const char* jz3Sprite::getname() const { return texture ? texture->name : nullptr; }
int jz3Sprite::getwidth() const { return texture ? texture->width : 0; }
int jz3Sprite::getheight() const { return texture ? texture->height : 0; }

// ---------------------------------------------------------------------------
// Drawing state

void jz3Sprite::setblend(jz3spritealphaop op, int16_t a) {
    if (op == drawstate.alphaop && a == drawstate.alpha) return;
    clear(1);
    redraw();
    drawstate.alphaop = op;
    drawstate.alpha = a;
}

void jz3Sprite::setposition(float nx, float ny) {
    if (nx == x && ny == y) return;
    x = nx;
    y = ny;
    fredraw = 1;
}

void jz3Sprite::onchar(int) {}

void jz3Sprite::setactive(int flag) { factive = flag; }

// ---------------------------------------------------------------------------
// Fonts

void jz3Sprite::setfont(const char* file) {
    if (!file || !*file) {
        delete font;
        font = nullptr;
        return;
    }
    if (!font) font = new jz3Font();
    font->loadfont(file);
    char* copy = copystring(file);
    delete[] fontfile;
    fontfile = copy;
}

void jz3Sprite::setfont(plat::font* handle) {
    if (!handle) {
        delete font;
        font = nullptr;
        return;
    }
    if (!font) font = new jz3Font();
    font->sethandle(handle);
}

// ---------------------------------------------------------------------------
// Pixels

int jz3Sprite::fill(uint8_t r, uint8_t g, uint8_t b) { return fill(jz3DXGBase::getcolor(r, g, b)); }

int jz3Sprite::fill(uint16_t pixel) {
    if (!texture) return 1;
    return texture->fill(pixel);
}

int jz3Sprite::textout(int tx, int ty, const char* text, int length, plat::textsize* size) {
    if (!texture) return 1;
    fredraw = 1;
    plat::textsize local;
    if (!size) size = &local;
    if (!texture->textout(tx, ty, text, length, size, font ? font->hfont : nullptr, textcolor.r, textcolor.g,
                          textcolor.b))
        return 0;
    if (lastdrawn) {
        plat::rect r{clampint(int64_t(lastdrawn->destx) + tx), clampint(int64_t(lastdrawn->desty) + ty), 0, 0};
        r.right = clampint(int64_t(r.left) + size->cx);
        r.bottom = clampint(int64_t(r.top) + size->cy);
        jz3DXGClear::addrect(&r);
    }
    return 1;
}

void jz3Sprite::gettextsize(const char* text, plat::textsize* size, int length) {
    if (!text || !size) return;
    std::string_view s = length > 0 ? std::string_view(text, size_t(length)) : std::string_view(text);
    plat::gettextextent(font ? font->hfont : nullptr, s, *size);
}

int jz3Sprite::line(int x1, int y1, int x2, int y2) {
    if (!texture) return 0;
    return texture->line(x1, y1, x2, y2, textcolor.r, textcolor.g, textcolor.b);
}

namespace {
// The whole of a texture.
plat::rect whole(const jz3Texture* t) { return plat::rect{0, 0, t->width, t->height}; }
}  // namespace

int jz3Sprite::copy(jz3Sprite* source, const plat::rect* srcrect, int dx, int dy) {
    if (!texture || !texture->surface) return 0;
    // The pixels come from the source sprite's texture, or without one from
    // the last composed frame in the back buffer.
    plat::surface* backbuffer = jz3DXGBase::s_backbuffer;
    jz3Texture* from = source ? source->texture : nullptr;
    if (source && (!from || !from->surface)) return 0;
    if (!source && !backbuffer) return 0;
    int fromw = from ? from->width : backbuffer->width();
    int fromh = from ? from->height : backbuffer->height();

    plat::rect sr = srcrect ? *srcrect : (source ? whole(from) : whole(texture));
    // Only pixels that exist on both sides are copied; the rest of the
    // rectangle is cut off, keeping every copied pixel at its place.
    int64_t sl = sr.left, st = sr.top, sright = sr.right, sbottom = sr.bottom;
    int64_t x = dx, y = dy;
    if (sl < 0) { x -= sl; sl = 0; }
    if (st < 0) { y -= st; st = 0; }
    if (x < 0) { sl -= x; x = 0; }
    if (y < 0) { st -= y; y = 0; }
    sright = std::min<int64_t>(sright, fromw);
    sbottom = std::min<int64_t>(sbottom, fromh);
    int64_t w = std::min<int64_t>(sright - sl, texture->width - x);
    int64_t h = std::min<int64_t>(sbottom - st, texture->height - y);
    if (w <= 0 || h <= 0) return 1;

    plat::rect src{int(sl), int(st), int(sl + w), int(st + h)};
    plat::rect dst{int(x), int(y), int(x + w), int(y + h)};
    size_t rowbytes = size_t(w) * 2;
    if (from == texture) {
        // A copy within one texture: one lock, rows moved in an order that
        // never overwrites a row before it is read.
        plat::lockedrect lr;
        if (!texture->lock(&lr, 0, nullptr)) return 0;
        auto* base = static_cast<uint8_t*>(lr.bits);
        auto rowat = [&](int64_t row, int64_t col) { return base + size_t(row) * lr.pitch + size_t(col) * 2; };
        if (dst.top <= src.top) {
            for (int64_t r = 0; r < h; ++r) std::memmove(rowat(dst.top + r, dst.left), rowat(src.top + r, src.left), rowbytes);
        } else {
            for (int64_t r = h - 1; r >= 0; --r) std::memmove(rowat(dst.top + r, dst.left), rowat(src.top + r, src.left), rowbytes);
        }
        texture->unlock();
        return 1;
    }
    plat::lockedrect in, out;
    if (from) {
        if (!from->lock(&in, plat::lock_readonly, &src)) return 0;
    } else if (!backbuffer->lock(&in, &src, 0)) {
        return 0;
    }
    auto unlocksource = [&] {
        if (from) from->unlock();
        else backbuffer->unlock();
    };
    if (!texture->lock(&out, 0, &dst)) {
        unlocksource();
        return 0;
    }
    const auto* s = static_cast<const uint8_t*>(in.bits);
    auto* d = static_cast<uint8_t*>(out.bits);
    for (int64_t r = 0; r < h; ++r, s += in.pitch, d += out.pitch) std::memcpy(d, s, rowbytes);
    texture->unlock();
    unlocksource();
    return 1;
}

int jz3Sprite::copy(jz3Sprite* source, const plat::rect* srcrect, const plat::rect* dstrect) {
    if (!source || !texture || !texture->surface) return 0;
    jz3Texture* from = source->texture;
    if (!from || !from->surface) return 0;
    plat::rect sr = srcrect ? *srcrect : whole(from);
    plat::rect dr = dstrect ? *dstrect : whole(texture);
    int64_t sw = int64_t(sr.right) - sr.left, sh = int64_t(sr.bottom) - sr.top;
    int64_t dw = int64_t(dr.right) - dr.left, dh = int64_t(dr.bottom) - dr.top;
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return 1;
    double xscale = double(sw) / double(dw), yscale = double(sh) / double(dh);

    // Each destination pixel takes the nearest source pixel by the scale of
    // the two rectangles; destination pixels off this texture, and those
    // whose source lies off the source texture, are left alone.
    std::vector<uint16_t> scratch;
    plat::lockedrect in, out;
    bool same = from == texture;
    if (!from->lock(&in, same ? 0u : unsigned(plat::lock_readonly), nullptr)) return 0;
    if (same) {
        // Reading and writing one texture: read from a copy of its pixels.
        scratch.resize(size_t(from->width) * from->height);
        for (int r = 0; r < from->height; ++r)
            std::memcpy(&scratch[size_t(r) * from->width], static_cast<uint8_t*>(in.bits) + size_t(r) * in.pitch,
                        size_t(from->width) * 2);
        out = in;
    } else if (!texture->lock(&out, 0, nullptr)) {
        from->unlock();
        return 0;
    }
    auto srcpixel = [&](int64_t col, int64_t row) -> const uint16_t* {
        if (col < 0 || row < 0 || col >= from->width || row >= from->height) return nullptr;
        if (same) return &scratch[size_t(row) * from->width + size_t(col)];
        return reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(in.bits) + size_t(row) * in.pitch) + col;
    };
    int64_t r0 = std::max<int64_t>(0, -int64_t(dr.top)), r1 = std::min<int64_t>(dh, int64_t(texture->height) - dr.top);
    int64_t c0 = std::max<int64_t>(0, -int64_t(dr.left)), c1 = std::min<int64_t>(dw, int64_t(texture->width) - dr.left);
    for (int64_t r = r0; r < r1; ++r) {
        int64_t srow = sr.top + int64_t(yscale * double(r));
        auto* drow = reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(out.bits) + size_t(dr.top + r) * out.pitch);
        for (int64_t c = c0; c < c1; ++c) {
            const uint16_t* p = srcpixel(sr.left + int64_t(double(c) * xscale), srow);
            if (p) drow[dr.left + c] = *p;
        }
    }
    if (!same) texture->unlock();
    from->unlock();
    return 1;
}

int jz3Sprite::fade(int level) {
    if (!texture) return 0;
    plat::lockedrect lr;
    if (!texture->lock(&lr, 0, nullptr)) return 0;
    bool r565 = texture->format == plat::fmt_r5g6b5;
    uint32_t mrb = r565 ? 0xF81Fu : 0x7C1Fu, mg = r565 ? 0x07E0u : 0x03E0u;
    uint32_t keep = uint32_t(31 - level);
    auto* row = static_cast<uint8_t*>(lr.bits);
    for (int yy = 0; yy < texture->height; ++yy, row += lr.pitch) {
        auto* p = reinterpret_cast<uint16_t*>(row);
        for (int xx = 0; xx < texture->width; ++xx) {
            uint32_t rb = p[xx] & mrb, g = p[xx] & mg;
            rb = (((0u - rb) * keep + rb * 32u) >> 5) & mrb;
            g = (((0u - g) * keep + g * 32u) >> 5) & mg;
            p[xx] = uint16_t(rb | g);
        }
    }
    texture->unlock();
    return 1;
}

// ---------------------------------------------------------------------------
// Rendering and hits

plat::rect jz3Sprite::area(const jz3DrawState& s) {
    return plat::rect{s.destx, s.desty, s.destx + (s.srcright - s.srcleft), s.desty + (s.srcbottom - s.srctop)};
}

int jz3Sprite::render(const plat::rect* srcrect, int front) {
    if (!texture || !texture->surface) return 1;
    int ix = toscreen(x), iy = toscreen(y);
    jz3DrawState& s = drawstate;
    int64_t destx = std::max(ix, 0), srcleft = std::max(-ix, 0);
    int64_t desty = std::max(iy, 0), srctop = std::max(-iy, 0);
    int64_t w = texture->width, h = texture->height;
    if (srcrect) {
        srcleft += srcrect->left;
        srctop += srcrect->top;
        w = int64_t(srcrect->right) - srcrect->left;
        h = int64_t(srcrect->bottom) - srcrect->top;
    }
    int64_t srcright = srcleft + std::min<int64_t>(ix + w, jz3DXGBase::s_screenwidth) - destx;
    int64_t srcbottom = srctop + std::min<int64_t>(iy + h, jz3DXGBase::s_screenheight) - desty;
    // A source rectangle reaching outside the texture is cut to the texture;
    // what is cut on the left or top moves the drawn part with it, so every
    // texture pixel stays where it would have been drawn.
    if (srcleft < 0) {
        destx -= srcleft;
        srcleft = 0;
    }
    if (srctop < 0) {
        desty -= srctop;
        srctop = 0;
    }
    srcright = std::min<int64_t>(srcright, texture->width);
    srcbottom = std::min<int64_t>(srcbottom, texture->height);
    s.destx = clampint(destx);
    s.desty = clampint(desty);
    s.srcleft = clampint(srcleft);
    s.srctop = clampint(srctop);
    s.srcright = clampint(srcright);
    s.srcbottom = clampint(srcbottom);

    if (texture->fmodified) fredraw = 1;
    bool visible = s.srcleft < s.srcright && s.srctop < s.srcbottom && s.srcright > 0 && s.srcbottom > 0;
    if (visible) {
        jz3SpriteRender::queue(this, front);
        if (lastdrawn) {
            if (*lastdrawn == s && !texture->fmodified && !fredraw) return 1;
            if (!(*lastdrawn == s)) {
                // What the sprite covers changed (a move after the last
                // present, a new source rectangle): the old area is repainted
                // and the sprite drawn whole, not only where the old area was.
                clear(1);
                fredraw = 1;
            }
        } else {
            lastdrawn = new jz3DrawState(s);
            clear(0);
        }
        *lastdrawn = s;
    } else if (lastdrawn) {
        clear(1);
    }
    return 1;
}

void jz3Sprite::clear(int full) {
    if (!lastdrawn) return;
    plat::rect old = area(*lastdrawn);
    if (!full && texture && !texture->fmodified) {
        plat::rect now = area(drawstate);
        jz3DXGClear::addoutside(&now, &old);
    } else {
        jz3DXGClear::addrect(&old);
        lastdrawn->srcleft = lastdrawn->srctop = lastdrawn->srcright = lastdrawn->srcbottom = 0;
    }
}

void jz3Sprite::clearmoved() {
    plat::rect now = area(drawstate);
    jz3DXGClear::addrect(&now);
}

int jz3Sprite::hittest(int px, int py) {
    if (!texture) return 0;
    float fx = float(px), fy = float(py);
    if (!(x < fx && fx < x + float(texture->width) && y < fy && fy < y + float(texture->height))) return 0;
    if (!drawstate.fcolorkey) return 1;
    int col = int(fx - x), row = int(fy - y);
    if (col < 0 || row < 0 || col >= texture->width || row >= texture->height) return 0;
    plat::rect one{col, row, col + 1, row + 1};
    plat::lockedrect lr;
    if (!texture->lock(&lr, plat::lock_readonly, &one)) return 0;
    uint16_t pixel = *static_cast<const uint16_t*>(lr.bits);
    texture->unlock();
    return pixel != drawstate.colorkey ? 1 : 0;
}
