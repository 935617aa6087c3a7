// CD audio from track files: the command parser, the track lookup and the
// drive queries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/cd.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "resetlayer.h"
#include "soundtools/soundtools.h"
#include "tempdir.h"

namespace {

// Gives each test an app folder without a cdda folder in it. The track folder stands for the disc,
// so a test that needs one creates it, directly or through opendevice().
class CdTest : public testsupport::scratchdir {
protected:
    void SetUp() override {
        scratchdir::SetUp();
        // The CD state sits behind free functions and outlives a fixture. It is reset before and
        // after each test, or an open device and the recorded commands would carry over.
        plat::resetcd();
        plat::setcdfolder("app\\");
        std::filesystem::create_directories("app");
    }
    void TearDown() override {
        plat::resetcd();
        scratchdir::TearDown();
    }
    // Passes no reply buffer and no notify window; the result is the MCI error code, 0 for
    // success.
    static uint32_t send(const std::string& c) { return plat::mcisendstring(c.c_str(), nullptr, 0, nullptr); }
    // A failed ASSERT here returns from this helper only; the calling test or SetUp carries on.
    void opendevice() {
        std::filesystem::create_directories("app/cdda");
        ASSERT_EQ(send("open cdaudio"), 0u);
        ASSERT_EQ(send("set cdaudio time format tmsf"), 0u);
    }
};

}  // namespace

TEST_F(CdTest, OpenNeedsTheTrackFolderAndHappensOnce) {
    // The failed open leaves the device closed, which is why the stop after it finds no device by
    // that name.
    EXPECT_EQ(send("open cdaudio"), uint32_t(plat::MCIERR_CANNOT_LOAD_DRIVER));
    EXPECT_EQ(send("stop cdaudio"), uint32_t(plat::MCIERR_INVALID_DEVICE_NAME));
    std::filesystem::create_directories("app/cdda");
    EXPECT_EQ(send("open cdaudio"), 0u);
    EXPECT_EQ(send("open cdaudio"), uint32_t(plat::MCIERR_DEVICE_OPEN));
    EXPECT_EQ(send("close cdaudio"), 0u);
    EXPECT_EQ(send("stop cdaudio"), uint32_t(plat::MCIERR_INVALID_DEVICE_NAME));
    EXPECT_EQ(send("open cdaudio"), 0u);
    // Every command is recorded, failed ones too.
    EXPECT_EQ(plat::mcicommands(),
              (std::vector<std::string>{"open cdaudio", "stop cdaudio", "open cdaudio", "open cdaudio", "close cdaudio",
                                        "stop cdaudio", "open cdaudio"}));
}

