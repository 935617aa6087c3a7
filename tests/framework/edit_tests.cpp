// The one-line text entry: editing bytes, the caret, the buffer, and the
// input method's composition at the caret.
#include <cstring>
#include <string>

#include "fwtest.h"
#include "jz3/edit.h"
#include "platform/gdi.h"

namespace {

// Bytes are typed into a small text entry one at a time, and the tests check the stored text, the
// caret, the drawn pixels and the position given to the input method. The entry stores Shift-JIS,
// where a character takes one or two bytes, so much of the checking is about keeping the two
// halves together. Committed and composed text enters as UTF-8 through the platform layer and
// reaches the entry by way of the application's active sprite. The fixture creates the application
// before the entry and destroys the entry first.
std::string_view utf8(const char8_t* s) { return {reinterpret_cast<const char*>(s), std::strlen(reinterpret_cast<const char*>(s))}; }

class EditTest : public AppTest {
protected:
    std::unique_ptr<jz3DXGEdit> edit;
    void SetUp() override {
        AppTest::SetUp();
        makeapp();
        edit = std::make_unique<jz3DXGEdit>();
        ASSERT_EQ(edit->create("edit under test", 200, 20, 0, 0), 1);
    }
    // The entry goes before the application, because a sprite's texture belongs to the application
    // and must still exist when the sprite lets go of it.
    void TearDown() override {
        edit.reset();
        AppTest::TearDown();
    }
    // A double-byte character takes two calls, lead byte first, so the entry holds half a
    // character in between.
    void type(const std::vector<int>& bytes) {
        for (int b : bytes) edit->onchar(b);
    }
    // Measures without a device context. The caret tests compare against this width, so it must
    // come from the same font as the entry's own measuring.
    static int width(const char* text) {
        plat::textsize size;
        plat::gettextextent(nullptr, text, size);
        return size.cx;
    }
    // Locks a single pixel, so the returned pointer is already at (x, y) and needs no pitch
    // arithmetic. A failed lock gives 0, which cannot be mistaken for the white 0xFFFF.
    uint16_t pixel(int x, int y) {
        plat::lockedrect lr;
        plat::rect one{x, y, x + 1, y + 1};
        if (!edit->texture->lock(&lr, plat::lock_readonly, &one)) return 0;
        uint16_t p = *static_cast<const uint16_t*>(lr.bits);
        edit->texture->unlock();
        return p;
    }
};

// The entry fresh is never created, yet its text must already be a readable empty string with its
// capacity set. The fourth argument of create switches the colour key on or off, while the key's
// value is set to white in both cases.
TEST_F(EditTest, StartsEmptyOnWhite) {
    jz3DXGEdit fresh;
    EXPECT_STREQ(fresh.text, "");
    EXPECT_EQ(fresh.capacity, 256);
    EXPECT_EQ(fresh.caretx, 1);
    EXPECT_EQ(fresh.caretstep, 1);
    EXPECT_EQ(fresh.caretcount, 0);
    EXPECT_EQ(pixel(0, 0), 0xFFFF);
    EXPECT_EQ(edit->drawstate.colorkey, 0xFFFF);  // the white background's pixel
    EXPECT_EQ(edit->drawstate.fcolorkey, 0);
    EXPECT_EQ(edit->compform.dwStyle, plat::CFS_POINT);
    jz3DXGEdit keyed;
    ASSERT_EQ(keyed.create("keyed edit", 50, 20, 1, 0), 1);
    EXPECT_EQ(keyed.drawstate.fcolorkey, 1);
    EXPECT_EQ(keyed.drawstate.colorkey, 0xFFFF);
}

// Backspace must remove a whole character, and the last byte alone does not tell how long that is.
// 0x5C is a backslash by itself but the second half of ソ after 0x83, while 0xB1 is above 0x80 and
// still a complete character. For x あ y, the first backspace takes y and the second takes both
// bytes of あ, leaving x.
TEST_F(EditTest, EditsSingleAndDoubleByteText) {
    struct Case {
        std::vector<int> bytes;
        const char* text;
    } cases[] = {
        {{'a', 'b', 8}, "a"},
        {{8}, ""},
        {{0x82, 0xA0, 8}, ""},                 // あ goes as a whole
        {{'a', 0x82, 0xA0, 8}, "a"},
        {{0x83, 0x5C, 8}, ""},                 // ソ: its trail byte is below 0x80
        {{0x83, 0x5C, 'x', 8}, "\x83\x5C"},
        {{0xB1, 'a', 8}, "\xB1"},              // a single-byte kana stays
        {{0xB1, 8}, ""},
        {{0x82, 8}, ""},                       // a lone lead byte
        {{'x', 0x82, 0xA0, 'y', 8, 8}, "x"},
        {{'a', 13, 10, 9}, "a"},               // Enter, line feed and Tab
        {{'a', 27, 1, 0x1F, 0x7F}, "a"},       // other control characters are not text
        {{'a', 0x20, '~'}, "a ~"},
        {{0x100, -1}, ""},                     // not a byte
    };
    // The cases share one entry, so each starts by backspacing until the text is empty, whatever
    // the case before left behind.
    for (const Case& c : cases) {
        while (edit->text[0]) edit->onchar(8);
        type(c.bytes);
        EXPECT_STREQ(edit->text, c.text);
    }
}

// The caret stands one pixel right of the measured text, hence 1 for an empty entry. The width is
// taken of the whole string, not summed per byte, so あ counts once both of its bytes are in.
TEST_F(EditTest, TheCaretFollowsTheTextWidth) {
    EXPECT_EQ(edit->caretx, 1);
    type({'a'});
    EXPECT_EQ(edit->caretx, width("a") + 1);
    type({'b'});
    EXPECT_EQ(edit->caretx, width("ab") + 1);
    type({8});
    EXPECT_EQ(edit->caretx, width("a") + 1);
    type({8});
    EXPECT_EQ(edit->caretx, 1);
    type({0x82, 0xA0});
    EXPECT_EQ(edit->caretx, width("\x82\xA0") + 1);
}

TEST_F(EditTest, TheBufferGrowsBeforeTheTwoHundredAndFiftySixthByte) {
    // 255 bytes and the terminating zero fill the 256 exactly, so nothing may grow yet. One more
    // byte needs 257 and doubles the buffer.
    for (int i = 0; i < 255; ++i) edit->onchar('a' + i % 26);
    EXPECT_EQ(edit->capacity, 256);
    EXPECT_EQ(std::strlen(edit->text), 255u);
    edit->onchar('Z');
    EXPECT_EQ(edit->capacity, 512);
    ASSERT_EQ(std::strlen(edit->text), 256u);
    EXPECT_EQ(edit->text[0], 'a');
    // 254 % 26 is 20, so this is u, the last byte stored before the buffer grew. It shows that the
    // old content was carried over to its end.
    EXPECT_EQ(edit->text[254], char('a' + 254 % 26));
    EXPECT_EQ(edit->text[255], 'Z');
}

TEST_F(EditTest, TheCompositionWindowFollowsTheCaret) {
    edit->setposition(100.7f, 50.2f);
    app->setactivesprite(edit.get());
    EXPECT_EQ(plat::immgetcontext(app->hwnd), edit->himc);
    for (int c : std::vector<int>{'a', 'b', 0x82, 0xA0}) {
        edit->onchar(c);
        // The fraction is dropped after adding, not before. For y, one pixel is added in the same
        // way: 50.2 + 1 is 51.2, which gives 51.
        EXPECT_EQ(edit->compform.ptCurrentPos.x, int(float(edit->caretx) + 100.7f));
        EXPECT_EQ(edit->compform.ptCurrentPos.y, 51);
        EXPECT_EQ(edit->compform.rcArea.right, 200);
        EXPECT_EQ(edit->compform.rcArea.bottom, 20);
        plat::compositionform f;
        // Reads the form back from the input method, since filling in the entry's own copy would
        // not move the composition window.
        ASSERT_TRUE(plat::immgetcompositionwindow(edit->himc, &f));
        EXPECT_EQ(f.ptCurrentPos.x, edit->compform.ptCurrentPos.x);
    }
    // Moving the focus away detaches the input method from the window.
    app->setactivesprite(nullptr);
    EXPECT_EQ(plat::immgetcontext(app->hwnd), nullptr);
    EXPECT_EQ(edit->factive, 1);  // the previous sprite is not told
}

TEST_F(EditTest, ABackspaceMovesTheCompositionOnlyWhenTwoBytesWereThere) {
    // Each case types its text at one place, moves the entry, and erases a
    // character: the composition window follows the new place only when the
    // text had two bytes or more before the backspace.
    struct Case {
        std::vector<int> bytes;
        bool follows;
    } cases[] = {
        {{'a'}, false},
        {{'a', 'b'}, true},
        {{0x82, 0xA0}, true},  // one double-byte character is two bytes
        {{0xB1}, false},       // a single-byte kana
        {{}, false},           // nothing to erase
    };
    for (const Case& c : cases) {
        while (edit->text[0]) edit->onchar(8);
        edit->setposition(100, 50);
        edit->setactive(1);
        type(c.bytes);
        int oldx = edit->compform.ptCurrentPos.x;
        edit->setposition(300, 80);
        type({8});
        plat::compositionform f;
        ASSERT_TRUE(plat::immgetcompositionwindow(edit->himc, &f));
        if (c.follows) {
            EXPECT_EQ(f.ptCurrentPos.x, edit->caretx + 300);
            EXPECT_EQ(f.ptCurrentPos.y, 81);
        } else {
            EXPECT_EQ(f.ptCurrentPos.x, oldx);
            EXPECT_EQ(f.ptCurrentPos.y, 51);
        }
    }
}

TEST_F(EditTest, CommittedTextArrivesAsCharacterBytes) {
    app->setactivesprite(edit.get());
    plat::injectcommittext(app->hwnd, utf8(u8"あいa"));
    pumpqueue();
    // The plain literal has to compile to Shift-JIS bytes for this to match, while the u8 literal
    // passed in above is UTF-8.
    EXPECT_STREQ(edit->text, "あいa");
    // A character without a Shift-JIS form arrives as '?'.
    plat::injectcommittext(app->hwnd, utf8(u8"\U0001F600"));
    pumpqueue();
    EXPECT_STREQ(edit->text, "あいa?");
}

TEST_F(EditTest, TheCompositionIsShownAtTheCaret) {
    edit->setposition(200, 100);
    app->setactivesprite(edit.get());
    type({'a'});
    // A frame rate display could change from one flip to the next and would then count as a
    // difference between the two frames.
    app->showfps(0);
    app->flip();
    auto before = plat::lastpresents(1);
    plat::injectcomposition(app->hwnd, utf8(u8"か"));
    plat::compositionview v = plat::currentcomposition(app->hwnd);
    EXPECT_EQ(v.text, "か");
    EXPECT_EQ(v.at.x, edit->compform.ptCurrentPos.x);
    EXPECT_EQ(v.at.y, 101);
    app->flip();
    auto after = plat::lastpresents(1);
    ASSERT_EQ(before.size(), 1u);
    ASSERT_EQ(after.size(), 1u);
    // The frame changed only inside the composition box at the caret.
    int changed = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            size_t i = size_t(y) * 640 + x;
            if (before[0].pixels[i] == after[0].pixels[i]) continue;
            ++changed;
            EXPECT_GE(x, v.at.x);
            EXPECT_GE(y, v.at.y);
            EXPECT_LT(x, v.at.x + 40);
            EXPECT_LT(y, v.at.y + 30);
        }
    // Without this, a composition that was never drawn would pass, since the loop would find no
    // pixel to check.
    EXPECT_GT(changed, 0);
    // Committing ends the composition.
    plat::injectcommittext(app->hwnd, utf8(u8"か"));
    pumpqueue();
    EXPECT_TRUE(plat::currentcomposition(app->hwnd).text.empty());
    EXPECT_STREQ(edit->text, "aか");
}

