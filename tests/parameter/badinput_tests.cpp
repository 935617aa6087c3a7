// Files the game never had: schedule.ini, hs.ini and the animation files
// missing, empty, binary or absurd, damaged pictures and fonts, a log or a
// game folder that cannot be written, and a short saved record.  Every case
// runs on without a crash or a hang, and shows what the rules give.
#include <fcntl.h>
#include <sys/stat.h>

#include "hstest.h"

using namespace hstest;

namespace {

class BadInput : public HSTest {
protected:
    // Runs the calendar from a day to its input frame and opens the
    // parameter screen; false when either never happens.
    bool calendarandparameters(int day) {
        if (!startcalendar(float(day)) || toinput() < 0) return false;
        click(550, 80);
        CHSObject* o = hsobject();
        if (ticksuntil([&] { return o->parameter.shown == 1; }, 200) < 0) return false;
        moveto(260, 220);  // the left detail panel
        tick(3);
        click(300, 440);
        return toinput() >= 0;
    }
    // A file written long ago (its cached copy is trusted by identity).
    void age(const std::string& file) {
        struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, (game / file).c_str(), times, 0), 0);
    }
};

struct iniscase {
    const char* what;
    std::string bytes;  // "<none>": no file
    int events;
    int retvalue;
};

// The case's name in test listings.
void PrintTo(const iniscase& c, std::ostream* os) { *os << c.what; }

class BadSchedule : public BadInput, public ::testing::WithParamInterface<iniscase> {};
class BadStore : public BadInput, public ::testing::WithParamInterface<iniscase> {};

// A literal's bytes, NUL bytes included.
template <size_t N>
std::string bytes(const char (&s)[N]) {
    return std::string(s, N - 1);
}

std::string event(int n, int day, int ret) {
    return "[EVENT:" + std::to_string(n) + "]\r\nFlag=1\r\nImage=Images\\schedule\\check.cmp\r\nX=100\r\nY=410\r\nDay=" +
           std::to_string(day) + "\r\nRetValue=" + std::to_string(ret) + "\r\n";
}

const iniscase schedulecases[] = {
    {"missing", "<none>", 0, 0},
    {"empty", "", 0, 0},
    {"binary", bytes("\x00\xFF\xFE[EVENT:0\x00]\n\x81\nFlag=\x01\n"), 0, 0},
    // A number ends at its first non-digit; a name at its NUL.
    {"NUL bytes in values", bytes("[EVENT:0]\nFlag=1\x00\nImage=Images\\schedule\\check.cmp\x00x\nDay=5\nRetValue=3\n"), 1, 3},
    {"CR-only lines", "[EVENT:0]\rFlag=1\rImage=Images\\schedule\\check.cmp\rDay=5\rRetValue=3\r", 0, 0},
    {"a 100 kB line", "[EVENT:0]\r\nFlag=1\r\nImage=" + std::string(100000, 'x') + "\r\nDay=5\r\nRetValue=3\r\n", 1, 3},
    {"duplicate sections", event(0, 5, 3) + event(0, 5, 4) + event(1, 5, 6), 2, 6},
    {"huge and negative numbers",
     "[EVENT:0]\r\nFlag=4294967297\r\nImage=Images\\schedule\\check.cmp\r\nX=99999999999\r\nY=-2147483649\r\n"
     "Day=5\r\nRetValue=-2147483648\r\n",
     1, -2147483647 - 1},
};

}  // namespace

TEST_P(BadSchedule, TheCalendarRunsWithWhatTheFileGives) {
    const iniscase& c = GetParam();
    std::filesystem::remove(game / "data" / "schedule.ini");
    if (std::string(c.bytes) != "<none>") putgame("data/schedule.ini", c.bytes);
    ASSERT_TRUE(calendarandparameters(5));
    CHSObject* o = hsobject();
    EXPECT_EQ(int(o->schedule.events.size()), c.events);
    EXPECT_EQ(o->schedule.retvalue, c.retvalue);
}
INSTANTIATE_TEST_SUITE_P(Files, BadSchedule, ::testing::ValuesIn(schedulecases));

TEST_F(BadInput, TheEventListStopsAtTenThousand) {
    // Events 0 to 9999 are off; event 10000 would be on, with a result.
    std::string ini = event(0, 5, 1) + event(1, 6, 2);
    for (int n = 2; n < 10000; ++n) ini += "[EVENT:" + std::to_string(n) + "]\r\nFlag=0\r\n";
    ini += event(10000, 5, 77);
    putgame("data/schedule.ini", ini);
    age("data/schedule.ini");
    ASSERT_TRUE(startcalendar(5));
    tick(2);
    CHSObject* o = hsobject();
    EXPECT_EQ(o->schedule.events.size(), 2u);
    EXPECT_EQ(o->schedule.retvalue, 1);  // event 10000 is never read
}

TEST_F(BadInput, AMillionSectionsEndTheListWithoutAHang) {
    std::string ini;
    ini.reserve(20 << 20);
    for (int n = 0; n < 1000000; ++n) ini += "[EVENT:" + std::to_string(n) + "]\nFlag=0\n";
    putgame("data/schedule.ini", ini);
    age("data/schedule.ini");
    ASSERT_TRUE(startcalendar(5));
    tick(2);
    CHSObject* o = hsobject();
    EXPECT_EQ(o->schedule.active, 1);
    EXPECT_TRUE(o->schedule.events.empty());
}

