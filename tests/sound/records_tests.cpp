// The save records of Sound, CD and DMusic, and their restores from good,
// short and damaged bytes.
#include "soundapp.h"

namespace {

const char* hold = "hold: invokem mod:6, 1, 0\njmp hold\n";

// Sound 0 never loaded, Sound 1 loaded, CD 2, DMusic 3 never loaded, DMusic
// 4 loaded, String 5, Waiter 6.
const char* vars = R"(
        decl Sound              ; 0
        decl Sound              ; 1
        decl CD                 ; 2
        decl DMusic             ; 3
        decl DMusic             ; 4
        decl String             ; 5
        decl Waiter             ; 6
)";

// A fresh object of one of the app's types, deleted at the end of the scope.
struct made {
    Object* o;
    explicit made(const char* type) : o(createobjectbyname(type)) {}
    ~made() { delete o; }
    made(const made&) = delete;
    made& operator=(const made&) = delete;
};

// The position after the bytes a restore used, or -1 when it failed.
long restored(Object* o, const std::vector<uint8_t>& bytes) {
    const uint8_t* begin = bytes.data();
    const uint8_t* next = o->loadstate(begin, begin + bytes.size());
    return next ? long(next - begin) : -1;
}

}  // namespace

TEST_F(SoundAppTest, RecordsOfObjectsNeverPlayed) {
    ASSERT_TRUE(startapp(std::string(vars) + R"(
        invokem mod:1, 0, "se\\click.wav"
        invokem mod:4, 0, "bgm.mid"
        invokef trace, 1
    )" + hold));
    tick();
    ASSERT_EQ(traces().size(), 1u);
    // Never loaded: a single 0.
    EXPECT_EQ(record(sound(0)), le32({0}));
    EXPECT_EQ(record(dmusic(3)), le32({0}));
    // Loaded and never played: the name and no repeats, so a restore does
    // not start it.
    EXPECT_EQ(record(sound(1)), namerecord("se\\click.wav", 0));
    EXPECT_EQ(record(dmusic(4)), namerecord("bgm.mid", 0));
    // A new CD: nothing played yet, track and repeats 0.
    EXPECT_EQ(record(cd(2)), le32({0, 0, 0}));
}

TEST_F(SoundAppTest, CdRecordFollowsPlayAndStop) {
    ASSERT_TRUE(startapp(std::string(vars) + R"(
        invokem mod:2, 0, 3, 2
        invokef trace, 1
        invokem mod:6, 1, 2
        invokem mod:2, 1
        invokef trace, 2
    )" + hold));
    tick();
    ASSERT_EQ(traces().size(), 1u);
    EXPECT_EQ(record(cd(2)), le32({1, 3, 1}));
    tick(3);
    ASSERT_EQ(traces().size(), 2u);
    // Stop keeps the repeats that were left.
    EXPECT_EQ(record(cd(2)), le32({0, 3, 1}));
}

TEST_F(SoundAppTest, RestoresOfGoodRecords) {
    ASSERT_TRUE(startapp(std::string(vars) + hold));
    tick();
    const std::string base = plat::getcurrentdirectory() + "\\" + folder;
    {
        made s("Sound");
        ASSERT_NE(s.o, nullptr);
        auto* snd = static_cast<Sound*>(s.o);
        EXPECT_EQ(restored(snd, le32({0, 77})), 4);
        EXPECT_EQ(snd->buffer, nullptr);
        EXPECT_EQ(restored(snd, namerecord("a.wav", 2)), 13);
        ASSERT_NE(snd->buffer, nullptr);
        EXPECT_STREQ(snd->filename, "a.wav");
        EXPECT_EQ(snd->buffer->repeat, 2);
        // The name fills the field exactly.
        std::string longest(259 - base.size(), 'n');
        EXPECT_EQ(restored(snd, namerecord(longest, 0)), long(8 + longest.size()));
        EXPECT_EQ(std::string(snd->filename), longest);
        // A name that fits the field but not with the app folder before it
        // is refused like a file that cannot be read: the record is good.
        std::string toolong(259, 'x');
        EXPECT_EQ(restored(snd, namerecord(toolong, 5)), long(8 + toolong.size()));
        ASSERT_NE(snd->buffer, nullptr);
        EXPECT_STREQ(snd->filename, "");
        EXPECT_EQ(snd->buffer->wave, nullptr);
        EXPECT_EQ(snd->buffer->mediacontrol, nullptr);
        EXPECT_EQ(record(snd), le32({0}));
    }
    {
        made m("DMusic");
        auto* mus = static_cast<DMusic*>(m.o);
        EXPECT_EQ(restored(mus, le32({0})), 4);
        EXPECT_EQ(mus->music, nullptr);
        EXPECT_EQ(restored(mus, namerecord("m.mid", 3)), 13);
        ASSERT_NE(mus->music, nullptr);
        EXPECT_EQ(mus->music->repeat, 3);
        EXPECT_STREQ(mus->filename, "m.mid");
    }
    {
        made c("CD");
        auto* disc = static_cast<CD*>(c.o);
        EXPECT_EQ(restored(disc, le32({0, 4, -1, 9})), 12);
        EXPECT_EQ(disc->track, 4);
        EXPECT_EQ(disc->remaining, -1);
        EXPECT_EQ(disc->playing, 0);
    }
}

TEST_F(SoundAppTest, DamagedRecordsFailCleanly) {
    ASSERT_TRUE(startapp(std::string(vars) + hold));
    tick();
    auto with = [](std::vector<uint8_t> head, size_t bytes) {
        head.resize(head.size() + bytes, 'a');
        return head;
    };
    const std::vector<std::vector<uint8_t>> bad = {
        {},
        {0, 0, 0},
        le32({5}),                  // the name is missing
        with(le32({5}), 4),         // the name runs past the end
        with(le32({5}), 5),         // the repeat count is missing
        with(le32({5}), 7),         // half a repeat count
        with(le32({260}), 264),     // longer than a file name
        with(le32({300}), 304),
        with(le32({-1}), 16),
        le32({0x7FFFFFFF}),
    };
    for (const char* type : {"Sound", "DMusic"}) {
        for (size_t i = 0; i < bad.size(); ++i) {
            made o(type);
            ASSERT_NE(o.o, nullptr);
            EXPECT_EQ(restored(o.o, bad[i]), -1) << type << " " << i;
        }
    }
    for (size_t n = 0; n < 12; ++n) {
        made c("CD");
        EXPECT_EQ(restored(c.o, std::vector<uint8_t>(n, 1)), -1) << n;
    }
}

TEST_F(SoundAppTest, NamesThatDoNotFitAreRefusedLikeUnreadableFiles) {
    const std::string name(300, 'q');
    ASSERT_TRUE(startapp(std::string(vars) + "invokem mod:1, 0, \"" + name + "\"\ninvokem mod:4, 0, \"" + name +
                         "\"\ninvokef trace, 1\n" + hold));
    tick();
    ASSERT_EQ(traces().size(), 1u);
    ASSERT_NE(sound(1)->buffer, nullptr);
    EXPECT_STREQ(sound(1)->filename, "");
    EXPECT_EQ(sound(1)->buffer->wave, nullptr);
    EXPECT_EQ(record(sound(1)), le32({0}));
    // The music player's own failure messages, with the joined path.
    ASSERT_NE(dmusic(4)->music, nullptr);
    EXPECT_EQ(dmusic(4)->music->segment, nullptr);
    auto b = boxes();
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[0].text, "E_INVALIDARG");
    EXPECT_EQ(b[1].text, "セグメントファイルが読み込めませんでした。");
    EXPECT_EQ(b[1].caption, plat::getcurrentdirectory() + "\\" + folder + name);
}

TEST_F(SoundAppTest, SaveAndLoadRestartsAPlayingCdTrack) {
    ASSERT_TRUE(startapp(std::string(vars) + R"(
        invokem mod:2, 0, 3, 2
        invokem mod:6, 1, 1
        invokef save, 1
        invokef trace, 1
        invokem mod:6, 1, 2
        invokef load, 1
        invokef trace, 2
    )" + hold));
    // The restored frame goes on after its save.
    while (traces().size() < 2 && ticks < 10) tick();
    ASSERT_EQ(traces(), (std::vector<float>{1, 1}));
    EXPECT_EQ(sent("play cdaudio from 3 to 4 notify"), 2);
    EXPECT_EQ(cd(2)->playing, 1);
    EXPECT_EQ(cd(2)->remaining, 1);
    // The old object's end and the new one's start share the device: it
    // was closed once and opened again.
    EXPECT_EQ(sent("open cdaudio"), 2);
    EXPECT_EQ(sent("close cdaudio"), 1);
}
