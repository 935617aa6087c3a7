// Fonts and FNT font files.
#include <cstring>

#include "gfxfixture.h"
#include "jz3/font.h"
#include "tempdir.h"

namespace {

// Each test starts with its own temporary directory and the face name TestGothic registered to a
// font file. SetUp runs the base first and TearDown clears the registration before the base, so no
// face carries over into the next test.
class Fonts : public GfxTest {
protected:
    TempDir dir;
    void SetUp() override {
        GfxTest::SetUp();
        plat::setfontfile("TestGothic", ipagothic);
    }
    void TearDown() override {
        plat::clearfontfiles();
        GfxTest::TearDown();
    }
    // Only the height varies. Weight 700 and charset 128 differ from the zeros of a new jz3Font,
    // so finding them after a load proves they came from the file.
    static tqimg::fntsource gothic(int height) {
        tqimg::fntsource f;
        f.height = height;
        f.weight = 700;
        f.charset = 128;
        f.facename = "TestGothic";
        return f;
    }
};

TEST_F(Fonts, NewFontHasTheDocumentedRecord) {
    jz3Font f;
    EXPECT_EQ(f.hfont, nullptr);
    EXPECT_EQ(f.fowned, 0);
    EXPECT_EQ(f.filename, nullptr);
    EXPECT_EQ(f.logfont.lfHeight, 10);
    EXPECT_EQ(f.logfont.lfWidth, 0);
    EXPECT_EQ(f.logfont.lfWeight, 0);
    EXPECT_EQ(f.logfont.lfCharSet, 0);
    EXPECT_EQ(f.logfont.lfFaceName[0], 0);
}

TEST_F(Fonts, RecordFieldsAreLittleEndianAtTheirOffsets) {
    // 60 bytes is the whole record: five 4-byte numbers (0 to 19), eight single bytes (20 to 27)
    // and a 32-byte face name (28 to 59).
    std::vector<uint8_t> b(60, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        // Lowest byte first: -24 is stored as E8 FF FF FF.
        for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
    };
    put32(0, uint32_t(-24));
    put32(4, 11);
    put32(8, 900);
    put32(12, 450);
    put32(16, 700);
    // Eight different values, so two swapped byte fields would show.
    for (int i = 0; i < 8; ++i) b[20 + i] = uint8_t(i + 1);
    std::memcpy(&b[28], "Face", 5);
    b.push_back(0x77);  // bytes after the record are ignored
    plat::logfonta lf;
    ASSERT_EQ(jz3readfnt(b.data(), b.size(), lf), 1);
    EXPECT_EQ(lf.lfHeight, -24);
    EXPECT_EQ(lf.lfWidth, 11);
    EXPECT_EQ(lf.lfEscapement, 900);
    EXPECT_EQ(lf.lfOrientation, 450);
    EXPECT_EQ(lf.lfWeight, 700);
    EXPECT_EQ(lf.lfItalic, 1);
    EXPECT_EQ(lf.lfUnderline, 2);
    EXPECT_EQ(lf.lfStrikeOut, 3);
    EXPECT_EQ(lf.lfCharSet, 4);
    EXPECT_EQ(lf.lfOutPrecision, 5);
    EXPECT_EQ(lf.lfClipPrecision, 6);
    EXPECT_EQ(lf.lfQuality, 7);
    EXPECT_EQ(lf.lfPitchAndFamily, 8);
    EXPECT_STREQ(lf.lfFaceName, "Face");
}

TEST_F(Fonts, MalformedRecords) {
    plat::logfonta before;
    // A marker that none of the records contain, to show whether a refused read wrote anything.
    before.lfHeight = 33;
    struct Case {
        const char* what;
        size_t size;
        int result;
    } cases[] = {{"empty", 0, 0}, {"one byte short", 59, 0}, {"header only", 20, 0}, {"exact", 60, 1}};
    for (const Case& c : cases) {
        // The extra byte keeps the vector from being empty, so the size 0 case still passes a real
        // pointer and is refused for its size alone.
        std::vector<uint8_t> b(c.size + 1, 'A');  // face name without terminator
        plat::logfonta lf = before;
        EXPECT_EQ(jz3readfnt(b.data(), c.size, lf), c.result) << c.what;
        if (c.result) {
            EXPECT_EQ(std::strlen(lf.lfFaceName), 31u);  // always terminated in its 32 bytes
        } else {
            EXPECT_EQ(lf.lfHeight, 33) << c.what;  // untouched
        }
    }
    plat::logfonta lf;
    EXPECT_EQ(jz3readfnt(nullptr, 60, lf), 0);
}

TEST_F(Fonts, LoadfontReadsTheFileAndOwnsTheHandle) {
    std::string path = dir.write("big.fnt", tqimg::writefnt(gothic(-24)));
    jz3Font f;
    ASSERT_EQ(f.loadfont(path.c_str()), 1);
    EXPECT_STREQ(f.filename, path.c_str());
    EXPECT_EQ(f.logfont.lfHeight, -24);
    EXPECT_EQ(f.logfont.lfWeight, 700);
    EXPECT_EQ(f.logfont.lfCharSet, 128);
    EXPECT_STREQ(f.logfont.lfFaceName, "TestGothic");
    ASSERT_NE(f.hfont, nullptr);
    EXPECT_EQ(f.fowned, 1);
    plat::textsize size;
    ASSERT_EQ(plat::gettextextent(f.hfont, "Ab", size), 1);
    // A negative height asks for the character height without the leading, so the measured line is
    // 24 or somewhat more.
    EXPECT_GE(size.cy, 24);
    EXPECT_LE(size.cy, 30);
}

TEST_F(Fonts, AShortOrMissingFileKeepsTheFont) {
    std::string good = dir.write("good.fnt", tqimg::writefnt(gothic(-20)));
    std::vector<uint8_t> shortfile = tqimg::writefnt(gothic(-40));
    // The cut falls inside the face name, after a complete height of -40. A reader that filled
    // fields as it went would leave -40 behind.
    shortfile.resize(30);
    std::string bad = dir.write("short.fnt", shortfile);
    jz3Font f;
    ASSERT_EQ(f.loadfont(good.c_str()), 1);
    plat::font* handle = f.hfont;
    EXPECT_EQ(f.loadfont(bad.c_str()), 0);
    EXPECT_EQ(f.hfont, handle);
    EXPECT_EQ(f.logfont.lfHeight, -20);
    EXPECT_EQ(f.loadfont(dir.file("missing.fnt").c_str()), 0);
    EXPECT_EQ(f.hfont, handle);
    EXPECT_EQ(f.logfont.lfHeight, -20);
    // After a failed load the name and the font therefore disagree: filename is the file that
    // failed, while hfont and logfont still belong to good.fnt.
    EXPECT_STREQ(f.filename, dir.file("missing.fnt").c_str());  // the name is kept first
}

TEST_F(Fonts, AFileNamedInShiftJis) {
    dir.write(reinterpret_cast<const char*>(u8"ソフト.fnt"), tqimg::writefnt(gothic(-18)));
    // The second CP932 byte of the first character is 0x5C, the backslash, so code that splits the
    // path byte by byte would break it here.
    std::string path = dir.file("") + "ソフト.fnt";  // the system's own CP932 form
    jz3Font f;
    ASSERT_EQ(f.loadfont(path.c_str()), 1);
    EXPECT_EQ(f.logfont.lfHeight, -18);
}

TEST_F(Fonts, AnUnknownFaceStillGivesAFont) {
    tqimg::fntsource src = gothic(-16);
    src.facename = "No Such Face At All";
    std::string path = dir.write("unknown.fnt", tqimg::writefnt(src));
    jz3Font f;
    ASSERT_EQ(f.loadfont(path.c_str()), 1);
    EXPECT_NE(f.hfont, nullptr);
    EXPECT_EQ(f.fowned, 1);
}

TEST_F(Fonts, SethandleDropsTheOwnedHandle) {
    plat::font* theirs = plat::createfontindirect(plat::logfonta{});
    ASSERT_NE(theirs, nullptr);
    {
        jz3Font f;
        ASSERT_EQ(f.create(), 1);
        EXPECT_EQ(f.fowned, 1);
        f.sethandle(theirs);
        EXPECT_EQ(f.hfont, theirs);
        EXPECT_EQ(f.fowned, 0);
    }
    plat::textsize size;
    EXPECT_EQ(plat::gettextextent(theirs, "x", size), 1);  // not deleted with the font
    // sethandle took no ownership, so the test has to delete the handle itself.
    plat::deletefont(theirs);
}

TEST_F(Fonts, SpriteSetfontByFile) {
    std::string a = dir.write("a.fnt", tqimg::writefnt(gothic(-12)));
    std::string b = dir.write("b.fnt", tqimg::writefnt(gothic(-30)));
    jz3Sprite s;
    s.setfont(a.c_str());
    ASSERT_NE(s.font, nullptr);
    EXPECT_STREQ(s.fontfile, a.c_str());
    EXPECT_EQ(s.font->logfont.lfHeight, -12);
    s.setfont(b.c_str());
    EXPECT_STREQ(s.fontfile, b.c_str());
    EXPECT_EQ(s.font->logfont.lfHeight, -30);
    plat::textsize big;
    // Measured while the 30-high font is set, to compare with the default font below.
    s.gettextsize("A", &big, 0);
    // An empty name goes back to the default font and keeps the file name.
    s.setfont("");
    EXPECT_EQ(s.font, nullptr);
    EXPECT_STREQ(s.fontfile, b.c_str());
    plat::textsize plain;
    s.gettextsize("A", &plain, 0);
    EXPECT_LT(plain.cy, big.cy);
}

TEST_F(Fonts, SpriteTextUsesItsFontAndColour) {
    std::string a = dir.write("a.fnt", tqimg::writefnt(gothic(-16)));
    jz3Sprite s;
    ASSERT_EQ(s.create("text", 64, 24, 0, 0), 1);
    s.setfont(a.c_str());
    s.settextcolor(0, 255, 0);
    plat::textsize size, expected;
    ASSERT_EQ(s.textout(0, 0, "Hi", 0, &size), 1);
    // Measured directly with the sprite's own handle, so equal widths show that textout used that
    // font.
    plat::gettextextent(s.font->hfont, "Hi", expected);
    EXPECT_EQ(size.cx, expected.cx);
    bool green = false;
    // Full green in a 5-6-5 pixel is 63 << 5 = 0x07E0. One exact match is enough, wherever the
    // glyphs fall.
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 64; ++x) green |= at(s.texture, x, y) == 0x07E0;
    EXPECT_TRUE(green);
}

}  // namespace