namespace {
const iniscase storecases[] = {
    {"missing", "<none>", 0, 0},
    {"empty", "", 0, 0},
    {"binary", bytes("\xFF\x00[N_STATUS]\x81\n\x00level=\xFF\n"), 0, 0},
    {"CR-only lines", "[N_STATUS]\rlevel=3\racting=50\rmax_acting=100\r", 0, 0},
    {"a 100 kB line", "[N_STATUS]\r\nacting=" + std::string(100000, '7') + "\r\n", 0, 0},
    {"huge and negative numbers",
     "[N_STATUS]\r\nlevel=-2147483648\r\nacting=2147483647\r\nmax_acting=2147483647\r\ncharm=-2147483648\r\n"
     "max_charm=-1\r\nlove=99999999999999\r\nmax_love=0x7fffffff\r\n[S_STATUS]\r\nlevel=2147483647\r\n",
     0, 0},
    {"duplicate sections", "[N_STATUS]\r\nacting=10\r\n[N_STATUS]\r\nacting=20\r\n", 0, 0},
};
}  // namespace

TEST_P(BadStore, TheParameterScreenShowsWhatTheFileGives) {
    const iniscase& c = GetParam();
    std::filesystem::remove(game / "data" / "hs.ini");
    if (std::string(c.bytes) != "<none>") putgame("data/hs.ini", c.bytes);
    ASSERT_TRUE(calendarandparameters(5));
    // Levels without a picture draw nothing; the library reports the file.
    for (auto& b : boxes()) EXPECT_NE(b.text.find("Lv"), std::string::npos) << b.text;
}
INSTANTIATE_TEST_SUITE_P(Files, BadStore, ::testing::ValuesIn(storecases));

TEST_F(BadInput, BrokenAnimationsPicturesAndFonts) {
    putgame("data/param_face_nalume.ani", "[COMMON]\r\nPatternNumber=3\r\n");  // no picture
    putgame("data/param_dot_nalume.ani", "[COMMON]\r\nImage=Images\\parameter\\dot_nalume.cmp\r\nPatternNumber=99999\r\n");
    std::filesystem::remove(game / "data" / "param_dot_sufela.ani");
    putgame("Images/schedule/back9.cmp", "CMP but not really");
    putgame("Images/parameter/back.cmp", std::string(5, '\xFF'));
    putgame("font/parameter_s.fnt", "short");
    std::filesystem::remove(game / "font" / "parameter_l.fnt");
    std::filesystem::remove(game / "Images" / "schedule" / "check.cmp");
    ASSERT_TRUE(calendarandparameters(10));
    CHSObject* o = hsobject();
    // The screen went on without the players that did not load.
    click(550, 80);
    ASSERT_GE(ticksuntil([&] { return o->parameter.shown == 1; }, 200), 0);
    // Left faces and both dots are gone; the right faces play.
    for (int i : {0, 2, 4, 6, 7}) EXPECT_EQ(o->parameter.animations[size_t(i)]->sprite, nullptr) << i;
    for (int i : {1, 3, 5}) EXPECT_NE(o->parameter.animations[size_t(i)]->sprite, nullptr) << i;
    tick();
    EXPECT_EQ(pixel(266, 94), 0);  // no face, no background picture: black
    EXPECT_EQ(pixel(351, 134), px("Images\\parameter\\face_sufela.cmp", o->parameter.animations[3]->current));
}

TEST_F(BadInput, ALogAndAGameFolderThatCannotBeWritten) {
    std::filesystem::create_directories(game / "log.txt");  // the log is a folder
    ASSERT_TRUE(startapp(R"(
        decl HS                 ; 0
        decl Waiter             ; 1
        decl Number             ; 2  the test's signal
        invokem mod:1, 1, 1
        invokem mod:0, 0, 99
        invokef trace, 1
wait:   invokem mod:1, 1, 1
        assign mod:2, mod:2
        jz mod:2, wait
        invokem mod:0, 5, 0, 12
        invokem mod:0, 9
        invokem mod:0, 1, 3, 1
        invokem mod:0, 0, 5
        invokef trace, 2
    )" + hold(1)));
    ASSERT_GE(ticksuntil([&] { return !traces().empty(); }, 10), 0);
    EXPECT_TRUE(std::filesystem::is_directory(game / "log.txt"));
    // The whole game folder goes: writes fail quietly, the calendar starts
    // without its pictures.
    std::filesystem::remove_all(game);
    static_cast<Number*>(var(1, 2))->value = 1;
    ASSERT_GE(ticksuntil([&] { return traces().size() == 2; }, 10), 0);
    EXPECT_FALSE(std::filesystem::exists(game));
    EXPECT_EQ(hsobject()->schedule.active, 1);
    ASSERT_GE(toinput(), 0);
}

TEST_F(BadInput, AShortSavedRecordEndsTheRestore) {
    ASSERT_TRUE(startapp(R"(
        decl HS                 ; 0
        decl Waiter             ; 1
        decl Number             ; 2  the test's signal
        invokem mod:0, 10, 0
        invokef save, 1
        invokef trace, 1
wait:   invokem mod:1, 1, 1
        assign mod:2, mod:2
        jz mod:2, wait
        setf mod:2, 0
        invokef load, 1
        jmp wait
    )"));
    ASSERT_GE(ticksuntil([&] { return !traces().empty(); }, 10), 0);
    // The slot up to the HS record's first byte.
    std::vector<uint8_t> slot = readfile("data001.dat");
    size_t at = 4;
    auto u16 = [&](size_t p) { return size_t(slot[p] | slot[p + 1] << 8); };
    const size_t modules = u16(at + 2);
    at += 4;
    for (size_t m = 0; m < modules; ++m) at += 1 + slot[at] + 2;
    const size_t calls = u16(at);
    at += 2 + calls * 10 + 4;
    ASSERT_EQ(u16(at), size_t(hstype));
    slot.resize(at + 2 + 4 + 1);
    writefile("data001.dat", slot);
    static_cast<Number*>(var(1, 2))->value = 1;
    EXPECT_GE(ticksuntil([&] { return running() == nullptr; }, 20), 0);
}
