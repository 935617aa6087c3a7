// The menu: pages of five apps, their elements and positions, hover, the
// page buttons, links, and starting the chosen app.
#include <cstdio>

#include "program.h"

namespace {

// Builds app folders on disk, opens the menu on them and works it with mouse moves, clicks and
// ticks. The tests then read the menu's scene objects for layout and hover, the recorded shell
// requests for opened links, and the trace for which app ran. The folders have to exist before
// startmenu, because the menu lists them when it is built. A click that starts an app ends the
// menu scene, so scene and entry pointers taken earlier must not be used after it.
class MenuTest : public ProgramTest {
protected:
    // n apps "app01" ... whose general marks its number.
    void makeapps(int n) {
        for (int i = 1; i <= n; ++i) {
            char name[16];
            // Two digits keep name order the same as number order: app02 sorts before app10.
            std::snprintf(name, sizeof name, "app%02d", i);
            AppFiles f;
            f.general = generalmarking(i);
            // Title and two text lines only; without a fourth line the entry gets no home link.
            f.info = std::string("Title") + name + "\r\nfirst\r\nsecond\r\n";
            makeapp(name, f);
        }
    }

    // Gives null when no menu is showing, so a caller's check fails instead of the test crashing.
    AppEntry* entryat(int k) { return menu() ? menu()->entry(k) : nullptr; }

    // The position is the frame's top left corner; banner, title and texts are checked relative to
    // it, so they must have moved along with the frame.
    void expectat(int k, float x, float y) {
        AppEntry* e = entryat(k);
        ASSERT_NE(e, nullptr) << k;
        EXPECT_EQ(e->frame->x, x) << "entry " << k;
        EXPECT_EQ(e->frame->y, y) << "entry " << k;
        EXPECT_EQ(e->banner->x, x + 10);
        EXPECT_EQ(e->banner->y, y + 20);
        EXPECT_EQ(e->titlesprite->x, x + 220);
        EXPECT_EQ(e->text1->y, y + 32);
        EXPECT_EQ(e->text2->y, y + 52);
    }

    // Walks the linked list of labels, so the result also fixes their order.
    std::vector<std::pair<float, float>> labelpositions() {
        std::vector<std::pair<float, float>> out;
        for (auto* l = menu()->labels; l; l = static_cast<PageLabel*>(l->next)) out.emplace_back(l->sprite->x, l->sprite->y);
        return out;
    }

    void clicknext() { click(110, 44); }
    void clickprev() { click(40, 44); }
    // Labels stand 14 pixels apart from x = 160, and 6 more lands inside one: page 3 is clicked at
    // 160 + 28 + 6 = 194.
    void clicklabel(int page) { click(160 + 14 * (page - 1) + 6, 48); }
};

TEST_F(MenuTest, NoAppsGiveOnePageWithoutLabelsAndThePageButtonsNeverLight) {
    startmenu();
    MenuScene* m = menu();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->entrycount, 0);
    EXPECT_EQ(m->pages, 1);
    EXPECT_EQ(m->page, 1);
    EXPECT_EQ(m->labels, nullptr);
    moveto(40, 44);
    // Moving the mouse alone changes no hover flag; the menu works it out during a tick.
    tick();
    EXPECT_EQ(m->prevhover, 0);
    moveto(110, 44);
    tick();
    EXPECT_EQ(m->nexthover, 0);
    clicknext();
    EXPECT_EQ(m->page, 1);
}

TEST_F(MenuTest, MissingAppsFolderGivesAnEmptyMenu) {
    std::filesystem::remove_all(root / "apps");
    startmenu();
    ASSERT_NE(menu(), nullptr);
    EXPECT_EQ(menu()->entrycount, 0);
    EXPECT_EQ(menu()->pages, 1);
}

TEST_F(MenuTest, OnlyFoldersWithInfoTxtAreListedInNameOrder) {
    makeapps(2);
    AppFiles noinfo;
    // With its info left empty this folder must not be listed. Its name sorts before the others,
    // so it would turn up as entry 0 if it were.
    noinfo.info.clear();
    makeapp("app00", noinfo);
    writeat("apps\\loose.txt", "x");
    startmenu();
    MenuScene* m = menu();
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->entrycount, 2);
    EXPECT_STREQ(entryat(0)->title, "Titleapp01");
    EXPECT_STREQ(entryat(1)->title, "Titleapp02");
    EXPECT_STREQ(entryat(0)->folder, (plat::getcurrentdirectory() + "\\apps\\app01\\").c_str());
}

