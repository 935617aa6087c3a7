// The hi-score screens of the game object: where a new score enters the
// table, the name entry by mouse and by the arrow keys through the cursor,
// the default name, no input after the save, the board's rows and its
// exits, and glyph sprites that another game object's end took away.
#include <algorithm>
#include <map>

#include "hiscorefixture.h"
#include "minigame/rankscreens.h"
#include "platform/window.h"

using namespace scorefile;

namespace {

using Screens = HiScoreTest;

// Cell c of the grid: its top-left corner and a point inside it.
plat::point cellcorner(int c) { return {189 + 38 * (c % 8), 227 + 38 * (c / 8)}; }
plat::point cellcentre(int c) { return {cellcorner(c).x + 16, cellcorner(c).y + 16}; }
// The point that puts the mouse on the return button at (68, 419).
constexpr plat::point returnpoint{140, 448};

std::vector<jz3Sprite*> queued() {
    std::vector<jz3Sprite*> out;
    for (RenderNode* n = jz3SpriteRender::s_back; n; n = n->nextnode()) out.push_back(n->sprite);
    return out;
}
bool isqueued(jz3Sprite* s) {
    auto q = queued();
    return s && std::find(q.begin(), q.end(), s) != q.end();
}

plat::point cursorpoint() {
    plat::point p{};
    plat::getcursorpos(&p);
    return p;
}

}  // namespace

class ScreenTest : public Screens {
protected:
    // One tick: the mouse where it is, the button states the test set, then
    // the update and the render; inputs pressed for this tick go up after it.
    void step(CDash& g, bool keepdrawn = false) {
        g.update();
        g.render(0);
        if (!keepdrawn) jz3SpriteRender::freelists();
        input.lbutton = input.rbutton = BUTTON_UP;
        input.joyleft = input.joyright = input.joyup = input.joydown = BUTTON_UP;
        input.joybutton[0] = input.joybutton[1] = BUTTON_UP;
        for (jz3KeyState& k : keys) k.state = BUTTON_UP;
    }
    void at(plat::point p) {
        input.mousex = p.x;
        input.mousey = p.y;
    }
    void clickat(CDash& g, plat::point p, bool left = true) {
        at(p);
        (left ? input.lbutton : input.rbutton) = BUTTON_PRESSED;
        step(g);
    }
    void press(CDash& g, int code) {
        key(code, BUTTON_PRESSED);
        step(g);
    }
    // A name entry for the current score on a fresh object.
    void openentry(CDash& g, int32_t score) {
        currentscore = score;
        g.startMode(5);
    }
};

// ---------------------------------------------------------------------------
// Where a score enters

TEST_F(ScreenTest, ANewScoreGoesBelowEveryRecordThatIsNotLower) {
    const std::vector<rec> before = {{1000, 1, 1, 1}, {900, 2, 2, 2}, {800, 3, 3, 3}, {800, 4, 4, 4},
                                     {600, 5, 5, 5},  {500, 6, 6, 6}, {400, 7, 7, 7}, {300, 8, 8, 8},
                                     {200, 9, 9, 9},  {100, 10, 10, 10}};
    struct row {
        int32_t score;
        int place;  // -1: the score earns none
    };
    const row rows[] = {{1001, 0}, {1000, 1}, {999, 1}, {801, 2}, {800, 4}, {601, 4},
                        {101, 9},  {100, -1}, {1, -1},  {0, -1}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.score);
        settable(before);
        rankscreen::makeglyphsprites();
        jz3Sprite* sprites[10][3];
        for (int i = 0; i < 10; ++i)
            for (int p = 0; p < 3; ++p) sprites[i][p] = hiscores.records[i].glyphsprites[p];
        CDash g;
        openentry(g, r.score);
        std::vector<rec> expect = before;
        if (r.place >= 0) {
            expect.insert(expect.begin() + r.place, rec{r.score});
            expect.pop_back();
            EXPECT_EQ(g.entry, &hiscores.records[r.place]);
            EXPECT_EQ(g.busy, 1);
            EXPECT_EQ(g.nameentry, 1);
            EXPECT_EQ(g.glyphcount, 0);
            EXPECT_EQ(g.cell, -1);
        } else {
            // Nothing to name: no screen, not busy, and nothing drawn.
            EXPECT_EQ(g.entry, nullptr);
            EXPECT_EQ(g.busy, 0);
            EXPECT_EQ(g.nameentry, 0);
            ASSERT_NE(g.sprite, nullptr);  // an empty one: a script may still show the object
            EXPECT_EQ(g.sprite->texture, nullptr);
            step(g, true);
            EXPECT_TRUE(queued().empty());
            jz3SpriteRender::freelists();
        }
        EXPECT_EQ(table(), expect);
        // The glyph sprites stay with their places.
        for (int i = 0; i < 10; ++i)
            for (int p = 0; p < 3; ++p) EXPECT_EQ(hiscores.records[i].glyphsprites[p], sprites[i][p]);
    }
}

