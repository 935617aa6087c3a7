// The program from start to end: settings, the command line, app starts that
// work and that fail, the keys that close it, the app's icon.
#include "program.h"

namespace {

// The result of readall is dropped here, so a failed read has to show up in the caller's
// comparison of the bytes.
std::vector<uint8_t> readbytes(const char* path) {
    std::vector<uint8_t> out;
    plat::readall(path, out);
    return out;
}

// A 1 x 1 icon file of the size given (32-bit image with its mask).
std::vector<uint8_t> iconfile(int size) {
    std::vector<uint8_t> img;
    // Appends v low byte first, the byte order of icon files on any host: 40 becomes 28 00 00 00
    // in hex.
    auto put32 = [](std::vector<uint8_t>& o, uint32_t v) {
        for (int i = 0; i < 4; ++i) o.push_back(uint8_t(v >> (8 * i)));
    };
    put32(img, 40);
    put32(img, uint32_t(size));
    // An icon's bitmap header gives twice the image height, because the colour rows and the mask
    // rows are counted together: 32 for a 16-pixel icon.
    put32(img, uint32_t(size * 2));
    img.push_back(1);
    img.push_back(0);
    img.push_back(32);
    img.push_back(0);
    // Six zero words bring the header to the 40 bytes announced in its first field: 12 for size,
    // width and height, 4 for planes and depth, 24 here.
    for (int i = 0; i < 6; ++i) put32(img, 0);
    // Written low byte first, each pixel is blue 80, green 40, red 20 and alpha FF, so the image
    // is fully opaque.
    for (int i = 0; i < size * size; ++i) put32(img, 0xFF204080);
    // Mask rows hold one bit a pixel and are padded to 4 bytes. For size 16, (16 + 31) / 32 is 1,
    // so a row takes 4 bytes and the mask 64; an unpadded row would take 2.
    int mask = ((size + 31) / 32) * 4;
    img.insert(img.end(), size_t(mask * size), 0);
    // The 6-byte directory header, then the first 8 bytes of the one entry. Width and height have
    // a byte each, so size must fit in one.
    std::vector<uint8_t> f{0, 0, 1, 0, 1, 0, uint8_t(size), uint8_t(size), 0, 0, 1, 0, 32, 0};
    put32(f, uint32_t(img.size()));
    // Offset of the image in the file: 6 bytes of directory header and 16 of the entry. Another
    // entry would move it.
    put32(f, 22);
    f.insert(f.end(), img.begin(), img.end());
    return f;
}

using StartTest = ProgramTest;

// The settings are three little-endian 32-bit integers, here 0, 0 and 1. The first is the
// full-screen flag, so the default is a 640 x 480 window.
TEST_F(StartTest, MissingSettingsAreCreatedAndTheWindowIsAWindow) {
    ASSERT_FALSE(plat::fileexists("config.dat"));
    ASSERT_NE(start(), nullptr);
    EXPECT_EQ(readbytes("config.dat"), (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}));
    EXPECT_EQ(app->isfullscreen(), 0);
    plat::rect r;
    plat::getclientrect(app->hwnd, &r);
    EXPECT_EQ(r.right - r.left, 640);
    EXPECT_EQ(r.bottom - r.top, 480);
    EXPECT_EQ(title(), tavikname);
    EXPECT_NE(logo(), nullptr);
}

