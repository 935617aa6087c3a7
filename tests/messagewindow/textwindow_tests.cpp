// The text window on the graphics fixture: typing by speed and ticks,
// wrapping and line feeds, reference regions, ruby, fonts replaced while the
// layer holds them, and a window without a text layer.  Expected advances
// come from the text services' own measuring call.
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "common/textwindow.h"
#include "gfxfixture.h"
#include "imagetools/imagetools.h"
#include "jz3/font.h"
#include "platform/gdi.h"
#include "tempdir.h"

namespace {

int32_t sat(int64_t v) {
    if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return int32_t(v);
}

class TextWindow : public GfxTest {
protected:
    TempDir dir;
    std::string textfnt, rubyfnt, otherfnt;
    jz3Font textfont, rubyfont;

    void SetUp() override {
        GfxTest::SetUp();
        plat::setfontfile("TestGothic", ipagothic);
        textfnt = dir.write("text.fnt", tqimg::writefnt(face(-20)));
        rubyfnt = dir.write("ruby.fnt", tqimg::writefnt(face(-10)));
        otherfnt = dir.write("other.fnt", tqimg::writefnt(face(-13)));
        ASSERT_EQ(textfont.loadfont(textfnt.c_str()), 1);
        ASSERT_EQ(rubyfont.loadfont(rubyfnt.c_str()), 1);
    }
    void TearDown() override {
        plat::clearfontfiles();
        GfxTest::TearDown();
    }
    static tqimg::fntsource face(int height) {
        tqimg::fntsource f;
        f.height = height;
        f.weight = 400;
        f.charset = 128;
        f.facename = "TestGothic";
        return f;
    }
    // Width and height of a text as the text services measure it; no font:
    // the default font.
    static plat::textsize measure(const std::string& text, const jz3Font* f = nullptr) {
        plat::textsize s;
        plat::gettextextent(f ? f->hfont : nullptr, text, s);
        return s;
    }
    static int width(const std::string& text, const jz3Font* f = nullptr) { return measure(text, f).cx; }
    static int height(const jz3Font* f = nullptr) { return measure("a", f).cy; }

    // The layer's pixels, row by row.
    static std::vector<uint16_t> pixels(const jz3Sprite* s) {
        std::vector<uint16_t> out;
        for (int y = 0; y < s->texture->height; ++y)
            for (int x = 0; x < s->texture->width; ++x) out.push_back(at(s->texture, x, y));
        return out;
    }
    static int lit(const jz3Sprite* s, int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = std::max(y0, 0); y < std::min(y1, s->texture->height); ++y)
            for (int x = std::max(x0, 0); x < std::min(x1, s->texture->width); ++x) n += at(s->texture, x, y) != 0;
        return n;
    }
};

void tick(TextWindowSprite& w, int n) {
    for (int i = 0; i < n; ++i) w.renderinit();
}

}  // namespace

TEST_F(TextWindow, CreateMakesBackgroundAndLayerAtTheWindowsPlace) {
    TextWindowSprite w;
    w.setposition(30, 40);
    ASSERT_EQ(w.create("win", 120, 60, 0, 0), 1);
    ASSERT_NE(w.textlayer, nullptr);
    EXPECT_STREQ(w.textlayer->getname(), "win_TEXT");
    EXPECT_EQ(w.textlayer->getwidth(), 120);
    EXPECT_EQ(w.textlayer->getheight(), 60);
    EXPECT_EQ(w.right, 112);
    EXPECT_EQ(w.drawstate.alphaop, jz3alphaop_translucent);
    EXPECT_EQ(w.drawstate.alpha, 16);
    EXPECT_EQ(at(w.texture, 5, 5), jz3DXGBase::getcolor(64, 64, 64));
    EXPECT_EQ(at(w.textlayer->texture, 5, 5), 0);
    // Made again after it was placed: the new layer is where the window is.
    w.setposition(50, 70);
    ASSERT_EQ(w.create("win2", 100, 50, 0, 0), 1);
    EXPECT_EQ(w.textlayer->x, 50.0f);
    EXPECT_EQ(w.textlayer->y, 70.0f);
    // A long name needs no fixed buffer.
    const std::string longname(600, 'n');
    ASSERT_EQ(w.create(longname.c_str(), 40, 40, 0, 0), 1);
    EXPECT_EQ(std::string(w.textlayer->getname()), longname + "_TEXT");
}