TEST_F(CdTest, CommandsOutsideTheKnownSetAreErrors) {
    opendevice();
    struct row {
        const char* command;
        uint32_t result;
    };
    // All rows run in turn on one open device, so no row may close it. The syntax is checked
    // before the track: "from 1 to 2 wait" reports the keyword although there is no track 1. The
    // pairs 0 to 1 and 100 to 101 are consecutive, so they pass the whole-track rule and fail on
    // the track number. In 32 bits 2147483647 + 1 would wrap to -2147483648, and that row makes
    // sure such a pair does not count as consecutive.
    const row rows[] = {
        {"", plat::MCIERR_UNRECOGNIZED_COMMAND},
        {"   ", plat::MCIERR_UNRECOGNIZED_COMMAND},
        {"pause cdaudio", plat::MCIERR_UNRECOGNIZED_COMMAND},
        {"status cdaudio number of tracks", plat::MCIERR_UNRECOGNIZED_COMMAND},
        {"stop", plat::MCIERR_MISSING_PARAMETER},
        {"stop waveaudio", plat::MCIERR_INVALID_DEVICE_NAME},
        {"play cdaudio2 from 1 to 2", plat::MCIERR_INVALID_DEVICE_NAME},
        {"stop cdaudio wait", plat::MCIERR_UNRECOGNIZED_KEYWORD},
        {"set cdaudio time format msf", plat::MCIERR_UNSUPPORTED_FUNCTION},
        {"set cdaudio time format", plat::MCIERR_MISSING_PARAMETER},
        {"set cdaudio door open now", plat::MCIERR_UNRECOGNIZED_KEYWORD},
        {"play cdaudio from 1", plat::MCIERR_MISSING_PARAMETER},
        {"play cdaudio to 1 from 2", plat::MCIERR_UNRECOGNIZED_KEYWORD},
        {"play cdaudio from 1 to 2 wait", plat::MCIERR_UNRECOGNIZED_KEYWORD},
        {"play cdaudio from 1 to 2 notify wait", plat::MCIERR_UNRECOGNIZED_KEYWORD},
        {"play cdaudio from x to 2", plat::MCIERR_BAD_INTEGER},
        {"play cdaudio from 1.5 to 2", plat::MCIERR_BAD_INTEGER},
        {"play cdaudio from 1 to 2x", plat::MCIERR_BAD_INTEGER},
        {"play cdaudio from 99999999999 to 2", plat::MCIERR_BAD_INTEGER},
        {"play cdaudio from - to 2", plat::MCIERR_BAD_INTEGER},
        // Only whole tracks, from one to the next.
        {"play cdaudio from 1 to 3", plat::MCIERR_UNSUPPORTED_FUNCTION},
        {"play cdaudio from 2 to 1", plat::MCIERR_UNSUPPORTED_FUNCTION},
        {"play cdaudio from 2147483647 to -2147483648", plat::MCIERR_UNSUPPORTED_FUNCTION},
        // No such track file.
        {"play cdaudio from 5 to 6", plat::MCIERR_OUTOFRANGE},
        {"play cdaudio from 0 to 1", plat::MCIERR_OUTOFRANGE},
        {"play cdaudio from -1 to 0", plat::MCIERR_OUTOFRANGE},
        {"play cdaudio from 100 to 101", plat::MCIERR_OUTOFRANGE},
        // Known commands in any letter case, with any blanks.
        {"  SET   CDAudio Time FORMAT tmsf  ", 0},
        {"Stop CDAUDIO", 0},
    };
    // EXPECT lets the remaining rows run after a mismatch, and the quotes make blank commands
    // visible in the message.
    for (const row& r : rows) EXPECT_EQ(send(r.command), r.result) << '"' << r.command << '"';
    // The device is still open and in the track format.
    EXPECT_EQ(send("play cdaudio from 5 to 6 notify"), uint32_t(plat::MCIERR_OUTOFRANGE));
}

TEST_F(CdTest, PlayNeedsTheTrackFormat) {
    std::filesystem::create_directories("app/cdda");
    // The file has to exist, so that the first play can fail only for the missing time format and
    // the later one only for the contents.
    put("app/cdda/track01.wav", "not a wave file");
    ASSERT_EQ(send("open cdaudio"), 0u);
    EXPECT_EQ(send("play cdaudio from 1 to 2"), uint32_t(plat::MCIERR_UNSUPPORTED_FUNCTION));
    ASSERT_EQ(send("set cdaudio time format tmsf"), 0u);
    // A damaged track file cannot be played.
    EXPECT_EQ(send("play cdaudio from 1 to 2 notify"), uint32_t(plat::MCIERR_HARDWARE));
    // Closing forgets the format.
    ASSERT_EQ(send("close cdaudio"), 0u);
    ASSERT_EQ(send("open cdaudio"), 0u);
    // Had the format survived the close, this would report MCIERR_HARDWARE for the damaged file,
    // as above.
    EXPECT_EQ(send("play cdaudio from 1 to 2"), uint32_t(plat::MCIERR_UNSUPPORTED_FUNCTION));
}

TEST_F(CdTest, TrackFiles) {
    // Two names fit track 3, and "TRACK03.flac" wins because 'T' (0x54) sorts before 't' (0x74).
    // The others are near misses: one digit, three digits, no extension, and a folder named like a
    // track.
    put("app/cdda/track03.wav", "x");
    put("app/cdda/TRACK03.flac", "x");
    put("app/cdda/track3.wav", "x");
    put("app/cdda/track030.wav", "x");
    put("app/cdda/track07", "x");
    put("app/cdda/Track12.Ogg", "x");
    std::filesystem::create_directories("app/cdda/track09.wav");
    struct row {
        int track;
        std::string file;
    };
    // Two digits, letters in any case, the first name in byte order.
    const row rows[] = {{3, "app\\cdda\\TRACK03.flac"}, {12, "app\\cdda\\Track12.Ogg"}, {7, ""}, {9, ""},
                        {30, ""}, {1, ""}, {0, ""}, {100, ""}, {-3, ""}};
    for (const row& r : rows) EXPECT_EQ(plat::cdtrackfile("app\\", r.track), r.file) << r.track;
    // The folder's own letter case does not matter either.
    std::filesystem::rename("app/cdda", "app/CDDA");
    // The result spells the folder "cdda" whatever its case on disk, while the file name keeps its
    // own letters.
    EXPECT_EQ(plat::cdtrackfile("app\\", 12), "app\\cdda\\Track12.Ogg");
    EXPECT_EQ(plat::cdtrackfile("elsewhere\\", 12), "");
}

