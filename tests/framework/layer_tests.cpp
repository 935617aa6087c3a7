// The layer's window, queue, key table, input method and icon services.
#include <cstdio>
#include <functional>
#include <memory>
#include <cstring>
#include <unistd.h>

#include "fwtest.h"

namespace {

// One message as recordproc got it. The file-wide list below keeps them in arrival order, sent and
// dispatched ones alike, so a test clears it just before the step it measures and then counts the
// entries.
struct Seen {
    uint32_t message;
    plat::wparam wp;
    plat::lparam lp;
};
std::vector<Seen> seen;

// Records first and passes on afterwards, so messages left to the default handling are seen too.
// WM_USER + 1 answers 42, a result the default procedure is not asked for, which lets a test tell
// that sendmessage hands back this procedure's own value.
plat::lresult recordproc(plat::hwnd w, uint32_t message, plat::wparam wp, plat::lparam lp) {
    seen.push_back({message, wp, lp});
    if (message == plat::WM_USER + 1) return 42;
    return plat::defwindowproc(w, message, wp, lp);
}

class LayerTest : public ::testing::Test {
protected:
    plat::hwnd w = nullptr;
    void SetUp() override {
        resetlayer();
        // Cleared before the window is made, not after: the creation test expects WM_CREATE as the
        // first entry.
        seen.clear();
        plat::wndclass wc;
        wc.lpfnWndProc = recordproc;
        wc.lpszClassName = "fwtest layer class";
        ASSERT_EQ(plat::registerclass(wc), 1);
        w = plat::createwindowex(0, "fwtest layer class", "layer", plat::WS_CAPTION, 10, 20, 300, 200, nullptr,
                                 nullptr, nullptr, nullptr);
        ASSERT_NE(w, nullptr);
    }
    void TearDown() override {
        // Some tests destroy the window themselves, so only a live one is destroyed here. The
        // class goes last, and it must go, because the next SetUp registers the same name and a
        // name still taken gives 0.
        if (plat::iswindow(w)) plat::destroywindow(w);
        drainqueue();
        plat::unregisterclass("fwtest layer class", nullptr);
    }
};

TEST_F(LayerTest, CreationSendsCreateAndRegistrationIsOnce) {
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen[0].message, plat::WM_CREATE);
    plat::wndclass wc;
    wc.lpfnWndProc = recordproc;
    wc.lpszClassName = "fwtest layer class";
    // SetUp has already registered this name, so a second registration gives 0 instead of 1.
    EXPECT_EQ(plat::registerclass(wc), 0);
    EXPECT_EQ(plat::createwindowex(0, "no such class", "x", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
}

TEST_F(LayerTest, PostedMessagesComeInOrderAndQuitComesLast) {
    // Quit is posted first on purpose. The posted messages 1 and 2 must still come out before it,
    // so quit waits until the rest of the queue is empty.
    plat::postquitmessage(3);
    plat::postmessage(w, plat::WM_USER, 1, 0);
    plat::postmessage(w, plat::WM_USER, 2, 0);
    plat::msg m;
    // PM_NOREMOVE leaves the message in the queue, which is why the next peek sees wParam 1 a
    // second time.
    ASSERT_TRUE(plat::peekmessage(&m, nullptr, 0, 0, plat::PM_NOREMOVE));
    EXPECT_EQ(m.wParam, 1u);
    ASSERT_TRUE(plat::peekmessage(&m, nullptr, 0, 0, plat::PM_REMOVE));
    EXPECT_EQ(m.wParam, 1u);
    ASSERT_TRUE(plat::peekmessage(&m, nullptr, 0, 0, plat::PM_REMOVE));
    EXPECT_EQ(m.wParam, 2u);
    ASSERT_TRUE(plat::peekmessage(&m, nullptr, 0, 0, plat::PM_REMOVE));
    EXPECT_EQ(m.message, plat::WM_QUIT);
    EXPECT_EQ(m.wParam, 3u);
    // The quit message is handed out once; after that the queue is empty.
    EXPECT_FALSE(plat::peekmessage(&m, nullptr, 0, 0, plat::PM_REMOVE));
}

TEST_F(LayerTest, SentMessagesRunAtOnceAndDestroyingDropsQueuedOnes) {
    seen.clear();
    EXPECT_EQ(plat::sendmessage(w, plat::WM_USER + 1, 5, 6), 42);
    ASSERT_EQ(seen.size(), 1u);
    plat::postmessage(w, plat::WM_USER, 0, 0);
    EXPECT_EQ(plat::queuedmessages(), 1u);
    seen.clear();
    EXPECT_EQ(plat::destroywindow(w), 1);
    // One entry, WM_DESTROY, means the queued WM_USER was dropped and not delivered on the way
    // out.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].message, plat::WM_DESTROY);
    EXPECT_EQ(plat::queuedmessages(), 0u);
    // The handle keeps its old value after the window is gone; posting or sending to it gives 0.
    EXPECT_EQ(plat::postmessage(w, plat::WM_USER, 0, 0), 0);
    EXPECT_EQ(plat::sendmessage(w, plat::WM_USER, 0, 0), 0);
}

TEST_F(LayerTest, CloseGoesThroughTheDefaultProcedure) {
    // recordproc does not act on WM_CLOSE, so it falls through to defwindowproc, which destroys
    // the window. Posting only queues the message; nothing happens until the queue is pumped.
    plat::postmessage(w, plat::WM_CLOSE, 0, 0);
    pumpqueue();
    EXPECT_FALSE(plat::iswindow(w));
}

TEST_F(LayerTest, OnlyASizeChangeSendsASizeMessage) {
    seen.clear();
    // SetUp made the window 300 x 200, so this call changes the position alone and no message may
    // follow.
    plat::setwindowpos(w, nullptr, 50, 60, 300, 200, plat::SWP_NOZORDER);
    EXPECT_TRUE(seen.empty());
    // SWP_NOMOVE makes the 0, 0 position count for nothing. The window stays at 50, 60 and its
    // right edge becomes 50 + 320 = 370.
    plat::setwindowpos(w, nullptr, 0, 0, 320, 240, plat::SWP_NOMOVE | plat::SWP_NOZORDER);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].message, plat::WM_SIZE);
    EXPECT_EQ(seen[0].wp, plat::SIZE_RESTORED);
    // The new size travels in lParam: width in the low word, height in the high word.
    EXPECT_EQ(plat::loword(uintptr_t(seen[0].lp)), 320u);
    EXPECT_EQ(plat::hiword(uintptr_t(seen[0].lp)), 240u);
    plat::rect r;
    plat::getwindowrect(w, &r);
    EXPECT_EQ(r.left, 50);
    EXPECT_EQ(r.top, 60);
    EXPECT_EQ(r.right, 370);
}

