// Decoded files: compressed formats play, repeat and rewind; refused
// containers and names never open anything else.
#include "soundtest.h"

namespace {

#ifndef SOUND_CORPUS
#error SOUND_CORPUS names the seed folder
#endif

tqsnd::bytes corpus(const std::string& name) {
    std::ifstream in(std::string(SOUND_CORPUS) + "/stream/" + name, std::ios::binary);
    return tqsnd::bytes((std::istreambuf_iterator<char>(in)), {});
}

// Frames of a capture louder than quiet.
size_t loudframes(const std::vector<int16_t>& c, int quiet) {
    size_t n = 0;
    for (size_t i = 0; i + 1 < c.size(); i += 2)
        if (std::abs(c[i]) > quiet || std::abs(c[i + 1]) > quiet) ++n;
    return n;
}

class StreamTest : public SoundTest, public ::testing::WithParamInterface<const char*> {};

// Each file holds a quarter second of a 440 Hz tone at half scale.
TEST_P(StreamTest, CompressedFilesPlayRepeatAndPlayAgainAfterTheirEnd) {
    std::string path = put(GetParam(), corpus(GetParam()));
    jz3SoundBuffer b;
    ASSERT_EQ(b.load(path.c_str(), 0), 1);
    ASSERT_EQ(b.fdshow, 1);
    ASSERT_NE(b.mediacontrol, nullptr);
    EXPECT_EQ(b.isplayng(), 0);
    b.play(1);
    EXPECT_EQ(b.isplayng(), 1);
    advance(500);
    std::vector<int16_t> out = capture();
    EXPECT_GT(peak(out), 12000);
    EXPECT_LT(peak(out), 20000);
    size_t loud = loudframes(out, 2000);
    EXPECT_GT(loud, framesfor(200));
    EXPECT_LT(loud, framesfor(300));
    // At its end it still runs, and a new play starts it again.
    EXPECT_EQ(b.isplayng(), 1);
    plat::clearcapturedaudio();
    b.play(1);
    advance(500);
    EXPECT_NEAR(double(loudframes(capture(), 2000)), double(loud), double(framesfor(20)));
    // Three plays in all through the loop.
    plat::clearcapturedaudio();
    b.play(3);
    ticks(60, [&] { b.loop(); });
    EXPECT_NEAR(double(loudframes(capture(), 2000)), 3.0 * double(loud), double(framesfor(30)));
    EXPECT_EQ(b.repeat, 0);
    b.stop();
    EXPECT_EQ(b.isplayng(), 0);
}

INSTANTIATE_TEST_SUITE_P(Formats, StreamTest, ::testing::Values("tone.mp3", "tone.ogg", "tone.flac", "tone.mka", "tone.wma"));

TEST_F(SoundTest, RefusedContainersAndNamesOpenNothing) {
    std::string tone = put("tone.flac", corpus("tone.flac"));
    struct Case {
        const char* name;
        std::string content;
    } cases[] = {
        {"list.m3u8", "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\n" + tone + "\n#EXT-X-ENDLIST\n"},
        {"list.m3u", "#EXTM3U\n" + tone + "\n"},
        {"cat.ffconcat", "ffconcat version 1.0\nfile '" + tone + "'\n"},
        {"text.txt", "just some words\n"},
        {"noaudio.mkv", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string p = c.content.empty() ? put(c.name, corpus(c.name))
                                          : put(c.name, tqsnd::bytes(c.content.begin(), c.content.end()));
        jz3SoundBuffer b;
        EXPECT_EQ(b.load(p.c_str(), 0), 1);
        EXPECT_EQ(b.fdshow, 0);
        EXPECT_EQ(b.mediacontrol, nullptr);
        EXPECT_EQ(b.play(1), 1);
        EXPECT_EQ(b.isplayng(), 0);
    }
    // Names are file names, never addresses or protocols.
    const std::string names[] = {"concat:" + tone + "|" + tone, "file:" + tone, "http://127.0.0.1:9/x.mp3", "pipe:0",
                                 "subfile,,start,0,end,0,,:" + tone};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        jz3SoundBuffer b;
        EXPECT_EQ(b.load(name.c_str(), 0), 1);
        EXPECT_EQ(b.mediacontrol, nullptr);
    }
    // A file that happens to be called so is just a file.
    std::string odd = put("file:tone.flac", corpus("tone.flac"));
    jz3SoundBuffer b;
    b.load(odd.c_str(), 0);
    EXPECT_NE(b.mediacontrol, nullptr);
    advance(100);
    EXPECT_EQ(peak(capture()), 0);
}

TEST_F(SoundTest, IsPlayingOfADecodedFileAnswersAtOnce) {
    std::string path = put("tone.ogg", corpus("tone.ogg"));
    jz3SoundBuffer b;
    b.load(path.c_str(), 0);
    b.play(0);
    // No time passes on the test clock: the answer comes from the mixer's
    // state without waiting for the decoder.
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(b.isplayng(), 1);
    b.stop();
    EXPECT_EQ(b.isplayng(), 0);
    EXPECT_EQ(b.repeat, 0);
}

}  // namespace
