// The object list, version file and app description writers, and the tqasm
// program that builds an app folder from them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <unistd.h>

#include "tqasm/tqasm.h"

namespace {

using bytes = std::vector<uint8_t>;

// Takes each char of the string as one byte, so the CR LF pairs written in a literal are compared
// exactly as they stand.
bytes text(const std::string& s) { return bytes(s.begin(), s.end()); }

TEST(Writers, ObjectListIsCountsAndLengthPrefixedNames) {
    // Types go first and functions second, each list under its own one-byte count. A name is
    // stored as a four-byte length, low byte first, then its letters with no terminator.
    tqasm::result r = tqasm::objlst({"Number", "String"}, {"save"});
    ASSERT_TRUE(r.ok) << r.error;
    // The braces make one element of value 2, the type count; parentheses would make two zero
    // bytes.
    bytes want{2};
    for (const char* n : {"Number", "String"}) {
        bytes b{6, 0, 0, 0};
        want.insert(want.end(), b.begin(), b.end());
        // Both names have six letters, so the length 6 and n + 6 hold for each; a name of another
        // length needs both changed.
        want.insert(want.end(), n, n + 6);
    }
    bytes tail{1, 4, 0, 0, 0, 's', 'a', 'v', 'e'};
    want.insert(want.end(), tail.begin(), tail.end());
    EXPECT_EQ(r.bytes, want);

    r = tqasm::objlst({}, {});
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.bytes, (bytes{0, 0}));

    // Counts are one byte: 255 names fit, 256 do not.
    std::vector<std::string> many(255, "T");
    r = tqasm::objlst(many, {});
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.bytes[0], 255);
    // 1277 bytes: the count, 255 entries of a four-byte length and one letter, and the zero count
    // of the empty function list.
    EXPECT_EQ(r.bytes.size(), 1 + 255 * 5 + 1u);
    many.push_back("T");
    // The long list is passed as functions here and as types above, so both counts are exercised.
    EXPECT_FALSE(tqasm::objlst({}, many).ok);
    EXPECT_FALSE(tqasm::objlst({""}, {}).ok);
}

TEST(Writers, VersionFileIsDoubleThenReservedWord) {
    // 2.4 is the double 0x4003333333333333, stored low byte first; the second word follows in the
    // same byte order.
    EXPECT_EQ(tqasm::tqver(2.4, 0), (bytes{0x33, 0x33, 0x33, 0x33, 0x33, 0x33, 0x03, 0x40, 0, 0, 0, 0}));
    EXPECT_EQ(tqasm::tqver(1.0, 0x01020304), (bytes{0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0x04, 0x03, 0x02, 0x01}));
}

TEST(Writers, InfoTextIsOneTokenPerLine) {
    tqasm::result r = tqasm::infotxt("Demo", "first", "second", "http://example.com/");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.bytes, text("Demo\r\nfirst\r\nsecond\r\nhttp://example.com/\r\n"));
    // Without a home page: three tokens.
    r = tqasm::infotxt("Demo", "first", "second");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.bytes, text("Demo\r\nfirst\r\nsecond\r\n"));
    // Fields the reader would split or shift are refused.
    EXPECT_FALSE(tqasm::infotxt("Two words", "a", "b").ok);
    // An empty line yields no token, so the field after it would be read in its place.
    EXPECT_FALSE(tqasm::infotxt("Demo", "", "b").ok);
    EXPECT_FALSE(tqasm::infotxt("", "", "").ok);
    EXPECT_FALSE(tqasm::infotxt(std::string(256, 'x'), "a", "b").ok);
    EXPECT_TRUE(tqasm::infotxt(std::string(255, 'x'), "a", "b").ok);
}

// A file that cannot be opened reads as empty, so a missing output shows up as a failed comparison
// and not as an error of its own.
bytes readfile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return text(ss.str());
}

// The shell splits the arguments and handles redirections such as 2>. The result is a wait status,
// so compare it with 0 only.
int run(const std::string& args) { return std::system((std::string(TQASM_PROGRAM) + " " + args).c_str()); }

TEST(Writers, ProgramBuildsAnAppFolder) {
    // mkdtemp writes the final name over the X's, so this must be a writable array and is copied
    // to dir only afterwards.
    char tmpl[] = "/tmp/tqasm-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    std::string dir = tmpl;
    {
        // The enclosing block closes both streams, so the sources are flushed to disk before the
        // program reads them.
        std::ofstream src(dir + "/main.tqs", std::ios::binary);
        src << reinterpret_cast<const char*>(u8R"(.version 2.4
        pushs "ソ"
        end
)");
        std::ofstream bad(dir + "/bad.tqs", std::ios::binary);
        bad << ".version 2.4\n\nnope\n";
    }
    EXPECT_NE(run(dir + "/main.tqs -o " + dir + "/x.bin 2>/dev/null"), 0) << "a subcommand is needed";
    ASSERT_EQ(run("asm " + dir + "/main.tqs -o " + dir + "/main.bin"), 0);
    // The first twelve bytes equal tqver(2.4, 0). The string has length 2, and its CP932 bytes 83
    // 5C appear with every bit inverted, as 7C A3.
    EXPECT_EQ(readfile(dir + "/main.bin"), (bytes{0x33, 0x33, 0x33, 0x33, 0x33, 0x33, 0x03, 0x40, 0, 0, 0, 0, 0x13,
                                                  0x02, 0x00, 0x00, 0x00, 0x7C, 0xA3, 0xB0}));

    std::string errfile = dir + "/err.txt";
    EXPECT_NE(run("asm " + dir + "/bad.tqs -o " + dir + "/bad.bin 2>" + errfile), 0);
    bytes err = readfile(errfile);
    EXPECT_NE(std::string(err.begin(), err.end()).find("bad.tqs:3: unknown mnemonic 'nope'"), std::string::npos);
    EXPECT_NE(access((dir + "/bad.bin").c_str(), F_OK), 0) << "a failed build leaves no output";

    ASSERT_EQ(run("objlst -o " + dir + "/obj.lst -t Number -f exit"), 0);
    EXPECT_EQ(readfile(dir + "/obj.lst"),
              (bytes{1, 6, 0, 0, 0, 'N', 'u', 'm', 'b', 'e', 'r', 1, 4, 0, 0, 0, 'e', 'x', 'i', 't'}));
    ASSERT_EQ(run("tqver -o " + dir + "/tqver.dat 2.4"), 0);
    EXPECT_EQ(readfile(dir + "/tqver.dat"), tqasm::tqver(2.4, 0));
    // Command-line texts are UTF-8 and are written as CP932.
    ASSERT_EQ(run("infotxt -o " + dir + "/info.txt " + reinterpret_cast<const char*>(u8"ソラン") + " a b"), 0);
    // The second CP932 byte of the first letter is 0x5C, the code of a backslash, and must come
    // through as plain data.
    EXPECT_EQ(readfile(dir + "/info.txt"),
              (bytes{0x83, 0x5C, 0x83, 0x89, 0x83, 0x93, '\r', '\n', 'a', '\r', '\n', 'b', '\r', '\n'}));

    // rmdir removes only an empty folder, so a file added to this test must be listed here too.
    for (const char* f : {"main.tqs", "bad.tqs", "main.bin", "err.txt", "obj.lst", "tqver.dat", "info.txt"})
        std::remove((dir + "/" + f).c_str());
    rmdir(dir.c_str());
}

}  // namespace