TEST_F(LayerTest, MinimisingAndRestoringSendTheirSizeMessages) {
    seen.clear();
    plat::showwindow(w, plat::SW_MINIMIZE);
    EXPECT_EQ(plat::isiconic(w), 1);
    plat::showwindow(w, plat::SW_RESTORE);
    EXPECT_EQ(plat::isiconic(w), 0);
    // Exactly one message for each call; any extra one from minimising or restoring would fail
    // here.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].wp, plat::SIZE_MINIMIZED);
    EXPECT_EQ(seen[1].wp, plat::SIZE_RESTORED);
}

TEST_F(LayerTest, TheIdleWaitEndsAtTheTimeoutOrAtOnceWithAMessage) {
    uint32_t t = plat::timegettime();
    // With nothing queued the wait gives 0 and moves the layer's clock on by the full 7 ms. With a
    // message queued it gives 1 and the clock stays at t + 7.
    EXPECT_EQ(plat::waitmessage(7), 0);
    EXPECT_EQ(plat::timegettime(), t + 7);
    EXPECT_EQ(plat::lastwait(), 7u);
    plat::postmessage(w, plat::WM_USER, 0, 0);
    EXPECT_EQ(plat::waitmessage(7), 1);
    EXPECT_EQ(plat::timegettime(), t + 7);
}

