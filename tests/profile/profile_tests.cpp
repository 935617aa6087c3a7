// Ini files: reads by the documented rules, writes checked byte for byte
// before and after, failures that leave the file alone, and the cache that
// still sees edits made behind its back.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/profile.h"
#include "platform/strings.h"
#include "tempdir.h"

using testsupport::u8s;

namespace {

class Profile : public testsupport::scratchdir {};

// Keys of every kind the reader meets; CP932 bytes are written as escapes
// where the byte values matter ("\x83\x41" is a character whose trail byte
// is 'A').
const std::string sample =
    "; leading comment\r\n"
    "orphan=before any section\r\n"
    "[Main]\r\n"
    "  Key = Value  \r\n"
    "quoted=\"  spaced  \"\r\n"
    "single='x'\r\n"
    "mismatch=\"x'\r\n"
    "lonequote=\"\r\n"
    "empty=\r\n"
    "blank=   \r\n"
    "qempty=\"\"\r\n"
    "key=second spelling loses\r\n"
    ";hidden=commented out\r\n"
    "noequals\r\n"
    "inner = a = b \r\n"
    "semi=x ; not a comment\r\n"
    "[main]\r\n"
    "Key=duplicate section loses\r\n"
    "onlyhere=in the duplicate\r\n"
    "[\x83\x5C" "A]\n"
    "k=dbcs name\n"
    "[\x83\x41]\n"
    "k=trail byte A\n"
    "[  Spaced  ]\n"
    "k=trimmed name\n"
    "[Tail]\r"
    "\n"
    "last=no newline";

TEST_F(Profile, StringReads) {
    put("t.ini", sample);
    struct row {
        const char* section;
        const char* key;
        std::string expected;
    };
    const row rows[] = {
        {"Main", "Key", "Value"},
        {"MAIN", "KEY", "Value"},                      // ASCII letters fold in both names
        {"main", "quoted", "  spaced  "},              // one pair of quotes dropped, inside kept
        {"Main", "single", "x"},
        {"Main", "mismatch", "\"x'"},                  // quotes that do not match stay
        {"Main", "lonequote", "\""},
        {"Main", "empty", ""},
        {"Main", "blank", ""},
        {"Main", "qempty", ""},
        {"Main", "inner", "a = b"},                    // split at the first '='
        {"Main", "semi", "x ; not a comment"},
        {"Main", "hidden", "(def)"},
        {"Main", "noequals", "(def)"},
        {"Main", "onlyhere", "(def)"},                 // the first matching section wins
        {"Main", "orphan", "(def)"},                   // lines before any section belong to none
        {"\x83\x5C" "a", "k", "dbcs name"},            // the letter after a double-byte character folds
        {"\x83\x41", "k", "trail byte A"},
        {"\x83\x61", "k", "(def)"},                    // a trail byte is never folded
        {"spaced", "k", "trimmed name"},
        {"tail", "LAST", "no newline"},
        {"Nothing", "k", "(def)"},
        {"", "k", "(def)"},
    };
    for (const row& r : rows) {
        EXPECT_EQ(plat::getprivateprofilestring(r.section, r.key, "(def)", "t.ini"), r.expected)
            << r.section << "." << r.key;
        char buf[64];
        size_t n = plat::getprivateprofilestring(r.section, r.key, "(def)", buf, sizeof buf, "t.ini");
        EXPECT_EQ(std::string(buf, n), r.expected);
        EXPECT_EQ(buf[n], 0);
    }
    EXPECT_EQ(plat::getprivateprofilestring("Main", "Key", "(def)", "missing.ini"), "(def)");
}

TEST_F(Profile, StringReadsFitTheBuffer) {
    // "あいう" is three double-byte characters.
    put("t.ini", "[s]\nv=\x82\xA0\x82\xA2\x82\xA4\nw=abc\n");
    struct row {
        const char* key;
        size_t size;
        std::string expected;
    };
    const row rows[] = {
        {"v", 1, ""},
        {"v", 3, "\x82\xA0"},           // two bytes fit, half of the second character does not
        {"v", 4, "\x82\xA0"},
        {"v", 5, "\x82\xA0\x82\xA2"},
        {"v", 7, "\x82\xA0\x82\xA2\x82\xA4"},
        {"w", 3, "ab"},
        {"x", 3, "de"},                 // the default is cut the same way
    };
    for (const row& r : rows) {
        char buf[16];
        std::memset(buf, 'Z', sizeof buf);
        size_t n = plat::getprivateprofilestring("s", r.key, "def", buf, r.size, "t.ini");
        EXPECT_EQ(std::string(buf, n), r.expected) << r.key << " " << r.size;
        EXPECT_EQ(buf[n], 0);
        EXPECT_EQ(buf[r.size], 'Z');    // nothing written past the buffer
        EXPECT_EQ(plat::getprivateprofilestring("s", r.key, "def", "t.ini", r.size - 1), r.expected);
    }
    char untouched = 'Z';
    EXPECT_EQ(plat::getprivateprofilestring("s", "w", "def", &untouched, 0, "t.ini"), 0u);
    EXPECT_EQ(untouched, 'Z');
}

TEST_F(Profile, IntReads) {
    put("t.ini",
        "[n]\n"
        "plain=42\n"
        "trailing=55zz\n"
        "letters=abc\n"
        "neg=-1\n"
        "plus=+12\n"
        "hex=0x1F\n"
        "HEXUPPER=0XfF\n"
        "hexneg=-0x10\n"
        "hexnone=0xZZ\n"
        "wrap=4294967297\n"
        "wrapneg=-2147483649\n"
        "max=2147483647\n"
        "min=-2147483648\n"
        "huge=99999999999999999999999999\n"
        "quoted=\"17\"\n"
        "qempty=\"\"\n"
        "empty=\n"
        "blank=  \n"
        "spaced=  8 9\n"
        "signonly=-\n"
        "float=3.9\n");
    struct row {
        const char* key;
        int expected;
    };
    const row rows[] = {
        {"plain", 42},       {"trailing", 55},    {"letters", 0},        {"neg", -1},
        {"plus", 12},        {"hex", 31},         {"hexupper", 255},     {"hexneg", -16},
        {"hexnone", 0},      {"wrap", 1},         {"wrapneg", 2147483647}, {"max", 2147483647},
        {"min", -2147483647 - 1}, {"quoted", 17}, {"qempty", -7},        {"empty", -7},
        {"blank", -7},       {"spaced", 8},       {"signonly", 0},       {"float", 3},
        {"missing", -7},
    };
    for (const row& r : rows) EXPECT_EQ(plat::getprivateprofileint("N", r.key, -7, "t.ini"), r.expected) << r.key;
    // 10^26 wraps like any other sum: 10^26 mod 2^32.
    uint32_t w = 0;
    for (int i = 0; i < 26; ++i) w = w * 10u + 9u;
    EXPECT_EQ(plat::getprivateprofileint("n", "huge", 0, "t.ini"), static_cast<int32_t>(w));
    EXPECT_EQ(plat::getprivateprofileint("n", "plain", 5, "missing.ini"), 5);
}

TEST_F(Profile, Writes) {
    struct row {
        const char* what;
        std::string before;  // "<none>": no file
        const char* section;
        const char* key;
        const char* value;
        std::string after;
    };
    const row rows[] = {
        {"new file", "<none>", "S", "k", "v", "[S]\r\nk=v\r\n"},
        {"replaced in place, key spelling and LF kept", "[S]\nKEY = old ; c\nz=1\n", "s", "key", "new",
         "[S]\nKEY=new\nz=1\n"},
        {"replaced, CR LF kept", "[S]\r\n  k=1  \r\nz=1\r\n", "S", "k", "2", "[S]\r\nk=2\r\nz=1\r\n"},
        {"replaced at the end without newline", "[S]\r\nk=1", "S", "k", "22", "[S]\r\nk=22"},
        {"new key after the last entry", "[A]\r\nx=1\r\n\r\n; about B\r\n[B]\r\ny=2\r\n", "A", "k", "v",
         "[A]\r\nx=1\r\nk=v\r\n\r\n; about B\r\n[B]\r\ny=2\r\n"},
        {"new key in an empty section", "[A]\r\n[B]\r\n", "a", "k", "v", "[A]\r\nk=v\r\n[B]\r\n"},
        {"new key after an unterminated last entry", "[A]\r\nx=1", "A", "k", "v", "[A]\r\nx=1\r\nk=v\r\n"},
        {"new key after an unterminated header", "[A]", "A", "k", "v", "[A]\r\nk=v\r\n"},
        {"new section at the end", "[A]\nx=1\n", "N", "k", "v", "[A]\nx=1\n[N]\r\nk=v\r\n"},
        {"new section after an unterminated line", "[A]\nx=1", "N", "k", "v", "[A]\nx=1\r\n[N]\r\nk=v\r\n"},
        {"empty file", "", "N", "k", "v", "[N]\r\nk=v\r\n"},
        {"duplicate sections: the first is written", "[D]\nq=1\n[d]\nk=old\n", "D", "k", "v",
         "[D]\nq=1\nk=v\r\n[d]\nk=old\n"},
        {"orphans and comments stay", ";c\nk=orphan\n[S]\n;k=x\nk=1\n", "S", "k", "2", ";c\nk=orphan\n[S]\n;k=x\nk=2\n"},
        {"binary bytes elsewhere stay", std::string("\x00\xFF\n[S]\nk=1\n\x01\x02", 13), "S", "k", "9",
         std::string("\x00\xFF\n[S]\nk=9\n\x01\x02", 13)},
        {"empty value", "[S]\nk=1\n", "S", "k", "", "[S]\nk=\n"},
        {"double-byte names", "[\x83\x5C" "A]\n", "\x83\x5C" "a", "\x95\x5C", "1", "[\x83\x5C" "A]\n\x95\x5C=1\r\n"},
    };
    for (const row& r : rows) {
        std::filesystem::remove("w.ini");
        if (r.before != "<none>") put("w.ini", r.before);
        EXPECT_EQ(plat::writeprivateprofilestring(r.section, r.key, r.value, "w.ini"), 1) << r.what;
        EXPECT_EQ(get("w.ini"), r.after) << r.what;
        // The written value reads back.
        EXPECT_EQ(plat::getprivateprofilestring(r.section, r.key, "(def)", "w.ini"), r.value) << r.what;
    }
}

TEST_F(Profile, SeveralKeysInOneReplacement) {
    put("w.ini", "[N_STATUS]\r\nacting=5\r\n");
    const plat::profilewrite writes[] = {
        {"N_STATUS", "his_acting", "5"},
        {"N_STATUS", "acting", "6"},
        {"S_STATUS", "his_acting", "0"},
        {"S_STATUS", "his_love", "1"},
    };
    ASSERT_EQ(plat::writeprivateprofilestrings(writes, "w.ini"), 1);
    EXPECT_EQ(get("w.ini"), "[N_STATUS]\r\nacting=6\r\nhis_acting=5\r\n[S_STATUS]\r\nhis_acting=0\r\nhis_love=1\r\n");
}

TEST_F(Profile, FailedWritesLeaveEverythingAlone) {
    // A folder that does not exist.
    EXPECT_EQ(plat::writeprivateprofilestring("S", "k", "v", "nofolder\\w.ini"), 0);
    EXPECT_FALSE(std::filesystem::exists("nofolder"));
    // A "file" that is a folder.
    std::filesystem::create_directory("dir.ini");
    EXPECT_EQ(plat::writeprivateprofilestring("S", "k", "v", "dir.ini"), 0);
    EXPECT_TRUE(std::filesystem::is_directory("dir.ini"));
    // A folder that is a file.
    put("plain", "x");
    EXPECT_EQ(plat::writeprivateprofilestring("S", "k", "v", "plain\\w.ini"), 0);
    EXPECT_EQ(get("plain"), "x");
    // Nothing was left behind: no temporary files.
    int files = 0;
    for (auto& e : std::filesystem::directory_iterator(dir)) files += e.is_regular_file();
    EXPECT_EQ(files, 1);
}

TEST_F(Profile, WritesReplaceTheFileAndKeepItsMode) {
    put("w.ini", "[S]\nk=1\n");
    ASSERT_EQ(::chmod("w.ini", 0640), 0);
    struct stat before{};
    ASSERT_EQ(::stat("w.ini", &before), 0);
    // A reader that had the old file open keeps the old bytes: the file was
    // replaced, not rewritten in place.
    std::ifstream old("w.ini", std::ios::binary);
    ASSERT_EQ(plat::writeprivateprofilestring("S", "k", "2", "w.ini"), 1);
    std::string oldbytes((std::istreambuf_iterator<char>(old)), {});
    EXPECT_EQ(oldbytes, "[S]\nk=1\n");
    EXPECT_EQ(get("w.ini"), "[S]\nk=2\n");
    struct stat after{};
    ASSERT_EQ(::stat("w.ini", &after), 0);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    int files = 0;
    for (auto& e : std::filesystem::directory_iterator(dir)) files += e.is_regular_file();
    EXPECT_EQ(files, 1);
}

TEST_F(Profile, CacheSeesOutsideEdits) {
    put("c.ini", "[s]\nk=1\n");
    EXPECT_EQ(plat::getprivateprofileint("s", "k", 0, "c.ini"), 1);
    // The same size, rewritten in place at once (the same time stamp on a
    // coarse file system clock, the same inode).
    {
        std::fstream f("c.ini", std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(6);
        f.put('2');
    }
    EXPECT_EQ(plat::getprivateprofileint("s", "k", 0, "c.ini"), 2);
    // Another size.
    put("c.ini", "[s]\nk=345\n");
    EXPECT_EQ(plat::getprivateprofileint("s", "k", 0, "c.ini"), 345);
    // Replaced by a rename.
    put("other.ini", "[s]\nk=6\n");
    std::filesystem::rename("other.ini", "c.ini");
    EXPECT_EQ(plat::getprivateprofileint("s", "k", 0, "c.ini"), 6);
    // Removed.
    std::filesystem::remove("c.ini");
    EXPECT_EQ(plat::getprivateprofileint("s", "k", 0, "c.ini"), 0);
    // Our own write, then an outside edit of the same size.
    ASSERT_EQ(plat::writeprivateprofilestring("s", "k", "7", "c.ini"), 1);
    EXPECT_EQ(plat::getprivateprofileint("s", "k", 0, "c.ini"), 7);
    std::string bytes = get("c.ini");
    bytes[bytes.find('7')] = '8';
    put("c.ini", bytes);
    EXPECT_EQ(plat::getprivateprofileint("s", "k", 0, "c.ini"), 8);
}

TEST_F(Profile, OldFilesAreCheckedByIdentity) {
    put("c.ini", "[s]\nk=1\n");
    // A file written long ago: its identity alone proves the cached copy.
    struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, "c.ini", times, 0), 0);
    EXPECT_EQ(plat::getprivateprofileint("s", "k", 0, "c.ini"), 1);
    // An edit that changes the time stamp is seen.
    put("c.ini", "[s]\nk=2\n");
    EXPECT_EQ(plat::getprivateprofileint("s", "k", 0, "c.ini"), 2);
}