TEST_F(ScreenTest, TheNameEntryShowsItsPictureScoreAndButtons) {
    CDash g;
    openentry(g, 4321);
    ASSERT_NE(g.sprite, nullptr);
    EXPECT_EQ(g.sprite->texture->width, 640);
    ASSERT_NE(g.retbutton, nullptr);
    EXPECT_EQ(g.retbutton->x, 68);
    EXPECT_EQ(g.retbutton->y, 419);
    ASSERT_NE(g.cursor, nullptr);
    EXPECT_EQ(g.cursor->x, 640);
    EXPECT_EQ(g.cursor->y, 480);
    // The score's last digit ends at x 364.
    ASSERT_NE(g.entryscore, nullptr);
    jz3Sprite measure;
    measure.create("measure", 160, 24, 1, 0);
    measure.setfont(dataPath("font\\score.fnt").c_str());
    plat::textsize size{};
    measure.gettextsize("4321", &size, 0);
    EXPECT_GT(size.cx, 0);
    EXPECT_EQ(g.entryscore->x + float(size.cx), 364.0f);
    EXPECT_EQ(g.entryscore->y, 100);
    // Every glyph place of the table has its sprite.
    for (const HiScoreRecord& r : hiscores.records)
        for (jz3Sprite* s : r.glyphsprites) EXPECT_NE(s, nullptr);

    at({10, 10});
    step(g, true);
    EXPECT_TRUE(isqueued(g.sprite));
    EXPECT_TRUE(isqueued(g.entryscore));
    EXPECT_FALSE(isqueued(g.retbutton));  // shown only while the mouse is over it
    jz3SpriteRender::freelists();
    at(returnpoint);
    step(g, true);
    EXPECT_EQ(g.rethover, 1);
    EXPECT_TRUE(isqueued(g.retbutton));
    jz3SpriteRender::freelists();
}

// ---------------------------------------------------------------------------
// The name entry by mouse

TEST_F(ScreenTest, TheGridFindsTheCellUnderTheMouse) {
    struct row {
        plat::point p;
        int cell;
    };
    const row rows[] = {
        {{189, 227}, 0}, {{220, 258}, 0}, {{221, 240}, -1}, {{200, 259}, -1}, {{188, 240}, -1}, {{227, 227}, 1},
        {{227, 265}, 9}, {{455, 341}, 31}, {{486, 372}, 31}, {{487, 372}, -1}, {{300, 373}, -1}, {{0, 0}, -1},
    };
    CDash g;
    openentry(g, 10);
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.p.x << "," << r.p.y);
        at(r.p);
        step(g);
        EXPECT_EQ(g.cell, r.cell);
        const plat::point corner = r.cell >= 0 ? cellcorner(r.cell) : plat::point{640, 480};
        EXPECT_EQ(g.cursor->x, corner.x);
        EXPECT_EQ(g.cursor->y, corner.y);
    }
}