TEST_F(TextWindow, LoadfileKeepsTheOldBackgroundAndLayerWhenTheFileIsMissingOrDamaged) {
    std::string bmp = dir.write("bg.bmp", tqimg::writebmp24(50, 30, std::vector<uint32_t>(50 * 30, 0x0000F8)));
    std::string bad = dir.write("bad.bmp", {'B', 'M', 1, 2, 3});
    TextWindowSprite w;
    w.setposition(11, 12);
    ASSERT_EQ(w.loadfile(bmp.c_str(), 0, 0), 1);
    EXPECT_EQ(w.getwidth(), 50);
    EXPECT_EQ(w.right, 42);
    EXPECT_EQ(w.textlayer->getwidth(), 50);
    EXPECT_EQ(w.textlayer->x, 11.0f);
    jz3Texture* bg = w.texture;
    jz3Sprite* layer = w.textlayer;
    for (const std::string& f : {dir.file("missing.bmp"), bad}) {
        EXPECT_EQ(w.loadfile(f.c_str(), 0, 0), 0) << f;
        EXPECT_EQ(w.texture, bg);
        EXPECT_EQ(w.textlayer, layer);
    }
}

// Typing with the named text font: bytes drawn, cursor and finish after a
// number of ticks at a speed.
TEST_F(TextWindow, TypingBySpeedAndTicks) {
    const int a = width("a", &textfont), b = width("b", &textfont), ka = width("\x82\xa0", &textfont);
    const int hka = width("\xb1", &textfont), kan = width("\x8a\xbf", &textfont);
    const int lone = width("\x82", &textfont);
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        std::string text;
        float speed;
        int ticks;
        double drawn;
        int cursorx;
        bool finished;
    };
    const Case cases[] = {
        {"half a byte a tick: nothing after one", "ab", 0.5f, 1, 0, 8, false},
        {"half a byte a tick: one after two", "ab", 0.5f, 2, 1, 8 + a, false},
        {"half a byte a tick: finished after four", "ab", 0.5f, 4, 2, 8 + a + b, true},
        {"four a tick finishes three bytes at once", "aba", 4.0f, 1, 3, 8 + a + b + a, true},
        {"a pair waits while only its lead is in reach", "\x82\xa0", 0.5f, 3, 0, 8, false},
        {"a pair is drawn whole", "\x82\xa0", 0.5f, 4, 2, 8 + ka, true},
        {"a pair reached past its end is drawn whole", "\x82\xa0", 1.5f, 2, 2, 8 + ka, true},
        {"a lone lead byte at the end is one character", "a\x82", 1.0f, 2, 2, 8 + a + lone, true},
        {"half-width katakana is one byte", "\xb1\x8a\xbf", 1.0f, 1, 1, 8 + hka, false},
        {"and the kanji after it stays whole", "\xb1\x8a\xbf", 1.0f, 3, 3, 8 + hka + kan, true},
        {"speed 0 types nothing", "ab", 0.0f, 50, 0, 8, false},
        {"a negative speed types nothing", "ab", -1.0f, 50, 0, 8, false},
        {"a NaN speed types nothing", "ab", nan, 50, 0, 8, false},
        {"an infinite speed types nothing", "ab", inf, 50, 0, 8, false},
        {"a huge speed finishes in one tick", "ab\x82\xa0", 1e30f, 1, 4, 8 + a + b + ka, true},
    };
    for (const Case& c : cases) {
        TextWindowSprite w;
        ASSERT_EQ(w.create("win", 400, 100, 0, 0), 1);
        w.setfont(textfnt.c_str());
        w.setspeed(c.speed);
        w.settext(c.text.c_str(), 1);
        tick(w, c.ticks);
        EXPECT_EQ(w.drawn, c.drawn) << c.what;
        EXPECT_EQ(w.cursorx, c.cursorx) << c.what;
        EXPECT_EQ(w.isfinished() == 1, c.finished) << c.what;
        EXPECT_EQ(w.cursory, 8) << c.what;
        // showall always types to the end, whatever the speed.
        w.showall();
        EXPECT_EQ(w.isfinished(), 1) << c.what;
        EXPECT_EQ(w.drawn, double(c.text.size())) << c.what;
    }
}

