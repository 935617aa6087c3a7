// Sound tests: the headless layer with the mixer pulled by the test clock
// and its output captured, a scratch folder for fixture files, and helpers
// to read the capture.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "jz3/music.h"
#include "jz3/sound.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "resetlayer.h"
#include "soundtools/soundtools.h"
#include "scratch.h"

class SoundTest : public ::testing::Test {
protected:
    std::string dir;  // host path of the scratch folder, without a trailing '/'

    void SetUp() override {
        resetlayer();
        // One sound device for the process: the sound-ready flag stays set.
        static jz3Sound device;
        if (!jz3Sound::ready()) {
            ASSERT_EQ(device.create(nullptr), 1);
        }
        dir = testsupport::makescratch("sound_test");
        ASSERT_FALSE(dir.empty());
        plat::captureaudio(true);
    }
    void TearDown() override {
        plat::captureaudio(false);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    // Writes a file into the scratch folder and returns its path.
    std::string put(const std::string& name, const tqsnd::bytes& bytes) {
        std::string path = dir + "/" + name;
        std::filesystem::path p(path);
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path;
    }

    // Moves the test clock on; the mixer catches up at the next audio call.
    static void advance(uint32_t ms) {
        plat::advanceclock(ms);
        plat::pullaudio();
    }
    // Ticks of the loop: the clock moves 16 or 17 ms and fn runs.
    template <class F>
    static void ticks(int n, F fn) {
        for (int i = 0; i < n; ++i) {
            plat::advanceclock(i % 3 == 2 ? 16 : 17);
            fn();
        }
    }
    static std::vector<int16_t> capture() { return plat::capturedaudio(); }
};

// Frames of the mix for a number of milliseconds.
inline size_t framesfor(uint32_t ms) { return size_t(ms) * 441 / 10; }

// Runs of sound in a capture: how many times the sound started after at
// least gap frames of silence (|sample| <= quiet).
inline int onsets(const std::vector<int16_t>& c, size_t gap = 1, int quiet = 0) {
    int count = 0;
    size_t silent = gap;
    for (size_t f = 0; f + 1 < c.size(); f += 2) {
        bool loud = std::abs(c[f]) > quiet || std::abs(c[f + 1]) > quiet;
        if (loud) {
            if (silent >= gap) ++count;
            silent = 0;
        } else {
            ++silent;
        }
    }
    return count;
}

inline int peak(const std::vector<int16_t>& c, size_t from = 0, size_t to = SIZE_MAX) {
    int p = 0;
    for (size_t i = from * 2; i < c.size() && i < to * 2; ++i) p = std::max(p, std::abs(int(c[i])));
    return p;
}