TEST_F(ScreenTest, ClicksEnterUpToThreeGlyphsAndCancelTakesThemBack) {
    settable(ten({{500, 1, 2, 3}}));
    CDash g;
    openentry(g, 700);
    ASSERT_EQ(g.entry, &hiscores.records[0]);
    HiScoreRecord& e = *g.entry;
    clickat(g, cellcentre(10));
    EXPECT_EQ(g.glyphcount, 1);
    EXPECT_EQ(e.glyphs[0], 10);
    EXPECT_EQ(e.glyphsprites[0]->x, 182);
    EXPECT_EQ(e.glyphsprites[0]->y, 180);
    clickat(g, cellcentre(31));
    clickat(g, cellcentre(0));
    EXPECT_EQ(table()[0], (rec{700, 10, 31, 0}));
    EXPECT_EQ(e.glyphsprites[1]->x, 214);
    EXPECT_EQ(e.glyphsprites[2]->x, 246);
    // A fourth glyph replaces the third.
    clickat(g, cellcentre(5));
    EXPECT_EQ(g.glyphcount, 3);
    EXPECT_EQ(table()[0], (rec{700, 10, 31, 5}));
    // The record that was first moved down.
    EXPECT_EQ(table()[1], (rec{500, 1, 2, 3}));

    // The entered glyphs are drawn from their squares of the picture.
    at({10, 10});
    step(g, true);
    for (int p = 0; p < 3; ++p) {
        jz3Sprite* s = e.glyphsprites[p];
        ASSERT_TRUE(isqueued(s)) << p;
        const plat::rect src = glyphsource(e.glyphs[p]);
        EXPECT_EQ(s->drawstate.srcleft, src.left);
        EXPECT_EQ(s->drawstate.srctop, src.top);
        EXPECT_EQ(s->drawstate.srcright, src.right);
        EXPECT_EQ(s->drawstate.srcbottom, src.bottom);
        EXPECT_EQ(s->drawstate.destx, 182 + 32 * p);
        EXPECT_EQ(s->drawstate.desty, 180);
    }
    jz3SpriteRender::freelists();

    // Cancel by the right button, Escape and the joystick's second button.
    clickat(g, {10, 10}, false);
    EXPECT_EQ(table()[0], (rec{700, 10, 31, -1}));
    press(g, 1);
    input.joybutton[1] = BUTTON_PRESSED;
    step(g);
    EXPECT_EQ(g.glyphcount, 0);
    EXPECT_EQ(table()[0], (rec{700, -1, -1, -1}));
    // With nothing entered a cancel does nothing.
    press(g, 1);
    EXPECT_EQ(g.glyphcount, 0);
    EXPECT_EQ(g.busy, 1);
    // Space, Return and the joystick's first button confirm too; a confirm
    // and a cancel in one tick enter and take back.
    at(cellcentre(12));
    press(g, 57);
    at(cellcentre(13));
    press(g, 28);
    at(cellcentre(14));
    input.joybutton[0] = BUTTON_PRESSED;
    step(g);
    EXPECT_EQ(table()[0], (rec{700, 12, 13, 14}));
    at(cellcentre(20));
    input.lbutton = BUTTON_PRESSED;
    input.rbutton = BUTTON_PRESSED;
    step(g);
    EXPECT_EQ(table()[0], (rec{700, 12, 13, -1}));
    EXPECT_EQ(g.glyphcount, 2);
    // A held button is no press.
    at(cellcentre(21));
    input.lbutton = BUTTON_HELD;
    step(g);
    EXPECT_EQ(g.glyphcount, 2);
}

TEST_F(ScreenTest, ConfirmingOnTheReturnButtonSavesAndEndsTheEntry) {
    settable(ten({{900, 1, 2, 3}, {300, 4, 5, 6}}));
    CDash g;
    openentry(g, 400);
    ASSERT_EQ(g.entry, &hiscores.records[1]);
    clickat(g, returnpoint);
    // No glyph picked: the default name.
    const std::vector<rec> saved = ten({{900, 1, 2, 3}, {400, 7, 8, 16}, {300, 4, 5, 6}});
    EXPECT_EQ(table(), saved);
    EXPECT_EQ(g.busy, 0);
    EXPECT_EQ(getscore(), bytes("CDSCORE", saved));
    EXPECT_TRUE(plat::messageboxes().empty());

    // Once saved the entry takes no more input: no click renames the
    // record and nothing writes the file again.
    removescore();
    clickat(g, cellcentre(3));
    clickat(g, {10, 10}, false);
    press(g, 57);
    clickat(g, returnpoint);
    at(cellcentre(4));
    key(203, BUTTON_PRESSED);
    const plat::point before = cursorpoint();
    step(g);
    EXPECT_EQ(cursorpoint().x, before.x);
    EXPECT_EQ(table(), saved);
    EXPECT_EQ(g.busy, 0);
    EXPECT_FALSE(std::filesystem::exists(scorepath()));
    // The screen stays shown until the script takes it away.
    step(g, true);
    EXPECT_TRUE(isqueued(g.sprite));
    jz3SpriteRender::freelists();
}

TEST_F(ScreenTest, ANameOfOneGlyphKeepsTheOtherPlacesEmpty) {
    loadHiScores();  // no file: ten empty records
    CDash g;
    openentry(g, 50);
    clickat(g, cellcentre(25));
    clickat(g, returnpoint);
    EXPECT_EQ(table()[0], (rec{50, 25, -1, -1}));
    EXPECT_EQ(getscore(), bytes("CDSCORE", ten({{50, 25, -1, -1}})));
}