TEST_F(Profile, ManySectionsAndOddFiles) {
    // Many sections: every one is found (the first of a duplicate pair).
    std::string big;
    for (int i = 0; i < 20000; ++i) big += "[EVENT:" + std::to_string(i) + "]\nFlag=" + std::to_string(i) + "\n";
    big += "[EVENT:5]\nFlag=-5\n";
    put("big.ini", big);
    // Written long ago, so the cache trusts its identity at once.
    struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, "big.ini", old, 0), 0);
    long sum = 0;
    for (int i = 0; i < 20000; ++i) sum += plat::getprivateprofileint(("EVENT:" + std::to_string(i)).c_str(), "flag", -1, "big.ini");
    EXPECT_EQ(sum, 19999L * 20000 / 2);
    EXPECT_EQ(plat::getprivateprofileint("event:5", "Flag", -1, "big.ini"), 5);

    struct row {
        const char* what;
        std::string bytes;
        const char* section;
        const char* key;
        std::string expected;
    };
    const row rows[] = {
        {"CR-only lines are one line", "[s]\rk=1\r", "s", "k", "(def)"},
        {"NUL bytes are ordinary bytes", std::string("[s]\nk=a\0b\n", 10), "s", "k", std::string("a\0b", 3)},
        {"a long line", "[s]\nk=" + std::string(100000, 'x') + "\n", "s", "k", std::string(100000, 'x')},
        {"binary", std::string("\xFF\xFE\x00\x81[\x81]\n=\n", 10), "s", "k", "(def)"},
        {"unterminated section name", "[s\nk=1\n", "s", "k", "1"},
        {"a double-byte character ending in a bracket", "[s\x81]\nk=1\n", "s\x81]", "k", "1"},
        {"a bracket as a trail byte", "[\x83]]\nk=1\n", "\x83]", "k", "1"},
    };
    for (const row& r : rows) {
        put("odd.ini", r.bytes);
        EXPECT_EQ(plat::getprivateprofilestring(r.section, r.key, "(def)", "odd.ini"), r.expected) << r.what;
    }
}

TEST_F(Profile, Cp932Paths) {
    // The game folder's name is CP932 in the program and UTF-8 on disk.
    std::filesystem::create_directories(u8s(u8"apps/雲雀草/data"));
    ASSERT_EQ(plat::writeprivateprofilestring("N_STATUS", "charm", "57", "apps\\雲雀草\\data\\hs.ini"), 1);
    EXPECT_EQ(get(u8s(u8"apps/雲雀草/data/hs.ini")), "[N_STATUS]\r\ncharm=57\r\n");
    EXPECT_EQ(plat::getprivateprofileint("n_status", "CHARM", 0, "APPS\\雲雀草\\DATA\\HS.INI"), 57);
}

}  // namespace
