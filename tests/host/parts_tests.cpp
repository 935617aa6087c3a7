// The program's pieces on their own: info.txt tokens, what links may open,
// the command-line name, page counts and the program's artwork.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/hostapp.h"
#include "jz3/imagefile.h"
#include "launcher/links.h"
#include "launcher/menuscene.h"
#include "platform/resources.h"
#include "platform/window.h"

namespace {

// One input for readinfotokens with the fields it must give. In want the order is title, text1,
// text2, url, so the fourth token is the address; a field without a token is expected as an empty
// string.
struct TokenCase {
    const char* name;
    std::string text;
    InfoTokens want;
};

TEST(InfoTokens, AreFourWhitespaceSeparatedFieldsBoundedTo255Bytes) {
    const std::string long300(300, 'a');
    // 127 double-byte characters (254 bytes) and one more: the cut falls
    // before the character that would end at byte 256.
    std::string wide;
    for (int i = 0; i < 128; ++i) wide += "あ";
    // Cutting a long token does not split it. Of the 300-byte one, 255 bytes stay and the other 45
    // vanish, so text1 is "second" and not the leftover. The wide one is 256 bytes; 254 stay,
    // because a 255th would be half a character.
    const std::vector<TokenCase> cases{
        {"four tokens over lines", "Title\r\none\ntwo\nhttp://x/\n", {"Title", "one", "two", "http://x/"}},
        {"spaces and tabs", "  T \t a  b\tc  ", {"T", "a", "b", "c"}},
        {"three tokens", "T\na\nb\n", {"T", "a", "b", ""}},
        {"one token", "T", {"T", "", "", ""}},
        {"empty", "", {"", "", "", ""}},
        {"extra tokens ignored", "a b c d e f", {"a", "b", "c", "d"}},
        {"long token cut, rest dropped", long300 + " second", {std::string(255, 'a'), "second", "", ""}},
        {"cut at a character boundary", wide + " x", {wide.substr(0, 254), "x", "", ""}},
        {"Japanese text", "雲雀草 説明 二行目", {"雲雀草", "説明", "二行目", ""}},
    };
    for (const TokenCase& c : cases) {
        SCOPED_TRACE(c.name);
        InfoTokens t = readinfotokens(c.text);
        EXPECT_EQ(t.title, c.want.title);
        EXPECT_EQ(t.text1, c.want.text1);
        EXPECT_EQ(t.text2, c.want.text2);
        EXPECT_EQ(t.url, c.want.url);
        // The limit is checked on its own for all four fields, besides the comparison with the
        // wanted text.
        for (const std::string* f : {&t.title, &t.text1, &t.text2, &t.url}) EXPECT_LE(f->size(), 255u);
    }
}

TEST(Links, OnlyWebAddressesWithoutControlCharactersOpen) {
    // The address with the NUL gives its length, 21, explicitly: 19 bytes of address, the NUL and
    // the x. Built from the bare literal, the string would end at byte 19 and be an address that
    // opens. The scheme is matched in either case, and a scheme with nothing behind it is refused.
    const std::vector<std::pair<std::string, bool>> cases{
        {"http://example.com/", true},
        {"https://example.com/a?b=c", true},
        {"HTTPS://example.com/", true},
        {"http://", false},
        {"https://", false},
        {"ftp://example.com/", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"mailto:a@example.com", false},
        {"/usr/bin/xterm", false},
        {"--help", false},
        {"", false},
        {"http://example.com/\n--x", false},
        {"http://example.com/\x1b[0m", false},
        {std::string("http://example.com/\0x", 21), false},
        {"http://example.com/\x7f", false},
        {" http://example.com/", false},
    };
    for (auto& [url, ok] : cases) {
        SCOPED_TRACE(url);
        EXPECT_EQ(isopenableaddress(url), ok);
    }
}

TEST(Links, OnlyFilesInsideTheAppFolderOpen) {
    const std::string folder = "\\home\\p\\apps\\demo\\";
    // A path must name something below the folder: the folder itself and a subfolder ending in a
    // backslash are refused. Both slash directions count when looking for "..". The demo2 case
    // shows why the folder's closing backslash matters: without it, "demo" would also be a prefix
    // of "demo2".
    const std::vector<std::pair<std::string, bool>> cases{
        {folder + "readme.txt", true},
        {folder + "doc\\manual.txt", true},
        {folder + "ソ.txt", true},  // a trail byte 0x5C is not a separator
        {folder + "..\\other\\readme.txt", false},
        {folder + "doc\\..\\..\\x", false},
        {folder + "doc/../../x", false},
        {folder + "..", false},
        {folder, false},
        {folder + "doc\\", false},
        {"\\home\\p\\apps\\demo2\\readme.txt", false},
        {"\\etc\\passwd", false},
        {folder + "a\nb", false},
    };
    for (auto& [path, ok] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(isinsidefolder(path, folder), ok);
    }
    EXPECT_FALSE(isinsidefolder("\\x\\readme.txt", "\\x"));  // the folder must end in a backslash
}

TEST(CommandLine, TailIsTheArgumentsJoinedWithSingleSpaces) {
    char a0[] = "Tavik", a1[] = "my", a2[] = "", a3[] = "app";
    char* argv[] = {a0, a1, a2, a3, nullptr};
    EXPECT_EQ(jointail(1, argv), "");
    EXPECT_EQ(jointail(2, argv), "my");
    // The empty argument still gets its separator: "my", a space, nothing, a space, "app", hence
    // two spaces. The program's own name in argv[0] is not part of the tail.
    EXPECT_EQ(jointail(4, argv), "my  app");
}

TEST(CommandLine, NamesThatLeaveTheAppsFolderAreRefused) {
    // Two dots in a row are refused wherever they stand, even in "x..y", while a single dot is
    // fine. The empty name passes, as a start without arguments has one. "ソフト" begins with a
    // character whose second byte is 0x5C, which must not be taken for a backslash.
    const std::vector<std::pair<std::string, bool>> cases{
        {"demo", true},       {"", true},           {"my app", true},   {"雲雀草", true},
        {"ソフト", true},     {"a.b", true},        {"..", false},      {"..\\x", false},
        {"x\\..", false},     {"a/b", false},       {"a\\b", false},    {"\\abs", false},
        {"/abs", false},      {"x..y", false},
    };
    for (auto& [name, ok] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(isappname(name), ok);
    }
}

TEST(Menu, PagesHoldFiveEntriesAndThereIsAlwaysOne) {
    // Entries divided by five, rounded up, and at least 1: 5 entries fit one page, 6 need two, and
    // 255 fill exactly 51.
    const std::vector<std::pair<int, int>> cases{{0, 1}, {1, 1}, {5, 1}, {6, 2}, {10, 2}, {11, 3}, {255, 51}};
    for (auto& [entries, pages] : cases) EXPECT_EQ(menupages(entries), pages) << entries;
}

TEST(Resources, ProgramArtworkHasTheSizesAndDepthsTheMenuExpects) {
    registerhostresources();
    struct Want {
        const char* name;
        int width, height, bits;
    };
    for (Want w : {Want{"IDB_BLNLOGO", 154, 143, 8}, Want{"IDB_FRAME", 640, 80, 4}, Want{"IDB_FRAME2", 640, 80, 4},
                   Want{"IDB_BANNER", 200, 40, 4}}) {
        SCOPED_TRACE(w.name);
        auto data = plat::findresource(plat::rt_bitmap, w.name);
        // The data must hold a whole 40-byte bitmap info header before bytes of it are read. The
        // resource starts with that header, without the 14-byte file header that a .bmp file has
        // in front.
        ASSERT_GE(data.size(), 40u);
        // The bits per pixel are a little-endian 16-bit field at offset 14; the shift binds
        // tighter than the or, so bytes 8 and 0 give 8. The depth is taken from the raw header,
        // while the size is checked on the decoded picture.
        EXPECT_EQ(data[14] | data[15] << 8, w.bits);
        jz3Dib24 dib;
        ASSERT_EQ(decodedib(data, dib), 1);
        EXPECT_EQ(dib.width, w.width);
        EXPECT_EQ(dib.height, w.height);
    }
    // The two frames differ (the second is the highlighted one).
    auto a = plat::findresource(plat::rt_bitmap, "IDB_FRAME");
    auto b = plat::findresource(plat::rt_bitmap, "IDB_FRAME2");
    // The form of std::equal with both ends also compares the lengths, so b is not read past its
    // end when the two sizes differ.
    EXPECT_FALSE(std::equal(a.begin(), a.end(), b.begin(), b.end()));

    plat::hicon big = plat::loadicon(nullptr, hosticonid);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(plat::iconsize(big).x, 32);
    plat::destroyicon(big);
}

}  // namespace