TEST_F(ScreenTest, AFailedSaveStillEndsTheEntry) {
    const std::vector<uint8_t> old = bytes("CDSCORE", ten({{10, 1, 1, 1}}));
    putscore(old);
    loadHiScores();
    CDash g;
    openentry(g, 20);
    withfullDisk([&] { clickat(g, returnpoint); });
    EXPECT_EQ(g.busy, 0);
    EXPECT_EQ(getscore(), old);
    EXPECT_EQ(table()[0], (rec{20, 7, 8, 16}));
    EXPECT_TRUE(plat::messageboxes().empty());
}

// ---------------------------------------------------------------------------
// The name entry by the arrow keys

TEST_F(ScreenTest, ArrowsMoveTheCursorFromCellToCell) {
    const plat::point onreturn{140, 448};
    auto point = [](int c) { return plat::point{217 + 38 * (c % 8), 255 + 38 * (c / 8)}; };
    enum { fromreturn = -2 };
    struct row {
        int from;  // the cell under the mouse, or fromreturn
        int code;  // the key pressed, or 0 with a joystick direction
        jz3ButtonState jz3InputState::*joy;
        plat::point to;
    };
    const row rows[] = {
        {5, 205, nullptr, point(6)},         {5, 203, nullptr, point(4)},
        {9, 200, nullptr, point(1)},         {3, 208, nullptr, point(11)},
        {0, 203, nullptr, onreturn},         {7, 205, nullptr, onreturn},
        {8, 203, nullptr, onreturn},         {15, 205, nullptr, onreturn},
        {2, 200, nullptr, onreturn},         {26, 208, nullptr, onreturn},
        {31, 205, nullptr, onreturn},        {24, 200, nullptr, point(16)},
        {12, 0, &jz3InputState::joyleft, point(11)}, {12, 0, &jz3InputState::joyright, point(13)},
        {12, 0, &jz3InputState::joyup, point(4)},    {12, 0, &jz3InputState::joydown, point(20)},
        {fromreturn, 205, nullptr, point(0)}, {fromreturn, 200, nullptr, point(0)},
        {fromreturn, 0, &jz3InputState::joydown, point(0)},
    };
    CDash g;
    openentry(g, 10);
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.from << " key " << r.code);
        at(r.from == fromreturn ? returnpoint : cellcentre(r.from));
        step(g);
        plat::setcursorpos(-1, -1);
        if (r.code) key(r.code, BUTTON_PRESSED);
        else input.*(r.joy) = BUTTON_PRESSED;
        step(g);
        EXPECT_EQ(cursorpoint().x, r.to.x);
        EXPECT_EQ(cursorpoint().y, r.to.y);
    }
}

TEST_F(ScreenTest, TheCellTheArrowsReachIsEnteredByTheNextConfirm) {
    CDash g;
    openentry(g, 10);
    at(cellcentre(5));
    step(g);
    press(g, 208);  // down to cell 13
    // The next poll finds the mouse where the cursor was put.
    at(cursorpoint());
    press(g, 28);
    EXPECT_EQ(g.cell, 13);
    EXPECT_EQ(g.entry->glyphs[0], 13);
}

// ---------------------------------------------------------------------------
// The board

TEST_F(ScreenTest, TheBoardShowsTheRecordsAboveZeroWithTheirGlyphs) {
    const std::vector<rec> records = {{5000, 1, 2, 3}, {4000, 4, -1, -1}, {3000, -1, -1, -1}, {0, 5, 6, 7},
                                      {-10, 8, 9, 10}, {20, 31, 0, -1},   {0, -1, -1, -1},   {0},
                                      {0},             {0}};
    settable(records);
    CDash g;
    g.startMode(6);
    EXPECT_EQ(g.busy, 1);
    EXPECT_EQ(g.board, 1);
    ASSERT_NE(g.sprite, nullptr);
    at({10, 10});
    step(g, true);
    EXPECT_TRUE(isqueued(g.sprite));
    EXPECT_FALSE(isqueued(g.retbutton));
    const std::vector<int> shown = {0, 1, 2, 5};
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        const bool show = std::count(shown.begin(), shown.end(), i) > 0;
        ASSERT_NE(g.boardscores[i], nullptr);
        EXPECT_EQ(isqueued(g.boardscores[i]), show);
        EXPECT_EQ(g.boardscores[i]->y, 92 + 28 * i);
        const HiScoreRecord& r = hiscores.records[i];
        for (int p = 0; p < 3; ++p) {
            jz3Sprite* s = r.glyphsprites[p];
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(isqueued(s), show && r.glyphs[p] >= 0) << p;
            if (!isqueued(s)) continue;
            const plat::rect src = glyphsource(r.glyphs[p]);
            EXPECT_EQ(s->drawstate.destx, 222 + 34 * p);
            EXPECT_EQ(s->drawstate.desty, 92 + 28 * i);
            EXPECT_EQ(s->drawstate.srcleft, src.left);
            EXPECT_EQ(s->drawstate.srctop, src.top);
        }
    }
    // The scores end at x 462.
    jz3Sprite measure;
    measure.create("measure", 160, 24, 1, 0);
    measure.setfont(dataPath("font\\score.fnt").c_str());
    plat::textsize size{};
    measure.gettextsize("5000", &size, 0);
    EXPECT_EQ(g.boardscores[0]->x + float(size.cx), 462.0f);
    jz3SpriteRender::freelists();
}

