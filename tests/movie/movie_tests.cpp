// Movies: frames decoded into textures by the clock, the one-movie rule,
// unplayable files, and the movie's sound in the mix.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "../textures/gfxfixture.h"
#include "jz3/imagefile.h"
#include "jz3/movie.h"
#include "movietools/movietools.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/movie.h"
#include "scratch.h"

namespace {

// Keeps the top 5, 6 and 5 bits of red, green and blue without rounding, so a texture matches only
// if its conversion truncates the same way: 0xFF8040 gives 31, 32 and 8, packed as 0xFC08.
uint16_t to565(uint32_t rgb) {
    return uint16_t(((rgb >> 19) & 31) << 11 | ((rgb >> 10) & 63) << 5 | ((rgb >> 3) & 31));
}
// As to565, but with 5 bits of green, which leaves bit 15 clear: 0xFF8040 gives 31, 16 and 8,
// packed as 0x7E08.
uint16_t to555(uint32_t rgb) {
    return uint16_t(((rgb >> 19) & 31) << 10 | ((rgb >> 11) & 31) << 5 | ((rgb >> 3) & 31));
}

// Gives each test a scratch directory, a clock standing at start and a reset audio layer.
// atframe() counts from start, so a movie has to be opened while the clock still stands there; a
// test that opens another after moving the clock has to set it back first.
class Movie : public GfxTest {
protected:
    std::string dir;
    uint32_t start = 100000;

