// The name entry of a new hi-score (mode 5): the record the current score
// earns is made room for, and the player picks up to three glyphs from the
// 8 x 4 grid of the name-entry picture with the mouse, or with the arrow
// keys, which move the mouse cursor from cell to cell.  Confirming on the
// return button saves the table.
#include "jz3/sprite.h"
#include "minigame/game.h"
#include "minigame/rankscreens.h"

namespace {

// The grid as the mouse finds it: cell (column c, row r) is the half-open
// square [189 + 38c, 221 + 38c) x [227 + 38r, 259 + 38r).
int gridcell(plat::point m, float& x, float& y) {
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 8; ++column) {
            const int cx = 189 + 38 * column, cy = 227 + 38 * row;
            if (m.x >= cx && m.x < cx + 32 && m.y >= cy && m.y < cy + 32) {
                x = float(cx);
                y = float(cy);
                return 8 * row + column;
            }
        }
    return -1;
}

// Where the glyph of an entered place is shown.
float placex(int place) { return float(182 + 32 * place); }
constexpr float placey = 180;

}  // namespace

void CDash::openNameEntry() {
    // The first record strictly below the current score: an equal score does
    // not go before the one that was there first.  When there is none, the
    // score earns no place and there is nothing to name: no screen, and not
    // busy.  The object still gets an empty sprite, so that a script that
    // shows it and waits goes on.
    int at = 0;
    while (at < 10 && hiscores.records[at].score >= currentscore) ++at;
    if (at == 10) {
        busy = 0;
        loadScreen(nullptr);
        return;
    }
    // The records below move one place down and the last one is lost; each
    // place keeps its own glyph sprites.
    for (int j = 8; j >= at; --j) {
        HiScoreRecord& to = hiscores.records[j + 1];
        const HiScoreRecord& from = hiscores.records[j];
        to.score = from.score;
        for (int g = 0; g < 3; ++g) to.glyphs[g] = from.glyphs[g];
    }
    entry = &hiscores.records[at];
    entry->score = currentscore;
    for (int32_t& g : entry->glyphs) g = noglyph;
    glyphcount = 0;
    cell = -1;

    loadScreen("Images\\system\\rank\\regrank.cmp");
    nameentry = 1;
    busy = 1;
    openReturnButton();
    delete cursor;
    cursor = rankscreen::loadsprite("Images\\system\\rank\\regcursor.cmp", 1, 640, 480);
    rankscreen::makeglyphsprites();
    delete entryscore;
    entryscore = rankscreen::scoretext(currentscore, 364, 100);
}

void CDash::nameEntry() {
    // Once the name is saved the screen only shows it: no click changes the
    // saved record or writes the file again.
    if (entrysaved || !entry) return;
    rankscreen::makeglyphsprites();

    const rankscreen::arrows a = rankscreen::arrowspressed();
    if (a.left) moveCursor(cell, -1);
    if (a.right) moveCursor(cell, 1);
    if (a.up) moveCursor(cell, -8);
    if (a.down) moveCursor(cell, 8);
    if (a.any() && rethover) moveCursor(0, 0);

    hoverReturnButton();
    if (!rethover) {
        float x = 0, y = 0;
        cell = gridcell(rankscreen::mouse(), x, y);
        if (cell >= 0) cursor->setposition(x, y);
    }
    if (cell == -1 || rethover) cursor->setposition(640, 480);

    if (rankscreen::confirmed()) {
        if (rethover) {
            // A player who picked nothing is named by the default glyphs.
            if (glyphcount == 0) {
                entry->glyphs[0] = 7;
                entry->glyphs[1] = 8;
                entry->glyphs[2] = 16;
            }
            saveHiScores();
            return;
        }
        if (cell >= 0) {
            if (glyphcount < 3) {
                if (jz3Sprite* s = entry->glyphsprites[glyphcount]) s->setposition(placex(glyphcount), placey);
                entry->glyphs[glyphcount] = cell;
                ++glyphcount;
            } else {
                entry->glyphs[2] = cell;
            }
        }
    }
    if (rankscreen::cancelled() && glyphcount > 0) {
        --glyphcount;
        entry->glyphs[glyphcount] = noglyph;
        if (jz3Sprite* s = entry->glyphsprites[glyphcount]) s->clear(1);
    }
}

void CDash::saveHiScores() {
    busy = 0;
    entrysaved = 1;
    writeScoreFile();
}

int CDash::renderNameEntry(int front) {
    if (!renderScreen(front)) return 0;
    if (cursor && !cursor->render(nullptr, front)) return 0;
    if (entry)
        for (int place = 0; place < glyphcount; ++place)
            if (!rankscreen::drawglyph(*entry, place, placex(place), placey, front)) return 0;
    if (entryscore) entryscore->render(nullptr, front);
    return 1;
}