TEST_F(MenuTest, SixAppsMakeTwoPagesAndTheSixthIsFirstOnPageTwo) {
    makeapps(6);
    startmenu();
    MenuScene* m = menu();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->entrycount, 6);
    EXPECT_EQ(m->pages, 2);
    EXPECT_EQ(labelpositions(), (std::vector<std::pair<float, float>>{{160, 40}, {174, 40}}));
    // Rows are 80 pixels apart from y = 60, so the fifth is at 60 + 320 = 380. Entries of later
    // pages wait one screen width to the right, at x = 640, in the row they will have.
    for (int k = 0; k < 5; ++k) expectat(k, 0, float(60 + 80 * k));
    expectat(5, 640, 60);

    // PREV on page 1 does nothing.
    clickprev();
    EXPECT_EQ(m->page, 1);

    clicknext();
    EXPECT_EQ(m->page, 2);
    expectat(5, 0, 60);
    // Entries of earlier pages are parked one screen width to the left.
    for (int k = 0; k < 5; ++k) expectat(k, -640, float(60 + 80 * k));
    // NEXT on the last page does nothing.
    clicknext();
    EXPECT_EQ(m->page, 2);

    // Clicking the sixth app starts it.
    click(300, 100);
    ASSERT_NE(running(), nullptr);
    // The 6 is left by the app's own general and tells which app ran; the 1 after it is the same
    // for each of these apps.
    EXPECT_EQ(trace(), (std::vector<float>{6, 1}));
    EXPECT_STREQ(app->process->basedir, (plat::getcurrentdirectory() + "\\apps\\app06\\").c_str());
}

TEST_F(MenuTest, ElevenAppsAndOnlyTheCurrentPagesEntriesAreClickable) {
    makeapps(11);
    startmenu();
    MenuScene* m = menu();
    ASSERT_NE(m, nullptr);
    // Eleven entries at five a page round up to three pages, the last holding one.
    EXPECT_EQ(m->pages, 3);
    EXPECT_EQ(labelpositions().size(), 3u);
    for (int k = 0; k < 5; ++k) expectat(k, 0, float(60 + 80 * k));
    for (int k = 5; k < 10; ++k) expectat(k, 640, float(60 + 80 * (k - 5)));

    clicklabel(3);
    EXPECT_EQ(m->page, 3);
    expectat(10, 0, 60);
    // Page 2 was jumped over and never shown, yet its entries must cross from the right side to
    // the left.
    for (int k = 5; k < 10; ++k) expectat(k, -640, float(60 + 80 * (k - 5)));

    // Where the entries of page 1 were shown there is nothing to click now.
    moveto(300, 260);
    tick();
    // On page 1 the point (300, 260) lay in the third row, which spans y 220 to 300. The entries
    // now parked off screen must not react to it.
    for (int k = 0; k < 10; ++k) EXPECT_EQ(entryat(k)->framehover, 0) << k;
    click(300, 260);
    EXPECT_EQ(menu(), m);
    EXPECT_TRUE(trace().empty());

    // The label of the current page lays it out again.
    clicklabel(3);
    EXPECT_EQ(m->page, 3);
    clickprev();
    EXPECT_EQ(m->page, 2);
    // y = 180 is in the second row, 140 to 220. Page 2 begins with index 5, so this is index 6.
    click(300, 180);  // the second entry of page 2: app07
    ASSERT_NE(running(), nullptr);
    EXPECT_EQ(trace(), (std::vector<float>{7, 1}));
}

TEST_F(MenuTest, EveryEntryOfAPageStartsItsOwnApp) {
    makeapps(5);
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        startmenu();
        ASSERT_NE(menu(), nullptr);
        // Aims at the middle of the row; for k = 2 that is 60 + 160 + 40 = 260.
        click(300, 60 + 80 * k + 40);
        ASSERT_NE(running(), nullptr);
        EXPECT_EQ(trace(), (std::vector<float>{float(k + 1), 1}));
        finish();
    }
}

