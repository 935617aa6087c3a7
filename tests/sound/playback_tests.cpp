// What the sound plug-in's objects sound like in the captured mix: CD
// tracks and their repeats from generated 50 ms track files, sound effects,
// and what a save and load brings back.
#include <filesystem>

#include "soundapp.h"
#include "soundtools/soundtools.h"

namespace {

// 50 ms of a steady tone: 2205 frames at the mix rate, none silent.
tqsnd::bytes track50ms(int32_t level = 8000) {
    tqsnd::wavsource w;
    w.rate = 44100;
    w.samples.assign(2205, level);
    return tqsnd::writewav(w);
}
constexpr size_t trackframes = 2205;

// Frames of the capture that are not silent.
size_t loudframes(const std::vector<int16_t>& c) {
    size_t n = 0;
    for (size_t i = 0; i + 1 < c.size(); i += 2) n += c[i] != 0 || c[i + 1] != 0;
    return n;
}

class PlaybackTest : public SoundAppTest {
protected:
    void SetUp() override {
        SoundAppTest::SetUp();
        std::filesystem::create_directories(root / "apps" / name / "cdda");
        writefile("cdda\\track03.wav", track50ms());
        writefile("cdda\\track01.wav", track50ms(3000));
    }
    bool start(const std::string& body) {
        if (!startapp(body)) return false;
        plat::captureaudio(true);
        return true;
    }
    // Plays of 50 ms heard so far.
    static double plays() { return double(loudframes(plat::capturedaudio())) / trackframes; }
};

const char* cdvars = R"(
        decl CD                 ; 0
        decl CD                 ; 1
        decl Number             ; 2
        decl Waiter             ; 3
        invokem mod:3, 1, 1
)";
const char* hold = "hold: invokem mod:3, 1, 0\njmp hold\n";

}  // namespace

TEST_F(PlaybackTest, CdTrackPlayedOnceTwiceAndWithoutEnd) {
    struct row {
        int count;
        double plays;  // after a second
        int playing;
    };
    const row rows[] = {{1, 1, 0}, {2, 2, 0}, {3, 3, 0}, {0, -1, 1}, {-4, -1, 1}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.count);
        finish();
        quit = false;
        ticks = 0;
        plat::resetcd();
        ASSERT_TRUE(start(std::string(cdvars) + "invokem mod:0, 0, 3, " + std::to_string(r.count) + "\n" + hold));
        tick(60);
        if (r.plays > 0) {
            EXPECT_NEAR(plays(), r.plays, 0.01);
        } else {
            // Without end: about a second's worth of 50 ms plays, less the
            // ticks between a track's end and its next start.
            EXPECT_GT(plays(), 10);
        }
        EXPECT_EQ(cd(0)->playing, r.playing);
        // One play command for each play, each repeat sent by the notice.
        if (r.plays > 0) EXPECT_EQ(sent("play cdaudio from 3 to 4 notify"), int(r.plays));
        else EXPECT_GT(sent("play cdaudio from 3 to 4 notify"), 10);
    }
}

