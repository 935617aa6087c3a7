// Image objects in a running app: loading and drawing, moves, fades,
// animations, failures and the argument-count messages.
#include "apptest.h"
#include "jz3/texture.h"

namespace {

constexpr uint32_t red = 0xF80000, green = 0x00FC00, blue = 0x0000F8;
const uint16_t red16 = rgb565(0xF8, 0, 0), green16 = rgb565(0, 0xFC, 0), blue16 = rgb565(0, 0, 0xF8);

// A module body that ends by waiting for good (a Waiter in variable w).
std::string holding(const std::string& body, int w) {
    return body + "hold: invokem mod:" + std::to_string(w) + ", 1, 0\njmp hold\n";
}

}  // namespace

TEST_F(AppTest, LoadAndRenderWithAndWithoutColourKey) {
    // Blue with a green box: the top-left pixel (blue) is the colour key.
    bmp("a.bmp", 8, 8, blue, 2, 2, 4, 4, green);
    ASSERT_TRUE(startapp(holding(R"(
        decl Image              ; 0: no colour key
        decl Image              ; 1: colour key
        decl Waiter             ; 2
        invokem mod:0, 1, "a.bmp", 0, 0
        invokem mod:0, 4, 10, 20
        invokem mod:0, 5, 0
        invokem mod:1, 1, "a.bmp", 1, 1
        invokem mod:1, 4, 100, 20
        invokem mod:1, 5, 0
    )", 2)));
    tick();
    EXPECT_EQ(pixel(10, 20), blue16);
    EXPECT_EQ(pixel(12, 22), green16);
    EXPECT_EQ(pixel(17, 27), blue16);
    EXPECT_EQ(pixel(18, 28), 0);
    EXPECT_EQ(pixel(100, 20), 0);  // keyed out: the black background
    EXPECT_EQ(pixel(102, 22), green16);
    EXPECT_EQ(pixel(107, 27), 0);
    Image* a = image(1, 0);
    ASSERT_NE(a->sprite, nullptr);
    EXPECT_STREQ(a->filename, "a.bmp");
    EXPECT_EQ(a->fromfile, 1u);
    EXPECT_EQ(a->x, 10.0f);
    EXPECT_EQ(a->y, 20.0f);
    EXPECT_NE(process()->findobject(a), nullptr);
    EXPECT_TRUE(boxes().empty());
}

TEST_F(AppTest, MoveTimingAndBusyFlagWithWaitobject) {
    bmp("a.bmp", 4, 4, red);
    ASSERT_TRUE(startapp(holding(R"(
        decl Image              ; 0
        decl Waiter             ; 1
        invokem mod:0, 1, "a.bmp", 0, 0
        invokem mod:0, 4, 0, 0
        invokem mod:0, 5, 0
        invokem mod:0, 13, 100, 50, 10
        invokef trace, 1
        invokem mod:1, 2, mod:0
        invokef trace, 2
    )", 1)));
    Image* o = image(1, 0);
    for (int i = 1; i <= 10; ++i) {
        tick();
        EXPECT_EQ(o->sprite->x, 10.0f * i) << i;
        EXPECT_EQ(o->sprite->y, 5.0f * i) << i;
        EXPECT_EQ(o->busy, 1) << i;
        // The start stays until the last tick.
        EXPECT_EQ(o->x, i < 10 ? 0.0f : 100.0f) << i;
    }
    EXPECT_EQ(pixel(100, 50), red16);
    EXPECT_EQ(timed(), (std::vector<std::pair<int, float>>{{0, 1}}));
    // The tick after the move the flag drops and the waiter lets go in the
    // same tick.
    tick();
    EXPECT_EQ(o->busy, 0);
    EXPECT_EQ(timed(), (std::vector<std::pair<int, float>>{{0, 1}, {11, 2}}));
}

TEST_F(AppTest, SetpositionEndsAMoveAndASecondMoveStartsFromTheFirstStart) {
    bmp("a.bmp", 4, 4, red);
    ASSERT_TRUE(startapp(holding(R"(
        decl Image              ; 0
        decl Waiter             ; 1
        invokem mod:0, 1, "a.bmp", 0, 0
        invokem mod:0, 13, 100, 0, 10
        invokem mod:1, 1, 3
        invokem mod:0, 13, 0, 100, 4
        invokem mod:1, 1, 2
        invokem mod:0, 4, 7, 8
    )", 1)));
    Image* o = image(1, 0);
    tick(3);
    EXPECT_EQ(o->sprite->x, 30.0f);
    // Tick 3 started the second move from (0, 0), x and y holding the start.
    tick();
    EXPECT_EQ(o->sprite->x, 0.0f);
    EXPECT_EQ(o->sprite->y, 25.0f);
    tick();
    EXPECT_EQ(o->sprite->x, 7.0f);
    EXPECT_EQ(o->sprite->y, 8.0f);
    EXPECT_EQ(o->movestep, 0);
    EXPECT_EQ(o->moveframes, 0);
    tick();
    EXPECT_EQ(o->sprite->x, 7.0f);
    EXPECT_EQ(o->busy, 0);
}

TEST_F(AppTest, FadeStepsTowardsItsTargetOnlyWithABlendOperation) {
    bmp("a.bmp", 4, 4, red);
    ASSERT_TRUE(startapp(holding(R"(
        decl Image              ; 0: translucent, fades 31 -> 10 by 4
        decl Image              ; 1: normal blend: fade does nothing
        decl Image              ; 2: target equals alpha
        decl Waiter             ; 3
        decl Waiter             ; 4
        invokem mod:0, 1, "a.bmp", 0, 0
        invokem mod:1, 1, "a.bmp", 0, 0
        invokem mod:2, 1, "a.bmp", 0, 0
        invokem mod:0, 10, 1, 31
        invokem mod:2, 10, 2, 20
        invokem mod:0, 12, 4, 10
        invokem mod:1, 12, 4, 10
        invokem mod:2, 12, 4, 20
        invokem mod:4, 2, mod:2
        invokef trace, 2
        invokem mod:3, 2, mod:0
        invokef trace, 1
    )", 3)));
    Image* a = image(1, 0);
    Image* b = image(1, 1);
    const float expect[] = {27, 23, 19, 15, 11, 10};
    for (int i = 0; i < 6; ++i) {
        tick();
        EXPECT_EQ(a->alpha, expect[i]) << i;
        EXPECT_EQ(a->sprite->drawstate.alpha, int16_t(expect[i])) << i;
        EXPECT_EQ(a->busy, 1) << i;
        EXPECT_EQ(b->alpha, 31.0f);
        EXPECT_EQ(b->busy, 0);
    }
    tick();
    EXPECT_EQ(a->busy, 0);
    // The image whose target was its alpha was never busy: its waiter let go
    // in the first tick.
    EXPECT_EQ(timed(), (std::vector<std::pair<int, float>>{{1, 2}, {7, 1}}));
}

namespace {
// An animation file: frame 1 (duration 2) of f1.bmp's top-left 4 x 4, then
// frame 2 (duration 0) of f2.bmp's top-left 4 x 4; line ends as given.
std::string animfile(const std::string& nl) {
    std::string s = "anim" + nl;
    s += "0" + nl + "f1.bmp" + nl + "0" + nl + "0" + nl + "0" + nl + "4" + nl + "4" + nl + "0" + nl + "31" + nl +
         "2" + nl + "-" + nl;
    s += "0" + nl + "f2.bmp" + nl + "0" + nl + "0" + nl + "0" + nl + "4" + nl + "4" + nl + "0" + nl + "31" + nl +
         "0" + nl + "-" + nl;
    return s;
}
}  // namespace

class AnimTest : public AppTest, public ::testing::WithParamInterface<const char*> {};

// A record of duration d is shown for d + 1 ticks; after the last record the
// whole image is drawn again.
TEST_P(AnimTest, RecordsShowForDurationPlusOneTicks) {
    bmp("f1.bmp", 8, 8, red);
    bmp("f2.bmp", 8, 8, green);
    writetext("a.txt", animfile(GetParam()));
    ASSERT_TRUE(startapp(holding(R"(
        decl Image              ; 0
        decl Waiter             ; 1
        invokem mod:1, 1, 1
        invokem mod:0, 3, "a.txt"
        invokem mod:0, 4, 50, 50
        invokem mod:0, 5, 0
        invokef trace, 1
    )", 1)));
    struct row {
        uint16_t inside, outside;
    };
    const row rows[] = {{red16, 0}, {red16, 0}, {red16, 0}, {green16, 0}, {green16, green16}, {green16, green16}};
    for (int i = 0; i < 6; ++i) {
        tick();
        EXPECT_EQ(pixel(51, 51), rows[i].inside) << "tick " << i + 1;
        EXPECT_EQ(pixel(56, 56), rows[i].outside) << "tick " << i + 1;
    }
    EXPECT_EQ(image(1, 0)->anim, nullptr);
    EXPECT_STREQ(image(1, 0)->filename, "f2.bmp");
    EXPECT_EQ(timed(), (std::vector<std::pair<int, float>>{{1, 1}}));
    EXPECT_TRUE(boxes().empty());
}
INSTANTIATE_TEST_SUITE_P(LineEnds, AnimTest, ::testing::Values("\n", "\r\n"));

TEST_F(AppTest, AnimationFileEdgeCases) {
    bmp("f1.bmp", 8, 8, red);
    bmp("f2.bmp", 8, 8, green);
    writetext("a.txt", animfile("\n"));
    // Starts with a continuation: the named file is read in its place.
    writetext("go.txt", "header\n1\na.txt\n");
    // Only its first line: the animation is cleared and the call succeeds.
    writetext("empty.txt", "header only\n");
    // A frame record cut short.
    writetext("short.txt", "h\n0\nf1.bmp\n0\n0\n");
    // Continuations that never reach a frame.
    writetext("self.txt", "h\n1\nself.txt\n");
    // A name line without a line end keeps its last character.
    writetext("noend.txt", "h\n1\na.txt");
    ASSERT_TRUE(startapp(holding(R"(
        decl Image              ; 0
        decl Image              ; 1
        decl Image              ; 2
        decl Image              ; 3
        decl Image              ; 4
        decl Waiter             ; 5
        invokem mod:5, 1, 1
        invokem mod:0, 3, "go.txt"
        invokef trace, 1
        invokem mod:1, 1, "f2.bmp", 0, 0
        invokem mod:1, 3, "empty.txt"
        invokef trace, 2
        invokem mod:2, 3, "short.txt"
        invokef trace, 3
        invokem mod:3, 3, "self.txt"
        invokef trace, 4
        invokem mod:4, 3, "noend.txt"
        invokef trace, 5
    )", 5)));
    tick();
    Image* go = image(1, 0);
    ASSERT_NE(go->anim, nullptr);
    EXPECT_STREQ(go->filename, "f1.bmp");
    EXPECT_EQ(go->anim->kind, 0u);
    tick(4);
    EXPECT_EQ(image(1, 1)->anim, nullptr);
    EXPECT_EQ(image(1, 2)->anim, nullptr);
    EXPECT_EQ(image(1, 3)->anim, nullptr);
    EXPECT_STREQ(image(1, 4)->filename, "f1.bmp");
    // Each failed read showed its message captioned with the file name and
    // stopped the script for that tick; the next tick went on after it.
    auto b = boxes();
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[0].text, "アニメーションファイルの読み込みに失敗しました。");
    EXPECT_EQ(b[0].caption, "short.txt");
    EXPECT_EQ(b[1].caption, "self.txt");
    EXPECT_EQ(traces(), (std::vector<float>{1, 2, 3, 4, 5}));
}

namespace {
// An Image in mod:0 showing a.bmp at (5, 5), a Waiter in mod:1; after a tick
// the body, then the module waits for good.
std::string shownimage(const std::string& body) {
    return holding(R"(
        decl Image              ; 0
        decl Waiter             ; 1
        invokem mod:0, 1, "a.bmp", 0, 0
        invokem mod:0, 4, 5, 5
        invokem mod:0, 5, 0
        invokem mod:1, 1, 1
    )" + body,
                   1);
}
}  // namespace

TEST_F(AppTest, AFailedLoadKeepsThePreviousImage) {
    bmp("a.bmp", 4, 4, red);
    ASSERT_TRUE(startapp(shownimage(R"(
        invokem mod:0, 1, "missing.bmp", 0, 0
        invokef trace, 1
    )")));
    tick(2);
    Image* o = image(1, 0);
    EXPECT_STREQ(o->filename, "a.bmp");
    EXPECT_EQ(o->sprite->getwidth(), 4);
    EXPECT_EQ(pixel(6, 6), red16);
    EXPECT_EQ(traces(), (std::vector<float>{1}));
    // Only the library's own message about the file.
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].caption, "jz3DXGDLL");
}

TEST_F(AppTest, AnAnimationOfAMissingImageShowsItsMessageOnceAndKeepsThePicture) {
    // Two frames of a missing image, then the file again: a loop.
    bmp("a.bmp", 4, 4, red);
    std::string frame = "0\nmissing.bmp\n0\n0\n0\n4\n4\n0\n31\n0\n-\n";
    writetext("loop.txt", "anim\n" + frame + frame + "1\nloop.txt\n");
    ASSERT_TRUE(startapp(shownimage(R"(
        invokem mod:0, 3, "loop.txt"
        invokef trace, 1
    )")));
    tick(60);
    int opens = 0;
    for (const auto& b : boxes()) opens += b.text.find("が開けません") != std::string::npos;
    EXPECT_EQ(opens, 1);
    EXPECT_NE(image(1, 0)->anim, nullptr);
    EXPECT_STREQ(image(1, 0)->filename, "a.bmp");
    EXPECT_EQ(pixel(6, 6), red16);
    // Another image loaded since: a frame of the missing one is tried again.
    plat::clearmessageboxes();
    Image* o = image(1, 0);
    ASSERT_EQ(o->loadimagefile("a.bmp", 0, 0), 1);
    tick(3);
    opens = 0;
    for (const auto& b : boxes()) opens += b.text.find("が開けません") != std::string::npos;
    EXPECT_EQ(opens, 1);
}

TEST_F(AppTest, ArgumentCountsAndMissingSprites) {
    bmp("a.bmp", 4, 4, red);
    bmp("f1.bmp", 8, 8, red);
    writetext("a.txt", animfile("\n"));
    ASSERT_TRUE(startapp(holding(R"(
        decl Image              ; 0: never created
        decl Clickable          ; 1
        decl Image              ; 2: animated
        decl Waiter             ; 3
        invokem mod:3, 1, 1
        invokem mod:0, 5, 0
        invokef trace, 1
        invokem mod:0, 10, 1, 16
        invokef trace, 2
        invokem mod:1, 1, "a.bmp", 0
        invokef trace, 3
        invokem mod:1, 1, "a.bmp", 0, 0
        invokem mod:1, 7, 1
        invokef trace, 4
        invokem mod:2, 3, "a.txt"
        invokem mod:2, 1, "a.bmp"
        invokef trace, 5
        invokem mod:2, 0, "n", 4
        invokef trace, 6
    )", 3)));
    tick(7);
    auto b = boxes();
    ASSERT_EQ(b.size(), 4u);
    EXPECT_EQ(b[0].text, "引数の数が違います(Clickable.load)");
    EXPECT_EQ(b[0].caption, "load");
    EXPECT_EQ(b[1].text, "引数の数が違います(Clickable.setblend)");
    EXPECT_EQ(b[1].caption, "setblend");
    EXPECT_EQ(b[2].text, "引数の数が違います(Image.load)");
    EXPECT_EQ(b[3].text, "引数の数が違います(Image.create)");
    // render without a sprite stopped silently; setblend without one too.
    EXPECT_EQ(image(1, 0)->sprite, nullptr);
    EXPECT_EQ(image(1, 0)->blend, 0);
    // A load or create with a wrong count changed nothing: the animation
    // runs on and the image is still from its file.
    Image* animated = image(1, 2);
    EXPECT_NE(animated->anim, nullptr);
    EXPECT_EQ(animated->fromfile, 1u);
    EXPECT_STREQ(animated->filename, "f1.bmp");
    EXPECT_EQ(traces(), (std::vector<float>{1, 2, 3, 4, 5, 6}));
}

TEST_F(AppTest, TextFillCopyScreenshotAndSavebmp) {
    bmp("a.bmp", 4, 4, red);
    bmp("b.bmp", 2, 2, blue);
    ASSERT_TRUE(startapp(holding(R"(
        decl Image              ; 0: created 8 x 8
        decl Image              ; 1: b.bmp
        decl Image              ; 2: screenshot
        decl Waiter             ; 3
        invokem mod:0, 0, "blank", 8, 8, 0, 0
        invokem mod:0, 11, 0, 252, 0
        invokem mod:0, 4, 0, 0
        invokem mod:0, 5, 0
        invokem mod:1, 1, "b.bmp", 0, 0
        invokem mod:1, 4, 20, 0
        invokem mod:1, 5, 0
        invokem mod:3, 1, 2
        invokem mod:0, 19, mod:1
        invokem mod:2, 0, "shot", 640, 480, 0, 0
        invokem mod:2, 18
        invokem mod:2, 20, "shot.bmp"
        invokem mod:2, 20, "..\\up.bmp"
        invokef trace, 1
        invokem mod:2, 20, "sub\\..\\x.bmp"
        invokef trace, 2
        invokem mod:2, 20, "\\abs.bmp"
        invokef trace, 3
    )", 3)));
    Image* o = image(1, 0);
    EXPECT_EQ(o->fromfile, 0u);
    EXPECT_STREQ(o->filename, "blank");
    EXPECT_EQ(o->share, 0);
    EXPECT_EQ(o->sprite->textcolor.r, 16);
    EXPECT_EQ(o->sprite->textcolor.g, 16);
    EXPECT_EQ(o->sprite->textcolor.b, 16);
    tick();
    EXPECT_EQ(pixel(3, 3), green16);
    EXPECT_EQ(pixel(20, 0), blue16);
    // Tick 2 copied b (scaled) into the whole of image 0 and took a
    // screenshot of the frame before.
    tick(4);
    EXPECT_EQ(pixel(7, 7), blue16);
    EXPECT_TRUE(plat::fileexists("shot.bmp"));
    std::vector<uint8_t> shot;
    ASSERT_TRUE(plat::readall("shot.bmp", shot));
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    ASSERT_TRUE(tqimg::readbmp24(shot, w, h, px));
    ASSERT_EQ(w, 640);
    EXPECT_EQ(px[0], 0x00FC00u);
    EXPECT_EQ(px[20], 0x0000F8u);
    // Paths outside the current directory are refused.
    EXPECT_FALSE(plat::fileexists("..\\up.bmp"));
    EXPECT_FALSE(plat::fileexists("x.bmp"));
    EXPECT_EQ(traces(), (std::vector<float>{1, 2, 3}));
}