TEST_F(MenuTest, FrameLightsUnderTheMouseButNotUnderItsButtons) {
    AppFiles f;
    // The fourth line is the home address, which gives the entry its HOME button.
    f.info = "Linked\r\none\r\ntwo\r\nhttp://example.com/home\r\n";
    f.readme = true;
    makeapp("linked", f);
    startmenu();
    AppEntry* e = entryat(0);
    ASSERT_NE(e, nullptr);
    ASSERT_NE(e->home, nullptr);
    ASSERT_NE(e->readme, nullptr);
    EXPECT_EQ(e->home->x, 588);
    EXPECT_EQ(e->readme->x, 532);
    EXPECT_EQ(e->home->y, 70);

    moveto(300, 100);
    tick();
    EXPECT_EQ(e->framehover, 1);
    EXPECT_STREQ(e->frame->getname(), "IDB_FRAME2");
    moveto(600, 78);  // HOME
    tick();
    EXPECT_EQ(e->homehover, 1);
    // The button lies inside the frame's area, but only one of the two may light, as a click there
    // must not start the app.
    EXPECT_EQ(e->framehover, 0);
    EXPECT_STREQ(e->frame->getname(), "IDB_FRAME");
    EXPECT_EQ(e->home->textcolor.r, 255);
    moveto(300, 300);
    tick();
    EXPECT_EQ(e->homehover, 0);
    EXPECT_EQ(e->home->textcolor.r, 128);
}

TEST_F(MenuTest, HomeAndReadmeOpenWithoutStartingTheApp) {
    AppFiles f;
    f.info = "Linked\r\none\r\ntwo\r\nhttps://example.com/home\r\n";
    f.readme = true;
    makeapp("linked", f);
    startmenu();
    const std::string folder = plat::getcurrentdirectory() + "\\apps\\linked\\";
    click(600, 78);
    EXPECT_EQ(plat::shellrequests(), std::vector<std::string>{"https://example.com/home"});
    click(550, 78);
    EXPECT_EQ(plat::shellrequests(), (std::vector<std::string>{"https://example.com/home", folder + "readme.txt"}));
    // The menu is still there and the trace is empty, so neither click also reached the frame
    // under the button.
    EXPECT_NE(menu(), nullptr);
    EXPECT_TRUE(trace().empty());
}

TEST_F(MenuTest, ThreeTokensGiveNoHomeAndReadmeMovesRight) {
    AppFiles f;
    f.info = "Plain\r\none\r\ntwo\r\n";
    f.readme = true;
    makeapp("plain", f);
    startmenu();
    AppEntry* e = entryat(0);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->home, nullptr);
    ASSERT_NE(e->readme, nullptr);
    // With no HOME button the readme button moves from x = 532 to 580.
    EXPECT_EQ(e->readme->x, 580);
    EXPECT_EQ(e->url[0], '\0');
}

TEST_F(MenuTest, AddressesThatAreNotWebPagesAreNotOpened) {
    for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "ftp://example.com/", "\\\\server\\share",
                            "-x", "http:"}) {
        SCOPED_TRACE(url);
        // Each round begins with an empty apps folder, as all of them create an app of the same
        // name.
        std::filesystem::remove_all(root / "apps");
        std::filesystem::create_directories(root / "apps");
        AppFiles f;
        f.info = std::string("T\r\na\r\nb\r\n") + url + "\r\n";
        makeapp("odd", f);
        plat::clearshellrequests();
        startmenu();
        ASSERT_NE(entryat(0), nullptr);
        // The button is there even for an address that will not be opened; the address is refused
        // at the click, not when the menu is built.
        ASSERT_NE(entryat(0)->home, nullptr);
        click(600, 78);
        EXPECT_TRUE(plat::shellrequests().empty());
        EXPECT_NE(menu(), nullptr);
        EXPECT_TRUE(trace().empty());
        finish();
    }
}