// A tick whose truncated target reaches nothing new types nothing and does
// not finish the text, also when its end was reached before: the text is
// finished by the next tick that reaches further.
TEST_F(TextWindow, ATickThatReachesNothingNewDoesNotFinishTheText) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        std::string text;
        float speed;
        int finishedat;  // the tick after which the text is finished
    };
    const Case cases[] = {
        {"an empty text at half a byte a tick", "", 0.5f, 2},
        {"an empty text at one byte a tick", "", 1.0f, 1},
        {"two bytes and a pair at one and a half", "aa\x82\xa0", 1.5f, 4},
        {"two bytes at one a tick", "ab", 1.0f, 2},
        // Speeds that never move the target: an empty text, which has
        // nothing to type, is finished by the first tick all the same.
        {"an empty text at speed 0", "", 0.0f, 1},
        {"an empty text at a negative speed", "", -2.0f, 1},
        {"an empty text at a NaN speed", "", nan, 1},
    };
    for (const Case& c : cases) {
        TextWindowSprite w;
        ASSERT_EQ(w.create("win", 400, 100, 0, 0), 1);
        w.setspeed(c.speed);
        w.settext(c.text.c_str(), 1);
        for (int t = 1; t <= c.finishedat; ++t) {
            w.renderinit();
            EXPECT_EQ(w.isfinished(), t == c.finishedat ? 1 : 0) << c.what << ", tick " << t;
        }
        EXPECT_EQ(w.cursorx, 8 + width(c.text)) << c.what;
    }
}

TEST_F(TextWindow, ShowallFinishesAnEmptyTextAndATextEndingInAPair) {
    TextWindowSprite w;
    ASSERT_EQ(w.create("win", 200, 60, 0, 0), 1);
    w.setspeed(0);
    w.settext("", 1);
    w.showall();
    EXPECT_EQ(w.isfinished(), 1);
    w.settext("a\x82\xa0", 1);
    w.showall();
    EXPECT_EQ(w.isfinished(), 1);
    EXPECT_EQ(w.cursorx, 8 + width("a") + width("\x82\xa0"));
    EXPECT_GT(lit(w.textlayer, 8 + width("a"), 8, w.cursorx, 8 + height()), 0);
}

TEST_F(TextWindow, EveryByteValueAndAVeryLongTextAreTypedToTheirEnd) {
    // Every byte from 1 to 255 (lead bytes pair with what follows them, the
    // last one stands alone), then a text of 200,000 bytes that runs far
    // below the layer.
    std::string all;
    for (int c = 1; c < 256; ++c) all.push_back(char(c));
    std::string tail = "\x82";
    std::string big;
    while (big.size() < 200000) big += "\x82\xa0" "abc\n\x8a\xbf";
    for (const std::string& t : {all, all + tail, big}) {
        TextWindowSprite w;
        ASSERT_EQ(w.create("win", 120, 60, 0, 0), 1);
        w.setspeed(7.0f);
        w.settext(t.c_str(), 1);
        tick(w, 3);
        EXPECT_EQ(w.isfinished(), 0);
        w.showall();
        EXPECT_EQ(w.isfinished(), 1);
        EXPECT_EQ(w.drawn, double(t.size()));
        EXPECT_GE(w.cursory, 8);
    }
}

TEST_F(TextWindow, TextWithoutTheClearFlagGoesOnWhereTheLastStopped) {
    TextWindowSprite w;
    ASSERT_EQ(w.create("win", 300, 60, 0, 0), 1);
    w.settext("ab", 1);
    w.showall();
    w.settext("b", 0);
    w.showall();
    EXPECT_EQ(w.cursorx, 8 + width("a") + 2 * width("b"));
    w.settext("a", 1);
    w.showall();
    EXPECT_EQ(w.cursorx, 8 + width("a"));
}