    void SetUp() override {
        GfxTest::SetUp();
        dir = testsupport::makescratch("tqmovie");
        ASSERT_FALSE(dir.empty());
        plat::setclock(start);
        plat::resetaudio();
    }
    void TearDown() override {
        GfxTest::TearDown();
        plat::resetaudio();
        // With an error code passed, a failed removal is reported in ec instead of thrown out of
        // TearDown.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::string write(const std::string& name, const std::vector<uint8_t>& bytes) {
        std::string path = dir + "/" + name;
        FILE* f = std::fopen(path.c_str(), "wb");
        // EXPECT rather than ASSERT, because ASSERT can't be used in a function that returns a
        // value; the check of f then guards the write.
        EXPECT_NE(f, nullptr);
        if (f) {
            // An empty vector still leaves an empty file behind; its data() may be null, so fwrite
            // is skipped.
            if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        return path;
    }
    std::string fixture(const std::string& name, tqmov::moviespec spec) {
        std::vector<uint8_t> bytes = tqmov::writemovie(spec);
        EXPECT_FALSE(bytes.empty());
        return write(name, bytes);
    }
    // The clock k frame periods after the open (the end of a period, so the
    // frame is surely due).
    void atframe(int k, int fps = 30) { plat::setclock(start + uint32_t(std::ceil(k * 1000.0 / fps))); }

    // How many pixels of the texture differ from frame k of the pattern.
    static int mismatches(const jz3Texture* t, int k, bool r565) {
        int bad = 0;
        for (int y = 0; y < t->height; ++y)
            for (int x = 0; x < t->width; ++x) {
                uint32_t c = tqmov::patternpixel(k, x, y);
                // r565 has to name the texture's own format, since the two packings keep red and
                // green in different bits.
                if (at(t, x, y) != (r565 ? to565(c) : to555(c))) ++bad;
            }
        return bad;
    }
};

// Exact comparison with the pattern works only because the clip is lossless; a lossy one would
// need a tolerance.
TEST_F(Movie, FramesArriveByTheClockInBothFormats) {
    tqmov::moviespec spec;  // 320 x 240, 10 frames at 30 per second, lossless
    std::string path = fixture("clip.avi", spec);
    for (int format : {plat::fmt_r5g6b5, plat::fmt_x1r5g5b5}) {
        usescreen(format);
        // The pass before left the clock at frame 40, 1334 ms after start; without setting it
        // back, atframe() would not match this movie's opening time.
        plat::setclock(start);
        jz3Texture* t = loadimage(path.c_str(), 1);
        ASSERT_NE(t, nullptr);
        ASSERT_EQ(t->width, 320);
        ASSERT_EQ(t->height, 240);
        EXPECT_EQ(t->format, format);
        bool r565 = format == plat::fmt_r5g6b5;
        // Frame 0 is due at once; rows are top-down in the texture.
        EXPECT_EQ(mismatches(t, 0, r565), 0);
        for (int k : {1, 2, 5, 9}) {
            // Frame 1 is due after 33.3 ms, so the clock goes to start + 34.
            atframe(k);
            t->update();
            EXPECT_EQ(mismatches(t, k, r565), 0) << "frame " << k << " format " << format;
        }
        // After the end the last frame stays.
        atframe(40);
        t->update();
        EXPECT_EQ(mismatches(t, 9, r565), 0);
        if (!r565) {
            // Bit 15 stays clear in X1R5G5B5.
            for (int x = 0; x < 320; ++x) EXPECT_EQ(at(t, x, 100) & 0x8000, 0);
        }
        // Only one movie can be open at a time, so the texture has to go before the next format
        // loads its own.
        delete t;
    }
    EXPECT_EQ(messagecount(), 0);
}

// Drives the platform layer directly to see what a texture hides: the return value of an update,
// the count of decoded frames and the row order of the buffer.
TEST_F(Movie, LateFramesAreDecodedButOnlyTheNewestIsShown) {
    tqmov::moviespec spec;
    spec.width = 64, spec.height = 48;
    std::vector<uint8_t> bytes = tqmov::writemovie(spec);
    plat::movie* m = plat::openmoviememory(bytes, plat::fmt_r5g6b5);
    ASSERT_NE(m, nullptr);
    // Before the first update the frame is black, never stale memory.
    const uint16_t* f = plat::movieframe(m);
    ASSERT_NE(f, nullptr);
    for (int i = 0; i < 64 * 48; ++i) ASSERT_EQ(f[i], 0);
    // Frame 0 is due at the moment of opening, so the first update already has something to show;
    // the second, at the same clock, has not.
    EXPECT_EQ(plat::updatemovie(m), 1);
    EXPECT_EQ(plat::updatemovie(m), 0) << "nothing new is due";
    // At 200 ms frames 1 to 6 are due together. One update takes them all in, so at least 7 have
    // been decoded, counting frame 0, while the buffer holds frame 6 alone.
    atframe(6);
    EXPECT_EQ(plat::updatemovie(m), 1);
    EXPECT_GE(plat::moviedecoded(m), 7);
    // The frame buffer is bottom-up: its first row is the picture's last.
    EXPECT_EQ(f[0], to565(tqmov::patternpixel(6, 0, 47)));
    // Buffer row r holds picture row 47 - r, so row 47 is the top of the picture. f was fetched
    // before the updates, so the buffer also has to stay at the same address.
    EXPECT_EQ(f[size_t(47) * 64 + 5], to565(tqmov::patternpixel(6, 5, 0)));
    EXPECT_FALSE(plat::movieended(m));
    atframe(100);
    plat::updatemovie(m);
    EXPECT_TRUE(plat::movieended(m));
    EXPECT_EQ(f[0], to565(tqmov::patternpixel(9, 0, 47)));
    plat::closemovie(m);
}

// A refused movie is a texture of one pixel, not null, so the tests have to look at the size to
// tell whether it opened.
TEST_F(Movie, OneMovieAtATime) {
    tqmov::moviespec spec;
    spec.width = 32, spec.height = 16;
    std::string path = fixture("a.avi", spec);
    jz3Texture* first = loadimage(path.c_str(), 1);
    jz3Texture* second = loadimage(path.c_str(), 1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->width, 32);
    EXPECT_EQ(second->width, 1) << "the window class is taken while the first plays";
    EXPECT_EQ(second->height, 1);
    delete second;
    delete first;
    // With the first gone, a movie opens again.
    jz3Texture* again = loadimage(path.c_str(), 1);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->width, 32);
    // The clock has not moved since SetUp, so the reopened movie shows frame 0 again.
    EXPECT_EQ(mismatches(again, 0, true), 0);
    delete again;
}

TEST_F(Movie, UnplayableFilesGiveOnePixel) {
    tqmov::moviespec ok;
    ok.width = 32, ok.height = 16;
    std::vector<uint8_t> good = tqmov::writemovie(ok);
    tqmov::moviespec wide = ok;
    wide.width = plat::maxmoviesize + 4;  // wider than any movie may be
    wide.frames = 1;
    // The first 200 bytes of a playable file, so the cut alone is what makes it unplayable.
    std::vector<uint8_t> cut(good.begin(), good.begin() + 200);
    // A wave file: sound, no picture.
    std::vector<uint8_t> wave = {'R', 'I', 'F', 'F', 40, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,
                                 1, 0, 1, 0, 0x44, 0xAC, 0, 0, 0x88, 0x58, 1, 0, 2, 0, 16, 0,
                                 'd', 'a', 't', 'a', 4, 0, 0, 0, 1, 0, 2, 0};
    std::vector<uint8_t> garbage(3000);
    // Computed rather than random, so every run reads the same bytes; the cast keeps the low 8
    // bits, so i = 7 gives 270 - 256 = 14.
    for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = uint8_t(i * 37 + 11);
    struct row {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const row rows[] = {{"wide.avi", tqmov::writemovie(wide)}, {"cut.avi", cut}, {"sound.wav.mpg", wave},
                        {"noise.mpg", garbage}, {"empty.mpg", {}}};
    for (const row& r : rows) {
        std::string path = write(r.name, r.bytes);
        jz3Texture* t = loadimage(path.c_str(), 1);
        ASSERT_NE(t, nullptr) << r.name;
        EXPECT_EQ(t->width, 1) << r.name;
        EXPECT_EQ(t->height, 1) << r.name;
        // The one-pixel texture still has to take updates like any other, so a caller needs no
        // special case for it.
        EXPECT_EQ(t->update(), 1) << r.name;
        delete t;
    }
    jz3Texture* missing = loadimage((dir + "/nothing.mpg").c_str(), 1);
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->width, 1);
    delete missing;
    EXPECT_EQ(messagecount(), 0) << "an unplayable movie shows no message";
}

TEST_F(Movie, TheMoviesSoundIsMixed) {
    tqmov::moviespec spec;
    spec.container = tqmov::kind::mpeg1mp2;
    spec.width = 64, spec.height = 48;
    spec.frames = 30;
    spec.sound = true;
    std::string path = fixture("tone.mpg", spec);
    // Capturing starts before the movie opens, so no sound from its beginning is missed.
    plat::captureaudio(true);
    jz3Texture* t = loadimage(path.c_str(), 1);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->width, 64);
    // Half a second into a clip of one second, so the sound is still playing when it is pulled.
    atframe(15);
    t->update();
    plat::pullaudio();
    std::vector<int16_t> mixed = plat::capturedaudio();
    // Half a second of stereo at 44100 Hz is 2 * 44100 / 2 = 44100 samples; 2000 may be missing,
    // so at least 42100 are expected.
    EXPECT_GE(mixed.size(), size_t(2 * 44100 / 2 - 2000));
    int peak = 0;
    // Widened to int first, as -32768 has no positive counterpart in 16 bits.
    for (int16_t s : mixed) peak = std::max(peak, std::abs(int(s)));
    EXPECT_GT(peak, 4000) << "the 440 Hz tone at full volume";
    delete t;
}

}  // namespace