TEST_F(EditTest, TheCaretBlinksOverSixtyTicks) {
    std::vector<int> seen;
    // One round takes sixty calls: up from 1 to 30, then down from 29 to 0. The last two of the 62
    // calls show that it starts again at 1 without staying on 0.
    for (int i = 0; i < 62; ++i) {
        edit->renderinit();
        seen.push_back(edit->caretcount);
    }
    std::vector<int> expected;
    for (int i = 1; i <= 30; ++i) expected.push_back(i);
    for (int i = 29; i >= 0; --i) expected.push_back(i);
    expected.push_back(1);
    expected.push_back(2);
    EXPECT_EQ(seen, expected);
}

TEST_F(EditTest, TheCaretIsDrawnOnlyWhileFocused) {
    type({'a'});
    int cx = edit->caretx + 1;
    // Set by hand because renderinit is not called here. The same count is used for both renders,
    // so the focus alone decides whether the caret shows.
    edit->caretcount = 10;
    edit->render(nullptr, 0);
    EXPECT_EQ(pixel(cx, 1), 0xFFFF);
    edit->setactive(1);
    edit->render(nullptr, 0);
    uint16_t grey = jz3DXGBase::getcolor(80, 80, 80);
    EXPECT_EQ(pixel(cx, 1), grey);
    // In an entry 20 pixels high the caret covers rows 1 to 18 and leaves the top and bottom rows
    // white.
    EXPECT_EQ(pixel(cx, 18), grey);
    EXPECT_EQ(pixel(cx, 19), 0xFFFF);
    EXPECT_EQ(pixel(cx, 0), 0xFFFF);
    // Losing the focus redraws the text without the caret.
    edit->setactive(0);
    // No render call comes between, so setactive itself must have redrawn the texture.
    EXPECT_EQ(pixel(cx, 1), 0xFFFF);
}

}  // namespace