// Wrapping and line feeds in the default font, measured and drawn alike.
TEST_F(TextWindow, LayoutOfLinesAndSpacing) {
    const int a = width("a"), h = height(), ka = width("\x82\xa0");
    const int32_t big = std::numeric_limits<int32_t>::max(), small = std::numeric_limits<int32_t>::min();
    struct Case {
        const char* what;
        int windowwidth;
        std::string text;
        int32_t charspace, linespace;
        int32_t cursorx, cursory;
    };
    const Case cases[] = {
        {"three fit with a pixel to spare", 16 + 3 * a + 1, "aaa", 0, 0, 8 + 3 * a, 8},
        {"ending exactly at the limit wraps", 16 + 3 * a, "aaa", 0, 0, 8 + a, 8 + h},
        {"line spacing is added at a wrap", 16 + 3 * a, "aaa", 0, 5, 8 + a, 8 + h + 5},
        {"character spacing counts towards the limit", 16 + 3 * a + 4, "aaa", 2, 0, 8 + a + 2, 8 + h},
        {"too wide at the start of a line: an empty line first", 20, "\x82\xa0", 0, 0, 8 + ka, 8 + h},
        {"a line feed first draws nothing", 200, "\na", 0, 3, 8 + a, 8 + h + 3},
        {"two line feeds leave an empty line", 200, "\n\na", 0, 3, 8 + a, 8 + 2 * (h + 3)},
        {"the largest spacing saturates", 200, "a\na", big, big, sat(int64_t(8) + a + big), big},
        {"the smallest spacing saturates", 200, "aa\na", small, small, sat(int64_t(8) + a + small),
         sat(int64_t(8) + h + small)},
    };
    for (const Case& c : cases) {
        TextWindowSprite w;
        ASSERT_EQ(w.create("win", c.windowwidth, 200, 0, 0), 1);
        w.setspacing(c.charspace, c.linespace);
        w.settext(c.text.c_str(), 1);
        w.showall();
        EXPECT_EQ(w.cursorx, c.cursorx) << c.what;
        EXPECT_EQ(w.cursory, c.cursory) << c.what;
        EXPECT_EQ(w.isfinished(), 1) << c.what;
    }
}

TEST_F(TextWindow, ALineFeedFirstDrawsNothingAndTheTooWideCharacterReachesPastTheLimit) {
    TextWindowSprite w;
    ASSERT_EQ(w.create("win", 20, 80, 0, 0), 1);
    w.settext("\n", 1);
    w.showall();
    EXPECT_EQ(lit(w.textlayer, 0, 0, 20, 80), 0);
    const int h = height();
    w.settext("\x82\xa0", 1);
    w.showall();
    // The first line stays empty; the character is at the left margin of
    // the second, cut by the layer's edge.
    EXPECT_EQ(lit(w.textlayer, 0, 0, 20, 8 + h), 0);
    EXPECT_GT(lit(w.textlayer, 8, 8 + h, 20, 8 + 2 * h), 0);
}

TEST_F(TextWindow, TheFirstCharacterIsMeasuredInTheFontTheLayerHolds) {
    // The layer holds the default font before the first character: the
    // wrap test of the first character uses it, the drawing the text font.
    const int wide = width("a", &textfont), narrow = width("a");
    ASSERT_GT(wide, narrow);
    TextWindowSprite w;
    ASSERT_EQ(w.create("win", 16 + narrow + 1, 200, 0, 0), 1);
    w.setfont(textfnt.c_str());
    w.settext("aa", 1);
    w.showall();
    // First: 8 + narrow < limit, so no wrap, drawn wide.  Second: measured
    // wide, wraps.
    EXPECT_EQ(w.cursorx, 8 + wide);
    EXPECT_EQ(w.cursory, 8 + measure("a", &textfont).cy);
}