TEST_F(LayerTest, CommittedTextIsSentAsLeadThenTrailBytes) {
    // The text goes in as UTF-8 and comes out as Shift-JIS, one WM_CHAR per byte. あ (E3 81 82)
    // becomes 82 A0 and the half-width ｱ (EF BD B1) becomes the single byte B1, so three
    // characters make four messages.
    plat::injectcommittext(w, "a\xE3\x81\x82\xEF\xBD\xB1");  // a, あ, half-width ｱ
    std::vector<plat::wparam> chars;
    plat::msg m;
    while (plat::peekmessage(&m, nullptr, 0, 0, plat::PM_REMOVE)) {
        EXPECT_EQ(m.message, plat::WM_CHAR);
        chars.push_back(m.wParam);
    }
    EXPECT_EQ(chars, (std::vector<plat::wparam>{'a', 0x82, 0xA0, 0xB1}));
}

TEST_F(LayerTest, AnInputContextShowsItsCompositionAtItsPoint) {
    plat::himc c = plat::immcreatecontext();
    plat::compositionform f;
    f.dwStyle = plat::CFS_POINT;
    f.ptCurrentPos = plat::point{33, 44};
    ASSERT_TRUE(plat::immsetcompositionwindow(c, &f));
    plat::injectcomposition(w, "\xE3\x81\x8B");
    EXPECT_TRUE(plat::currentcomposition(w).text.empty());  // no context attached yet
    // Associating returns the context attached before: nullptr the first time, c when it is
    // detached further down.
    EXPECT_EQ(plat::immassociatecontext(w, c), nullptr);
    plat::injectcomposition(w, "\xE3\x81\x8B");
    plat::compositionview v = plat::currentcomposition(w);
    // か goes in as E3 81 8B and is read back in Shift-JIS as 82 A9.
    EXPECT_EQ(v.text, "\x82\xA9");
    EXPECT_EQ(v.at.x, 33);
    EXPECT_EQ(v.at.y, 44);
    EXPECT_EQ(plat::immassociatecontext(w, nullptr), c);
    EXPECT_TRUE(plat::currentcomposition(w).text.empty());
    // Attached again so that the last check means something: destroying the context must also take
    // it off the window.
    plat::immassociatecontext(w, c);
    EXPECT_EQ(plat::immdestroycontext(c), 1);
    EXPECT_EQ(plat::immgetcontext(w), nullptr);
}

