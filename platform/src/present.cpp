// Presenting frames in a window, and the display facts.
#include "platform/present.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>

#include "platform/gdi.h"
#include "platform/ime.h"
#include "platform/init.h"
#include "presentscale.h"
#include "window_internal.h"

namespace plat {

class display {
public:
    hwnd window = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int format = fmt_unknown;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    SDL_ScaleMode scalemode = SDL_ScaleModeNearest;
    std::vector<uint16_t> scratch;  // the frame with the composition drawn over it
    // On SDL's software renderer the texture holds 32-bit pixels in the
    // window's own format, converted and scaled here (texw x texh): at a
    // whole-number scale the frame's size times the scale, with the
    // renderer's own channel values; at any other scale the viewport,
    // smoothed.  The renderer's conversions from 16 bits and its scaling
    // from them cost several times one pass of ours, and a texture already
    // in the window's format and size is copied as it is.
    bool software = false;
    Uint32 texformat = 0;
    int texw = 0, texh = 0;
    std::vector<uint32_t> widen[2];  // every 16-bit value widened: copied, scaled
    bool wide = false;               // the texture is the 32-bit one
    detail::smoothscaler smooth;
    int smoothformats = -1;  // whether smooth has the formats: -1 not tried yet

    // What the window shows: whether a frame was shown at all, its parts,
    // the composition drawn over it and the output size it was scaled to;
    // headless also its pixels (rows packed).
    bool shown = false;
    rect shownsrc, showndest;
    compositionview shownview;
    int shownoutw = 0, shownouth = 0;
    std::vector<uint16_t> screen;
};

namespace {

bool issdl() { return current() == backend::sdl; }

struct facts {
    int desktopformat = fmt_r5g6b5;
    bool unreadable = false;
    int changeresult = DISP_CHANGE_SUCCESSFUL;
    int createfailures = 0;
    int texturefailures = 0;
};

facts& settings() {
    static facts f;
    return f;
}

std::vector<displaymode>& changes() {
    static std::vector<displaymode> v;
    return v;
}

std::vector<display*>& displays() {
    static std::vector<display*> v;
    return v;
}

constexpr size_t keptpresents = 8;
std::deque<presentrecord>& records() {
    static std::deque<presentrecord> d;
    return d;
}
size_t presents = 0;
size_t shownpresents = 0;
size_t creations = 0;

bool samerect(const rect& a, const rect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Whether a present would show something else than the window shows.
bool mustshow(const display* d, bool changed, const rect& s, const rect& t, const compositionview& view) {
    return changed || !d->shown || d->window->repaint || !samerect(s, d->shownsrc) || !samerect(t, d->showndest) ||
           view.text != d->shownview.text || view.at.x != d->shownview.at.x || view.at.y != d->shownview.at.y;
}

void noteshown(display* d, const rect& s, const rect& t, const compositionview& view) {
    d->shown = true;
    d->shownsrc = s;
    d->showndest = t;
    d->shownview = view;
    d->window->repaint = false;
    ++shownpresents;
}

void releasesdl(display* d) {
    if (d->texture) SDL_DestroyTexture(d->texture);
    if (d->renderer) SDL_DestroyRenderer(d->renderer);
    d->texture = nullptr;
    d->renderer = nullptr;
}

uint16_t packpixel(int format, uint8_t r, uint8_t g, uint8_t b) {
    if (format == fmt_r5g6b5) return uint16_t((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
    return uint16_t((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
}

// The text being composed, drawn as the composition window: black text on
// white with an underline, its top-left corner at the composition point,
// moved left when it would leave the frame.
void drawcomposition(uint16_t* pixels, int32_t pitchpixels, int32_t width, int32_t height, int format,
                     const compositionview& view) {
    if (view.text.empty()) return;
    textsize size;
    if (!gettextextent(nullptr, view.text, size) || size.cx <= 0 || size.cy <= 0) return;
    int32_t boxw = std::min(size.cx + 2, width);
    int32_t boxh = std::min(size.cy + 2, height);
    dib24 dib;
    std::vector<uint8_t> bits(size_t(dibpitch(boxw)) * boxh, 0xFF);
    dib.bits = bits.data();
    dib.width = boxw;
    dib.height = boxh;
    dib.pitch = dibpitch(boxw);
    textout(dib, nullptr, 1, 1, view.text, rgb(0, 0, 0), bk_opaque, rgb(255, 255, 255));
    int32_t left = std::clamp(view.at.x, 0, width - boxw);
    int32_t top = std::clamp(view.at.y, 0, height - boxh);
    for (int32_t y = 0; y < boxh; ++y) {
        const uint8_t* src = dib.bits + size_t(boxh - 1 - y) * dib.pitch;
        uint16_t* dst = pixels + size_t(top + y) * pitchpixels + left;
        bool underline = y == boxh - 1;
        for (int32_t x = 0; x < boxw; ++x) {
            if (underline) dst[x] = packpixel(format, 0, 0, 0);
            else dst[x] = packpixel(format, src[x * 3 + 2], src[x * 3 + 1], src[x * 3]);
        }
    }
}

// The window's 32-bit format for converted frames; a format whose channels
// are not 8-bit bytes gives 0 and the renderer converts.
Uint32 widepixelformat(SDL_Window* w) {
    Uint32 f = SDL_GetWindowPixelFormat(w);
    switch (f) {
    case SDL_PIXELFORMAT_RGB888:
    case SDL_PIXELFORMAT_BGR888:
    case SDL_PIXELFORMAT_ARGB8888:
    case SDL_PIXELFORMAT_ABGR8888:
    case SDL_PIXELFORMAT_RGBA8888:
    case SDL_PIXELFORMAT_BGRA8888:
    case SDL_PIXELFORMAT_RGBX8888:
    case SDL_PIXELFORMAT_BGRX8888: return f;
    default: return 0;
    }
}

// The tables that widen each 16-bit pixel to the 32-bit format exactly as
// the renderer does on its own: SDL converts a 16-bit texture through one
// blitter when it copies it as it is and through another when it scales it,
// and their channel values differ in the last bit.  Each table is made once,
// by running that very conversion over every 16-bit value.
bool makewiden(display* d, bool scaled) {
    auto& t = d->widen[scaled];
    if (!t.empty()) return true;
    const Uint32 from = d->format == fmt_r5g6b5 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_RGB555;
    std::vector<uint16_t> all(65536);
    for (uint32_t v = 0; v < 65536; ++v) all[v] = uint16_t(v);
    std::vector<uint32_t> table(65536);
    bool ok = false;
    if (scaled) {
        // Twice the size: every value lands on the even rows and columns.
        SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(all.data(), 256, 256, 16, 512, from);
        SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormat(0, 512, 512, 32, d->texformat);
        if (src && dst) {
            SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_NONE);
            SDL_Rect whole{0, 0, 512, 512};
            ok = SDL_BlitScaled(src, nullptr, dst, &whole) == 0;
            const auto* px = static_cast<const uint32_t*>(dst->pixels);
            for (int y = 0; ok && y < 256; ++y)
                for (int x = 0; x < 256; ++x) table[size_t(y) * 256 + x] = px[size_t(y) * 2 * (dst->pitch / 4) + x * 2];
        }
        if (src) SDL_FreeSurface(src);
        if (dst) SDL_FreeSurface(dst);
    } else {
        ok = SDL_ConvertPixels(256, 256, from, all.data(), 512, d->texformat, table.data(), 1024) == 0;
    }
    if (!ok) return false;
    t = std::move(table);
    return true;
}

// The frame widened into dst, each pixel repeated k times across and down.
// Out of line, with its sizes in locals: inlined into the present, its loops
// run short of registers.
__attribute__((noinline)) void widenframe(const display* d, const uint16_t* src, int32_t srcpitch, uint32_t* dst,
                                          int32_t dstpitch, int k) {
    const uint32_t* __restrict t = d->widen[k > 1].data();
    const int32_t width = d->width, height = d->height;
    for (int32_t y = 0; y < height; ++y) {
        const uint16_t* __restrict s = src + size_t(y) * srcpitch;
        uint32_t* __restrict o = dst + size_t(y) * k * dstpitch;
        if (k == 1) {
            for (int32_t x = 0; x < width; ++x) o[x] = t[s[x]];
            continue;
        }
        if (k == 2) {
            for (int32_t x = 0; x < width; ++x) o[2 * x] = o[2 * x + 1] = t[s[x]];
        } else {
            for (int32_t x = 0; x < width; ++x) {
                const uint32_t p = t[s[x]];
                for (int i = 0; i < k; ++i) o[x * k + i] = p;
            }
        }
        for (int i = 1; i < k; ++i) std::memcpy(o + size_t(i) * dstpitch, o, size_t(width) * k * 4);
    }
}

// Whether the test setting makes this texture operation fail.
bool texturefault() {
    if (settings().texturefailures <= 0) return false;
    --settings().texturefailures;
    return true;
}

// A texture for the frame: 16-bit at the frame's size, or (wide) 32-bit in
// the window's format at w x h.  The texture in use stays until the new one
// exists; false when it cannot be made.
bool maketexture(display* d, bool wide, int w, int h) {
    if (d->texture && wide == d->wide && w == d->texw && h == d->texh) return true;
    Uint32 f = d->format == fmt_r5g6b5 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_RGB555;
    if (wide) f = d->texformat;
    SDL_Texture* t = texturefault() ? nullptr : SDL_CreateTexture(d->renderer, f, SDL_TEXTUREACCESS_STREAMING, w, h);
    if (!t) return false;
    if (d->texture) SDL_DestroyTexture(d->texture);
    d->texture = t;
    d->wide = wide;
    d->texw = w;
    d->texh = h;
    // Every pixel of a texture is opaque.
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(t, d->scalemode);
    return true;
}

bool makesdl(display* d) {
    window* w = d->window;
    if (!w || !w->sdl) {
        std::fprintf(stderr, "display needs an open window\n");
        return false;
    }
    d->renderer = SDL_CreateRenderer(w->sdl, -1, 0);
    if (!d->renderer) d->renderer = SDL_CreateRenderer(w->sdl, -1, SDL_RENDERER_SOFTWARE);
    if (!d->renderer) {
        std::fprintf(stderr, "display cannot be made: %s\n", SDL_GetError());
        return false;
    }
    SDL_RendererInfo info{};
    d->texformat = 0;
    if (SDL_GetRendererInfo(d->renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE))
        d->texformat = widepixelformat(w->sdl);
    d->software = d->texformat != 0;
    if (!maketexture(d, false, d->width, d->height)) {
        std::fprintf(stderr, "display cannot be made: %s\n", SDL_GetError());
        SDL_DestroyRenderer(d->renderer);
        d->renderer = nullptr;
        return false;
    }
    return true;
}

// The smoothed texture of the frame on the software renderer at a scale
// that is not a whole number: false when the window's format does not suit
// or the viewport holds no pixel.
bool smoothgeometry(display* d, const rect& src, const rect& dest, const detail::viewport& v, int outw, int outh) {
    if (d->smoothformats < 0) d->smoothformats = d->smooth.setformats(d->texformat, d->format) ? 1 : 0;
    if (d->smoothformats == 0) return false;
    d->smooth.setgeometry(d->width, d->height, src, dest.left - src.left, dest.top - src.top, v.x, v.y, v.scale, outw,
                          outh);
    return d->smooth.texw > 0 && d->smooth.texh > 0;
}

int presentsdl(display* d, const surface* frame, const rect& src, const rect& dest, bool show,
               const compositionview& view) {
    if (!d->renderer) return 0;
    int outw = 0, outh = 0;
    SDL_GetRendererOutputSize(d->renderer, &outw, &outh);
    if (!show && outw == d->shownoutw && outh == d->shownouth) return 1;
    // Until this present has shown the frame, the window shows nothing the
    // next present may keep.
    d->shown = false;
    detail::viewport v = detail::fitviewport(d->width, d->height, outw, outh);
    // Whole-number scales keep pixels sharp; others are smoothed.
    const bool whole = std::fabs(v.scale - std::round(v.scale)) < 1e-9;
    SDL_ScaleMode mode = whole ? SDL_ScaleModeNearest : SDL_ScaleModeLinear;
    // The software renderer gets the frame widened, and scaled, here: by a
    // whole number with its own channel values, or smoothed.  Without it, or
    // when its texture cannot be made, the renderer scales the 16-bit
    // texture itself.
    const int multiple = whole && v.scale >= 1 ? int(std::lround(v.scale)) : 0;
    bool wide = d->software && multiple > 0 && makewiden(d, multiple > 1);
    const bool smoothed = d->software && !whole && smoothgeometry(d, src, dest, v, outw, outh);
    if (mode != d->scalemode) {
        d->scalemode = mode;
        if (d->texture) SDL_SetTextureScaleMode(d->texture, mode);
    }
    if (smoothed) wide = maketexture(d, true, d->smooth.texw, d->smooth.texh);
    else if (wide) wide = maketexture(d, true, d->width * multiple, d->height * multiple);
    if (!wide && !maketexture(d, false, d->width, d->height)) return 0;
    const int k = wide && !smoothed ? multiple : 1;
    const uint16_t* pixels = frame->pixels();
    const int32_t pp = frame->pitch() / 2;
    if (!view.text.empty()) {
        d->scratch.assign(frame->pixels(), frame->pixels() + size_t(pp) * frame->height());
        drawcomposition(d->scratch.data(), pp, frame->width(), frame->height(), frame->format(), view);
        pixels = d->scratch.data();
    }
    if (wide) {
        void* bits = nullptr;
        int pitch = 0;
        if (texturefault() || SDL_LockTexture(d->texture, nullptr, &bits, &pitch) != 0) return 0;
        if (smoothed) d->smooth.scale(pixels, pp, static_cast<uint32_t*>(bits), pitch / 4);
        else widenframe(d, pixels, pp, static_cast<uint32_t*>(bits), pitch / 4, k);
        SDL_UnlockTexture(d->texture);
    } else if (texturefault() || SDL_UpdateTexture(d->texture, nullptr, pixels, frame->pitch()) != 0) {
        return 0;
    }
    SDL_SetRenderDrawColor(d->renderer, 0, 0, 0, 255);
    SDL_RenderSetClipRect(d->renderer, nullptr);
    int copied = 0;
    if (wide && smoothed) {
        // The texture is the viewport, the offset and its black included:
        // copied as it is, with only the bars around it cleared.
        const detail::smoothscaler& sm = d->smooth;
        SDL_Rect t{sm.texx, sm.texy, sm.texw, sm.texh};
        if (sm.texx > 0 || sm.texy > 0 || sm.texw < outw || sm.texh < outh) SDL_RenderClear(d->renderer);
        copied = SDL_RenderCopy(d->renderer, d->texture, nullptr, &t);
    } else {
        SDL_RenderClear(d->renderer);
        SDL_Rect clip{int(std::lround(v.x)), int(std::lround(v.y)), int(std::lround(d->width * v.scale)),
                      int(std::lround(d->height * v.scale))};
        SDL_RenderSetClipRect(d->renderer, &clip);
        SDL_Rect s{src.left * k, src.top * k, (src.right - src.left) * k, (src.bottom - src.top) * k};
        SDL_FRect t{float(v.x + dest.left * v.scale), float(v.y + dest.top * v.scale),
                    float((src.right - src.left) * v.scale), float((src.bottom - src.top) * v.scale)};
        copied = SDL_RenderCopyF(d->renderer, d->texture, &s, &t);
    }
    if (copied != 0) return 0;
    SDL_RenderPresent(d->renderer);
    d->shownoutw = outw;
    d->shownouth = outh;
    noteshown(d, src, dest, view);
    return 1;
}

}  // namespace

namespace detail {
void presentwindowgone(window* w) {
    for (display* d : displays()) {
        if (d->window != w) continue;
        releasesdl(d);
        d->window = nullptr;
    }
}
}  // namespace detail

int getadapterdisplaymode(displaymode* out) {
    if (!out || settings().unreadable) return 0;
    out->width = detail::desktopwidth() * detail::windowscale();
    out->height = detail::desktopheight() * detail::windowscale();
    out->format = settings().desktopformat;
    return 1;
}

std::vector<displaymode> enumadaptermodes() {
    displaymode desk;
    if (!getadapterdisplaymode(&desk)) return {};
    std::vector<displaymode> v;
    if (desk.format != fmt_r5g6b5 && desk.format != fmt_x1r5g5b5) v.push_back(desk);
    v.push_back(displaymode{desk.width, desk.height, fmt_r5g6b5});
    v.push_back(displaymode{desk.width, desk.height, fmt_x1r5g5b5});
    return v;
}

int changedisplaysettings(const displaymode* mode, uint32_t) {
    changes().push_back(mode ? *mode : displaymode{});
    return mode ? settings().changeresult : DISP_CHANGE_SUCCESSFUL;
}

void setdesktopformat(int format) { settings().desktopformat = format; }
void setdisplaymodeunreadable(bool fail) { settings().unreadable = fail; }
void setdisplaychangeresult(int result) { settings().changeresult = result; }
void setdisplaycreatefailures(int count) { settings().createfailures = std::max(count, 0); }
void settexturefailures(int count) { settings().texturefailures = std::max(count, 0); }

void resetdisplayfacts() {
    settings() = facts{};
    changes().clear();
}

std::vector<displaymode> displaychanges() { return changes(); }

display* createdisplay(hwnd w, int32_t width, int32_t height, int format) {
    if (!detail::iswindowrecord(w) || width <= 0 || height <= 0 || width > maxsurfacesize ||
        height > maxsurfacesize || (format != fmt_r5g6b5 && format != fmt_x1r5g5b5))
        return nullptr;
    if (settings().createfailures > 0) {
        --settings().createfailures;
        return nullptr;
    }
    auto* d = new display;
    d->window = w;
    d->width = width;
    d->height = height;
    d->format = format;
    if (issdl() && !makesdl(d)) {
        delete d;
        return nullptr;
    }
    displays().push_back(d);
    ++creations;
    return d;
}

void destroydisplay(display* d) {
    if (!d) return;
    auto& v = displays();
    v.erase(std::remove(v.begin(), v.end(), d), v.end());
    releasesdl(d);
    delete d;
}

int presentframe(display* d, const surface* frame, const rect* src, const rect* dest, bool changed) {
    if (!d || !frame || !d->window) return 0;
    if (frame->format() != d->format || frame->width() != d->width || frame->height() != d->height) return 0;
    rect s = src ? *src : rect{0, 0, frame->width(), frame->height()};
    s.left = std::clamp(s.left, 0, frame->width());
    s.top = std::clamp(s.top, 0, frame->height());
    s.right = std::clamp(s.right, s.left, frame->width());
    s.bottom = std::clamp(s.bottom, s.top, frame->height());
    rect t = dest ? *dest : s;
    ++presents;
    const compositionview view = currentcomposition(d->window);
    const bool show = mustshow(d, changed, s, t, view);
    if (issdl()) return presentsdl(d, frame, s, t, show, view);

    presentrecord r;
    r.window = d->window;
    r.width = frame->width();
    r.height = frame->height();
    r.format = frame->format();
    r.src = s;
    r.dest = t;
    r.dx = t.left - s.left;
    r.dy = t.top - s.top;
    if (show) {
        int32_t pp = frame->pitch() / 2;
        d->screen.resize(size_t(r.width) * r.height);
        for (int32_t y = 0; y < r.height; ++y)
            std::memcpy(d->screen.data() + size_t(y) * r.width, frame->pixels() + size_t(y) * pp,
                        size_t(r.width) * 2);
        drawcomposition(d->screen.data(), r.width, r.width, r.height, r.format, view);
        noteshown(d, s, t, view);
    }
    r.pixels = d->screen;
    r.shown = show;
    auto& q = records();
    q.push_back(std::move(r));
    while (q.size() > keptpresents) q.pop_front();
    return 1;
}

size_t presentcount() { return presents; }
size_t shownpresentcount() { return shownpresents; }

std::vector<presentrecord> lastpresents(size_t n) {
    auto& q = records();
    n = std::min(n, q.size());
    return std::vector<presentrecord>(q.end() - long(n), q.end());
}

void clearpresents() {
    records().clear();
    presents = 0;
    shownpresents = 0;
}

size_t displaycreations() { return creations; }

}  // namespace plat
