// Frame flushes: what the back buffer holds after full and incremental
// frames, and sprites that move, hide or die while they are listed.
#include <memory>
#include <vector>

#include "gfxfixture.h"
#include "jz3/imagefile.h"

namespace {

constexpr uint16_t scribble = 0x5A5A;  // a value no sprite or background here has
constexpr uint16_t red = 0xF800, green = 0x07E0, blue = 0x001F, white = 0xFFFF;

// One channel of blend(s, d, f): floor((s * f + d * (32 - f)) / 32).
int mix(int s, int d, int f) { return (s * f + d * (32 - f)) / 32; }
uint16_t blend565(uint16_t s, uint16_t d, int f) {
    return rgb565(mix(s >> 11, d >> 11, f), mix((s >> 5) & 63, (d >> 5) & 63, f), mix(s & 31, d & 31, f));
}

class Flush : public GfxTest {
protected:
    jz3SpriteRender screen{jz3blitplain()};
    int fullredraw = 0;
    std::vector<std::unique_ptr<jz3Sprite>> sprites;

    jz3Sprite* solid(int w, int h, float x, float y, uint16_t pixel) {
        auto s = std::make_unique<jz3Sprite>();
        EXPECT_EQ(s->create("solid", w, h, 0, 0), 1);
        s->fill(pixel);
        s->setposition(x, y);
        sprites.push_back(std::move(s));
        return sprites.back().get();
    }
    // One frame: every listed sprite rendered in order, then the present's flush.
    int frame(std::vector<jz3Sprite*> front = {}) {
        for (auto& s : sprites)
            if (s) {
                bool isfront = false;
                for (jz3Sprite* f : front) isfront |= f == s.get();
                s->render(nullptr, isfront ? 1 : 0);
            }
        int r = screen.flush(lastframe, fullredraw);
        jz3Sprite::s_texmanager.clearmodified();  // what the present does after showing the frame
        return r;
    }
    // Runs frames until nothing is drawn whole any more.
    void settle() {
        fullredraw = 1;
        frame();
        frame();
        frame();
    }
    void scribbleall() { fillsurface(jz3DXGBase::s_backbuffer, scribble); }
    std::vector<jz3Sprite*> lastsprites() {
        std::vector<jz3Sprite*> out;
        for (RenderNode* n = lastframe; n; n = n->nextnode()) out.push_back(n->sprite);
        return out;
    }
    void destroy(jz3Sprite* s) {
        for (auto& p : sprites)
            if (p.get() == s) p.reset();
    }
};

TEST_F(Flush, FullFlushPaintsBackgroundAndEverySpriteInOrder) {
    jz3DXGClear::setbackcolor(0, 0, 255);
    jz3Sprite* a = solid(20, 20, 10, 10, red);
    jz3Sprite* b = solid(20, 20, 20, 20, green);
    jz3Sprite* top = solid(4, 4, 12, 12, white);
    scribbleall();
    fullredraw = 1;
    ASSERT_EQ(frame({top}), 1);
    EXPECT_EQ(fullredraw, 0);
    EXPECT_EQ(bb(0, 0), blue);
    EXPECT_EQ(bb(639, 479), blue);
    EXPECT_EQ(bb(11, 11), red);
    EXPECT_EQ(bb(25, 25), green);  // later in the list: on top
    EXPECT_EQ(bb(13, 13), white);  // front list after the back list
    EXPECT_EQ(lastsprites(), (std::vector<jz3Sprite*>{a, b, top}));
    EXPECT_TRUE(dirty().empty());
    EXPECT_EQ(jz3SpriteRender::s_back, nullptr);
    EXPECT_EQ(jz3SpriteRender::s_front, nullptr);
    // The full flush leaves the redraw flags, so the next frame draws them whole once more.
    EXPECT_EQ(a->fredraw, 1);
    ASSERT_EQ(frame({top}), 1);
    EXPECT_EQ(a->fredraw, 0);
}

TEST_F(Flush, AnUnchangedFrameRedrawsNothing) {
    solid(20, 20, 10, 10, red);
    solid(20, 20, 100, 100, green);
    settle();
    scribbleall();
    ASSERT_EQ(frame(), 1);
    for (int y = 0; y < 480; y += 7)
        for (int x = 0; x < 640; x += 7) ASSERT_EQ(bb(x, y), scribble) << x << "," << y;
}

TEST_F(Flush, AMovedSpriteRepaintsItsOldAndNewAreasOnly) {
    jz3Sprite* a = solid(20, 20, 10, 10, red);
    solid(20, 20, 25, 5, green);  // b: crosses a's old area, listed after it
    settle();
    scribbleall();
    a->setposition(40, 10);
    ASSERT_EQ(frame(), 1);
    EXPECT_EQ(bb(12, 12), 0);      // old area of a: background
    EXPECT_EQ(bb(27, 12), green);  // b redrawn where it crosses the old area ...
    EXPECT_EQ(bb(41, 12), green);  // ... and over a's new area, being later in the list
    EXPECT_EQ(bb(50, 12), red);
    EXPECT_EQ(bb(59, 29), red);
    EXPECT_EQ(bb(27, 28), 0);      // old area of a below b
    EXPECT_EQ(bb(5, 5), scribble);  // untouched elsewhere
    EXPECT_EQ(bb(30, 2), scribble);  // b outside both areas was not redrawn
    EXPECT_EQ(bb(61, 12), scribble);
}

TEST_F(Flush, ListOrderDecidesWhoIsOnTopAfterAMove) {
    jz3Sprite* a = solid(20, 20, 0, 0, red);
    solid(20, 20, 30, 0, green);
    settle();
    a->setposition(20, 0);  // now overlaps the green sprite, which is later in the list
    ASSERT_EQ(frame(), 1);
    EXPECT_EQ(bb(25, 5), red);     // a alone
    EXPECT_EQ(bb(35, 5), green);   // green redrawn over a where they meet
    EXPECT_EQ(bb(5, 5), 0);        // a's old area
}

TEST_F(Flush, TranslucentPixelsAreBlendedOnceWhenDirtyAreasOverlap) {
    jz3Sprite* m = solid(10, 10, 120, 120, red);
    jz3Sprite* t = solid(100, 100, 100, 100, white);
    t->setblend(jz3alphaop_translucent, 16);
    settle();
    EXPECT_EQ(bb(125, 125), blend565(white, red, 16));
    m->setposition(125, 120);  // old and new areas overlap
    ASSERT_EQ(frame(), 1);
    EXPECT_EQ(bb(122, 125), blend565(white, 0, 16));    // left behind: over background
    EXPECT_EQ(bb(127, 125), blend565(white, red, 16));  // in both areas: blended once
    EXPECT_EQ(bb(133, 125), blend565(white, red, 16));
    EXPECT_EQ(bb(150, 150), blend565(white, 0, 16));
}

TEST_F(Flush, AHiddenSpriteIsPaintedOver) {
    jz3Sprite* a = solid(20, 20, 10, 10, red);
    solid(20, 20, 100, 10, green);
    settle();
    a->clear(1);
    std::unique_ptr<jz3Sprite> kept(sprites[0].release());  // the owner stops rendering it
    ASSERT_EQ(frame(), 1);
    EXPECT_EQ(bb(15, 15), 0);
    EXPECT_EQ(bb(105, 15), green);
    EXPECT_EQ(kept.get(), a);
}

TEST_F(Flush, ASpriteNotRenderedKeepsItsLastImage) {
    jz3Sprite* a = solid(20, 20, 10, 10, red);
    settle();
    std::unique_ptr<jz3Sprite> kept(sprites[0].release());
    ASSERT_EQ(frame(), 1);
    EXPECT_EQ(bb(15, 15), red);
    EXPECT_EQ(a, kept.get());
}

TEST_F(Flush, ASpriteDestroyedWhileListedIsNotDrawn) {
    jz3Sprite* a = solid(20, 20, 10, 10, red);
    jz3Sprite* b = solid(20, 20, 40, 10, green);
    settle();
    a->render(nullptr, 0);
    b->render(nullptr, 0);
    destroy(a);  // listed in the back list and the last frame
    EXPECT_EQ(lastsprites(), (std::vector<jz3Sprite*>{nullptr, b}));
    ASSERT_EQ(screen.flush(lastframe, fullredraw), 1);
    EXPECT_EQ(bb(15, 15), 0);  // its area was cleared when it died
    EXPECT_EQ(bb(45, 15), green);
    EXPECT_EQ(lastsprites(), (std::vector<jz3Sprite*>{b}));
}

TEST_F(Flush, ASpriteDestroyedInTheFrontListLeavesIt) {
    jz3Sprite* a = solid(8, 8, 10, 10, red);
    settle();
    a->render(nullptr, 1);
    destroy(a);
    EXPECT_EQ(jz3SpriteRender::s_front, nullptr);
    ASSERT_EQ(frame(), 1);
    EXPECT_EQ(bb(12, 12), 0);
}

TEST_F(Flush, ASpriteMovedAfterItsRenderIsDrawnWhereItWasRendered) {
    jz3Sprite* a = solid(10, 10, 10, 10, red);
    settle();
    a->setposition(50, 50);
    a->render(nullptr, 0);
    a->setposition(200, 200);  // after the render: this frame still shows (50, 50)
    ASSERT_EQ(screen.flush(lastframe, fullredraw), 1);
    EXPECT_EQ(bb(55, 55), red);
    EXPECT_EQ(bb(15, 15), 0);
    EXPECT_EQ(bb(205, 205), 0);
    ASSERT_EQ(frame(), 1);
    EXPECT_EQ(bb(205, 205), red);
    EXPECT_EQ(bb(55, 55), 0);
}

TEST_F(Flush, AGrowingSourceRectangleIsDrawnWhole) {
    auto s = std::make_unique<jz3Sprite>();
    ASSERT_EQ(s->create("gauge", 100, 10, 0, 0), 1);
    ASSERT_EQ(s->fill(red), 1);
    s->setposition(10, 10);
    jz3Sprite* g = s.get();
    plat::rect part{0, 0, 20, 10};
    for (int i = 0; i < 3; ++i) {
        g->render(&part, 0);
        fullredraw = i == 0;
        ASSERT_EQ(screen.flush(lastframe, fullredraw), 1);
        jz3Sprite::s_texmanager.clearmodified();
    }
    EXPECT_EQ(bb(29, 15), red);
    EXPECT_EQ(bb(30, 15), 0);
    part.right = 60;  // the owner shows more of the texture; nothing else changes
    g->render(&part, 0);
    ASSERT_EQ(screen.flush(lastframe, fullredraw), 1);
    EXPECT_EQ(bb(30, 15), red);
    EXPECT_EQ(bb(69, 19), red);
    EXPECT_EQ(bb(70, 15), 0);
}

TEST_F(Flush, AChangedTextureIsDrawnWhole) {
    jz3Sprite* a = solid(10, 10, 10, 10, red);
    settle();
    a->fill(green);
    scribbleall();
    ASSERT_EQ(frame(), 1);
    EXPECT_EQ(bb(10, 10), green);
    EXPECT_EQ(bb(19, 19), green);
    EXPECT_EQ(bb(20, 20), scribble);
}

TEST_F(Flush, FrontSpritesAreNotRepaintedUnderneath) {
    jz3Sprite* f = solid(10, 10, 10, 10, red);
    settle();
    f->redraw();
    f->render(nullptr, 1);
    jz3SpriteRender::markredraws();  // front sprites make nothing dirty here
    EXPECT_TRUE(dirty().empty());
}

TEST_F(Flush, ALockFailureShowsNothingAndListsNoSpriteTwice) {
    jz3Sprite* a = solid(10, 10, 10, 10, red);
    jz3Sprite* t = solid(40, 40, 0, 0, white);
    t->setblend(jz3alphaop_translucent, 8);
    settle();
    a->setposition(12, 10);
    jz3DXGBase::s_backbuffer->setlockfailure(true);
    EXPECT_EQ(frame(), 0);
    EXPECT_FALSE(dirty().empty());  // kept for the next frame
    EXPECT_EQ(jz3SpriteRender::s_back, nullptr);
    jz3DXGBase::s_backbuffer->setlockfailure(false);
    ASSERT_EQ(frame(), 1);
    EXPECT_EQ(bb(11, 15), blend565(white, 0, 8));  // a's old column, repainted
    EXPECT_EQ(bb(15, 15), blend565(white, red, 8));  // blended once
    EXPECT_EQ(lastsprites(), (std::vector<jz3Sprite*>{a, t}));
}

TEST_F(Flush, UnknownBlendDrawsNothingAndSucceeds) {
    jz3Sprite* a = solid(10, 10, 10, 10, red);
    a->setblend(jz3spritealphaop(3), 31);
    fullredraw = 1;
    ASSERT_EQ(frame(), 1);
    EXPECT_EQ(bb(15, 15), 0);
}

TEST_F(Flush, SourceRectangleAndClippingPlaceTheTexturePixels) {
    auto s = std::make_unique<jz3Sprite>();
    ASSERT_EQ(s->create("strip", 40, 4, 0, 0), 1);
    paint(s->texture, [](int x, int y) { return uint16_t(x + 1); });
    s->setposition(-5, 0);
    plat::rect src{10, 0, 30, 4};
    s->render(&src, 0);
    fullredraw = 1;
    ASSERT_EQ(screen.flush(lastframe, fullredraw), 1);
    EXPECT_EQ(bb(0, 0), 16);   // texture column 15 at screen column 0
    EXPECT_EQ(bb(14, 3), 30);  // the rectangle's last column
    EXPECT_EQ(bb(15, 0), 0);
}

TEST_F(Flush, ColourKeyAndAlphaMap) {
    jz3Sprite* k = solid(4, 1, 0, 0, red);
    paint(k->texture, [](int x, int) { return uint16_t(x == 1 ? blue : red); });
    k->drawstate.fcolorkey = 1;
    k->drawstate.colorkey = blue;
    jz3Sprite* m = solid(3, 1, 0, 10, white);
    m->alphamap = new jz3AlphaMap();
    const uint8_t weights[3] = {0, 16, 32};
    m->alphamap->set(3, 1, weights);  // 31 and above become 32
    jz3DXGClear::setbackcolor(0, 0, 0);
    fullredraw = 1;
    ASSERT_EQ(frame(), 1);
    EXPECT_EQ(bb(0, 0), red);
    EXPECT_EQ(bb(1, 0), 0);  // the key leaves the background
    EXPECT_EQ(bb(0, 10), 0);
    EXPECT_EQ(bb(1, 10), blend565(white, 0, 16));
    EXPECT_EQ(bb(2, 10), white);
}

TEST_F(Flush, AnAlphaMapSmallerThanTheSpriteDrawsOnlyWhereItReaches) {
    jz3Sprite* m = solid(4, 2, 0, 0, white);
    m->alphamap = new jz3AlphaMap();
    const uint8_t weights[2] = {32, 32};
    m->alphamap->set(2, 1, weights);
    fullredraw = 1;
    ASSERT_EQ(frame(), 1);
    EXPECT_EQ(bb(0, 0), white);
    EXPECT_EQ(bb(1, 0), white);
    EXPECT_EQ(bb(2, 0), 0);
    EXPECT_EQ(bb(0, 1), 0);
}

TEST_F(Flush, TextWrittenIntoAShownSpriteIsShown) {
    jz3Sprite* a = solid(100, 30, 50, 50, 0);
    settle();
    a->settextcolor(255, 255, 255);
    ASSERT_EQ(a->textout(2, 2, "Text", 0, nullptr), 1);
    ASSERT_EQ(frame(), 1);
    int lit = 0;
    for (int y = 50; y < 80; ++y)
        for (int x = 50; x < 150; ++x) lit += bb(x, y) != 0;
    EXPECT_GT(lit, 10);
}

}  // namespace