// The layer's side of presenting: a frame said to be unchanged is shown
// again only when something else on screen would change.  What the record
// holds is what the window shows.
TEST_F(LayerTest, AnUnchangedFrameKeepsWhatTheWindowShows) {
    plat::display* d = plat::createdisplay(w, 4, 2, plat::fmt_r5g6b5);
    ASSERT_NE(d, nullptr);
    std::unique_ptr<plat::surface> frame(plat::surface::create(4, 2, plat::fmt_r5g6b5));
    auto paint = [&](uint16_t v) {
        plat::lockedrect lr;
        ASSERT_TRUE(frame->lock(&lr));
        // Rows are lr.pitch bytes apart, which need not equal width * 2, so the row start is
        // worked out in bytes before the cast to 16-bit pixels.
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x)
                reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(lr.bits) + y * lr.pitch)[x] = v;
        frame->unlock();
    };
    const plat::rect src{0, 0, 4, 2}, moved{1, 0, 5, 2};
    // The flag is the caller's claim about the frame, and the newest record is read straight after
    // the call. A record is there even when the frame was not shown.
    auto present = [&](bool changed, const plat::rect& dest = plat::rect{0, 0, 4, 2}) {
        EXPECT_EQ(plat::presentframe(d, frame.get(), &src, &dest, changed), 1);
        return plat::lastpresents(1).at(0);
    };

    paint(0x1111);
    plat::presentrecord r = present(false);  // the first present is always shown
    EXPECT_TRUE(r.shown);
    EXPECT_EQ(r.pixels.at(0), 0x1111);
    paint(0x2222);  // changed behind the layer's back, but said unchanged
    r = present(false);
    EXPECT_FALSE(r.shown);
    EXPECT_EQ(r.pixels.at(0), 0x1111);
    r = present(true);
    EXPECT_TRUE(r.shown);
    EXPECT_EQ(r.pixels.at(0), 0x2222);

    // The cases build on each other: "the offset back" is a change only because the case before it
    // moved the frame by one pixel. Keep their order.
    struct Case {
        const char* what;
        std::function<void()> change;
        plat::rect dest;
    } cases[] = {
        {"a new offset", [] {}, moved},
        {"the offset back", [] {}, plat::rect{0, 0, 4, 2}},
        {"the window placed again", [&] { plat::setwindowpos(w, nullptr, 0, 0, 300, 200, plat::SWP_NOZORDER); },
         plat::rect{0, 0, 4, 2}},
        {"the window shown again", [&] { plat::showwindow(w, plat::SW_SHOWNORMAL); }, plat::rect{0, 0, 4, 2}},
    };
    for (const Case& c : cases) {
        c.change();
        // The first present is shown because of the change. The second one, with nothing new, must
        // not be, which proves that the change is used up by one present.
        EXPECT_TRUE(present(false, c.dest).shown) << c.what;
        EXPECT_FALSE(present(false, c.dest).shown) << c.what;
    }
    // Two shown before the loop, the very first and the one said to be changed, and one for each
    // of the four cases: 2 + 4 = 6.
    EXPECT_EQ(plat::shownpresentcount(), 6u);
    plat::destroydisplay(d);
}

TEST(KeyTable, MapsPhysicalKeysToDirectInputCodes) {
    // SDL scancodes (USB usage numbers) of a few keys, Japanese ones among
    // them, and the codes scripts know them by.
    struct Case {
        int scancode;
        uint8_t dik;
        int vk;
    } cases[] = {
        {41, plat::DIK_ESCAPE, plat::VK_ESCAPE},  {4, plat::DIK_A, 'A'},
        {29, plat::DIK_Z, 'Z'},                   {39, plat::DIK_0, '0'},
        {40, plat::DIK_RETURN, plat::VK_RETURN},  {88, plat::DIK_NUMPADENTER, plat::VK_RETURN},
        {44, plat::DIK_SPACE, plat::VK_SPACE},    {82, plat::DIK_UP, plat::VK_UP},
        {81, plat::DIK_DOWN, plat::VK_DOWN},      {80, plat::DIK_LEFT, plat::VK_LEFT},
        {79, plat::DIK_RIGHT, plat::VK_RIGHT},    {69, plat::DIK_F12, plat::VK_F12},
        {224, plat::DIK_LCONTROL, plat::VK_CONTROL}, {230, plat::DIK_RMENU, plat::VK_MENU},
        {135, plat::DIK_ABNT_C1, plat::VK_OEM_102},  // ろ
        {136, plat::DIK_KANA, plat::VK_KANA},        // カタカナ/ひらがな
        {137, plat::DIK_YEN, plat::VK_OEM_5},        // ￥
        {138, plat::DIK_CONVERT, plat::VK_CONVERT},  // 変換
        {139, plat::DIK_NOCONVERT, plat::VK_NONCONVERT},  // 無変換
        {148, plat::DIK_GRAVE, plat::VK_KANJI},      // 半角/全角
        {53, plat::DIK_GRAVE, plat::VK_OEM_3},
        {0, 0, 0}, {-1, 0, 0}, {100000, 0, 0},
    };
    // Neither code follows from the other: scancodes 40 and 88 share VK_RETURN but differ in DIK
    // code, while 148 and 53 share DIK_GRAVE but differ in VK code. Zero, negative and too large
    // scancodes give 0 in both.
    for (const Case& c : cases) {
        EXPECT_EQ(plat::dikfromscancode(c.scancode), c.dik) << c.scancode;
        EXPECT_EQ(plat::vkfromscancode(c.scancode), c.vk) << c.scancode;
    }
}

