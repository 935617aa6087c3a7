// Music: segments and MIDI files played by segment players through the
// real synth, timed by the test clock.
#include <unistd.h>

#include <filesystem>

#include "soundtest.h"

namespace {

using tqsnd::sgtsource;

// At 120 bpm a quarter lasts 500 ms, so two quarters are 1536 ticks and 1000 ms. The expected
// times in the tests below follow from this.
constexpr int q = 768;  // ticks a quarter note

// One note on channel 0 (a piano) for the whole of a segment of quarters
// quarter notes at bpm.
sgtsource onenote(int quarters, double bpm = 120, int key = 60) {
    sgtsource s;
    s.length = quarters * q;
    s.tempos.push_back({0, bpm});
    s.timesigs.push_back({0, 4, 4, 4});
    tqsnd::sgtband band;
    band.instruments.push_back({0, 0, 0x1 | 0x20 | 0x40, 64, 110, 0, ""});
    s.bands.push_back(band);
    // The note is released q / 4 ticks before the segment ends. For two quarters that is 1536 -
    // 192 = 1344 ticks, or 875 ms at 120 bpm, so the last 125 ms hold only its release.
    s.items.push_back({0, quarters * q - q / 4, 0, 0, 0x90, uint8_t(key), 110});
    return s;
}

// A short click (closed hi-hat on the drum channel) at the start of a
// segment of quarters quarter notes.
sgtsource click(int quarters) {
    sgtsource s;
    s.length = quarters * q;
    s.tempos.push_back({0, 120});
    // The note is held for 96 ticks, 62.5 ms at 120 bpm. It is short enough that repeats 500 ms
    // apart are heard as separate onsets.
    s.items.push_back({0, q / 8, 9, 0, 0x90, 42, 127});
    return s;
}

class MusicTest : public SoundTest {
protected:
    // A file of the scratch folder as the system names it: backslashes.
    std::string path(const std::string& name) { return system(dir + "/" + name); }
    // The path as the system writes it: backslashes.
    static std::string system(std::string p) {
        // Replacing byte by byte cannot split a double-byte character: '/' is 2F, and CP932 trail
        // bytes start at 40.
        for (char& c : p)
            if (c == '/') c = '\\';
        return p;
    }
    // This asks about the segment m holds now. After another load it says nothing about a replaced
    // segment that still sounds. The performance must already exist.
    static bool playing(jz3DMusic& m) { return m.performance->isplaying(m.segment) == 1; }
};

// Each case is checked one millisecond before its end and again at its end, so an error of a
// single millisecond in tempo, loop or start handling fails the test.
TEST_F(MusicTest, ASegmentIsPlayingUntilExactlyItsLength) {
    struct Case {
        const char* name;
        sgtsource s;
        uint32_t ms;
    };
    sgtsource slow = onenote(3, 90);  // 3 quarters at 90: 2000 ms
    sgtsource change = onenote(4, 120);
    change.tempos.push_back({2 * q, 60});  // 2 at 120, then 2 at 60: 1000 + 2000 ms
    sgtsource looped = onenote(2, 120);    // 1000 ms, and the second half twice more
    // repeats counts the extra passes through the loop, not the total. Here 2 quarters plus 2
    // passes of 1 quarter make 4 quarters, 2000 ms.
    looped.repeats = 2;
    looped.loopstart = q;
    looped.loopend = 2 * q;
    sgtsource inner = onenote(4, 120);  // loop of the middle two quarters, once more
    // The loop spans two quarters and is passed once more: 4 + 2 = 6 quarters, 3000 ms.
    inner.repeats = 1;
    inner.loopstart = q;
    inner.loopend = 3 * q;
    sgtsource late = onenote(4, 120);  // starts at its second quarter
    // The quarter before the start is left out of the length, which leaves 3 quarters, 1500 ms.
    late.playstart = q;
    const Case cases[] = {
        {"120", onenote(2, 120), 1000},
        {"90", slow, 2000},
        {"tempo change", change, 3000},
        {"loop repeats", looped, 2000},
        {"inner loop", inner, 3000},
        {"play start", late, 1500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        put("seg.sgt", tqsnd::writesgt(c.s));
        jz3DMusic m;
        m.load(path("seg.sgt").c_str());
        ASSERT_NE(m.segment, nullptr);
        // The length in audio frames already includes tempo changes, loop passes and the play
        // start, so it can be checked before anything is played.
        EXPECT_NEAR(plat::musicsegmentframes(m.segment), framesfor(c.ms), 1e-6);
        m.play(1);
        // The segment counts as playing as soon as play returns, before the clock has moved.
        EXPECT_TRUE(playing(m));
        advance(c.ms - 1);
        EXPECT_TRUE(playing(m));
        advance(1);
        EXPECT_FALSE(playing(m));
    }
    // A failed load reports itself through message boxes, so an empty list shows that every load
    // above was quiet.
    EXPECT_TRUE(plat::messageboxes().empty());
}

TEST_F(MusicTest, TheSynthSoundsDuringNotesAndFallsSilentAfterwards) {
    put("note.sgt", tqsnd::writesgt(onenote(2)));
    jz3DMusic m;
    m.load(path("note.sgt").c_str());
    m.play(1);
    advance(500);
    EXPECT_GT(peak(capture()), 1000);
    // The note is released at 875 ms and the segment ends at 1000 ms. The long wait lets the
    // release die away, and the clear that follows keeps the earlier sound out of the last
    // measurement.
    advance(5000);
    plat::clearcapturedaudio();
    advance(100);
    EXPECT_EQ(peak(capture()), 0);
}

struct RepeatCase {
    int count;
    int plays;  // -1: without end
};

// Repeats happen only through loop, which the script type calls once a tick from its update. play
// starts the first pass, and loop starts the next when it finds the segment ended and repeats
// left.
TEST_F(MusicTest, RepeatCountsAreHeardAndTheLoopRestartsOnlyAfterTheEnd) {
    put("click.sgt", tqsnd::writesgt(click(1)));  // 500 ms
    for (RepeatCase c : {RepeatCase{1, 1}, RepeatCase{3, 3}, RepeatCase{0, -1}, RepeatCase{-2, -1}}) {
        SCOPED_TRACE(c.count);
        jz3DMusic m;
        m.load(path("click.sgt").c_str());
        plat::clearcapturedaudio();
        m.play(c.count);
        // repeat holds the plays still to come: 3 gives 2, 0 gives -1, -2 gives -3. Because of
        // this subtraction playcount raises INT_MIN by one before calling play, as it would
        // overflow otherwise.
        EXPECT_EQ(m.repeat, c.count - 1);
        ticks(300, [&] { m.loop(); });  // 5 s
        std::vector<int16_t> out = capture();
        // Each click dies down within 100 ms; they start 500 ms apart.
        int heard = onsets(out, framesfor(100), 200);
        if (c.plays > 0) {
            EXPECT_EQ(heard, c.plays);
            EXPECT_EQ(m.repeat, 0);
        } else {
            // Starts 500 ms apart would give 10 in 5 s. A restart waits for the next tick, up to
            // about 17 ms late each time, so the last one may fall outside the window.
            EXPECT_GE(heard, 9);
            EXPECT_LE(heard, 10);
            // A negative repeat is not counted down, so endless music keeps the value it started
            // with.
            EXPECT_EQ(m.repeat, c.count - 1);
            m.stop();
            // stop must clear repeat as well, or the next loop would find the music not playing
            // and start it again.
            EXPECT_EQ(m.repeat, 0);
            EXPECT_FALSE(playing(m));
        }
    }
}

// Each jz3DMusic plays on its own performance, so stopping one must leave the other sounding. Both
// segments last 4 s, longer than the whole test, so neither can end by itself and hide a mistake.
TEST_F(MusicTest, StopEndsOnlyItsOwnPerformanceAtOnce) {
    put("a.sgt", tqsnd::writesgt(onenote(8, 120, 60)));
    put("b.sgt", tqsnd::writesgt(onenote(8, 120, 67)));
    jz3DMusic a, b;
    a.load(path("a.sgt").c_str());
    b.load(path("b.sgt").c_str());
    a.play(0);
    b.play(0);
    advance(300);
    a.stop();
    EXPECT_FALSE(playing(a));
    EXPECT_TRUE(playing(b));
    plat::clearcapturedaudio();
    advance(300);
    EXPECT_GT(peak(capture()), 500);
    b.stop();
    plat::clearcapturedaudio();
    advance(300);
    // Exact silence straight after stop means that the note is cut off without a release tail.
    EXPECT_EQ(peak(capture()), 0);
}

// Loading replaces m's segment but does not stop the performance, which keeps its own hold on what
// it plays. The old segment therefore has to outlive m's reference to it.
TEST_F(MusicTest, LoadingWhileASegmentPlaysLetsItSoundOnToItsEnd) {
    put("long.sgt", tqsnd::writesgt(onenote(4)));  // 2 s
    put("short.sgt", tqsnd::writesgt(onenote(1, 120, 72)));
    // Held by pointer so that it can be destroyed in the middle of playback, while the fixture is
    // still running.
    auto m = std::make_unique<jz3DMusic>();
    m->load(path("long.sgt").c_str());
    m->play(1);
    advance(500);
    m->load(path("short.sgt").c_str());
    ASSERT_NE(m->segment, nullptr);
    EXPECT_FALSE(playing(*m));  // the new one has not been played
    plat::clearcapturedaudio();
    advance(500);
    EXPECT_GT(peak(capture()), 500);  // the old one sounds on
    // Loading again and again while it plays frees each one.
    for (int i = 0; i < 5; ++i) m->load(path(i % 2 ? "long.sgt" : "short.sgt").c_str());
    // The clock is now at 3000 ms, past the 2 s of the first segment. The last pass of the loop
    // loaded short.sgt, which is the one played next.
    advance(2000);
    m->play(1);
    EXPECT_TRUE(playing(*m));
    m->load(path("long.sgt").c_str());
    m.reset();  // destroyed while the replaced segment still plays
}

TEST_F(MusicTest, MidiFilesAndRmidPlayForTheirLength) {
    // Format 1: a tempo track (60 quarter notes a minute) and a note track;
    // the end of the last track at 192 ticks of 96: 2 s.
    tqsnd::smfsource s;
    s.format = 1;
    s.division = 96;
    s.tracks.push_back({{tqsnd::tempo(0, 1000000)}, true});
    // The deltas add up to 150 + 42 = 192 ticks. The end of track is written out by hand to place
    // it after the note off, so the writer is told not to add its own.
    s.tracks.push_back({{tqsnd::program(0, 0, 0), tqsnd::noteon(0, 0, 60, 100), tqsnd::noteoff(150, 0, 60),
                         {42, {0xFF, 0x2F, 0x00}}},
                        false});
    tqsnd::bytes smf = tqsnd::writesmf(s);
    put("song.mid", smf);
    put("song.rmi", tqsnd::writermid(smf));
    for (const char* name : {"song.mid", "song.rmi"}) {
        SCOPED_TRACE(name);
        jz3DMusic m;
        m.load(path(name).c_str());
        ASSERT_NE(m.segment, nullptr);
        plat::clearcapturedaudio();
        m.play(1);
        // A tempo of 1000000 microseconds a quarter at 96 ticks a quarter makes 192 ticks last
        // 2000 ms. The length comes from the end of track, not from the note off at about 1563 ms.
        advance(1999);
        EXPECT_TRUE(playing(m));
        EXPECT_GT(peak(capture()), 500);
        advance(1);
        EXPECT_FALSE(playing(m));
    }
}

TEST_F(MusicTest, MasterVolumeIsClampedAndAppliedAsGain) {
    put("v.sgt", tqsnd::writesgt(onenote(2)));
    // The same segment on fresh performances renders the same samples.
    auto render = [&](bool set, int32_t volume) {
        // A new object on each call keeps a volume set in one render from carrying over into the
        // next. The performance already exists after load, so the volume can be set before the
        // first sample is played.
        jz3DMusic m;
        m.load(path("v.sgt").c_str());
        if (set) {
            EXPECT_EQ(m.performance->setglobalparam(plat::perfparam::mastervolume, &volume, 4), 1);
        }
        plat::clearcapturedaudio();
        m.play(1);
        advance(400);
        m.stop();
        return capture();
    };
    std::vector<int16_t> full = render(false, 0);
    std::vector<int16_t> half = render(true, -600);
    ASSERT_EQ(full.size(), half.size());
    // Volumes are in hundredths of a decibel: -600 is -6 dB, a gain of about 0.501. The tolerance
    // of 1.5 allows for samples being whole numbers.
    double g = std::pow(10.0, -600 / 2000.0);
    for (size_t i = 0; i < full.size(); ++i) ASSERT_NEAR(half[i], full[i] * g, 1.5) << i;
    // The samples must be identical, so values beyond 2000 or below -20000 act just like those
    // limits.
    EXPECT_EQ(render(true, 5000), render(true, 2000));
    EXPECT_EQ(render(true, -30000), render(true, -20000));
    jz3DMusic m;
    int32_t v = 0;
    // The size must match the 32-bit value; 2 bytes are refused with 0.
    EXPECT_EQ(m.performance->setglobalparam(plat::perfparam::mastervolume, &v, 2), 0);
}

// With code set, load is expected to show two boxes, the code first and then the general message.
// With a null code only the general message appears.
struct BadCase {
    const char* name;
    tqsnd::bytes file;
    const char* code;  // the box shown before the general one, or none
};

TEST_F(MusicTest, DamagedFilesAreReportedAndLeaveNoSegment) {
    std::vector<BadCase> cases;
    tqsnd::smfsource good;
    good.tracks.push_back({{tqsnd::noteon(0, 0, 60, 100), tqsnd::noteoff(96, 0, 60)}, true});
    tqsnd::bytes smf = tqsnd::writesmf(good);
    // Builds a file that differs from the good one only in the events of its single track, so a
    // refusal can be traced to those events.
    auto smfwith = [&](std::vector<tqsnd::smfevent> events, bool end = true) {
        tqsnd::smfsource s = good;
        s.tracks[0].events = std::move(events);
        s.tracks[0].endoftrack = end;
        return tqsnd::writesmf(s);
    };
    tqsnd::bytes cut = smf;
    // The track chunk still states its full length, which now runs 6 bytes past the end of the
    // file.
    cut.resize(cut.size() - 6);
    cases.push_back({"midi cut short", cut, nullptr});
    // The data bytes 60 and 100 come first in the track, so there is no earlier status byte for
    // them to reuse.
    cases.push_back({"running status without a status", smfwith({{0, {60, 100}}}), nullptr});
    cases.push_back({"five-byte delta", smfwith({{0, {}}, {0, {0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 60, 100}}}), nullptr});
    cases.push_back({"tempo 0", smfwith({tqsnd::tempo(0, 0)}), nullptr});
    // The text event claims 7F = 127 bytes, far more than the track holds.
    cases.push_back({"meta longer than the track", smfwith({{0, {0xFF, 0x01, 0x7F, 'a'}}}), nullptr});
    cases.push_back({"system message", smfwith({{0, {0xF8}}}), nullptr});
    tqsnd::smfsource notracks;
    notracks.trackcount = 0xFFFF;
    cases.push_back({"huge track count, no tracks", tqsnd::writesmf(notracks), nullptr});
    tqsnd::smfsource zerodiv = good;
    zerodiv.division = 0;
    cases.push_back({"division 0", tqsnd::writesmf(zerodiv), nullptr});
    sgtsource seg = onenote(2);
    tqsnd::bytes sgt = tqsnd::writesgt(seg);
    tqsnd::bytes sgtcut = sgt;
    sgtcut.resize(sgt.size() / 2);
    cases.push_back({"segment cut short", sgtcut, nullptr});
    sgtsource zeroitem = seg;
    // A reader that steps by the stated item size would never advance with a size of 0.
    zeroitem.itemsize = 0;
    cases.push_back({"item size 0", tqsnd::writesgt(zeroitem), nullptr});
    sgtsource smallitem = seg;
    smallitem.itemsize = 8;
    cases.push_back({"item size too small", tqsnd::writesgt(smallitem), nullptr});
    sgtsource badtempo = seg;
    badtempo.tempos = {{0, 0.0}};
    cases.push_back({"tempo 0 in a segment", tqsnd::writesgt(badtempo), nullptr});
    sgtsource negative = seg;
    negative.length = -5;
    cases.push_back({"negative length", tqsnd::writesgt(negative), nullptr});
    tqsnd::bytes past = sgt;
    // Bytes 4 to 7 are the little-endian RIFF size. Setting the two low ones to FF makes it at
    // least 65535.
    past[4] = 0xFF;  // the form claims more than the file
    past[5] = 0xFF;
    cases.push_back({"size past the end", past, nullptr});
    cases.push_back({"not music", tqsnd::writewav({}), "DMUS_E_LOADER_FORMATNOTSUPPORTED"});
    cases.push_back({"empty", {}, "DMUS_E_LOADER_FORMATNOTSUPPORTED"});

    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        put("bad.sgt", c.file);
        // Boxes pile up across loads, so they are cleared to make the count below belong to this
        // case alone.
        plat::clearmessageboxes();
        jz3DMusic m;
        std::string p = path("bad.sgt");
        m.load(p.c_str());
        EXPECT_EQ(m.segment, nullptr);
        std::vector<plat::messageboxrecord> boxes = plat::messageboxes();
        // Damaged music that is still recognized by its form gives one box; data that is not music
        // at all gives the loader's code as well. The assertion also guards the indexing that
        // follows.
        ASSERT_EQ(boxes.size(), c.code ? 2u : 1u);
        if (c.code) {
            EXPECT_EQ(boxes[0].text, c.code);
            EXPECT_EQ(boxes[0].caption, "OK");
        }
        EXPECT_EQ(boxes.back().text, "セグメントファイルが読み込めませんでした。");
        EXPECT_EQ(boxes.back().caption, p);
        // Playing nothing is harmless.
        m.play(1);
        m.loop();
        m.stop();
    }
}

// The loader passes over a list it does not know as a whole, so tracks inside it are not found and
// the depth does not matter.
TEST_F(MusicTest, TracksHiddenInUnknownListsAreNotLookedFor) {
    // Lists nested deeper and deeper around the track list: the segment
    // loads with nothing to play and lasts its length.
    sgtsource deep = onenote(2);
    deep.nesting = 2000;
    put("deep.sgt", tqsnd::writesgt(deep));
    jz3DMusic m;
    m.load(path("deep.sgt").c_str());
    ASSERT_NE(m.segment, nullptr);
    m.play(1);
    // The tempo track is hidden along with the notes, so two quarters lasting 1000 ms shows that
    // the default tempo is 120.
    advance(999);
    EXPECT_TRUE(playing(m));
    advance(1);
    EXPECT_FALSE(playing(m));
    EXPECT_LE(peak(capture()), 1);  // the synth's dither, no more
}

// Runs each test with the scratch folder as the current directory, so relative paths resolve
// there. One segment lies in BGM and another beside it, which lets a test tell the two folders
// apart.
class MusicPathTest : public MusicTest {
protected:
    std::string old;
    void SetUp() override {
        // The base class goes first because the next steps need its scratch folder.
        MusicTest::SetUp();
        old = plat::getcurrentdirectory();
        ASSERT_EQ(plat::setcurrentdirectory(dir), 1);
        put("BGM/act01.sgt", tqsnd::writesgt(onenote(1)));
        put("top.sgt", tqsnd::writesgt(onenote(1)));
    }
    void TearDown() override {
        // The current directory belongs to the whole process, so it is put back for later tests,
        // before the base class tears down.
        plat::setcurrentdirectory(old);
        MusicTest::TearDown();
    }
};

TEST_F(MusicPathTest, PathsAreResolvedAgainstTheirFolderWithoutChangingDirectory) {
    const std::string cwd = plat::getcurrentdirectory();
    // Together these cover an exact path, one differing only in case, a bare file name and a path
    // with a parent step.
    const char* found[] = {"BGM\\act01.sgt", "bgm\\ACT01.SGT", "top.sgt", "BGM\\..\\top.sgt"};
    for (const char* p : found) {
        SCOPED_TRACE(p);
        jz3DMusic m;
        m.load(p);
        EXPECT_NE(m.segment, nullptr);
        EXPECT_EQ(plat::getcurrentdirectory(), cwd);
    }
    // A file name whose double-byte character ends in the byte of '\'.
    put(reinterpret_cast<const char*>(u8"BGM/ソ.sgt"), tqsnd::writesgt(onenote(1)));
    jz3DMusic so;
    // In CP932 this character is 83 5C, and 5C is also the backslash. A bytewise search for the
    // last separator would split inside it and look for a file named .sgt.
    so.load("BGM\\ソ.sgt");
    EXPECT_NE(so.segment, nullptr);
    // An absolute folder (as the app folder is written) is not joined to
    // the current directory again.
    jz3DMusic abs;
    abs.load((system(dir) + "\\BGM\\act01.sgt").c_str());
    EXPECT_NE(abs.segment, nullptr);
    EXPECT_TRUE(plat::messageboxes().empty());

    struct Case {
        std::string path;
        const char* code;
    } missing[] = {
        {"BGM\\none.sgt", "DMUS_E_LOADER_FAILEDOPEN"},
        {"act01.sgt", "DMUS_E_LOADER_FAILEDOPEN"},  // not in the current folder itself
        {"BGM\\", "E_INVALIDARG"},
        {"BGM\\" + std::string(300, 'a') + ".sgt", "E_INVALIDARG"},
        {std::string(5000, 'b') + "\\x.sgt", "E_INVALIDARG"},
    };
    // A usable path with no file behind it gives FAILEDOPEN. A path with no file name, a
    // 304-character name or a 5000-character folder gives E_INVALIDARG before any file is looked
    // for.
    for (const Case& c : missing) {
        // The trace is cut to 40 characters because the longest path has more than 5000.
        SCOPED_TRACE(c.path.substr(0, 40));
        plat::clearmessageboxes();
        jz3DMusic m;
        m.load(c.path.c_str());
        EXPECT_EQ(m.segment, nullptr);
        std::vector<plat::messageboxrecord> boxes = plat::messageboxes();
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_EQ(boxes[0].text, c.code);
        EXPECT_EQ(boxes[1].caption, c.path);
    }
}

// Five instruments name five collections, and only the one that really lies in the segment's own
// folder may be opened. The others step to the parent, do not exist, are absolute, or are a link
// leading outside.
TEST_F(MusicPathTest, InstrumentCollectionsAreTakenOnlyFromTheSegmentsFolder) {
    std::string gm = plat::gmsoundfont();
    ASSERT_FALSE(gm.empty());
    // A copy: a link that leads out of the runtime tree is not followed.
    std::filesystem::copy_file(gm, dir + "/BGM/Inst.sf2");
    ASSERT_EQ(::symlink(gm.c_str(), (dir + "/BGM/linked.sf2").c_str()), 0);
    put("secret.sf2", {});
    sgtsource s = onenote(1);
    // The case differs from the file Inst.sf2 on purpose: the lookup ignores case, and the path
    // checked below has the spelling on disk.
    s.bands[0].instruments[0].collection = "inst.sf2";
    tqsnd::sgtinstrument outside = s.bands[0].instruments[0];
    // Each further instrument gets a channel of its own, so channel 0, which holds the only note,
    // keeps the collection that is found.
    outside.pchannel = 1;
    outside.collection = "..\\secret.sf2";
    s.bands[0].instruments.push_back(outside);
    tqsnd::sgtinstrument missing = outside;
    missing.pchannel = 2;
    missing.collection = "none.dls";
    s.bands[0].instruments.push_back(missing);
    tqsnd::sgtinstrument rooted = outside;
    rooted.pchannel = 3;
    rooted.collection = "/etc/passwd";
    s.bands[0].instruments.push_back(rooted);
    tqsnd::sgtinstrument linked = outside;
    linked.pchannel = 4;
    linked.collection = "linked.sf2";
    s.bands[0].instruments.push_back(linked);
    put("BGM/inst.sgt", tqsnd::writesgt(s));
    jz3DMusic m;
    m.load("BGM\\inst.sgt");
    // Collections that are refused or missing do not make the load fail.
    ASSERT_NE(m.segment, nullptr);
    std::vector<std::string> found = plat::musicsegmentcollections(m.segment);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], dir + "/BGM/Inst.sf2");
    plat::clearcapturedaudio();
    m.play(1);
    advance(300);
    EXPECT_GT(peak(capture()), 500);
}