TEST_F(CdTest, DriveTypesAndLabel) {
    // The starting text shows whether a failed query writes to the buffer: it must still be there
    // after the first call.
    char label[256] = "untouched";
    EXPECT_EQ(plat::getdrivetype("E:\\"), plat::DRIVE_NO_ROOT_DIR);
    EXPECT_EQ(plat::getdrivetype("C:\\"), plat::DRIVE_FIXED);
    EXPECT_EQ(plat::getvolumeinformation("E:\\", label, sizeof label), 0);
    EXPECT_STREQ(label, "untouched");

    std::filesystem::create_directories("app/cdda");
    EXPECT_EQ(plat::getdrivetype("E:\\"), plat::DRIVE_CDROM);
    EXPECT_EQ(plat::getdrivetype("e:\\"), plat::DRIVE_CDROM);
    // Only the full root form, letter, colon and backslash, names the drive; a bare "E:" or a path
    // below the root does not.
    for (const char* other : {"D:\\", "F:\\", "Z:\\", "E:", "E:\\x", "", "E"})
        EXPECT_EQ(plat::getdrivetype(other), plat::DRIVE_NO_ROOT_DIR) << other;
    EXPECT_EQ(plat::getdrivetype(nullptr), plat::DRIVE_NO_ROOT_DIR);
    // Without label.txt the label is empty.
    EXPECT_EQ(plat::getvolumeinformation("E:\\", label, sizeof label), 1);
    EXPECT_STREQ(label, "");
    put("app/cdda/label.txt", "MY DISC 01\r\nsecond line\r\n");
    // Only the first line counts, and its CR LF is not part of the label.
    EXPECT_EQ(plat::getvolumeinformation("E:\\", label, sizeof label), 1);
    EXPECT_STREQ(label, "MY DISC 01");
    // Cut to the buffer.
    char small[5] = {};
    EXPECT_EQ(plat::getvolumeinformation("E:\\", small, sizeof small), 1);
    // Five bytes hold four characters and the terminating zero.
    EXPECT_STREQ(small, "MY D");
    EXPECT_EQ(plat::getvolumeinformation("F:\\", label, sizeof label), 0);

    // Another letter for the drive.
    plat::setcddriveletter('d');
    // Setting the letter moves the drive and does not add a second one, so E: is gone afterwards.
    // A lower-case letter is accepted.
    EXPECT_EQ(plat::getdrivetype("D:\\"), plat::DRIVE_CDROM);
    EXPECT_EQ(plat::getdrivetype("E:\\"), plat::DRIVE_NO_ROOT_DIR);
    EXPECT_EQ(plat::getvolumeinformation("D:\\", label, sizeof label), 1);
}

