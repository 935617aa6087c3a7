// The demo app as the build makes it, started as "Tavik demo" and played
// headless for a few hundred ticks: the greeting skipped with a click, every
// button hovered and pressed, text typed and shown back, a shake with its
// chime over the background tune, a save and a load, the display-mode
// switch, a screenshot, and ESC to the menu.
#include "apptest.h"
#include "common/scriptstring.h"
#include "jz3/edit.h"
#include "jz3/music.h"
#include "jz3/sound.h"
#include "launcher/menuscene.h"
#include "platform/cd.h"
#include "sound/sound.h"

namespace {

class DemoTest : public AppTest {
protected:
    // The demo plays its chime and tune through the sound plug-in.
    DemoTest()
        : AppTest(basevocabulary().with({}, {}, {{TQ_SOUND_PLUGIN, "tqpSound.dll"}, {TQ_MOUSE_PLUGIN, "tqpMouse.dll"}})) {}

    void SetUp() override {
        name = "demo";
        AppTest::SetUp();
        std::filesystem::copy(std::string(TQ_RUN_DIR) + "/apps/demo", root / "apps" / "demo",
                              std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    }
    bool startdemo() {
        if (!start({"demo"})) return false;
        // The maker's logo first, then the app named on the command line.
        for (int i = 0; i < 400 && !running(); ++i) tick();
        return running() != nullptr;
    }
    // The centre of button i of the bottom row.
    void press(int i) {
        moveto(45 + 78 * i, 458);
        tick(2);
        click(45 + 78 * i, 458);
        tick(2);
    }
    std::string slot1() const { return "data001.dat"; }
};

}  // namespace

TEST_F(DemoTest, PlaysHeadlessWithoutAMessageBox) {
    ASSERT_TRUE(startdemo());
    Process* p = process();
    tick(20);
    // The greeting runs as a module of its own until a click ends it.
    ASSERT_NE(p->callstack, nullptr);
    EXPECT_EQ(p->callstack->count(), 3);
    click(320, 240);
    tick(3);
    EXPECT_EQ(p->callstack->count(), 2);
    tick(10);

    // The tune plays from the start of the scene.
    DMusic* tune = static_cast<DMusic*>(var(1, 30));
    ASSERT_NE(tune->music, nullptr);
    ASSERT_NE(tune->music->segment, nullptr);
    EXPECT_EQ(tune->music->performance->isplaying(tune->music->segment), 1);

    // The scene is up: the background, the ball and the buttons are drawn.
    Image* ball = image(1, 3);
    ASSERT_NE(ball, nullptr);
    ASSERT_NE(ball->sprite, nullptr);
    EXPECT_NE(pixel(45, 458), pixel(45, 300));

    // Hovering a button lights it up; leaving it puts it back.
    moveto(45 + 78, 458);
    tick(2);
    EXPECT_EQ(image(1, 11)->sprite->drawstate.alphaop, jz3alphaop_additive);
    moveto(300, 300);
    tick(2);
    EXPECT_EQ(image(1, 11)->sprite->drawstate.alphaop, jz3alphaop_normal);

    // The moon counts its clicks.
    click(530, 114);
    tick();
    EXPECT_EQ(static_cast<Number*>(var(1, 24))->value, 1.0f);

    // Typing into the entry, then "show".
    click(60, 420);
    for (char c : std::string("abc")) plat::postmessage(app->hwnd, plat::WM_CHAR, plat::wparam(c), 0);
    tick(2);
    auto* entry = static_cast<jz3DXGEdit*>(image(1, 8)->sprite);
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry->text, "abc");
    press(4);
    EXPECT_STREQ(static_cast<String*>(var(1, 21))->text, "abc");

    // The shake moves the presented frame, then puts it back; its chime
    // sounds over the tune.
    Sound* chime = static_cast<Sound*>(var(1, 29));
    ASSERT_NE(chime->buffer, nullptr);
    ASSERT_NE(chime->buffer->wave, nullptr);
    EXPECT_EQ(chime->buffer->isplayng(), 0);
    press(0);
    EXPECT_EQ(chime->buffer->isplayng(), 1);
    bool moved = false;
    for (int i = 0; i < 45; ++i) {
        tick();
        auto last = plat::lastpresents(1);
        if (!last.empty() && (last.back().dx != 0 || last.back().dy != 0)) moved = true;
    }
    EXPECT_TRUE(moved);
    EXPECT_EQ(plat::lastpresents(1).back().dx, 0);

    // Save into slot 1, move on, load it back: the entry is made again.
    press(1);
    EXPECT_TRUE(exists(slot1()));
    tick(30);
    press(2);
    tick(5);
    ASSERT_NE(image(1, 8), nullptr);
    EXPECT_NE(image(1, 8)->sprite, nullptr);
    EXPECT_EQ(static_cast<Number*>(var(0, 0))->value, 0.0f);
    // The tune survives the load: the restored music plays without end.
    tune = static_cast<DMusic*>(var(1, 30));
    ASSERT_NE(tune, nullptr);
    ASSERT_NE(tune->music, nullptr);
    ASSERT_NE(tune->music->segment, nullptr);
    EXPECT_EQ(tune->music->repeat, -1);
    EXPECT_EQ(tune->music->performance->isplaying(tune->music->segment), 1);

    // Full screen and back.
    press(3);
    EXPECT_EQ(p->getdisplaymode(), 0);
    press(3);
    EXPECT_EQ(p->getdisplaymode(), 1);

    // A screenshot, shown small and saved below the current directory.
    press(5);
    EXPECT_TRUE(plat::fileexists("demo_shot.bmp"));
    EXPECT_NE(image(1, 27)->sprite, nullptr);

    // Delete the saves.
    press(6);
    EXPECT_FALSE(exists(slot1()));

    tick(150);
    EXPECT_TRUE(boxes().empty()) << boxes()[0].text;

    // ESC goes back to the menu.
    plat::injectkey(plat::DIK_ESCAPE, true);
    tick(2);
    plat::injectkey(plat::DIK_ESCAPE, false);
    tick(2);
    EXPECT_EQ(running(), nullptr);
    EXPECT_NE(dynamic_cast<MenuScene*>(app->scene), nullptr);
    EXPECT_TRUE(boxes().empty());
}

TEST_F(DemoTest, CursorButtonAndCdTrack) {
    ASSERT_TRUE(startdemo());
    tick(20);
    click(320, 240);
    tick(10);

    // The cursor button sends the cursor to the moon.
    click(45, 126);
    tick();
    plat::point p;
    plat::getcursorpos(&p);
    plat::screentoclient(app->hwnd, &p);
    EXPECT_EQ(p.x, 530);
    EXPECT_EQ(p.y, 114);
    EXPECT_EQ(process()->input->mousex, 530);
    EXPECT_EQ(process()->input->mousey, 114);

    // The password plays the CD's first track once, to its end.
    click(60, 420);
    for (uint8_t c : {0x83, 0x5C, 0x83, 0x89, 0x83, 0x93}) plat::postmessage(app->hwnd, plat::WM_CHAR, plat::wparam(c), 0);
    tick(2);
    press(4);
    auto sent = plat::mcicommands();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "play cdaudio from 1 to 2 notify"), 1);
    auto* disc = static_cast<CD*>(var(1, 31));
    EXPECT_EQ(disc->playing, 1);
    tick(120);
    EXPECT_EQ(disc->playing, 0);
    EXPECT_TRUE(boxes().empty()) << boxes()[0].text;
}