TEST_F(MenuTest, MakerLinkLightsAndOpensTheMakersHomePage) {
    startmenu();
    MenuScene* m = menu();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->makerlink->x, 440);
    EXPECT_EQ(m->makerlink->y, 460);
    moveto(500, 470);
    tick();
    EXPECT_EQ(m->makerhover, 1);
    EXPECT_EQ(m->makerlink->textcolor.r, 128);
    EXPECT_EQ(m->makerlink->textcolor.b, 255);
    click(500, 470);
    EXPECT_EQ(plat::shellrequests(), std::vector<std::string>{makerhomepage});
    moveto(10, 300);
    tick();
    EXPECT_EQ(m->makerhover, 0);
    EXPECT_EQ(m->makerlink->textcolor.r, 0);
}

TEST_F(MenuTest, SettingsLabelLightsAndDoesNothing) {
    makeapps(1);
    startmenu();
    MenuScene* m = menu();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->settings->x, 564);
    // The click alone also sets the hover flag checked next, without a separate moveto.
    click(580, 48);
    EXPECT_EQ(m->settingshover, 1);
    EXPECT_EQ(m->settings->textcolor.g, 255);
    EXPECT_EQ(menu(), m);
    EXPECT_TRUE(plat::shellrequests().empty());
}

TEST_F(MenuTest, PageButtonsAndLabelsLightOnlyWhereTheyWouldAct) {
    makeapps(6);
    startmenu();
    MenuScene* m = menu();
    ASSERT_NE(m, nullptr);
    moveto(40, 44);
    tick();
    EXPECT_EQ(m->prevhover, 0);  // page 1: no previous page
    moveto(110, 44);
    tick();
    EXPECT_EQ(m->nexthover, 1);
    EXPECT_EQ(m->next->textcolor.r, 255);
    // Label 2 starts at 160 + 14 = 174, so x = 180 is inside it.
    moveto(160 + 14 + 6, 48);  // label of page 2
    tick();
    EXPECT_EQ(m->nexthover, 0);
    EXPECT_EQ(m->next->textcolor.r, 128);
    PageLabel* second = static_cast<PageLabel*>(m->labels->next);
    EXPECT_EQ(second->hover, 1);
    moveto(166, 48);  // label of the current page: stays red
    tick();
    // The current page's label takes no hover, and its red marks the page being shown.
    EXPECT_EQ(m->labels->hover, 0);
    EXPECT_EQ(m->labels->sprite->textcolor.r, 255);
    EXPECT_EQ(m->labels->sprite->textcolor.g, 0);
}

TEST_F(MenuTest, BannerIsTheAppsLogoOrTheDefault) {
    makeapps(1);
    AppFiles f;
    makeapp("withlogo", f);
    // A 24-bit 4 x 2 bitmap file.
    std::string bmp = {'B', 'M', 78, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 4, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0};
    // These 24 zeros complete the 54 bytes of header. The 24 bytes after them are two rows of 4
    // pixels at 3 bytes; a row of 12 bytes needs no padding.
    bmp.append(24, '\0');
    bmp.append(24, '\x7f');
    writeat("apps\\withlogo\\logo.bmp", bmp);
    startmenu();
    ASSERT_NE(entryat(1), nullptr);
    EXPECT_STREQ(entryat(0)->banner->getname(), "IDB_BANNER");
    EXPECT_EQ(entryat(0)->banner->getwidth(), 200);
    // The logo keeps its own size and is not stretched to the default banner's width of 200.
    EXPECT_EQ(entryat(1)->banner->getwidth(), 4);
    EXPECT_EQ(entryat(1)->banner->getheight(), 2);
}

TEST_F(MenuTest, MenuIsBuiltAnewEachTimeItIsShown) {
    AppFiles f;
    // This main ends the app by itself, which brings the menu back without further input.
    f.main = mainexiting(1, 1);
    makeapp("app01", f);
    startmenu();
    MenuScene* first = menu();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->entrycount, 1);
    AppFiles g;
    // Added while the menu is showing, so only a menu that reads the folder again can list it.
    makeapp("app02", g);
    click(300, 100);
    // Gives the app time to run and exit and the menu time to be built again; the pointer in first
    // is stale from here on.
    tick(3);
    ASSERT_NE(menu(), nullptr);
    EXPECT_EQ(menu()->entrycount, 2);
    EXPECT_EQ(menu()->page, 1);
}

}  // namespace
