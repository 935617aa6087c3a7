// The text button in a running app: its caption layer, moves, clears, its
// saved record and restores.
#include "engine/bytes.h"
#include "txwtest.h"

namespace {

const uint16_t white16 = rgb565(0xF8, 0xFC, 0xF8);

// A button of 100 x 30 at (10, 20) in mod:0, shown, filled blue with a white
// caption colour; a Waiter in mod:1; then the body.
std::string buttonapp(const std::string& body) {
    return holding(R"(
        decl CS                 ; 0
        decl Waiter             ; 1
        decl CS                 ; 2
        invokem mod:0, 0, "b", 100, 30, 0, 0
        invokem mod:0, 10, 0, 0, 248
        invokem mod:0, 8, 255, 255, 255
        invokem mod:0, 3, 10, 20
        invokem mod:0, 4, 0
)" + body,
                   1);
}

}  // namespace

TEST_F(TxwTest, ButtonCaptionIsDrawnOnItsOwnLayerAndASecondSettextReplacesIt) {
    ASSERT_TRUE(startapp(buttonapp(R"(
        invokem mod:0, 15, 4, 5, "AAAA"
        invokem mod:0, 15, 40, 5, "B"
    )")));
    TextButton* b = button(0);
    ASSERT_NE(b->caption, nullptr);
    EXPECT_STREQ(b->typename_, "CS");
    EXPECT_STREQ(b->caption->getname(), "CSボタン");
    EXPECT_EQ(b->caption->getwidth(), 100);
    EXPECT_EQ(b->caption->x, 10.0f);
    EXPECT_STREQ(b->captiontext, "B");
    EXPECT_EQ(b->captionx, 40);
    tick();
    const int h = lineheight();
    // Only the second caption: nothing left of the first at x 4.
    EXPECT_EQ(count(b->caption, 4, 5, 36, 5 + h), 0);
    EXPECT_GT(count(b->caption, 40, 5, 40 + width("B"), 5 + h, white16), 0);
    EXPECT_GT(screencount(50, 25, 50 + width("B"), 25 + h, white16), 0);
    EXPECT_EQ(pixel(15, 25), rgb565(0, 0, 0xF8));
    // The button's own sprite has no text.
    EXPECT_EQ(count(b->sprite, 40, 5, 40 + width("B"), 5 + h, white16), 0);
}

TEST_F(TxwTest, ButtonSetpositionMovesTheCaptionAndEveryButtonHasItsOwnLayer) {
    ASSERT_TRUE(startapp(buttonapp(R"(
        invokem mod:0, 15, 4, 5, "A"
        invokem mod:2, 0, "b", 100, 30, 0, 0
        invokem mod:2, 15, 4, 5, "B"
        invokem mod:0, 3, 200, 100
    )")));
    TextButton* a = button(0);
    TextButton* b = button(2);
    EXPECT_EQ(a->caption->x, 200.0f);
    EXPECT_EQ(a->caption->y, 100.0f);
    EXPECT_EQ(a->captionx, 4);
    EXPECT_NE(a->caption->texture, b->caption->texture);
    tick();
    EXPECT_GT(screencount(204, 105, 204 + width("A"), 105 + lineheight(), white16), 0);
}

TEST_F(TxwTest, ButtonSettextBeforeCreateAndWithAWrongCount) {
    ASSERT_TRUE(startapp(holding(R"(
        decl CS                 ; 0
        decl Waiter             ; 1
        invokem mod:1, 1, 1
        invokem mod:0, 15, 1, 2, "x"
        invokem mod:0, 15, 1, "x"
        invokef trace, 1
    )", 1)));
    tick(4);
    EXPECT_EQ(traces(), (std::vector<float>{1}));
    EXPECT_EQ(button(0)->caption, nullptr);
    EXPECT_EQ(button(0)->captiontext, nullptr);
    EXPECT_TRUE(boxes().empty());
}

TEST_F(TxwTest, ClearingAButtonMadeAgainSmallerClearsItsWholeCaption) {
    ASSERT_TRUE(startapp(buttonapp(R"(
        invokem mod:0, 15, 60, 5, "C"
        invokem mod:1, 1, 2
        invokem mod:0, 0, "b", 40, 30, 0, 0
        invokem mod:1, 1, 2
        invokem mod:0, 5
    )")));
    tick();
    EXPECT_GT(screencount(70, 25, 70 + width("C"), 25 + lineheight(), white16), 0);
    tick(4);
    EXPECT_EQ(screencount(0, 0, 200, 100), 0);
}

TEST_F(TxwTest, ButtonRecordsAndRestores) {
    ASSERT_TRUE(startapp(buttonapp(R"(
        invokem mod:0, 15, 7, -3, "Go"
        invokem mod:0, 8, 248, 0, 0
        invokem mod:2, 0, "plain", 20, 20, 0, 0
    )")));
    // With a caption: the Image record, then the caption and its place.
    const std::vector<uint8_t> rec = record(button(0));
    std::string tail;
    putu32(tail, 2);
    tail += "Go";
    puti32(tail, 7);
    puti32(tail, -3);
    ASSERT_GT(rec.size(), tail.size());
    EXPECT_EQ(std::string(rec.end() - long(tail.size()), rec.end()), tail);
    Object* o = createobjectbyname("CS");
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->loadstate(rec.data(), rec.data() + rec.size()), rec.data() + rec.size());
    auto* b = static_cast<TextButton*>(o);
    ASSERT_NE(b->caption, nullptr);
    EXPECT_STREQ(b->captiontext, "Go");
    EXPECT_EQ(b->captiony, -3);
    EXPECT_EQ(b->caption->x, 10.0f);
    // In the button's restored text colour.
    EXPECT_EQ(b->caption->textcolor.r, 248);
    EXPECT_GT(count(b->caption, 7, 0, 7 + width("Go"), lineheight() - 3, rgb565(0xF8, 0, 0)), 0);
    EXPECT_EQ(record(o), rec);
    // Cut anywhere, or with a caption longer than the record: fails.
    for (size_t n = rec.size() - tail.size(); n < rec.size(); ++n)
        EXPECT_EQ(o->loadstate(rec.data(), rec.data() + n), nullptr) << n;
    std::vector<uint8_t> bad = rec;
    bad[rec.size() - tail.size() + 3] = 0x7F;
    EXPECT_EQ(o->loadstate(bad.data(), bad.data() + bad.size()), nullptr);
    delete o;

    // Without a caption: a length of 0, and no layer after a restore.
    const std::vector<uint8_t> plain = record(button(2));
    ASSERT_GE(plain.size(), 4u);
    EXPECT_EQ(std::vector<uint8_t>(plain.end() - 4, plain.end()), std::vector<uint8_t>(4, 0));
    o = createobjectbyname("CS");
    EXPECT_EQ(o->loadstate(plain.data(), plain.data() + plain.size()), plain.data() + plain.size());
    EXPECT_EQ(static_cast<TextButton*>(o)->caption, nullptr);
    delete o;

    // A button without a name keeps its caption and place without a layer.
    std::string nameless;
    putu16(nameless, 0);
    putu32(nameless, 3);
    nameless += "abc";
    puti32(nameless, 5);
    puti32(nameless, 6);
    o = createobjectbyname("CS");
    const auto* p = reinterpret_cast<const uint8_t*>(nameless.data());
    EXPECT_EQ(o->loadstate(p, p + nameless.size()), p + nameless.size());
    b = static_cast<TextButton*>(o);
    EXPECT_EQ(b->sprite, nullptr);
    EXPECT_EQ(b->caption, nullptr);
    EXPECT_STREQ(b->captiontext, "abc");
    EXPECT_EQ(b->captionx, 5);
    EXPECT_EQ(b->captiony, 6);
    const std::vector<uint8_t> again = record(o);
    EXPECT_EQ(std::string(again.begin(), again.end()), nameless);
    delete o;
}