TEST_F(TextWindow, AReferenceThatWrapsTwiceIsThreeRegions) {
    const int a = width("a"), h = height();
    TextWindowSprite w;
    ASSERT_EQ(w.create("win", 16 + 3 * a + 1, 200, 0, 0), 1);
    w.settext("b", 1);
    w.showall();
    w.openref(5, 2);
    w.settext("aaaaaaaa", 0);
    w.showall();
    std::vector<RefRegion*> r;
    for (RefRegion* n = w.refs; n; n = static_cast<RefRegion*>(n->next)) r.push_back(n);
    ASSERT_EQ(r.size(), 3u);
    const int b = width("b");
    struct Want {
        int32_t left, top, right, bottom;
        uint32_t closed;
    };
    // Line 1 holds "b" and two of the a's, lines 2 and 3 three and three.
    const Want want[] = {{8 + b, 8, 8 + b + 2 * a, 8 + h, 1},
                         {8, 8 + h, 8 + 3 * a, 8 + 2 * h, 1},
                         {8, 8 + 2 * h, 8 + 3 * a, 8 + 3 * h, 0}};
    ASSERT_GE(8 + b + 3 * a, w.right);  // the third a does not fit after "b"
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(r[i]->id, 5u) << i;
        EXPECT_EQ(r[i]->flags, 2) << i;
        EXPECT_EQ(r[i]->left, want[i].left) << i;
        EXPECT_EQ(r[i]->top, want[i].top) << i;
        EXPECT_EQ(r[i]->right, want[i].right) << i;
        EXPECT_EQ(r[i]->bottom, want[i].bottom) << i;
        EXPECT_EQ(r[i]->closed, want[i].closed) << i;
        EXPECT_EQ(r[i]->lastx, -1) << i;
        EXPECT_EQ(r[i]->hover, 0u) << i;
    }
    w.closerefs();
    EXPECT_EQ(r[2]->closed, 1u);
    // Text after the close does not grow it.
    w.settext("a", 0);
    w.showall();
    EXPECT_EQ(r[2]->right, 8 + 3 * a);
    // cleartext drops the regions.
    w.cleartext();
    EXPECT_EQ(w.refs, nullptr);
}

// The ruby as the documented rule places it, drawn by hand on a second
// layer of the same size, against what the window typed.
TEST_F(TextWindow, RubyIsSpreadOverTheBaseTextOnItsFirstLine) {
    const std::string base = "\x82\xa0\x82\xa2\x82\xa4";  // three characters
    const std::string ruby = "\x82\xa9\x82\xc8";          // two
    for (int windowwidth : {300, 16 + 2 * width("\x82\xa0", &textfont) + 1}) {
        TextWindowSprite w;
        ASSERT_EQ(w.create("win", windowwidth, 120, 0, 0), 1);
        w.setfont(textfnt.c_str());
        w.setrubyfont(rubyfnt.c_str());
        w.setspacing(3, 0);
        w.settext("\n", 1);
        w.showall();
        const int x0 = w.cursorx, y0 = w.cursory;
        w.setruby(base.c_str(), ruby.c_str());
        ASSERT_NE(w.ruby, nullptr);
        EXPECT_EQ(w.ruby->x, x0);
        EXPECT_EQ(w.ruby->y, y0);
        w.showall();
        EXPECT_EQ(w.ruby, nullptr);

        jz3Sprite hand;
        ASSERT_EQ(hand.create("hand", windowwidth, 120, 1, 0), 1);
        hand.settextcolor(255, 255, 255);
        // Base text: the first character measured in the default font (the
        // layer held none), the others in the text font.
        int x = x0, y = y0, total = 0;
        for (size_t p = 0; p < base.size(); p += 2) {
            const std::string ch = base.substr(p, 2);
            const int m = width(ch, p == 0 ? nullptr : &textfont);
            if (x + m >= windowwidth - 8) {
                x = 8;
                y += measure(ch, p == 0 ? nullptr : &textfont).cy;
            }
            hand.setfont(textfont.hfont);
            plat::textsize s;
            hand.textout(x, y, ch.c_str(), 2, &s);
            x += s.cx + 3;
            total += s.cx + 3;
        }
        hand.setfont(rubyfont.hfont);
        int h = measure(ruby, &rubyfont).cy;
        const int pitch = total / 2;
        for (int i = 0; i < 2; ++i) {
            plat::textsize s;
            hand.textout(x0 + i * pitch, y0 - h - 1, ruby.substr(size_t(i) * 2, 2).c_str(), 2, &s);
            h = s.cy;
        }
        hand.setfont(static_cast<plat::font*>(nullptr));
        EXPECT_EQ(pixels(w.textlayer), pixels(&hand)) << windowwidth;
        EXPECT_GT(lit(w.textlayer, x0 + pitch, y0 - h - 1, x0 + pitch + 4, y0 - 1), 0);
    }
}