// 7 and 9 differ from the defaults 0 and 1, so a start that replaced or rewrote the settings would
// show in the fields or in the file.
TEST_F(StartTest, SettingsWithTheFirstIntegerOneStartFullScreenAndStayAsTheyWere) {
    const std::string bytes{1, 0, 0, 0, 7, 0, 0, 0, 9, 0, 0, 0};
    writeat("config.dat", bytes);
    ASSERT_NE(start(), nullptr);
    EXPECT_EQ(app->isfullscreen(), 1);
    EXPECT_EQ(app->config[0], 1);
    EXPECT_EQ(app->config[1], 7);
    EXPECT_EQ(app->config[2], 9);
    EXPECT_EQ(readbytes("config.dat"), std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

// The one byte that was read would mean full screen if a partial read counted. The window and the
// 12 bytes written show that none of it is used.
TEST_F(StartTest, ShortSettingsFileGivesTheDefaultsAndIsWrittenWhole) {
    writeat("config.dat", std::string{1, 0, 0});
    ASSERT_NE(start(), nullptr);
    EXPECT_EQ(app->isfullscreen(), 0);
    EXPECT_EQ(readbytes("config.dat"), (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}));
}

// logoticks is 30 + 62 + 240 + 1 = 333: the logo must still be there after tick 332, and tick 333
// makes the switch.
TEST_F(StartTest, LogoGivesWayToTheMenuAfterItsWholeRun) {
    ASSERT_NE(start(), nullptr);
    tick(logoticks - 1);
    EXPECT_NE(logo(), nullptr);
    EXPECT_EQ(app->scenekind, scenelogo);
    tick();
    EXPECT_NE(menu(), nullptr);
    EXPECT_EQ(app->scenekind, scenemenu);
    EXPECT_EQ(title(), menutitle);
}

// Delay and fade take 30 + 62 = 92 ticks, so the first press falls on the last tick that ignores
// it. click uses up two ticks, press and release, which makes the next one tick 94.
TEST_F(StartTest, LogoCanBeSkippedOnlyOnceItIsFullyShown) {
    ASSERT_NE(start(), nullptr);
    // A press while the logo still fades in is ignored (and is held, not
    // pressed, afterwards).
    tick(91);
    click(300, 200);  // pressed in tick 92, the last tick of the fade
    EXPECT_NE(logo(), nullptr);
    // Injected directly, not through click, so that the scene can be checked right after the tick
    // that sees the press.
    plat::injectmousebutton(plat::VK_LBUTTON, true);
    tick();  // tick 94: pressed again, the fade is over
    EXPECT_NE(menu(), nullptr);
    plat::injectmousebutton(plat::VK_LBUTTON, false);
}

// The app starts in the logo's last tick. general runs to its end first and marks 100, then main
// marks 1 in that same tick, yields five times, marks 2 and exits.
TEST_F(StartTest, CommandLineAppStartsAfterTheLogoAndExitReturnsToTheMenuOnce) {
    AppFiles f;
    f.main = mainexiting(1, 5);
    f.info = "Demo\r\nfirst\r\nsecond\r\n";
    makeapp("demo", f);
    ASSERT_NE(start({"demo"}), nullptr);
    tick(logoticks - 1);
    EXPECT_TRUE(trace().empty());
    tick();
    ASSERT_NE(running(), nullptr);
    EXPECT_EQ(app->scenekind, scenerun);
    EXPECT_EQ(title(), "Demo");
    EXPECT_STREQ(app->process->basedir, (plat::getcurrentdirectory() + "\\apps\\demo\\").c_str());
    EXPECT_EQ(trace(), (std::vector<float>{100, 1}));
    // The command line is used up.
    EXPECT_EQ(app->cmdline[0], '\0');
    // One tick more than the five main runs for: the fifth marks 2 and calls exit, and by the
    // sixth the menu must be back.
    tick(6);
    EXPECT_EQ(trace(), (std::vector<float>{100, 1, 2}));
    ASSERT_NE(menu(), nullptr);
    EXPECT_EQ(app->scenekind, scenemenu);
    EXPECT_EQ(title(), menutitle);
    // The menu stays: nothing starts the app again.
    tick(logoticks);
    // A second whole logo run has passed. A command line that was still set could have started the
    // app again by now, which would lengthen the trace.
    EXPECT_NE(menu(), nullptr);
    EXPECT_EQ(trace().size(), 3u);
    // The run scene left the Process clean for the next app.
    EXPECT_EQ(app->process->frames, nullptr);
    EXPECT_EQ(app->process->types, nullptr);
    EXPECT_EQ(app->process->functions, nullptr);
    EXPECT_EQ(app->process->modules, nullptr);
    EXPECT_EQ(app->process->basedir, nullptr);
}

// A folder name with a space can be given as two arguments: "my" and "app" reach the folder "my
// app".
TEST_F(StartTest, CommandLineIsTheArgumentsJoinedWithSingleSpaces) {
    makeapp("my app");
    ASSERT_NE(start({"my", "app"}), nullptr);
    tick(logoticks);
    EXPECT_NE(running(), nullptr);
    EXPECT_EQ(trace(), (std::vector<float>{100, 1}));
}

// The names cover both separators, a bare ".." and a path that leads back into apps. The refusal
// comes during start, before any tick, and empties the command line, so the logo gives way to the
// menu.
TEST_F(StartTest, CommandLineNameReachingOutsideTheAppsFolderIsRefused) {
    // An app the name would reach if it were taken as a path.
    makeapp("real");
    for (const char* name : {"..\\apps\\real", "x/../real", "..", "sub\\real", "sub/real"}) {
        SCOPED_TRACE(name);
        // Cleared in each round, so that the single box counted below belongs to this start.
        plat::clearmessageboxes();
        ASSERT_NE(start({name}), nullptr);
        ASSERT_EQ(plat::messageboxes().size(), 1u);
        EXPECT_EQ(plat::messageboxes()[0].caption, tavikname);
        EXPECT_EQ(app->cmdline[0], '\0');
        tick(logoticks);
        EXPECT_NE(menu(), nullptr);
        EXPECT_TRUE(trace().empty());
        finish();
    }
}

TEST_F(StartTest, EscapeAndF12CloseTheProgramInTheMenu) {
    for (int vk : {plat::VK_ESCAPE, plat::VK_F12}) {
        SCOPED_TRACE(vk);
        // The flag is shared by both rounds and the first one sets it; without the reset the
        // second check would pass whatever F12 did.
        quit = false;
        startmenu();
        ASSERT_NE(menu(), nullptr);
        // The handle is taken while the window exists, because the key is expected to destroy it.
        plat::hwnd w = app->hwnd;
        key(vk);
        EXPECT_FALSE(plat::iswindow(w));
        EXPECT_TRUE(quit);
        finish();
    }
}

TEST_F(StartTest, EscapeAlsoClosesTheProgramDuringTheLogo) {
    ASSERT_NE(start(), nullptr);
    key(plat::VK_ESCAPE);
    EXPECT_TRUE(quit);
}

// The same two keys that close the program in the menu; the extra tick gives a delayed close the
// chance to show.
TEST_F(StartTest, EscapeDoesNothingWhileAnAppRuns) {
    makeapp("demo");
    ASSERT_NE(start({"demo"}), nullptr);
    tick(logoticks);
    ASSERT_NE(running(), nullptr);
    key(plat::VK_ESCAPE);
    key(plat::VK_F12);
    tick();
    EXPECT_TRUE(plat::iswindow(app->hwnd));
    EXPECT_FALSE(quit);
    EXPECT_NE(running(), nullptr);
}

TEST_F(StartTest, OtherKeysDoNotReachTheLibrary) {
    startmenu();
    key('A');
    key(plat::VK_RETURN);
    EXPECT_TRUE(plat::iswindow(app->hwnd));
    EXPECT_NE(menu(), nullptr);
}

// Failures of an app start from the menu: the menu stays with its title,
// only the failing step's message is shown, and ESC does nothing until the
// next scene switch.
struct FailCase {
    const char* name;
    // Changes the default files before makeapp writes them, so a case states just what differs
    // from an app that works.
    void (*prepare)(AppFiles&);
    // The base plug-in lies outside the app folder, so prepare can't take it away; the test
    // deletes it when this is set.
    bool removebase;
    // The exact texts in order. An empty list means that the step fails without a message of its
    // own.
    std::vector<std::string> messages;
    // A file of the app folder that is named as unreadable (and stays as it
    // was), after the messages.
    const char* unreadable = nullptr;
};

// The parameter is an index into failcases().
class StartFailureTest : public ProgramTest, public ::testing::WithParamInterface<int> {};

// Built on the first call, so the instantiation and the tests share one list. The byte strings
// give their length because they contain zeros. In obj.lst a count byte 1 is followed by a 4-byte
// name length, 6 or 0x7FFFFFFF. The 10 bytes of general.dat are a 4-byte count of 1, a 2-byte type
// and a 4-byte value; the cut file ends inside the count.
const std::vector<FailCase>& failcases() {
    static const std::vector<FailCase> cases{
        {"no version file", [](AppFiles& f) { f.version = false; }, false,
         {textnoversion}},
        {"unknown type in obj.lst", [](AppFiles& f) { f.types.push_back("Nowhere"); }, false, {}},
        {"unknown function in obj.lst", [](AppFiles& f) { f.functions.push_back("nowhere"); }, false, {}},
        {"no module general", [](AppFiles& f) { f.hasgeneral = false; }, false, {}},
        {"general fails", [](AppFiles& f) { f.general = modulesource("invokef fail\nend\n"); }, false, {}},
        {"main fails before it waits",
         [](AppFiles& f) { f.main = modulesource("invokef mark, 1\ninvokef fail\ninvokef hold\nend\n"); }, false, {}},
        {"no base plug-in", [](AppFiles&) {}, true, {"zbpBase.Dllが見つかりません。"}},
        {"endless recursion before main waits",
         [](AppFiles& f) { f.main = modulesource("invoke deep\ninvokef hold\nend\ndeep: invoke deep\nend\n"); },
         false, {textcalltoodeep}},
        // One type named "Number" but cut off after three of its six bytes.
        {"obj.lst cut short", [](AppFiles& f) { f.objlst = std::string("\x01\x06\0\0\0Num", 8); }, false, {},
         "obj.lst"},
        {"obj.lst with a name longer than any", [](AppFiles& f) { f.objlst = std::string("\x01\xff\xff\xff\x7f", 5); },
         false, {}, "obj.lst"},
        // general declares no globals; the file holds one.
        {"general.dat that does not match",
         [](AppFiles& f) { f.generaldat = std::string("\x01\0\0\0\0\0\0\0\0\0", 10); }, false, {}, "general.dat"},
        {"general.dat cut short", [](AppFiles& f) { f.generaldat = std::string("\0\0", 2); }, false, {},
         "general.dat"},
    };
    return cases;
}

TEST_P(StartFailureTest, KeepsTheMenuWithItsTitleAndOnlyThatStepsMessage) {
    const FailCase& c = failcases()[size_t(GetParam())];
    SCOPED_TRACE(c.name);
    AppFiles f;
    c.prepare(f);
    makeapp("broken", f);
    // Must come before the click that starts the app, which is when the plug-in is needed; the
    // menu comes up without it.
    if (c.removebase) std::filesystem::remove(root / "plugin" / "zbpBase.Dll");
    startmenu();
    // Kept to compare later: the failed start must leave this very scene object in place, not
    // build a new menu.
    MenuScene* m = menu();
    ASSERT_NE(m, nullptr);
    // Drops whatever the way to the menu may have reported, so the list below holds the messages
    // of the click alone.
    plat::clearmessageboxes();
    const std::string dir = "apps\\broken\\";
    std::vector<uint8_t> before;
    // The bytes are saved before the start, to show afterwards that a file the program couldn't
    // read was neither rewritten nor removed.
    if (c.unreadable) {
        ASSERT_TRUE(plat::readall(dir + c.unreadable, before));
    }
    click(300, 100);
    EXPECT_EQ(menu(), m);
    EXPECT_EQ(title(), menutitle);
    std::vector<std::string> expected = c.messages;
    if (c.unreadable)
        expected.push_back(plat::getcurrentdirectory() + "\\" + dir + c.unreadable + "を読み込めませんでした。");
    EXPECT_EQ(messagetexts(), expected);
    if (c.unreadable) {
        std::vector<uint8_t> after;
        EXPECT_TRUE(plat::readall(dir + c.unreadable, after));
        EXPECT_EQ(after, before);
    }
    // Some cases fail after modules were loaded or while code was running, so this checks that a
    // half-done start is undone.
    EXPECT_EQ(app->process->modules, nullptr);
    EXPECT_EQ(app->process->frames, nullptr);
    // The kind is still that of an app: ESC does nothing now.
    key(plat::VK_ESCAPE);
    EXPECT_TRUE(plat::iswindow(app->hwnd));
    EXPECT_FALSE(quit);
    // The menu keeps working.
    tick(3);
    EXPECT_EQ(menu(), m);
}

// Range leaves out its end, so the 12 cases get the indexes 0 to 11 and a new case is picked up by
// itself.
INSTANTIATE_TEST_SUITE_P(Cases, StartFailureTest, ::testing::Range(0, int(failcases().size())));

// The failure happens in the logo's last tick, when there is no menu to stay in. The command line
// is emptied all the same, so the next switch goes to the menu and doesn't try the app again.
TEST_F(StartTest, FailedCommandLineStartBringsTheLogoBackThenTheMenu) {
    AppFiles f;
    f.version = false;
    makeapp("demo", f);
    ASSERT_NE(start({"demo"}), nullptr);
    tick(logoticks);
    EXPECT_NE(logo(), nullptr);
    EXPECT_EQ(messagetexts(), std::vector<std::string>{textnoversion});
    EXPECT_EQ(title(), menutitle);
    EXPECT_EQ(app->cmdline[0], '\0');
    // One tick is enough: the logo that came back doesn't play its 333 ticks again.
    tick();
    EXPECT_NE(menu(), nullptr);
    EXPECT_EQ(app->scenekind, scenemenu);
    // A scene switch has happened: ESC closes the program again.
    key(plat::VK_ESCAPE);
    EXPECT_TRUE(quit);
}

// The clicks rely on the menu's order: a_broken is the entry at height 100 and b_good the one at
// 180.
TEST_F(StartTest, EscapeClosesAgainAfterTheNextSceneSwitch) {
    AppFiles broken;
    broken.version = false;
    makeapp("a_broken", broken);
    AppFiles good;
    good.main = mainexiting(1, 2);
    makeapp("b_good", good);
    startmenu();
    click(300, 100);  // the broken app: the menu stays
    key(plat::VK_ESCAPE);
    EXPECT_FALSE(quit);
    click(300, 180);  // the good one starts and exits after two ticks
    tick(3);
    ASSERT_NE(menu(), nullptr);
    key(plat::VK_ESCAPE);
    EXPECT_TRUE(quit);
}

TEST_F(StartTest, AppIconIsShownWhileTheAppRunsAndTheProgramsIconComesBack) {
    AppFiles withicon;
    withicon.main = mainexiting(1, 2);
    // The app's icon is 16 pixels wide and the program's own 32, so the width tells which one the
    // window class holds.
    withicon.icon = iconfile(16);
    makeapp("a_icon", withicon);
    AppFiles without;
    without.main = mainexiting(1, 2);
    makeapp("b_plain", without);
    startmenu();
    // Read before an app has run, as the handle that must come back unchanged.
    const intptr_t own = plat::getclasslongptr(app->hwnd, plat::GCL_HICON);
    ASSERT_NE(own, 0);
    EXPECT_EQ(plat::iconsize(reinterpret_cast<plat::hicon>(own)).x, 32);

    click(300, 100);
    ASSERT_NE(running(), nullptr);
    intptr_t shown = plat::getclasslongptr(app->hwnd, plat::GCL_HICON);
    EXPECT_NE(shown, own);
    EXPECT_EQ(plat::iconsize(reinterpret_cast<plat::hicon>(shown)).x, 16);
    tick(3);
    ASSERT_NE(menu(), nullptr);
    EXPECT_EQ(plat::getclasslongptr(app->hwnd, plat::GCL_HICON), own);

    // The second app has no icon file, so the window must keep the program's icon and show nothing
    // left from the first app.
    click(300, 180);
    ASSERT_NE(running(), nullptr);
    EXPECT_EQ(plat::getclasslongptr(app->hwnd, plat::GCL_HICON), own);
}

// Three bytes are less than an icon file's 6-byte header. The app must run all the same: a bad
// icon is no failed start.
TEST_F(StartTest, UnreadableIconFileLeavesTheProgramsIcon) {
    AppFiles f;
    f.icon = {1, 2, 3};
    makeapp("demo", f);
    ASSERT_NE(start({"demo"}), nullptr);
    const intptr_t own = plat::getclasslongptr(app->hwnd, plat::GCL_HICON);
    tick(logoticks);
    ASSERT_NE(running(), nullptr);
    EXPECT_EQ(plat::getclasslongptr(app->hwnd, plat::GCL_HICON), own);
}

// The title ends before the first line break and keeps its spaces.
TEST_F(StartTest, TitleIsTheFirstLineOfInfoTxtAndStaysWithoutOne) {
    AppFiles f;
    f.info = "Long title with spaces\r\nx\r\n";
    makeapp("titled", f);
    ASSERT_NE(start({"titled"}), nullptr);
    tick(logoticks);
    ASSERT_NE(running(), nullptr);
    EXPECT_EQ(title(), "Long title with spaces");
}

TEST_F(StartTest, VersionFileSetsTheLanguageVersionAndReservedWord) {
    makeapp("demo");
    std::vector<uint8_t> v = tqasm::tqver(2.4, 0xA1B2C3D4u);
    // Replaces the file makeapp wrote, which has the same version but not this reserved word.
    writeat("apps\\demo\\tqver.dat", std::string(v.begin(), v.end()));
    ASSERT_NE(start({"demo"}), nullptr);
    tick(logoticks);
    ASSERT_NE(running(), nullptr);
    // An exact comparison, so the version must come through the file as a double; through a float
    // it would be about 2.4000001.
    EXPECT_EQ(app->process->version, 2.4);
    EXPECT_EQ(app->process->reserved, 0xA1B2C3D4u);
}

// Eight bytes are there but don't make a whole version file, so the start stops with the same
// message as for none.
TEST_F(StartTest, ShortVersionFileCountsAsMissing) {
    makeapp("demo");
    writeat("apps\\demo\\tqver.dat", std::string(8, '\0'));
    ASSERT_NE(start({"demo"}), nullptr);
    tick(logoticks);
    EXPECT_EQ(running(), nullptr);
    EXPECT_EQ(messagetexts(), std::vector<std::string>{textnoversion});
}

// The app's end and the return to the menu must leave the plug-ins loaded. finish unloads them and
// also clears the merged type and function lists.
TEST_F(StartTest, PluginsStayLoadedUntilTheProgramEnds) {
    AppFiles f;
    f.main = mainexiting(1, 1);
    makeapp("demo", f);
    ASSERT_NE(start({"demo"}), nullptr);
    tick(logoticks + 3);
    ASSERT_NE(menu(), nullptr);
    EXPECT_NE(pluginlist, nullptr);
    finish();
    EXPECT_EQ(pluginlist, nullptr);
    EXPECT_EQ(mergedtypes, nullptr);
    EXPECT_EQ(mergedfunctions, nullptr);
}

TEST_F(StartTest, ProgramRunsToTheEndThroughThePump) {
    // The whole program: the pump runs in simulated time until ESC.
    ASSERT_NE(start(), nullptr);
    // Posted before run, so the pump finds the key once it starts. Without it nothing here would
    // end the loop.
    plat::postmessage(app->hwnd, plat::WM_KEYDOWN, plat::wparam(plat::VK_ESCAPE), 0);
    EXPECT_EQ(app->run(), 0);
}

}  // namespace