TEST(Metrics, FramesAndCaptionsTakeNoRoomAndWindowModeIsPossible) {
    // With these at zero, code that adds a fixed frame and a caption to a client size adds
    // nothing.
    EXPECT_EQ(plat::getsystemmetrics(plat::SM_CXFIXEDFRAME), 0);
    EXPECT_EQ(plat::getsystemmetrics(plat::SM_CYCAPTION), 0);
    plat::resetdisplayfacts();
    plat::displaymode m;
    ASSERT_TRUE(plat::getadapterdisplaymode(&m));
    EXPECT_EQ(m.format, plat::fmt_r5g6b5);
}

// A 2 x 2 icon, 32 bits with alpha, as an .ico file's bytes.
std::vector<uint8_t> tinyicon() {
    std::vector<uint8_t> v = {0, 0, 1, 0, 1, 0,                 // header: one image
                              2, 2, 0, 0, 1, 0, 32, 0};         // 2 x 2, 32 bits
    // The image data is a 40-byte header, 4 pixels of 4 bytes and a mask of 2 rows padded to 4
    // bytes each: 64 bytes. It starts after the 6-byte file header and one 16-byte directory
    // entry, at 22.
    uint32_t size = 40 + 16 + 8, offset = 22;
    // Both numbers are stored low byte first, so 64 is written as 64, 0, 0, 0.
    for (int i = 0; i < 4; ++i) v.push_back(uint8_t(size >> (8 * i)));
    for (int i = 0; i < 4; ++i) v.push_back(uint8_t(offset >> (8 * i)));
    // The height field is 4 for a 2-row image, because in an icon it counts the colour rows and
    // the mask rows together.
    uint8_t header[40] = {40, 0, 0, 0, 2, 0, 0, 0, 4, 0, 0, 0, 1, 0, 32, 0};
    v.insert(v.end(), header, header + 40);
    // Rows bottom-up: bottom row blue, red; top row green, transparent.
    uint8_t pixels[16] = {255, 0, 0, 255, 0, 0, 255, 255, 0, 255, 0, 255, 0, 0, 0, 0};
    // Each pixel is blue, green, red, alpha, so 255, 0, 0, 255 is opaque blue.
    v.insert(v.end(), pixels, pixels + 16);
    v.insert(v.end(), 8, 0);  // the mask
    return v;
}

TEST(Icons, AnIconFileIsReadAndABrokenOneIsRefused) {
    // mkstemp writes the real name over the X's, so this must be a writable array; the later calls
    // use the name it leaves here.
    char path[] = "/tmp/fwtest-icon-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    std::vector<uint8_t> bytes = tinyicon();
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    close(fd);
    plat::hicon i = plat::loadiconfile(path, 16, 16);
    ASSERT_NE(i, nullptr);
    // 16 x 16 was asked for, yet the size reported is that of the image in the file.
    EXPECT_EQ(plat::iconsize(i).x, 2);
    EXPECT_EQ(plat::iconsize(i).y, 2);
    plat::destroyicon(i);
    // Cut short: not an icon.
    bytes.resize(30);
    // Opening with "wb" empties the file first, so none of the old bytes remain. The 30 bytes hold
    // the whole directory but only 8 of the 40 header bytes.
    FILE* f = std::fopen(path, "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    EXPECT_EQ(plat::loadiconfile(path, 16, 16), nullptr);
    std::remove(path);
    EXPECT_EQ(plat::loadiconfile("/tmp/no such icon.ico", 16, 16), nullptr);
}

}  // namespace
