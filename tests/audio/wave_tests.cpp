// Wave sounds: the reader's table of formats and damaged files, the name
// rule, repeats, stop and resume, volume.
#include "soundtest.h"

namespace {

using tqsnd::wavsource;

// The mix of a 16-bit stereo sound at 0 dB is its own samples.
std::vector<int16_t> stereo(std::initializer_list<int16_t> lr) { return std::vector<int16_t>(lr); }

// Fields not set here keep the defaults of wavsource, so a test can take this sound and change a
// single field of it.
wavsource mono16(std::vector<int32_t> samples, uint32_t rate = 44100) {
    wavsource w;
    w.channels = 1;
    w.bits = 16;
    w.rate = rate;
    w.samples = std::move(samples);
    return w;
}

// A ramp of n frames, values 1 to n (never 0, so silence stands out).
wavsource ramp(int n) {
    std::vector<int32_t> v;
    for (int i = 0; i < n; ++i) v.push_back(i + 1);
    // At the default 44100 Hz a source frame is one frame of the mix, so ramp(441) lasts 10 ms and
    // is heard unchanged.
    return mono16(v);
}

class WaveTest : public SoundTest {
protected:
    // Loads and plays once; returns the capture after the sound is over.
    std::vector<int16_t> playonce(const std::string& path, size_t frames) {
        jz3SoundBuffer b;
        EXPECT_EQ(b.load(path.c_str(), 0), 1);
        EXPECT_NE(b.wave, nullptr);
        // Emptied just before play, so the first frame of the sound is at index 0 of the capture.
        plat::clearcapturedaudio();
        EXPECT_EQ(b.play(1), 1);
        // The length in ms is rounded down, and the extra 20 ms cover that and leave silence
        // behind the sound. For 4 frames this is 0 + 20 ms, or 882 frames of output.
        advance(uint32_t(frames * 10 / 441 + 20));
        return capture();
    }
};

struct ConvertCase {
    const char* name;
    wavsource wave;
    std::vector<int16_t> expected;  // the mix: left, right per frame
};

TEST_F(WaveTest, ValidFormatsPlayAsTheirConvertedSamplesAtFullVolume) {
    wavsource m8;
    m8.bits = 8;
    // 8-bit samples are unsigned with silence at 128, and convert as (value - 128) * 256: 0 gives
    // -32768, 255 gives 32512 and 64 gives -16384.
    m8.samples = {0, 128, 255, 64};
    wavsource s8 = m8;
    s8.channels = 2;
    s8.samples = {0, 255, 128, 129};
    wavsource s16;
    s16.channels = 2;
    s16.samples = {-32768, 32767, 1000, -1000};
    wavsource withextra = mono16({5, -5});
    withextra.fmtsize = 18;
    // A 16-byte format chunk lends the two bytes after it as the extra size.
    wavsource short16 = mono16({7});
    short16.fmtsize = 16;
    // 22050 Hz: every source frame twice, the second halfway to the next
    // (truncated toward zero); the last one held.
    wavsource half = mono16({100, 201, -300}, 22050);
    // 11025 Hz: four frames each, a quarter of the way on each time.
    wavsource quarter = mono16({0, 1000}, 11025);
    // Chunks other than the format between it and the data are skipped.
    wavsource middle = mono16({9, 10});
    middle.middlechunk = "LIST";
    // Five bytes is an odd size, and RIFF pads chunks to an even length, so the skip must allow
    // for the pad byte to land on the data chunk.
    middle.middlechunkdata = {'I', 'N', 'F', 'O', 1};
    // A RIFF size past the file ends the form at the file's end.
    wavsource longriff = mono16({3});
    longriff.riffsize = 100000;
    // The first chunk is taken for the format whatever its name.
    wavsource named = mono16({11, 12});
    named.firstchunk = "junk";
    {
        // Its bytes are a PCM format: mono, 44100, 16-bit.
        named.firstchunkdata = {1, 0, 1, 0, 0x44, 0xAC, 0, 0, 0x88, 0x58, 1, 0, 2, 0, 16, 0, 0, 0};
    }

    // Mono values appear twice, once for each side. In the 22050 Hz row the step from 201 to -300
    // is -501, half of it truncates to -250, and the frame between them is -49; rounding down
    // would give -50.
    const ConvertCase cases[] = {
        {"8-bit mono", m8, stereo({-32768, -32768, 0, 0, 32512, 32512, -16384, -16384})},
        {"8-bit stereo", s8, stereo({-32768, 32512, 0, 256})},
        {"16-bit stereo", s16, stereo({-32768, 32767, 1000, -1000})},
        {"18-byte format", withextra, stereo({5, 5, -5, -5})},
        {"16-byte format", short16, stereo({7, 7})},
        {"22050 Hz", half, stereo({100, 100, 150, 150, 201, 201, 201 + (-300 - 201) / 2, 201 + (-300 - 201) / 2, -300, -300, -300, -300})},
        {"11025 Hz", quarter, stereo({0, 0, 250, 250, 500, 500, 750, 750, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000})},
        {"chunk before data", middle, stereo({9, 9, 10, 10})},
        {"RIFF size past the file", longriff, stereo({3, 3})},
        {"first chunk not named fmt", named, stereo({11, 11, 12, 12})},
    };
    // Each format is checked twice, first from the reader alone and then through a loaded and
    // played sound, so a failure shows which half is wrong.
    for (const ConvertCase& c : cases) {
        SCOPED_TRACE(c.name);
        jz3WaveFormat format;
        std::vector<int16_t> frames;
        ASSERT_EQ(jz3readwave(tqsnd::writewav(c.wave), format, frames), 1);
        EXPECT_EQ(frames, c.expected);
        // Played: exactly these samples, then silence.
        std::vector<int16_t> out = playonce(put("v.wav", tqsnd::writewav(c.wave)), c.expected.size() / 2);
        // The two samples more make sure there is at least one frame after the sound for the
        // silence check to look at.
        ASSERT_GE(out.size(), c.expected.size() + 2);
        EXPECT_EQ(std::vector<int16_t>(out.begin(), out.begin() + std::ptrdiff_t(c.expected.size())), c.expected);
        // peak counts its start in frames, while expected holds two samples a frame, hence the
        // half.
        EXPECT_EQ(peak(out, c.expected.size() / 2), 0);
    }
}

TEST_F(WaveTest, DamagedOrRefusedWavesAreNotLoadedAndEveryCallStillSucceeds) {
    // A fresh valid sound for each case, so the one change made to it is the only reason for the
    // refusal.
    auto base = [] { return mono16({1000, 2000, 3000, 4000}); };
    struct Case {
        const char* name;
        wavsource w;
    };
    std::vector<Case> cases;
    // The change parameter is auto because every lambda passed in has a type of its own.
    auto add = [&](const char* name, auto change) {
        wavsource w = base();
        change(w);
        cases.push_back({name, w});
    };
    // Four 16-bit samples are 8 bytes, so 9 reaches just one byte past the end.
    add("data size past the file", [](wavsource& w) { w.datasize = 9; });
    // This is 16 below the signed 32-bit limit, so adding the offset of the data to it in that
    // type would overflow. The size has to be compared with the bytes that are left.
    add("data size far past the file", [](wavsource& w) { w.datasize = 0x7FFFFFF0; });
    // The name alone does not refuse it, since a first chunk called junk is accepted in the test
    // above. Read as a format, these bytes start with letters instead of the PCM tag 1.
    add("first sub-chunk not the format", [](wavsource& w) {
        w.firstchunk = "LIST";
        w.firstchunkdata = {'I', 'N', 'F', 'O', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    });
    add("float samples", [](wavsource& w) { w.formattag = 3; });
    add("extensible tag", [](wavsource& w) { w.formattag = 0xFFFE; });
    add("no channels", [](wavsource& w) { w.channels = 0; });
    add("three channels", [](wavsource& w) {
        w.channels = 3;
        w.samples = {1, 2, 3};
    });
    add("24 bits", [](wavsource& w) { w.bits = 24; });
    add("12 bits", [](wavsource& w) { w.bits = 12; });
    // One channel of 16 bits makes a block of 2 bytes, so 4 contradicts the other fields.
    add("block align off", [](wavsource& w) { w.blockalign = 4; });
    add("rate 0", [](wavsource& w) { w.rate = 0; });
    add("rate 100", [](wavsource& w) { w.rate = 100; });
    add("rate 1 000 000", [](wavsource& w) { w.rate = 1000000; });
    add("no frames", [](wavsource& w) { w.samples.clear(); });
    // Three 16-bit samples are 6 bytes and a stereo frame takes 4, which leaves one and a half
    // frames. The file is refused, not trimmed to the whole frame.
    add("half a frame", [](wavsource& w) {
        w.channels = 2;
        w.samples = {1, 2, 3};
    });
    add("no data chunk", [](wavsource& w) { w.nodata = true; });
    // Without a data chunk the format is the last thing in the file, so a cut at the end falls
    // inside it.
    add("cut inside the format", [](wavsource& w) {
        w.samples.clear();
        w.nodata = true;
        w.cut = 8;
    });
    add("cut inside the data", [](wavsource& w) { w.cut = 3; });
    tqsnd::bytes notwave = tqsnd::writewav(base());
    // Byte 8 is the first letter of the form name, after the RIFF mark and the four bytes of its
    // size.
    notwave[8] = 'A';

    // Names go with raw bytes here because the last three files are not made by changing a field
    // of wavsource.
    std::vector<std::pair<std::string, tqsnd::bytes>> files;
    for (const Case& c : cases) files.emplace_back(c.name, tqsnd::writewav(c.w));
    files.emplace_back("form not WAVE", notwave);
    files.emplace_back("empty file", tqsnd::bytes{});
    // The size of 4 is right, as it counts only the form name; the file is well formed up to there
    // but has no chunks.
    files.emplace_back("RIFF header only", tqsnd::bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'});

    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        jz3WaveFormat format;
        std::vector<int16_t> frames;
        EXPECT_EQ(jz3readwave(bytes, format, frames), 0);
        jz3SoundBuffer b;
        // The same name serves every case: opening it for writing empties the file of the case
        // before.
        std::string path = put("bad.wav", bytes);
        EXPECT_EQ(b.load(path.c_str(), 0), 1);
        EXPECT_EQ(b.wave, nullptr);
        // A damaged .wav is not passed on to the decoder as a second try; the name has already
        // settled the path.
        EXPECT_EQ(b.fdshow, 0);
        EXPECT_EQ(b.play(1), 1);
        EXPECT_EQ(b.loop(), 1);
        EXPECT_EQ(b.setvolume(-600), 1);
        EXPECT_EQ(b.isplayng(), 0);
        EXPECT_EQ(b.repeat, -1);  // nothing was started
        EXPECT_EQ(b.stop(), 1);
    }
    // A file that does not exist is the same.
    jz3SoundBuffer missing;
    EXPECT_EQ(missing.load((dir + "/none.wav").c_str(), 0), 1);
    EXPECT_EQ(missing.wave, nullptr);
    EXPECT_EQ(missing.play(1), 1);
    advance(50);
    EXPECT_EQ(peak(capture()), 0);
    // A refused sound is silent for the user as well: no box is shown.
    EXPECT_TRUE(plat::messageboxes().empty());
}

TEST_F(WaveTest, TheLastThreeCharactersChooseTheWavePath) {
    // All files hold the same valid wave, so only the name can make a difference.
    tqsnd::bytes wav = tqsnd::writewav(mono16({1, 2, 3}));
    struct Case {
        const char* name;
        bool wave;
    } cases[] = {
        {"a.wav", true}, {"b.Wav", true}, {"c.WAV", true}, {"dwav", true},
        {"e.wave", false}, {"f.mp3", false}, {"wa", false}, {"w", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = put(c.name, wav);
        jz3SoundBuffer b;
        EXPECT_EQ(b.load(path.c_str(), 0), 1);
        EXPECT_EQ(b.wave != nullptr, c.wave);
        // Every other name goes to the decoder, which reads wave data too.
        EXPECT_EQ(b.fdshow, c.wave ? 0 : 1);
        EXPECT_EQ(b.mediacontrol != nullptr, !c.wave);
    }
    jz3SoundBuffer empty;
    EXPECT_EQ(empty.load("", 0), 1);
    EXPECT_EQ(empty.wave, nullptr);
    EXPECT_EQ(empty.fdshow, 0);
}

// Plays count, runs the loop once a tick for a while, and counts the plays
// heard.
struct RepeatCase {
    int count;
    int plays;          // heard; -1 without end
    int repeatafter;    // repeat at the end
};

// The parameter is the file extension: wav takes the wave path and wave goes to the decoder.
class RepeatTest : public WaveTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(RepeatTest, RepeatCountsAreHeardOnBothPaths) {
    // 10 ms of sound: a tick is longer, so every restart comes after a gap.
    std::string path = put(std::string("r.") + GetParam(), tqsnd::writewav(ramp(441)));
    // play stores count - 1 and loop counts it down at each restart: 3 becomes 2, then 1, then 0,
    // which makes three sounds. A negative value means no end and is not counted, so 0 stays at -1
    // and -2 at -3.
    const RepeatCase cases[] = {{1, 1, 0}, {3, 3, 0}, {0, -1, -1}, {-2, -1, -3}};
    for (const RepeatCase& c : cases) {
        SCOPED_TRACE(c.count);
        jz3SoundBuffer b;
        ASSERT_EQ(b.load(path.c_str(), 0), 1);
        EXPECT_EQ(b.repeat, -1);
        plat::clearcapturedaudio();
        ASSERT_EQ(b.play(c.count), 1);
        EXPECT_EQ(b.repeat, c.count - 1);
        // Thirty ticks are 500 ms, far more than three plays need, so a play too many would be
        // heard too.
        ticks(30, [&] { b.loop(); });
        std::vector<int16_t> out = capture();
        if (c.plays > 0) {
            EXPECT_EQ(onsets(out), c.plays);
            EXPECT_EQ(b.repeat, c.repeatafter);
        } else {
            // With a restart at about every tick there is room for some 30 sounds; the lower bound
            // leaves slack for the exact timing.
            EXPECT_GE(onsets(out), 25);
            EXPECT_EQ(b.repeat, c.repeatafter);
            EXPECT_EQ(b.stop(), 1);
            EXPECT_EQ(b.repeat, 0);
            plat::clearcapturedaudio();
            // loop goes on being called after stop, because a repeat of 0 must keep it from
            // starting the sound again.
            ticks(10, [&] { b.loop(); });
            EXPECT_EQ(peak(capture()), 0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, RepeatTest, ::testing::Values("wav", "wave"));

TEST_F(WaveTest, StopKeepsThePositionAndPlayGoesOnFromThere) {
    for (const char* ext : {"wav", "wave"}) {
        SCOPED_TRACE(ext);
        // 4410 frames last 100 ms, so the stop after 30 ms falls well inside the sound, and the
        // 200 ms after the second play are more than the rest needs.
        const int n = 4410;
        std::string path = put(std::string("ramp.") + ext, tqsnd::writewav(ramp(n)));
        jz3SoundBuffer b;
        ASSERT_EQ(b.load(path.c_str(), 0), 1);
        plat::clearcapturedaudio();
        b.play(1);
        advance(30);
        EXPECT_EQ(b.isplayng(), 1);
        EXPECT_EQ(b.stop(), 1);
        advance(40);
        b.play(1);
        advance(200);
        // Every sample once, in order, with silence where it was stopped.
        std::vector<int16_t> out = capture();
        std::vector<int> heard;
        // The ramp has no zero in it, so dropping zeros removes only silence. One side is enough,
        // as a mono sound is equal on both.
        for (size_t i = 0; i < out.size(); i += 2)
            if (out[i]) heard.push_back(out[i]);
        ASSERT_EQ(heard.size(), size_t(n));
        for (int i = 0; i < n; ++i) ASSERT_EQ(heard[size_t(i)], i + 1);
        // Two onsets prove that the 40 ms pause was really silent; the list of samples alone would
        // also pass had the stop done nothing.
        EXPECT_EQ(onsets(out), 2);
    }
}

TEST_F(WaveTest, AWaveThatEndedPlaysAgainFromItsStart) {
    std::string path = put("twice.wav", tqsnd::writewav(ramp(100)));
    jz3SoundBuffer b;
    b.load(path.c_str(), 0);
    b.play(1);
    // 100 frames take under 3 ms, so the sound is over without a stop or a loop call.
    advance(10);
    EXPECT_EQ(b.isplayng(), 0);
    plat::clearcapturedaudio();
    b.play(1);
    advance(10);
    std::vector<int16_t> out = capture();
    ASSERT_GE(out.size(), 200u);
    EXPECT_EQ(out[0], 1);
    // Index 198 is the left side of the hundredth frame, the last of the ramp.
    EXPECT_EQ(out[198], 100);
}

TEST_F(WaveTest, VolumeIsAGainOfTenToTheVolumeOver2000) {
    for (const char* ext : {"wav", "wave"}) {
        SCOPED_TRACE(ext);
        std::vector<int32_t> v;
        // The values fall from 20000 to -2000, so the gain is checked on both signs, over 10 ms of
        // sound.
        for (int i = 0; i < 441; ++i) v.push_back(20000 - i * 50);
        std::string path = put(std::string("vol.") + ext, tqsnd::writewav(mono16(v)));
        bool wave = std::string(ext) == "wav";
        struct Case {
            int volume;
            int result;     // wave path; a decoded file always answers 1
            // The order matters, as all rows use one sound: the two refused volumes must leave the
            // 0.1 set by -2000. At -10000 the formula gives 0.00001, which turns even 20000 into
            // 0.2, so a gain of 0 agrees with it.
            double gain;    // heard
        } cases[] = {
            {-600, 1, std::pow(10.0, -600 / 2000.0)},
            {0, 1, 1.0},
            {-10000, 1, 0.0},
            {-2000, 1, 0.1},
            {1, 0, 0.1},       // refused: the gain stays
            {-10001, 0, 0.1},
        };
        jz3SoundBuffer b;
        ASSERT_EQ(b.load(path.c_str(), 0), 1);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.volume);
            // On the decoder path the result can't show a refusal, so there only the loudness
            // heard below tells that the old gain was kept.
            EXPECT_EQ(b.setvolume(c.volume), wave ? c.result : 1);
            plat::clearcapturedaudio();
            b.play(1);
            advance(30);
            if (!wave) b.loop();  // not needed: play rewinds a decoded file at its end
            std::vector<int16_t> out = capture();
            ASSERT_GE(out.size(), v.size() * 2);
            for (size_t i = 0; i < v.size(); ++i) {
                double want = std::round(v[i] * c.gain);
                // A difference of 1 is allowed, so the mixer may round or truncate the scaled
                // sample.
                ASSERT_NEAR(out[i * 2], want, 1.0) << i;
                ASSERT_NEAR(out[i * 2 + 1], want, 1.0) << i;
            }
        }
    }
}

TEST_F(WaveTest, SoundsAreSummedAndClipped) {
    // The sums are 60000, -60000 and -200. The first two must stop at the 16-bit limits and not
    // wrap round, and the third shows that sums in range are left as they are.
    std::string a = put("a.wav", tqsnd::writewav(mono16({30000, -30000, 100})));
    std::string c = put("c.wav", tqsnd::writewav(mono16({30000, -30000, -300})));
    jz3SoundBuffer x, y;
    x.load(a.c_str(), 0);
    y.load(c.c_str(), 0);
    x.play(1);
    // The clock does not move between the two plays, so both sounds start on the same frame and
    // add up sample by sample.
    y.play(1);
    advance(5);
    std::vector<int16_t> out = capture();
    ASSERT_GE(out.size(), 6u);
    EXPECT_EQ(std::vector<int16_t>(out.begin(), out.begin() + 6), stereo({32767, 32767, -32768, -32768, -200, -200}));
}

TEST_F(WaveTest, ThreeDimensionalSoundsPlayHeadRelativeAsPlainSounds) {
    std::string path = put("3d.wav", tqsnd::writewav(mono16({123, 456})));
    jz3SoundBuffer b;
    b.load(path.c_str(), 1);
    ASSERT_NE(b.wave, nullptr);
    EXPECT_EQ(b.wave->is3d, 1);
    EXPECT_EQ(b.wave->buffer3d, b.wave->buffer);
    EXPECT_EQ(b.wave->params3d.size, 64u);
    EXPECT_EQ(b.wave->params3d.mode, 1u);
    b.play(1);
    advance(2);
    std::vector<int16_t> out = capture();
    ASSERT_GE(out.size(), 4u);
    // Both sides carry the samples at full level, so the 3D flag adds neither panning nor loss
    // with distance.
    EXPECT_EQ(std::vector<int16_t>(out.begin(), out.begin() + 4), stereo({123, 123, 456, 456}));
}

TEST_F(WaveTest, LoadingAgainDropsTheEarlierSound) {
    std::string a = put("a.wav", tqsnd::writewav(ramp(4410)));
    std::string c = put("c.wave", tqsnd::writewav(ramp(4410)));
    jz3SoundBuffer b;
    b.load(a.c_str(), 0);
    // Played without end, so the silence after the next load can't come from the sound having run
    // out.
    b.play(0);
    advance(20);
    b.load(c.c_str(), 0);
    EXPECT_EQ(b.fplaying, 0);
    EXPECT_EQ(b.wave, nullptr);
    plat::clearcapturedaudio();
    advance(20);
    EXPECT_EQ(peak(capture()), 0);
    // Now the other way round, from a decoded file to a wave: the decoder's state must be cleared
    // as well.
    b.load(a.c_str(), 0);
    EXPECT_EQ(b.fdshow, 0);
    EXPECT_EQ(b.mediacontrol, nullptr);
}

}  // namespace
