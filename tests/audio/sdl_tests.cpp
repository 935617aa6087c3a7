// The mix through a real SDL audio device: SDL's disk driver writes what the
// device plays into a file, where a wave sound and a decoded stream must
// turn up sample for sample.
#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/init.h"
#include "soundtest.h"
#include "scratch.h"

namespace {

// Where needle's samples appear in hay, or -1.
ptrdiff_t find(const std::vector<int16_t>& hay, const std::vector<int16_t>& needle) {
    auto it = std::search(hay.begin(), hay.end(), needle.begin(), needle.end());
    return it == hay.end() ? -1 : it - hay.begin();
}

std::vector<int16_t> readraw(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> b((std::istreambuf_iterator<char>(in)), {});
    std::vector<int16_t> out(b.size() / 2);
    std::memcpy(out.data(), b.data(), out.size() * 2);
    return out;
}

// The SDL layer with its disk driver writing into a scratch folder's file.
class SdlAudio : public ::testing::Test {
protected:
    std::string dir, raw;
    void SetUp() override {
        dir = testsupport::makescratch("sound_sdl");
        ASSERT_FALSE(dir.empty());
        raw = dir + "/out.raw";
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
        plat::init(plat::backend::sdl);
    }
    void TearDown() override {
        plat::init(plat::backend::headless);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

TEST_F(SdlAudio, TheMixReachesTheDevice) {
    // Two sounds of distinct ramps: a wave mixed from memory and the same
    // kind of file decoded by the feeder thread.
    tqsnd::wavsource a, b;
    a.channels = b.channels = 2;
    for (int i = 0; i < 2205; ++i) {
        a.samples.push_back(i + 1);
        a.samples.push_back(-(i + 1));
        b.samples.push_back(10000 + i);
        b.samples.push_back(-10000 - i);
    }
    std::string wav = dir + "/a.wav", wave = dir + "/b.wave";
    std::ofstream(wav, std::ios::binary).write(reinterpret_cast<const char*>(tqsnd::writewav(a).data()), std::streamsize(tqsnd::writewav(a).size()));
    std::ofstream(wave, std::ios::binary).write(reinterpret_cast<const char*>(tqsnd::writewav(b).data()), std::streamsize(tqsnd::writewav(b).size()));
    {
        jz3Sound device;
        ASSERT_EQ(device.create(nullptr), 1);
        EXPECT_EQ(plat::audiodeviceopen(), 1);
        jz3SoundBuffer x, y;
        ASSERT_EQ(x.load(wav.c_str(), 0), 1);
        ASSERT_NE(x.wave, nullptr);
        ASSERT_EQ(y.load(wave.c_str(), 0), 1);
        ASSERT_NE(y.mediacontrol, nullptr);
        // Each plays in turn; the device writes the file at its own pace.
        std::vector<int16_t> wa(a.samples.begin(), a.samples.end()), wb(b.samples.begin(), b.samples.end());
        auto waitfor = [&](const std::vector<int16_t>& samples) {
            for (Uint32 start = SDL_GetTicks(); SDL_GetTicks() - start < 10000; SDL_Delay(10))
                if (find(readraw(raw), samples) >= 0) return true;
            return false;
        };
        x.play(1);
        EXPECT_TRUE(waitfor(wa));
        EXPECT_EQ(x.isplayng(), 0);
        y.play(1);
        EXPECT_TRUE(waitfor(wb));
        EXPECT_EQ(y.isplayng(), 1);  // a decoded file runs until it is stopped
    }
}

// Music players made, played and destroyed on this thread while the
// feeder thread renders the others: they share one SoundFont, whose use
// counts must come out right (the sanitizer build's leak check at the end of
// the process sees a font that could not be freed).
TEST_F(SdlAudio, MusicPlayersComeAndGoWhileTheFeederRenders) {
    tqsnd::sgtsource chords;
    chords.length = 768 * 8;
    chords.tempos.push_back({0, 240});
    for (int beat = 0; beat < 8; ++beat)
        for (uint32_t ch = 0; ch < 4; ++ch)
            chords.items.push_back({beat * 768, 700, ch, 0, 0x90, uint8_t(48 + ch * 5 + beat), 90});
    std::string seg = dir + "/chords.sgt";
    std::ofstream(seg, std::ios::binary).write(reinterpret_cast<const char*>(tqsnd::writesgt(chords).data()), std::streamsize(tqsnd::writesgt(chords).size()));
    std::string sys = seg;
    for (char& c : sys)
        if (c == '/') c = '\\';
    {
        jz3Sound device;
        ASSERT_EQ(device.create(nullptr), 1);
        std::vector<std::unique_ptr<jz3DMusic>> players;
        for (int round = 0; round < 24; ++round) {
            players.push_back(std::make_unique<jz3DMusic>());
            players.back()->load(sys.c_str());
            players.back()->play(0);
            SDL_Delay(15);
            if (round % 3 == 2) players.front()->stop();
            if (players.size() > 3) players.erase(players.begin());
        }
        players.clear();
        EXPECT_EQ(plat::gmsoundfontcopies(), 1);
    }
    std::vector<int16_t> out = readraw(raw);
    EXPECT_GT(*std::max_element(out.begin(), out.end()), 500);
}

}  // namespace