TEST_F(PlaybackTest, StopEndsTheRepeatsAndKeepsTheCount) {
    ASSERT_TRUE(start(std::string(cdvars) + R"(
        invokem mod:0, 0, 3, 0
        invokem mod:3, 1, 10
        invokem mod:0, 1
        invokef trace, 1
    )" + hold));
    while (traces().empty() && ticks < 20) tick();
    ASSERT_EQ(traces().size(), 1u);
    double heard = plays();
    EXPECT_GT(heard, 2);
    tick(30);
    EXPECT_EQ(plays(), heard);
    EXPECT_EQ(cd(0)->playing, 0);
    EXPECT_EQ(cd(0)->remaining, -1);
}

TEST_F(PlaybackTest, TwoCdsBothRepeat) {
    ASSERT_TRUE(start(std::string(cdvars) + R"(
        invokem mod:0, 0, 3, 2
        invokem mod:3, 1, 20
        invokem mod:1, 0, 3, 2
        invokem mod:3, 1, 20
        invokef trace, 1
    )" + hold));
    while (traces().empty() && ticks < 60) tick();
    ASSERT_EQ(traces().size(), 1u);
    EXPECT_NEAR(plays(), 4, 0.01);
    EXPECT_EQ(cd(0)->playing, 0);
    EXPECT_EQ(cd(1)->playing, 0);
    EXPECT_EQ(sent("open cdaudio"), 1);
}

TEST_F(PlaybackTest, ANewPlaySupersedesAndTheOtherCdKeepsPlaying) {
    ASSERT_TRUE(start(std::string(cdvars) + R"(
        invokem mod:0, 0, 3, 0
        invokem mod:3, 1, 1
        invokem mod:1, 0, 1, 1
        invokef trace, 1
    )" + hold));
    tick(30);
    // The endless play of the first was replaced: only the second's single
    // play follows, and the first, never told its play ended, still counts
    // as playing.
    EXPECT_EQ(sent("play cdaudio from 3 to 4 notify"), 1);
    EXPECT_EQ(cd(1)->playing, 0);
    EXPECT_EQ(cd(0)->playing, 1);
}

TEST_F(PlaybackTest, MissingOrDamagedTracksFailQuietly) {
    writefile("cdda\\track05.mp3", {'n', 'o', 't', ' ', 'm', 'p', '3'});
    ASSERT_TRUE(start(std::string(cdvars) + R"(
        invokem mod:0, 0, 5, 1
        invokem mod:1, 0, 9, 1
        invokef trace, 1
    )" + hold));
    tick(10);
    EXPECT_EQ(traces().size(), 1u);
    EXPECT_EQ(plays(), 0);
    EXPECT_EQ(cd(0)->playing, 1);
    EXPECT_EQ(cd(1)->playing, 1);
    EXPECT_TRUE(boxes().empty());
}

TEST_F(PlaybackTest, WithoutTheTrackFolderOrWithAnEmptyOnePlaysFailQuietly) {
    for (bool folder : {false, true}) {
        SCOPED_TRACE(folder);
        finish();
        quit = false;
        ticks = 0;
        plat::resetcd();
        std::filesystem::path cdda = root / "apps" / name / "cdda";
        std::filesystem::remove_all(cdda);
        if (folder) std::filesystem::create_directories(cdda);
        ASSERT_TRUE(start(std::string(cdvars) + R"(
        invokem mod:0, 0, 3, 2
        invokef trace, 1
    )" + hold));
        tick(30);
        EXPECT_EQ(traces().size(), 1u);
        EXPECT_EQ(plays(), 0);
        // The failure is not noticed: the CD counts as playing.
        EXPECT_EQ(cd(0)->playing, 1);
        EXPECT_EQ(sent("play cdaudio from 3 to 4 notify"), 1);
        EXPECT_TRUE(boxes().empty());
    }
}

TEST_F(PlaybackTest, TheLastTrackPlaysToItsEnd) {
    // Track 3 is the last one: "from 3 to 4" still plays all of it.
    ASSERT_TRUE(start(std::string(cdvars) + "invokem mod:0, 0, 3, 1\n" + hold));
    tick(10);
    EXPECT_NEAR(plays(), 1, 0.01);
}

TEST_F(PlaybackTest, SoundPlaysCountTimesAndStops) {
    writefile("se.wav", track50ms());
    ASSERT_TRUE(start(std::string(R"(
        decl Sound              ; 0
        decl Sound              ; 1
        decl Number             ; 2
        decl Waiter             ; 3
        invokem mod:0, 0, "se.wav"
        invokem mod:0, 1, 3
    )") + hold));
    tick(40);
    EXPECT_NEAR(plays(), 3, 0.01);
}

namespace {

// Sound 0 endless, Sound 1 played twice, DMusic 2 with repeats left,
// Waiter 3; saved into slot 1, stopped, loaded (and after the load, the
// script waits again before it would stop them).
const char* savingapp = R"(
        decl Sound              ; 0
        decl Sound              ; 1
        decl DMusic             ; 2
        decl Waiter             ; 3
        invokem mod:0, 0, "loop.wav"
        invokem mod:0, 1, 0
        invokem mod:1, 0, "se.wav"
        invokem mod:1, 1, 2
        invokem mod:2, 0, "m.mid"
        invokem mod:2, 1, 3
        invokem mod:3, 1, 1
        invokef save, 1
        invokef trace, 1
        invokem mod:3, 1, 3
        invokem mod:0, 2
        invokem mod:1, 2
        invokem mod:2, 2
        invokem mod:3, 1, 30
        invokef load, 1
        invokef trace, 2
)";

// A MIDI file of one short note.
tqsnd::bytes onenote() {
    tqsnd::smfsource s;
    tqsnd::smftrack t;
    t.events.push_back(tqsnd::noteon(0, 0, 60, 100));
    t.events.push_back(tqsnd::noteoff(240, 0, 60));
    s.tracks.push_back(t);
    return tqsnd::writesmf(s);
}

}  // namespace

TEST_F(PlaybackTest, SaveAndLoadResumesOnlyWhatPlaysWithoutEnd) {
    writefile("loop.wav", track50ms());
    writefile("se.wav", track50ms(2000));
    writefile("m.mid", onenote());
    ASSERT_TRUE(start(std::string(savingapp) + hold));
    while (traces().empty() && ticks < 10) tick();
    ASSERT_EQ(traces().size(), 1u);

    // The slot file: the three records, in order, after their type numbers.
    std::vector<uint8_t> slot = readfile("data001.dat");
    std::vector<uint8_t> endless = namerecord("loop.wav", -1);
    std::vector<uint8_t> twice = namerecord("se.wav", 1);
    std::vector<uint8_t> music = namerecord("m.mid", 2);
    auto find = [&](const std::vector<uint8_t>& r) {
        return std::search(slot.begin(), slot.end(), r.begin(), r.end()) != slot.end();
    };
    EXPECT_TRUE(find(endless));
    EXPECT_TRUE(find(twice));
    EXPECT_TRUE(find(music));

    // The restored frame goes on after its save.
    while (traces().size() < 2 && ticks < 60) tick();
    ASSERT_EQ(traces(), (std::vector<float>{1, 1}));
    // Restored: the endless sound plays again, the other does not.
    EXPECT_EQ(sound(0)->buffer->repeat, -1);
    EXPECT_EQ(sound(0)->buffer->isplayng(), 1);
    EXPECT_EQ(sound(1)->buffer->repeat, 1);
    EXPECT_EQ(sound(1)->buffer->isplayng(), 0);
    // The music with repeats left did not start in the restore; the next
    // tick's update plays it again.
    jz3DMusic* m = dmusic(2)->music;
    ASSERT_NE(m, nullptr);
    ASSERT_NE(m->segment, nullptr);
    EXPECT_EQ(m->repeat, 2);
    EXPECT_EQ(m->performance->isplaying(m->segment), 0);
    tick();
    EXPECT_EQ(m->performance->isplaying(m->segment), 1);
    EXPECT_EQ(m->repeat, 1);
}