namespace {

// Notify windows that keep the MM_MCINOTIFY flags they are sent.
std::vector<std::pair<plat::hwnd, plat::wparam>> notices;

// A window procedure is a plain function with no access to the fixture, so it records into the
// file-level list, which SetUp empties. Other messages must go on to defwindowproc, window
// creation included.
plat::lresult noticeproc(plat::hwnd w, uint32_t message, plat::wparam wp, plat::lparam lp) {
    if (message == plat::MM_MCINOTIFY) {
        notices.push_back({w, wp});
        return 0;
    }
    return plat::defwindowproc(w, message, wp, lp);
}

// Adds two windows, so that a test can tell whose play a notice belongs to, and a real 50 ms track
// 2 on an opened device.
class CdNoticeTest : public CdTest {
protected:
    plat::hwnd a = nullptr, b = nullptr;
    void SetUp() override {
        CdTest::SetUp();
        plat::resetaudio();
        plat::wndclass wc;
        wc.lpfnWndProc = noticeproc;
        wc.lpszClassName = "cd notice test";
        plat::registerclass(wc);
        a = plat::createwindowex(0, "cd notice test", "a", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        b = plat::createwindowex(0, "cd notice test", "b", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        // Cleared after the windows exist, so each test starts from an empty list whatever an
        // earlier one left in it.
        notices.clear();
        tqsnd::wavsource w;
        w.samples.assign(2205, 5000);  // 50 ms
        tqsnd::bytes track = tqsnd::writewav(w);
        put("app/cdda/track02.wav", std::string(track.begin(), track.end()));
        opendevice();
    }
    void TearDown() override {
        // The device is reset while the windows still exist, and they are destroyed before their
        // class is unregistered, since a class with live windows cannot be removed. A test that
        // destroys a window itself must set its pointer to null, or it would be destroyed twice
        // here.
        plat::resetcd();
        if (a) plat::destroywindow(a);
        if (b) plat::destroywindow(b);
        plat::unregisterclass("cd notice test", nullptr);
        drainqueue();
        plat::resetaudio();
        CdTest::TearDown();
    }
    // The default plays track 2 whole; w is the window that is to get the notice.
    static uint32_t play(plat::hwnd w, const char* c = "play cdaudio from 2 to 3 notify") {
        return plat::mcisendstring(c, nullptr, 0, w);
    }
    // Moves the clock on and looks for ended tracks, as the program's
    // ticks do.
    static void ticks(int n) {
        for (int i = 0; i < n; ++i) {
            // The order matters: the clock must pass the end of the track before mcinotices() can
            // find it, and the notice it posts reaches noticeproc only when the queue is pumped.
            plat::advanceclock(17);
            plat::mcinotices();
            pumpqueue();
        }
    }
};

}  // namespace

TEST_F(CdNoticeTest, TheEndOfATrackNotifiesItsWindowOnce) {
    ASSERT_EQ(play(a), 0u);
    // Two ticks are 34 ms, short of the 50 ms track; the ten after them bring it to 204 ms, well
    // past the end.
    ticks(2);
    EXPECT_TRUE(notices.empty());
    ticks(10);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].first, a);
    EXPECT_EQ(notices[0].second, plat::MCI_NOTIFY_SUCCESSFUL);
    // A play without "notify" or without a window tells nobody.
    ASSERT_EQ(play(a, "play cdaudio from 2 to 3"), 0u);
    // This play also replaces the one before it, which asked for no notice, so that replacement is
    // silent as well.
    ASSERT_EQ(play(nullptr), 0u);
    ticks(12);
    EXPECT_EQ(notices.size(), 1u);
}

TEST_F(CdNoticeTest, ANewPlaySupersedesAndAStopAborts) {
    ASSERT_EQ(play(a), 0u);
    ticks(1);
    // Only 17 ms have passed, so the first track is still playing. The superseded notice goes to
    // the window of the old play, not the new one.
    ASSERT_EQ(play(b), 0u);
    // Pumping is enough here: the play command posts this notice itself, without a call to
    // mcinotices().
    pumpqueue();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], (std::pair<plat::hwnd, plat::wparam>{a, plat::MCI_NOTIFY_SUPERSEDED}));
    // The stop names no window; the aborted notice still goes to b, which the play command gave.
    ASSERT_EQ(plat::mcisendstring("stop cdaudio", nullptr, 0, nullptr), 0u);
    pumpqueue();
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[1], (std::pair<plat::hwnd, plat::wparam>{b, plat::MCI_NOTIFY_ABORTED}));
    // Nothing plays any more: no end comes.
    ticks(12);
    EXPECT_EQ(notices.size(), 2u);
    // A failed play leaves the one under way alone.
    ASSERT_EQ(play(a), 0u);
    // There is no track 7 file. That the play for a survived is seen below, where closing the
    // device aborts it and tells a.
    EXPECT_EQ(play(b, "play cdaudio from 7 to 8 notify"), uint32_t(plat::MCIERR_OUTOFRANGE));
    ASSERT_EQ(plat::mcisendstring("close cdaudio", nullptr, 0, nullptr), 0u);
    pumpqueue();
    ASSERT_EQ(notices.size(), 3u);
    EXPECT_EQ(notices[2], (std::pair<plat::hwnd, plat::wparam>{a, plat::MCI_NOTIFY_ABORTED}));
}

TEST_F(CdNoticeTest, ANoticeForAWindowThatIsGoneIsDropped) {
    ASSERT_EQ(play(a), 0u);
    // The window goes while its track is still playing, so the end is found only when there is
    // nobody left to tell.
    plat::destroywindow(a);
    a = nullptr;
    ticks(12);
    EXPECT_TRUE(notices.empty());
    // Posted before the window went: dropped at delivery.
    ASSERT_EQ(play(b), 0u);
    ticks(2);
    // 34 ms plus 60 ms is past the end of the track. ticks() is not used for this step because it
    // would also pump the queue and deliver the notice before the window is destroyed.
    plat::advanceclock(60);
    plat::mcinotices();
    plat::destroywindow(b);
    b = nullptr;
    pumpqueue();
    EXPECT_TRUE(notices.empty());
}
