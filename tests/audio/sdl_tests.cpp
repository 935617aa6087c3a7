// The mix through a real SDL audio device: SDL's disk driver writes what the
// device plays into a file, where a wave sound and a decoded stream must
// turn up sample for sample.
#include <SDL.h>

#include <cstring>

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

TEST(SdlAudio, TheMixReachesTheDevice) {
    std::string dir = testsupport::makescratch("sound_sdl");
    ASSERT_FALSE(dir.empty());
    std::string raw = dir + "/out.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
    plat::init(plat::backend::sdl);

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
    plat::init(plat::backend::headless);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

}  // namespace
