// No sound device: the application reports it once and goes on; sound
// effects do nothing, while music keeps its time on the clock sink.
#include "jz3/app.h"
#include "soundtest.h"
#include "scratch.h"

namespace {

// The second name is the window class that the test unregisters at its end, so the two strings
// must stay the same.
class QuietApp : public jz3DXGApp {
public:
    QuietApp() { setname("nodevice", "nodevice class"); }
};

class NoDeviceTest : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override {
        resetlayer();
        dir = testsupport::makescratch("sound_nodev");
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override {
        // With an error code given, remove_all does not throw, so a folder that can't be removed
        // does not fail the test.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::string put(const std::string& name, const tqsnd::bytes& b) {
        std::string p = dir + "/" + name;
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
        return p;
    }
};

TEST_F(NoDeviceTest, TheAppSaysSoOnceAndSoundsDoNothingWhileMusicKeepsTime) {
    // Set before create, because the failure is met there: the box count right after it is already
    // 1.
    plat::setaudiodevicefails(true);
    auto app = std::make_unique<QuietApp>();
    char cmd[] = "";
    ASSERT_EQ(app->create(reinterpret_cast<plat::hinstance>(intptr_t(0x400000)), cmd, 640, 480, 1, 101), 1);
    std::vector<plat::messageboxrecord> boxes = plat::messageboxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "DirectSoundの初期化に失敗しました。音声の再生が出来ません。");
    EXPECT_EQ(boxes[0].caption, "jz3DXGDll");
    EXPECT_NE(app->sound, nullptr);
    EXPECT_EQ(jz3Sound::ready(), 0);
    EXPECT_EQ(plat::audiodeviceopen(), 0);

    plat::captureaudio(true);
    tqsnd::wavsource w;
    w.samples = {1000, 2000, 3000};
    std::string wav = put("s.wav", tqsnd::writewav(w));
    jz3SoundBuffer b;
    EXPECT_EQ(b.load(wav.c_str(), 0), 1);
    EXPECT_EQ(b.wave, nullptr);
    EXPECT_EQ(b.play(3), 1);
    // A play that starts nothing leaves repeat alone; on a loaded sound play(3) would set it to 2.
    EXPECT_EQ(b.repeat, -1);
    EXPECT_EQ(b.fplaying, 0);
    EXPECT_EQ(b.loop(), 1);
    EXPECT_EQ(b.isplayng(), 0);
    EXPECT_EQ(b.setvolume(-100), 1);
    EXPECT_EQ(b.stop(), 1);
    EXPECT_EQ(b.repeat, -1);

    tqsnd::sgtsource s;
    // At 120 beats a minute a beat lasts 500 ms, so two beats of 768 fill the 1000 ms. The clock
    // steps of 999 and 1 below check both sides of that end.
    s.length = 768 * 2;  // 1000 ms at 120
    s.items.push_back({0, 700, 0, 0, 0x90, 60, 110});
    std::string sgt = put("m.sgt", tqsnd::writesgt(s));
    // Music is loaded by a path with backslashes, and the segment check below shows that it is
    // still found.
    for (char& c : sgt)
        if (c == '/') c = '\\';
    jz3DMusic m;
    m.load(sgt.c_str());
    ASSERT_NE(m.segment, nullptr);
    m.play(1);
    plat::advanceclock(999);
    EXPECT_EQ(m.performance->isplaying(m.segment), 1);
    plat::advanceclock(1);
    EXPECT_EQ(m.performance->isplaying(m.segment), 0);
    // Mixed all the same (the output goes nowhere).
    EXPECT_GT(peak(plat::capturedaudio()), 500);
    plat::captureaudio(false);
    EXPECT_EQ(plat::messageboxes().size(), 1u);
    // The handle is copied out first because reset destroys the app that holds it. The window goes
    // before its class, since a class still in use by a window can't be unregistered under Win32
    // rules.
    plat::hwnd window = app->hwnd;
    app.reset();
    plat::destroywindow(window);
    drainqueue();
    plat::unregisterclass("nodevice class", nullptr);
}

}  // namespace