TEST_F(MusicTest, AMidiFileAsASoundPlaysThroughItsOwnSynth) {
    tqsnd::smfsource s;
    s.division = 96;
    s.tracks.push_back({{tqsnd::noteon(0, 0, 64, 110), tqsnd::noteoff(96, 0, 64)}, true});
    std::string p = system(put("jingle.mid", tqsnd::writesmf(s)));
    jz3SoundBuffer b;
    ASSERT_EQ(b.load(p.c_str(), 0), 1);
    // A MIDI file goes through the media stream side of the sound buffer, shown by fdshow and a
    // media control, not through the wave reader.
    EXPECT_EQ(b.fdshow, 1);
    ASSERT_NE(b.mediacontrol, nullptr);
    b.play(2);
    // With no tempo event the file plays at the MIDI default of 120 bpm, so its 96 ticks last 500
    // ms, about as long as these 30 ticks.
    ticks(30, [&] { b.loop(); });
    EXPECT_GT(peak(capture()), 500);
    EXPECT_EQ(b.isplayng(), 1);
    // Played to its end (and its tails) twice, then stays running silent.
    ticks(600, [&] { b.loop(); });
    EXPECT_EQ(b.repeat, 0);
    // The capture has not been cleared since play, so the count takes in both passes, including
    // the one heard during the first 30 ticks.
    EXPECT_EQ(onsets(capture(), framesfor(200), 30), 2);
    b.stop();
    EXPECT_EQ(b.isplayng(), 0);
}

}  // namespace