TEST_F(TextWindow, AnOpenRubyRunSurvivesCleartextAndIsDrawnWithTheNextText) {
    TextWindowSprite w;
    ASSERT_EQ(w.create("win", 300, 120, 0, 0), 1);
    w.settext("\n", 1);
    w.showall();
    w.setspeed(0);
    w.setruby("ab", "r");
    const int y0 = w.cursory;
    w.cleartext();
    ASSERT_NE(w.ruby, nullptr);
    w.settext("a", 0);
    w.showall();
    EXPECT_EQ(w.ruby, nullptr);
    // The ruby is above the old start, on the second line's top.
    EXPECT_GT(lit(w.textlayer, 8, y0 - height() - 1, 40, y0), 0);
    // A replaced open run is freed (ASan).
    w.setruby("a", "x");
    w.setruby("b", "y");
    w.setruby("c", "");
    w.showall();
    EXPECT_EQ(w.ruby, nullptr);
}

TEST_F(TextWindow, FontsReplacedWhileTheLayerHoldsThem) {
    TextWindowSprite w;
    ASSERT_EQ(w.create("win", 400, 200, 0, 0), 1);
    w.setfont(textfnt.c_str());
    w.setrubyfont(rubyfnt.c_str());
    EXPECT_STREQ(w.fontfile, textfnt.c_str());
    w.settext("ab", 1);
    w.showall();
    ASSERT_NE(w.textlayer->font, nullptr);
    // The layer lets go of the handle before the font is freed, and falls
    // back to the default font.
    w.setfont(otherfnt.c_str());
    EXPECT_EQ(w.textlayer->font, nullptr);
    EXPECT_STREQ(w.fontfile, otherfnt.c_str());
    w.settext("cd", 0);
    w.showall();
    w.setruby("e", "r");
    w.showall();
    // Right after a ruby the layer holds the ruby font.
    w.setrubyfont(otherfnt.c_str());
    EXPECT_EQ(w.textlayer->font, nullptr);
    w.settext("f", 0);
    w.showall();
    w.setfont("");
    EXPECT_EQ(w.font, nullptr);
    EXPECT_STREQ(w.fontfile, "");
    w.settext("g", 0);
    w.showall();
    // A damaged or missing font file gives the default font.
    std::string bad = dir.write("bad.fnt", {1, 2, 3});
    w.setfont(bad.c_str());
    w.setrubyfont(dir.file("missing.fnt").c_str());
    w.setruby("h", "i");
    w.showall();
    EXPECT_EQ(w.isfinished(), 1);
    // The mini-game's window keeps no name.
    TextWindowSprite v;
    v.keepfontfile = 0;
    v.setfont(textfnt.c_str());
    EXPECT_EQ(v.fontfile, nullptr);
}

TEST_F(TextWindow, AWindowWithoutALayerStillFinishesItsTexts) {
    TextWindowSprite w;
    w.setspeed(1.0f);
    w.settext("ab\x82\xa0", 1);
    tick(w, 4);
    EXPECT_EQ(w.isfinished(), 1);
    w.openref(1, 0);
    w.setruby("x", "y");
    w.showall();
    w.closerefs();
    w.cleartext();
    w.setfont(textfnt.c_str());
    w.setposition(3, 4);
    EXPECT_EQ(w.render(nullptr, 0), 1);
    EXPECT_EQ(w.isfinished(), 1);
}

TEST_F(TextWindow, RenderQueuesTheBackgroundAndThenTheLayer) {
    TextWindowSprite w;
    ASSERT_EQ(w.create("win", 100, 40, 0, 0), 1);
    w.setposition(10, 10);
    EXPECT_EQ(w.render(nullptr, 1), 1);
    std::vector<jz3Sprite*> queued;
    for (RenderNode* n = jz3SpriteRender::s_front; n; n = n->nextnode()) queued.push_back(n->sprite);
    EXPECT_EQ(queued, (std::vector<jz3Sprite*>{&w, w.textlayer}));
    EXPECT_EQ(w.textlayer->x, 10.0f);
    EXPECT_EQ(w.textlayer->y, 10.0f);
}