TEST_F(ScreenTest, TheGlyphRectanglesFollowTheGrid) {
    const struct {
        int glyph;
        plat::rect r;
    } rows[] = {{0, {192, 230, 220, 258}}, {7, {458, 230, 486, 258}}, {8, {192, 268, 220, 296}},
                {31, {458, 344, 486, 372}}, {16, {192, 306, 220, 334}}};
    for (auto& row : rows) {
        const plat::rect r = glyphsource(row.glyph);
        EXPECT_EQ(r.left, row.r.left) << row.glyph;
        EXPECT_EQ(r.top, row.r.top) << row.glyph;
        EXPECT_EQ(r.right, row.r.right) << row.glyph;
        EXPECT_EQ(r.bottom, row.r.bottom) << row.glyph;
    }
}

TEST_F(ScreenTest, TheBoardEndsOnTheReturnButtonOrACancel) {
    settable(ten({{100, 1, 2, 3}}));
    const std::vector<rec> before = table();
    {
        CDash g;
        g.startMode(6);
        // A confirm away from the return button does nothing; an arrow puts
        // the cursor on the button.
        clickat(g, {300, 300});
        EXPECT_EQ(g.busy, 1);
        press(g, 208);
        EXPECT_EQ(cursorpoint().x, 140);
        EXPECT_EQ(cursorpoint().y, 448);
        clickat(g, returnpoint);
        EXPECT_EQ(g.busy, 0);
    }
    for (int how = 0; how < 3; ++how) {
        SCOPED_TRACE(how);
        CDash g;
        g.startMode(6);
        at({300, 300});
        if (how == 0) input.rbutton = BUTTON_PRESSED;
        if (how == 1) key(1, BUTTON_PRESSED);
        if (how == 2) input.joybutton[1] = BUTTON_PRESSED;
        step(g);
        EXPECT_EQ(g.busy, 0);
    }
    // Nothing is saved.
    EXPECT_FALSE(std::filesystem::exists(scorepath()));
    EXPECT_EQ(table(), before);
}

// The glyph sprites belong to the table and every game object's end deletes
// them: a screen still showing skips them until its next tick makes them
// again.
TEST_F(ScreenTest, ABoardOutlivesTheGlyphSpritesOfAnotherGame) {
    settable(ten({{100, 1, 2, 3}}));
    CDash board;
    board.startMode(6);
    at({10, 10});
    step(board);
    delete new CDash;
    for (jz3Sprite* s : hiscores.records[0].glyphsprites) EXPECT_EQ(s, nullptr);
    board.render(0);
    EXPECT_TRUE(isqueued(board.sprite));
    EXPECT_TRUE(isqueued(board.boardscores[0]));
    jz3SpriteRender::freelists();
    step(board, true);
    for (int p = 0; p < 3; ++p) {
        jz3Sprite* s = hiscores.records[0].glyphsprites[p];
        ASSERT_NE(s, nullptr);
        EXPECT_TRUE(isqueued(s));
        EXPECT_EQ(s->drawstate.destx, 222 + 34 * p);
        EXPECT_EQ(s->drawstate.desty, 92);
    }
    jz3SpriteRender::freelists();

    // The same for a name entry with glyphs entered.
    CDash entry;
    openentry(entry, 500);
    clickat(entry, cellcentre(3));
    delete new CDash;
    entry.render(0);
    jz3SpriteRender::freelists();
    step(entry, true);
    ASSERT_NE(entry.entry->glyphsprites[0], nullptr);
    EXPECT_TRUE(isqueued(entry.entry->glyphsprites[0]));
    EXPECT_EQ(entry.entry->glyphsprites[0]->drawstate.destx, 182);
    jz3SpriteRender::freelists();
}
