// Shared set-up for the texture, sprite and render-list tests: a 640 x 480
// back buffer in the chosen 16-bit format, empty lists and an empty texture
// manager before and after every test, and small pixel helpers.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "jz3/renderlist.h"
#include "jz3/sprite.h"
#include "jz3/texture.h"
#include "platform/msgbox.h"
#include "platform/surface.h"

inline constexpr const char* ipagothic = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";

class GfxTest : public ::testing::Test {
protected:
    RenderNode* lastframe = nullptr;

    void usescreen(int format, int width = 640, int height = 480) {
        delete jz3DXGBase::s_backbuffer;
        jz3DXGBase::s_d3dpp.backbufferformat = format;
        jz3DXGBase::s_screenwidth = width;
        jz3DXGBase::s_screenheight = height;
        jz3DXGBase::s_backbuffer = plat::surface::create(width, height, format);
    }
    void SetUp() override {
        usescreen(plat::fmt_r5g6b5);
        jz3DXGClear::setbackcolor(0, 0, 0);
        jz3DXGClear::freelist();
        jz3SpriteRender::freelists();
        plat::clearmessageboxes();
    }
    void TearDown() override {
        jz3listdeleteall(lastframe);
        jz3SpriteRender::freelists();
        jz3DXGClear::freelist();
        jz3Sprite::s_texmanager.freeall();
        delete jz3DXGBase::s_backbuffer;
        jz3DXGBase::s_backbuffer = nullptr;
        plat::clearmessageboxes();
    }

    // Pixel access without a lock (the tests own every surface).
    static uint16_t at(const plat::surface* s, int x, int y) {
        return reinterpret_cast<const uint16_t*>(reinterpret_cast<const uint8_t*>(s->pixels()) +
                                                 size_t(y) * s->pitch())[x];
    }
    static void put(plat::surface* s, int x, int y, uint16_t v) {
        plat::lockedrect lr;
        plat::rect one{x, y, x + 1, y + 1};
        ASSERT_TRUE(s->lock(&lr, &one, 0));
        *static_cast<uint16_t*>(lr.bits) = v;
        s->unlock();
    }
    static uint16_t at(const jz3Texture* t, int x, int y) { return at(t->surface, x, y); }
    static uint16_t bb(int x, int y) { return at(jz3DXGBase::s_backbuffer, x, y); }
    static void fillsurface(plat::surface* s, uint16_t v) {
        plat::lockedrect lr;
        ASSERT_TRUE(s->lock(&lr, nullptr, 0));
        for (int y = 0; y < s->height(); ++y)
            for (int x = 0; x < s->width(); ++x)
                reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(lr.bits) + size_t(y) * lr.pitch)[x] = v;
        s->unlock();
    }
    // Every pixel of the texture set by f(x, y).
    template <class F>
    static void paint(jz3Texture* t, F f) {
        plat::lockedrect lr;
        ASSERT_TRUE(t->lock(&lr, 0, nullptr));
        for (int y = 0; y < t->height; ++y)
            for (int x = 0; x < t->width; ++x)
                reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(lr.bits) + size_t(y) * lr.pitch)[x] = f(x, y);
        t->unlock();
    }
    static std::vector<plat::rect> dirty() {
        std::vector<plat::rect> out;
        for (DirtyRect* d = jz3DXGClear::s_list; d; d = d->nextrect()) out.push_back(d->rect);
        return out;
    }
    static int messagecount() { return int(plat::messageboxes().size()); }
};

// Comparison and printing of rectangles for the expectations (found by
// argument-dependent lookup, so they live with the type).
namespace plat {
inline bool operator==(const rect& a, const rect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline std::ostream& operator<<(std::ostream& o, const rect& r) {
    return o << "(" << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom << ")";
}
}  // namespace plat

// R5G6B5 pixel of 5-, 6- and 5-bit channels.
constexpr uint16_t rgb565(int r, int g, int b) { return uint16_t(r << 11 | g << 5 | b); }
constexpr uint16_t rgb555(int r, int g, int b) { return uint16_t(r << 10 | g << 5 | b); }
