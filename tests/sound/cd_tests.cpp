// CD objects in a running app: the shared device, each object's own notify
// window, getcdname, and plays with their repeats from generated track
// files.
#include <filesystem>

#include "soundapp.h"

namespace {

const char* hold = "hold: invokem mod:3, 1, 0\njmp hold\n";

}  // namespace

TEST_F(SoundAppTest, TwoCdsShareOneOpenAndOneClose) {
    std::filesystem::create_directories(root / "apps" / name / "cdda");
    ASSERT_TRUE(startapp(std::string(R"(
        decl CD                 ; 0
        decl CD                 ; 1
        decl String             ; 2
        decl Waiter             ; 3
        invokem mod:3, 1, 1
        invoke pair
        invokef trace, 1
    )") + hold + R"(
pair:   decl CD
        decl CD
        invokef trace, 0
        end
)"));
    tick(3);
    ASSERT_EQ(traces(), (std::vector<float>{0, 1}));
    // Four objects in all, two at a time at most beyond the first two.
    EXPECT_EQ(sent("open cdaudio"), 1);
    EXPECT_EQ(sent("set cdaudio time format tmsf"), 1);
    EXPECT_EQ(sent("close cdaudio"), 0);
    // Every CD has a window of its own.
    ASSERT_NE(cd(0)->window.hwnd, nullptr);
    ASSERT_NE(cd(1)->window.hwnd, nullptr);
    EXPECT_NE(cd(0)->window.hwnd, cd(1)->window.hwnd);
    EXPECT_TRUE(plat::iswindow(cd(1)->window.hwnd));
    plat::hwnd w = cd(0)->window.hwnd;
    finish();
    EXPECT_EQ(sent("open cdaudio"), 1);
    EXPECT_EQ(sent("close cdaudio"), 1);
    EXPECT_FALSE(plat::iswindow(w));
}

TEST_F(SoundAppTest, GetcdnameFindsTheLabelFromEToY) {
    struct row {
        bool folder;
        const char* label;  // null: no label.txt
        char letter;
        std::string result;
    };
    const row rows[] = {
        {false, nullptr, 'E', ""},      {true, nullptr, 'E', ""},  {true, "MY DISC\r\nmore", 'E', "MY DISC"},
        {true, "Q\n", 'Q', "Q"},        {true, "Y", 'Y', "Y"},
        // C, D and Z are never tried.
        {true, "D", 'D', ""},           {true, "Z", 'Z', ""},      {true, "C", 'C', ""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::string(1, r.letter) + (r.label ? r.label : "-"));
        finish();
        plat::resetcd();
        std::filesystem::path cdda = root / "apps" / name / "cdda";
        std::filesystem::remove_all(cdda);
        if (r.folder) std::filesystem::create_directories(cdda);
        if (r.label) writetext("cdda\\label.txt", r.label);
        plat::setcddriveletter(r.letter);
        ASSERT_TRUE(startapp(std::string(R"(
            decl CD                 ; 0
            decl CD                 ; 1
            decl String             ; 2
            decl Waiter             ; 3
            sets mod:2, "before"
            invokem mod:0, 2, mod:2
            invokef tracetext, mod:2
        )") + hold));
        tick();
        EXPECT_EQ(texts(), (std::vector<std::string>{r.result}));
    }
}
