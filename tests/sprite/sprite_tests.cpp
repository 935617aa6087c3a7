// Sprites: construction, textures, drawing state, render clipping, hit tests.
#include <cstring>

#include "gfxfixture.h"
#include "jz3/app.h"
#include "jz3/imagefile.h"
#include "tempdir.h"

namespace {

using Sprites = GfxTest;

// A new sprite starts with fredraw set, so tests of what marks a sprite must clear it first.
TEST_F(Sprites, NewSpriteHasTheDocumentedDefaults) {
    jz3Sprite s;
    EXPECT_EQ(s.texture, nullptr);
    EXPECT_EQ(s.drawstate.alpha, 31);
    EXPECT_EQ(s.drawstate.alphaop, jz3alphaop_normal);
    EXPECT_EQ(s.drawstate.colorkey, 0);
    EXPECT_EQ(s.drawstate.fcolorkey, 0);
    EXPECT_EQ(s.drawstate.originx, 0);
    EXPECT_EQ(s.drawstate.originy, 0);
    EXPECT_EQ(s.fredraw, 1);
    EXPECT_EQ(s.x, 0.0f);
    EXPECT_EQ(s.y, 0.0f);
    EXPECT_EQ(s.alphamap, nullptr);
    EXPECT_EQ(s.font, nullptr);
    EXPECT_EQ(s.fontfile, nullptr);
    EXPECT_EQ(s.textcolor.r, 255);
    EXPECT_EQ(s.textcolor.g, 255);
    EXPECT_EQ(s.textcolor.b, 255);
    EXPECT_EQ(s.factive, 0);
    EXPECT_EQ(s.lastdrawn, nullptr);
}

// ---------------------------------------------------------------------------
// Textures

TEST_F(Sprites, CreateMakesAClearedImageSurfaceTexture) {
    // The fourth argument of create becomes the colour key flag. The last pixel, (27, 15), stands
    // for the whole surface being cleared.
    jz3Sprite s;
    ASSERT_EQ(s.create("FPS", 28, 16, 1, 0), 1);
    ASSERT_NE(s.texture, nullptr);
    EXPECT_EQ(s.texture->type, 1);
    EXPECT_STREQ(s.getname(), "FPS");
    EXPECT_EQ(s.getwidth(), 28);
    EXPECT_EQ(s.getheight(), 16);
    EXPECT_EQ(s.drawstate.fcolorkey, 1);
    EXPECT_EQ(at(s.texture, 27, 15), 0);
}

// With the last argument set, a second create of the same name joins the existing texture. Its
// size of 99 by 99 is ignored, and the clearing also wipes what the first sprite had painted,
// since both hold the same pixels.
TEST_F(Sprites, SharedCreateReusesAndClearsTheTexture) {
    jz3Sprite a, b;
    ASSERT_EQ(a.create("shared", 8, 8, 0, 1), 1);
    ASSERT_EQ(a.fill(uint16_t(0x4321)), 1);
    ASSERT_EQ(b.create("shared", 99, 99, 0, 1), 1);
    EXPECT_EQ(a.texture, b.texture);
    EXPECT_EQ(b.getwidth(), 8);
    EXPECT_EQ(at(a.texture, 3, 3), 0);  // cleared by the second create
    EXPECT_EQ(jz3Sprite::s_texmanager.list->refcount, 2);
}

// The count stays at 1 because the second create releases "one" before or after taking "two".
// Without that release each new create would leave a texture behind in the manager.
TEST_F(Sprites, RecreatingGivesTheOldTextureBack) {
    jz3Sprite s;
    ASSERT_EQ(s.create("one", 4, 4, 0, 0), 1);
    ASSERT_EQ(s.create("two", 4, 4, 0, 0), 1);
    EXPECT_EQ(jz3Sprite::s_texmanager.count(), 1);
    EXPECT_STREQ(s.getname(), "two");
}

// After a failed create the texture pointer is not null, so code that touches pixels has to test
// the surface too. Render still returns 1; the empty back list shows that nothing was queued.
TEST_F(Sprites, CreateOfAnImpossibleSizeFails) {
    jz3Sprite s;
    EXPECT_EQ(s.create("bad", 0, 5, 0, 0), 0);
    // The texture is kept without a surface: render, fill and text do nothing.
    ASSERT_NE(s.texture, nullptr);
    EXPECT_EQ(s.texture->surface, nullptr);
    EXPECT_EQ(s.render(nullptr, 0), 1);
    EXPECT_EQ(jz3SpriteRender::s_back, nullptr);
}

TEST_F(Sprites, DestroyingGivesTheTextureBackAndFreesWhatItOwns) {
    {
        jz3Sprite s;
        ASSERT_EQ(s.create("mine", 4, 4, 0, 0), 1);
        // The sprite takes ownership of the map. The count below covers only the texture, so a map
        // that was not freed would show up only in a leak checker.
        s.alphamap = new jz3AlphaMap();
        s.setfont(plat::defaultfont());
        EXPECT_EQ(jz3Sprite::s_texmanager.count(), 1);
    }
    EXPECT_EQ(jz3Sprite::s_texmanager.count(), 0);
}

// The inner blocks make the destructors run while app still exists, so its activesprite can be
// checked afterwards.
TEST_F(Sprites, ADestroyedSpriteGivesUpTheKeyboardFocus) {
    jz3DXGApp app;  // made, not created: nothing but the fields
    jz3DXGObject::s_app = &app;
    {
        jz3Sprite s;
        app.setactivesprite(&s);
        EXPECT_EQ(s.factive, 1);
    }
    EXPECT_EQ(app.activesprite, nullptr);
    // A sprite whose flag is stale (the focus moved on without telling it)
    // leaves the focus where it is.
    jz3Sprite b;
    {
        jz3Sprite a;
        app.setactivesprite(&a);
        app.setactivesprite(&b);
        // Moving the focus to b does not clear the flag of a. The destructor therefore cannot go
        // by factive alone: it has to leave the focus in place when it belongs to another sprite.
        EXPECT_EQ(a.factive, 1);
    }
    EXPECT_EQ(app.activesprite, &b);
    // s_app is static and app is a local variable, so the pointer has to be reset before the test
    // returns, or later tests would find it dangling.
    app.setactivesprite(nullptr);
    jz3DXGObject::s_app = nullptr;
}

class SpriteFiles : public Sprites {
protected:
    TempDir dir;
};

// The pixels are listed row by row from the top, so red is the top left one and white is (1, 1).
// Red 255 packs to 31 << 11 = 0xF800. The flag argument decides only whether the key is in use,
// not whether it is recorded.
TEST_F(SpriteFiles, LoadTakesTheTopLeftPixelAsKeyWhateverTheFlag) {
    std::vector<uint32_t> px = {tqimg::rgb(255, 0, 0), tqimg::rgb(0, 255, 0), tqimg::rgb(0, 0, 255),
                                tqimg::rgb(255, 255, 255)};
    std::string path = dir.write("pic.bmp", tqimg::writebmp24(2, 2, px));
    jz3Sprite s;
    // Cleared because a new sprite starts marked; only then does the check below prove that load
    // marks it.
    s.fredraw = 0;
    ASSERT_EQ(s.load(path.c_str(), 0, 0), 1);
    EXPECT_EQ(s.drawstate.colorkey, 0xF800);  // red, recorded although the key is off
    EXPECT_EQ(s.drawstate.fcolorkey, 0);
    EXPECT_EQ(s.fredraw, 1);
    EXPECT_EQ(s.getwidth(), 2);
    EXPECT_EQ(at(s.texture, 1, 1), 0xFFFF);
    EXPECT_STREQ(s.getname(), path.c_str());

    jz3Sprite k;
    ASSERT_EQ(k.load(path.c_str(), 1, 1), 1);
    EXPECT_EQ(k.drawstate.fcolorkey, 1);
    EXPECT_EQ(k.drawstate.colorkey, 0xF800);
}

// Load gives up the old texture even when the new file cannot be read, so the sprite ends with
// none and the manager with a count of 0. The drawing calls then still return 1, which makes the
// result of load the place to notice the failure.
TEST_F(SpriteFiles, FailedLoadLeavesNoTexture) {
    jz3Sprite s;
    ASSERT_EQ(s.create("before", 4, 4, 0, 0), 1);
    EXPECT_EQ(s.load(dir.file("missing.bmp").c_str(), 0, 0), 0);
    EXPECT_EQ(s.texture, nullptr);
    EXPECT_EQ(jz3Sprite::s_texmanager.count(), 0);
    EXPECT_EQ(s.render(nullptr, 0), 1);
    EXPECT_EQ(s.fill(uint8_t(1), uint8_t(2), uint8_t(3)), 1);
    EXPECT_EQ(s.textout(0, 0, "x", 0, nullptr), 1);
}

// The sprite needs a map of its own because it is still read after the second load has replaced
// the texture it came with.
TEST_F(SpriteFiles, ACmpAlphaPlaneBecomesTheSpritesMapAndStaysForLaterBitmaps) {
    tqimg::cmpsource src;
    src.width = 2;
    src.height = 1;
    src.red = {31, 0};
    src.green = {0, 31};
    src.blue = {0, 0};
    src.hasalpha = true;
    src.alphawidth = 2;
    src.alphaheight = 1;
    src.alpha = {31, 7};
    std::string cmp = dir.write("a.cmp", tqimg::writecmp(src));
    std::string bmp = dir.write("b.bmp", tqimg::writebmp24(1, 1, {tqimg::rgb(1, 2, 3)}));
    jz3Sprite s;
    ASSERT_EQ(s.load(cmp.c_str(), 0, 0), 1);
    ASSERT_NE(s.alphamap, nullptr);
    ASSERT_NE(s.alphamap, s.texture->alphamap);  // a copy
    EXPECT_EQ(s.alphamap->width, 2);
    EXPECT_EQ(s.alphamap->at(0, 0), 32);  // 31 and above become 32
    EXPECT_EQ(s.alphamap->at(1, 0), 7);
    ASSERT_EQ(s.load(bmp.c_str(), 0, 0), 1);
    ASSERT_NE(s.alphamap, nullptr);  // a bitmap brings none, so the old map stays
    EXPECT_EQ(s.alphamap->at(1, 0), 7);
}

// This test writes neither none.alp nor x.png, yet the first returns 1 with an empty map and the
// second returns 0. A result of 1 is thus no proof that values were read; hasvalues() tells. A 31
// written by writealphabmp reads back as 31, whereas a 31 in a cmp plane reads back as 32.
TEST_F(SpriteFiles, LoadalphachannelMakesTheMap) {
    jz3Sprite s;
    EXPECT_EQ(s.loadalphachannel("none.alp"), 1);
    ASSERT_NE(s.alphamap, nullptr);
    EXPECT_FALSE(s.alphamap->hasvalues());
    std::string m = dir.write("m.bmp", tqimg::writealphabmp(2, 1, {0, 31}));
    EXPECT_EQ(s.loadalphachannel(m.c_str()), 1);
    EXPECT_EQ(s.alphamap->at(1, 0), 31);
    EXPECT_EQ(s.loadalphachannel("x.png"), 0);
}

// ---------------------------------------------------------------------------
// Drawing state

class Shown : public Sprites {
protected:
    jz3Sprite s;
    // Draws the 20 by 10 sprite once at (30, 40), then empties the lists and clears the flags, so
    // that a test sees only its own changes. The order matters, as rendering fills the lists. The
    // sprite still remembers its drawn area, {30, 40, 50, 50}, after the lists are freed.
    void SetUp() override {
        Sprites::SetUp();
        ASSERT_EQ(s.create("s", 20, 10, 0, 0), 1);
        s.setposition(30, 40);
        s.render(nullptr, 0);
        jz3SpriteRender::freelists();
        jz3DXGClear::freelist();
        s.fredraw = 0;
        s.texture->fmodified = 0;
    }
};

// Setting the values already in force must not cause a repaint, so both setters compare before
// they act.
TEST_F(Shown, UnchangedPositionOrBlendTouchesNothing) {
    s.setposition(30.0f, 40.0f);
    s.setblend(jz3alphaop_normal, 31);
    EXPECT_EQ(s.fredraw, 0);
    EXPECT_TRUE(dirty().empty());
}

// Half a pixel is enough to count as a move: the positions are compared as floats, not as whole
// pixels.
TEST_F(Shown, NewPositionMarksTheSprite) {
    s.setposition(30.5f, 40.0f);
    EXPECT_EQ(s.fredraw, 1);
    EXPECT_EQ(s.x, 30.5f);
    EXPECT_TRUE(dirty().empty());  // the old area becomes dirty at the next render
}

// Unlike a move, a new blend makes the old area dirty at once, without waiting for a render.
TEST_F(Shown, NewBlendClearsTheOldAreaAndMarks) {
    s.setblend(jz3alphaop_translucent, 16);
    EXPECT_EQ(s.fredraw, 1);
    EXPECT_EQ(s.drawstate.alphaop, jz3alphaop_translucent);
    EXPECT_EQ(s.drawstate.alpha, 16);
    ASSERT_EQ(dirty().size(), 1u);
    EXPECT_EQ(dirty()[0], (plat::rect{30, 40, 50, 50}));
}

// An unchanged sprite is still queued; only the dirty list stays empty.
TEST_F(Shown, UnchangedRenderAddsNothing) {
    s.render(nullptr, 0);
    EXPECT_TRUE(dirty().empty());
    ASSERT_NE(jz3SpriteRender::s_back, nullptr);
    EXPECT_EQ(jz3SpriteRender::s_back->sprite, &s);
}

// Only the area left behind becomes dirty. The new place is not added to the list but is recorded
// in lastdrawn, ready for the next move.
TEST_F(Shown, MovedRenderMakesTheOldAreaDirty) {
    s.setposition(35, 40);
    s.render(nullptr, 0);
    ASSERT_EQ(dirty().size(), 1u);
    EXPECT_EQ(dirty()[0], (plat::rect{30, 40, 50, 50}));
    EXPECT_EQ(s.lastdrawn->destx, 35);
}

// Column 700 lies beyond the 640 columns of the screen. The first render has to use up the
// remembered area, or every later render off the screen would make it dirty again.
TEST_F(Shown, RenderOffScreenClearsAndDoesNotQueue) {
    s.setposition(700, 40);
    s.render(nullptr, 0);
    EXPECT_EQ(jz3SpriteRender::s_back, nullptr);
    ASSERT_EQ(dirty().size(), 1u);
    EXPECT_EQ(dirty()[0], (plat::rect{30, 40, 50, 50}));
    // The old area is cleared once only.
    s.render(nullptr, 0);
    EXPECT_EQ(dirty().size(), 1u);
}

TEST_F(Shown, FrontFlagPicksTheFrontList) {
    s.render(nullptr, 1);
    EXPECT_EQ(jz3SpriteRender::s_back, nullptr);
    ASSERT_NE(jz3SpriteRender::s_front, nullptr);
    EXPECT_EQ(jz3SpriteRender::s_front->sprite, &s);
}

// A change to the texture reaches the sprite only at its next render, which sets fredraw and
// leaves it set.
TEST_F(Shown, ModifiedTextureMarksTheSpriteAtRender) {
    s.texture->fmodified = 1;
    s.render(nullptr, 0);
    EXPECT_EQ(s.fredraw, 1);
}

TEST_F(Shown, ClearOnHideAddsTheAreaOnce) {
    s.clear(1);
    ASSERT_EQ(dirty().size(), 1u);
    s.clear(1);
    EXPECT_EQ(dirty().size(), 1u);
}

// ---------------------------------------------------------------------------
// Render clipping

struct ClipCase {
    const char* what;
    int texwidth, texheight;
    float x, y;
    bool hasrect;
    // Passed to render only when hasrect is true; otherwise render gets a null pointer and uses
    // the whole texture.
    plat::rect src;
    // expected drawstate
    int destx, desty, srcleft, srctop, srcright, srcbottom;
    // Stands for two things that must agree: an entry in the back list and a lastdrawn that is not
    // null.
    bool visible;
};

TEST_F(Sprites, RenderClipsToTheScreenAndTheTexture) {
    // Cutting on the left or top moves the source along. In the wide case, x = -50 drops 50
    // columns, so the source starts at 100 + 50 = 150 and ends 640 columns later at 790. A
    // rectangle starting at -20 is cut to 0 and the target moves from 10 to 30. Fractions are
    // dropped towards zero: -4.9 cuts four rows. An empty or inverted source is not visible, but
    // its drawstate is still filled in.
    const ClipCase cases[] = {
        {"on screen", 20, 10, 5, 6, false, {}, 5, 6, 0, 0, 20, 10, true},
        {"half a pixel left", 20, 10, -0.5f, 0, false, {}, 0, 0, 0, 0, 20, 10, true},
        {"ten pixels left", 20, 10, -10, 0, false, {}, 0, 0, 10, 0, 20, 10, true},
        {"above", 20, 10, 0, -4.9f, false, {}, 0, 0, 0, 4, 20, 10, true},
        {"past the right edge", 20, 10, 630, 475, false, {}, 630, 475, 0, 0, 10, 5, true},
        {"wide texture with a source rectangle", 1000, 10, -50, 0, true, {100, 0, 1000, 10},
         0, 0, 150, 0, 790, 10, true},
        {"source rectangle reaching past the texture", 100, 50, 10, 0, true, {-20, 0, 120, 60},
         30, 0, 0, 0, 100, 50, true},
        {"source rectangle inside", 100, 50, 0, 0, true, {10, 5, 30, 25}, 0, 0, 10, 5, 30, 25, true},
        {"left of the screen", 20, 10, -20, 0, false, {}, 0, 0, 20, 0, 20, 10, false},
        {"below the screen", 20, 10, 0, 480, false, {}, 0, 480, 0, 0, 20, 0, false},
        {"inverted source rectangle", 20, 10, 0, 0, true, {10, 0, 5, 10}, 0, 0, 10, 0, 5, 10, false},
    };
    for (const ClipCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Empties the back list first, so that s_back tells about this case alone.
        jz3SpriteRender::freelists();
        jz3Sprite s;
        ASSERT_EQ(s.create("clip", c.texwidth, c.texheight, 0, 0), 1);
        s.setposition(c.x, c.y);
        EXPECT_EQ(s.render(c.hasrect ? &c.src : nullptr, 0), 1);
        const jz3DrawState& d = s.drawstate;
        EXPECT_EQ(d.destx, c.destx);
        EXPECT_EQ(d.desty, c.desty);
        EXPECT_EQ(d.srcleft, c.srcleft);
        EXPECT_EQ(d.srctop, c.srctop);
        EXPECT_EQ(d.srcright, c.srcright);
        EXPECT_EQ(d.srcbottom, c.srcbottom);
        EXPECT_EQ(jz3SpriteRender::s_back != nullptr, c.visible);
        EXPECT_EQ(s.lastdrawn != nullptr, c.visible);
    }
}

// These positions do not fit in a 32-bit int, which ends at 2147483647, and converting such a
// float to int is undefined in C++. Render has to limit them first; the sprite then simply counts
// as off the screen.
TEST_F(Sprites, FarAwayPositionsDoNotOverflow) {
    const float positions[] = {3.0e9f, -3.0e9f, 1.0e30f, -1.0e30f};
    for (float p : positions) {
        jz3Sprite s;
        ASSERT_EQ(s.create("far", 10, 10, 0, 0), 1);
        s.setposition(p, p);
        EXPECT_EQ(s.render(nullptr, 0), 1);
        EXPECT_EQ(s.lastdrawn, nullptr) << p;
    }
}

// ---------------------------------------------------------------------------
// Hit tests

TEST_F(Sprites, HittestIsStrictlyInsideTheTextureBox) {
    // The box runs from 20 to 30 across and from 30 to 38 down, and its edges do not count: hits
    // are columns 21 to 29 and rows 31 to 37. At a whole-number position the texture's first
    // column and row therefore never hit.
    jz3Sprite s;
    ASSERT_EQ(s.create("hit", 10, 8, 0, 0), 1);
    s.setposition(20, 30);
    struct Case {
        int x, y, hit;
    } cases[] = {
        {20, 30, 0}, {21, 31, 1}, {29, 37, 1}, {30, 31, 0}, {21, 38, 0}, {20, 35, 0}, {25, 30, 0}, {0, 0, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(s.hittest(c.x, c.y), c.hit) << c.x << "," << c.y;
}

TEST_F(Sprites, HittestWithKeyLooksAtThePixel) {
    jz3Sprite s;
    ASSERT_EQ(s.create("key", 4, 4, 1, 0), 1);
    // Set by hand, as create has no picture to take a key from.
    s.drawstate.colorkey = 0x001F;
    paint(s.texture, [](int x, int y) { return uint16_t(x == 2 && y == 1 ? 0x001F : 0x07E0); });
    s.setposition(-0.5f, -0.5f);
    // (2, 1) - (-0.5, -0.5) = (2.5, 1.5): texture pixel (2, 1), the key.
    EXPECT_EQ(s.hittest(2, 1), 0);
    EXPECT_EQ(s.hittest(1, 1), 1);
    // With the key switched off the pixel no longer matters and the box alone decides.
    s.drawstate.fcolorkey = 0;
    EXPECT_EQ(s.hittest(2, 1), 1);
    // Source rectangles and screen clipping are not part of the test.
    s.drawstate.fcolorkey = 1;
    // (1, 1) was a hit above. When the key is on but the texture cannot be locked, the pixel
    // cannot be compared and the test counts as a miss.
    s.texture->surface->setlockfailure(true);
    EXPECT_EQ(s.hittest(1, 1), 0);
}

// ---------------------------------------------------------------------------
// Fonts of a sprite

TEST_F(Sprites, SetfontByHandleDoesNotOwnIt) {
    plat::font* f = plat::createfontindirect(plat::logfonta{});
    ASSERT_NE(f, nullptr);
    {
        jz3Sprite s;
        s.setfont(f);
        ASSERT_NE(s.font, nullptr);
        EXPECT_EQ(s.font->hfont, f);
        EXPECT_EQ(s.font->fowned, 0);
        s.setfont(static_cast<plat::font*>(nullptr));
        EXPECT_EQ(s.font, nullptr);
        // Attached again so that the destructor runs with the font in place. The measuring below
        // shows that it left the font alone, and the test deletes it itself.
        s.setfont(f);
    }
    plat::textsize size;
    EXPECT_EQ(plat::gettextextent(f, "still alive", size), 1);
    plat::deletefont(f);
}

TEST_F(Sprites, GettextsizeUsesTheSpritesFont) {
    plat::logfonta lf;
    lf.lfHeight = -30;
    plat::font* big = plat::createfontindirect(lf);
    ASSERT_NE(big, nullptr);
    jz3Sprite s;
    plat::textsize plain, sized, expected;
    // A count of 0 measures the whole string. Without a font of its own the sprite measures as the
    // platform does for a null font.
    s.gettextsize("Abc", &plain, 0);
    plat::gettextextent(nullptr, "Abc", expected);
    EXPECT_EQ(plain.cx, expected.cx);
    s.setfont(big);
    // The count of 3 limits the measuring to "Abc", so the width must match that of the shorter
    // string.
    s.gettextsize("Abcdef", &sized, 3);
    plat::gettextextent(big, "Abc", expected);
    EXPECT_EQ(sized.cx, expected.cx);
    EXPECT_EQ(sized.cy, expected.cy);
    EXPECT_GT(sized.cy, plain.cy);
    // Detached before the font is deleted, so that the sprite does not hold a dead handle when it
    // is destroyed.
    s.setfont(static_cast<plat::font*>(nullptr));
    plat::deletefont(big);
}

TEST_F(Sprites, ActiveFlagAndHooks) {
    jz3Sprite s;
    s.setactive(1);
    EXPECT_EQ(s.factive, 1);
    s.setactive(0);
    EXPECT_EQ(s.factive, 0);
    s.onchar('a');  // does nothing in the base class
    // The channels are kept as given. Packed to 16 bits, values as small as 1, 2 and 3 would all
    // be lost.
    s.settextcolor(1, 2, 3);
    EXPECT_EQ(s.textcolor.r, 1);
    EXPECT_EQ(s.textcolor.g, 2);
    EXPECT_EQ(s.textcolor.b, 3);
}

}  // namespace
