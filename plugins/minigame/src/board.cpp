// The hi-score board (mode 6): the records with a score above 0, their
// glyphs and scores, until the player confirms on the return button or
// cancels.
#include "jz3/sprite.h"
#include "minigame/game.h"
#include "minigame/rankscreens.h"

namespace {

// Row i of the board and the places of a record's three glyphs on it.
float rowy(int i) { return float(92 + 28 * i); }
float glyphx(int place) { return float(222 + 34 * place); }

}  // namespace

void CDash::openBoard() {
    busy = 1;
    board = 1;
    loadScreen("Images\\system\\rank\\ranking.cmp");
    rankscreen::makeglyphsprites();
    for (int i = 0; i < 10; ++i) {
        HiScoreRecord& r = hiscores.records[i];
        for (int place = 0; place < 3; ++place) r.glyphsprites[place]->setposition(glyphx(place), rowy(i));
        delete boardscores[i];
        boardscores[i] = rankscreen::scoretext(r.score, 462, rowy(i));
    }
    openReturnButton();
}

void CDash::updateBoard() {
    rankscreen::makeglyphsprites();
    // Any arrow puts the cursor on the return button, the board's only
    // button.
    if (rankscreen::arrowspressed().any()) moveCursor(0, -1);
    hoverReturnButton();
    if (rankscreen::confirmed() && rethover) busy = 0;
    else if (rankscreen::cancelled()) busy = 0;
}

int CDash::renderBoard(int front) {
    if (!renderScreen(front)) return 0;
    for (int i = 0; i < 10; ++i) {
        const HiScoreRecord& r = hiscores.records[i];
        if (r.score <= 0) continue;
        for (int place = 0; place < 3; ++place)
            if (!rankscreen::drawglyph(r, place, glyphx(place), rowy(i), front)) return 0;
        if (boardscores[i]) boardscores[i]->render(nullptr, front);
    }
    return 1;
}
