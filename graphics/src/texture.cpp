// Textures and the texture manager.
#include "jz3/texture.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "jz3/gditext.h"
#include "jz3/imagefile.h"
#include "platform/msgbox.h"

jz3PresentParams jz3DXGBase::s_d3dpp;
plat::surface* jz3DXGBase::s_backbuffer = nullptr;
int jz3DXGBase::s_screenwidth = 640;
int jz3DXGBase::s_screenheight = 480;
int jz3DXGBase::s_fwindowed = 0;
int jz3DXGBase::s_fcanmmx = 0;

jz3DXGDI jz3Texture::s_gdi;

namespace {
const char* const caption = "jz3DXGDLL";

char* copyname(const char* s) {
    if (!s) return nullptr;
    size_t n = std::strlen(s);
    char* p = new char[n + 1];
    std::memcpy(p, s, n + 1);
    return p;
}
}  // namespace

uint16_t jz3DXGBase::getcolor(uint8_t r, uint8_t g, uint8_t b) {
    switch (s_d3dpp.backbufferformat) {
    case plat::fmt_r5g6b5: return uint16_t((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
    case plat::fmt_x1r5g5b5: return uint16_t((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
    default: return 0;
    }
}

// ---------------------------------------------------------------------------
// jz3Texture

jz3Texture::~jz3Texture() {
    delete[] name;
    name = nullptr;
    delete[] backupbits;
    backupbits = nullptr;
    delete alphamap;
    alphamap = nullptr;
    release();
}

void jz3Texture::restore2() {}

int jz3Texture::backup() { return 1; }

int jz3Texture::update() { return 1; }

int jz3Texture::create(int w, int h, jz3TextureType t, int fmt) {
    // The text surface follows the largest texture, up to the screen size.
    s_gdi.resize(std::min(s_screenwidth, w), std::min(s_screenheight, h));
    release();
    type = t;
    format = fmt ? fmt : s_d3dpp.backbufferformat;
    surface = plat::surface::create(w, h, format);
    if (!surface) {
        plat::messagebox(type == 0 ? "テクスチャサーフェイスの作成に失敗しました。" : "テクスチャの作成に失敗しました。",
                         caption);
        return 0;
    }
    width = w;
    height = h;
    fill(0);
    return 1;
}

void jz3Texture::release() {
    delete surface;
    surface = nullptr;
}

int jz3Texture::restore() {
    if (!backupbits) return 0;
    if (!create(width, height, type, format)) return 0;
    restore2();
    delete[] backupbits;
    backupbits = nullptr;
    fmodified = 1;
    return 1;
}

int jz3Texture::lock(plat::lockedrect* locked, unsigned flags, const plat::rect* rect) {
    if (!surface) return 0;
    if (!surface->lock(locked, rect, flags)) {
        plat::messagebox(type == 0 ? "テクスチャのロックに失敗しました。" : "サーフェイスのロックに失敗しました。",
                         caption);
        return 0;
    }
    return 1;
}

void jz3Texture::unlock() {
    if (surface) surface->unlock();
}

int jz3Texture::fill(uint16_t pixel) {
    plat::lockedrect lr;
    if (!lock(&lr, 0, nullptr)) return 0;
    auto* row = static_cast<uint8_t*>(lr.bits);
    for (int y = 0; y < height; ++y, row += lr.pitch) std::fill_n(reinterpret_cast<uint16_t*>(row), width, pixel);
    unlock();
    fmodified = 1;
    return 1;
}

int jz3Texture::line(int x1, int y1, int x2, int y2, uint8_t r, uint8_t g, uint8_t b) {
    // Corners are both included; work in 64 bits so x2 + 1 cannot overflow.
    auto clampto = [](int64_t v, int hi) { return int(std::clamp<int64_t>(v, 0, hi)); };
    int left = clampto(x1, width), right = clampto(int64_t(x2) + 1, width);
    int top = clampto(y1, height), bottom = clampto(int64_t(y2) + 1, height);
    if (left >= right || top >= bottom) return 1;
    plat::rect box{left, top, right, bottom};
    plat::lockedrect lr;
    if (!lock(&lr, 0, &box)) return 0;
    uint16_t pixel = getcolor(r, g, b);
    auto* row = static_cast<uint8_t*>(lr.bits);
    for (int y = top; y < bottom; ++y, row += lr.pitch)
        std::fill_n(reinterpret_cast<uint16_t*>(row), right - left, pixel);
    unlock();
    fmodified = 1;
    return 1;
}

int jz3Texture::textout(int x, int y, const char* text, int length, plat::textsize* size, plat::font* font,
                        uint8_t r, uint8_t g, uint8_t b) {
    plat::textsize local;
    if (!size) size = &local;
    if (!s_gdi.textout(x, y, text, length, size, font, r, g, b)) return 0;
    // The copy covers the text and the eight columns the text surface
    // cleared to its right (for turned text, the bounds of that turned box),
    // cut at the texture's and the text surface's edges.
    plat::rect box = plat::textbox(font, x, y, size->cx + 8, size->cy);
    int64_t left = std::max(box.left, 0), top = std::max(box.top, 0);
    int64_t right = std::min<int64_t>(box.right, width);
    int64_t bottom = std::min<int64_t>(box.bottom, height);
    right = std::min<int64_t>(right, s_gdi.width);
    bottom = std::min<int64_t>(bottom, s_gdi.height);
    if (left >= right || top >= bottom) return 1;  // nothing of the text lies on the texture
    plat::rect rc{int(left), int(top), int(right), int(bottom)};
    if (!s_gdi.copyto(this, &rc, 0, 0, 0)) {
        plat::messagebox("文字表示失敗", "jz3DXGDll");
        return 0;
    }
    return 1;
}

// ---------------------------------------------------------------------------
// jz3ImageTexture

jz3ImageTexture::~jz3ImageTexture() = default;

int jz3ImageTexture::backup() {
    if (!surface) return 1;
    delete[] backupbits;
    backupbits = new (std::nothrow) uint16_t[size_t(width) * size_t(height)];
    if (!backupbits) return 0;
    plat::lockedrect lr;
    if (!lock(&lr, plat::lock_readonly, nullptr)) {
        // No pixels were kept: a half-made backup must not be put back later.
        delete[] backupbits;
        backupbits = nullptr;
        return 0;
    }
    const auto* row = static_cast<const uint8_t*>(lr.bits);
    for (int y = 0; y < height; ++y, row += lr.pitch)
        std::memcpy(backupbits + size_t(y) * width, row, size_t(width) * 2);
    unlock();
    return 1;
}

void jz3ImageTexture::restore2() {
    if (!backupbits) return;
    plat::lockedrect lr;
    if (!lock(&lr, 0, nullptr)) return;
    auto* row = static_cast<uint8_t*>(lr.bits);
    for (int y = 0; y < height; ++y, row += lr.pitch)
        std::memcpy(row, backupbits + size_t(y) * width, size_t(width) * 2);
    unlock();
}

// ---------------------------------------------------------------------------
// Texture manager

TextureEntry::~TextureEntry() { delete texture; }

jz3DXGTextureManager::~jz3DXGTextureManager() { freeall(); }

namespace {
// The entry a request uses: the first shared entry of that name and type when
// share is set, otherwise a new entry at the end of the list.
TextureEntry* findoradd(TextureEntry*& list, const char* name, jz3TextureType type, int share) {
    if (share && name) {
        for (TextureEntry* e = list; e; e = e->nextentry()) {
            if (e->shared && e->texture && e->texture->type == type && e->texture->name &&
                std::strcmp(e->texture->name, name) == 0) {
                ++e->refcount;
                return e;
            }
        }
    }
    auto* e = new TextureEntry(share);
    e->refcount = 1;
    jz3listappend(list, e);
    return e;
}
}  // namespace

jz3Texture* jz3DXGTextureManager::create(const char* name, int width, int height, jz3TextureType type, int share) {
    TextureEntry* e = findoradd(list, name, type, share);
    if (e->texture) return e->texture;
    auto* t = new jz3ImageTexture();
    t->name = copyname(name);
    e->texture = t;
    t->create(width, height, type, 0);
    return t;
}

jz3Texture* jz3DXGTextureManager::load(const char* path, jz3TextureType type, int share) {
    TextureEntry* e = findoradd(list, path, type, share);
    if (e->texture) {
        e->texture->fmodified = 1;
        return e->texture;
    }
    jz3Texture* t = path ? loadimage(path, type) : nullptr;
    if (!t) {
        jz3listremove(list, e);
        return nullptr;
    }
    e->texture = t;
    return t;
}

void jz3DXGTextureManager::release(jz3Texture* texture) {
    if (!texture) return;
    for (TextureEntry* e = list; e; e = e->nextentry()) {
        if (e->texture != texture) continue;
        if (e->shared && --e->refcount > 0) return;
        jz3listremove(list, e);
        return;
    }
}

int jz3DXGTextureManager::backupall() {
    // Every texture is given its chance: one that cannot be copied must not
    // cost the pixels of the textures after it.
    int ok = 1;
    for (TextureEntry* e = list; e; e = e->nextentry())
        if (e->texture && !e->texture->backup()) ok = 0;
    return ok;
}

void jz3DXGTextureManager::releaseall() {
    for (TextureEntry* e = list; e; e = e->nextentry())
        if (e->texture) e->texture->release();
}

int jz3DXGTextureManager::restoreall() {
    // A texture without a backup had no surface when the reset began (its
    // creation had failed), so there is nothing to restore; the textures
    // after it are still restored.
    int ok = 1;
    for (TextureEntry* e = list; e; e = e->nextentry()) {
        jz3Texture* t = e->texture;
        if (!t || !t->backupbits) continue;
        if (!t->restore()) ok = 0;
    }
    return ok;
}

void jz3DXGTextureManager::freeall() { jz3listdeleteall(list); }

void jz3DXGTextureManager::updateall() {
    for (TextureEntry* e = list; e; e = e->nextentry())
        if (e->texture) e->texture->update();
}

void jz3DXGTextureManager::clearmodified() {
    for (TextureEntry* e = list; e; e = e->nextentry())
        if (e->texture) e->texture->fmodified = 0;
}

int jz3DXGTextureManager::count() const { return list ? list->count() : 0; }
